/* Identifiers of the File Properties window; the dialog exists as 2050 (8 pt),
   2550 (10 pt) and 3050 (12 pt). */
#ifndef TAVRIN_FILE_PROPERTIES_IDS_H
#define TAVRIN_FILE_PROPERTIES_IDS_H

#define IDD_FILE_PROPERTIES     2050
#define IDC_PROP_FILENAME       1000
#define IDC_PROP_OPENLOCATION   1001
#define IDC_PROP_EVENTS         1002
#define IDC_PROP_BIRTHDAYS      1003
#define IDC_PROP_ANNIVERSARIES  1004
#define IDC_PROP_SCHEDULED      1005
#define IDC_PROP_HOLIDAYS       1006
#define IDC_PROP_HIDDEN         1007
#define IDC_PROP_CATEGORIES     1008
#define IDC_PROP_FILESIZE       1009
#define IDC_PROP_CREATED        1010
#define IDC_PROP_MODIFIED       1011

#endif
