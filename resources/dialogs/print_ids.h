/* Identifiers of the Print dialog and the Page Setup dialog (print.dlg,
   page_setup.dlg). Each dialog exists as N (8 pt), N + 500 (10 pt) and
   N + 1000 (12 pt). */
#ifndef TAVRIN_PRINT_IDS_H
#define TAVRIN_PRINT_IDS_H

#define IDD_PRINT                2049
#define IDD_PAGE_SETUP           2033

/* Print: the printer */
#define IDC_PRINT_PRINTER        1001  /* combo box "&Name:" */
#define IDC_PRINT_PROPERTIES     1002  /* "Pr&operties" */
#define IDC_PRINT_STATUS         1003
#define IDC_PRINT_TYPE           1004
#define IDC_PRINT_PORT           1005
#define IDC_PRINT_LOCATION       1006
#define IDC_PRINT_COMMENT        1007
/* Print: the kinds, in PrintKind order */
#define IDC_PRINT_LIST           1010
#define IDC_PRINT_DETAILS        1011
#define IDC_PRINT_DAY            1012
#define IDC_PRINT_WEEK           1013
#define IDC_PRINT_MONTH          1014
#define IDC_PRINT_YEAR           1015
/* Print: the list's options */
#define IDC_PRINT_LIST_FONT      1020
#define IDC_PRINT_GRIDLINES      1021
#define IDC_PRINT_SHADE          1022
#define IDC_PRINT_SHADE_COLOR    1023
#define IDC_PRINT_SELECTED_ONLY  1024
/* Print: the details' options */
#define IDC_PRINT_DETAIL_FONT    1030
#define IDC_PRINT_DET_SELECTED   1031
#define IDC_PRINT_DET_DISPLAYED  1032
#define IDC_PRINT_DET_ON_DATE    1033
#define IDC_PRINT_DET_DATE       1034
/* Print: "Print Events" of each calendar kind */
#define IDC_PRINT_DAY_EVENTS     1040
#define IDC_PRINT_WEEK_EVENTS    1041
#define IDC_PRINT_MONTH_EVENTS   1042
#define IDC_PRINT_YEAR_EVENTS    1043
#define IDC_PRINT_FROM           1044
#define IDC_PRINT_TO             1045
/* Print: buttons (Print is IDOK) */
#define IDC_PRINT_PREVIEW        1050
#define IDC_PRINT_PAGE_SETUP     1051
#define IDC_PRINT_HELP           1052

/* Page Setup */
#define IDC_SETUP_SIZE           1101
#define IDC_SETUP_SOURCE         1102
#define IDC_SETUP_BW             1103
#define IDC_SETUP_LEFT           1104
#define IDC_SETUP_TOP            1105
#define IDC_SETUP_RIGHT          1106
#define IDC_SETUP_BOTTOM         1107
#define IDC_SETUP_PORTRAIT       1108
#define IDC_SETUP_LANDSCAPE      1109
#define IDC_SETUP_PRINT          1110
#define IDC_SETUP_PREVIEW        1111

#endif
