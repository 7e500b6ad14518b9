/* Identifiers of the About box.  Shared by the dialog source (about.dlg) and
   the code that runs the dialog.  The dialog exists as 2007 (8 pt), 2507
   (10 pt) and 3007 (12 pt). */
#ifndef TAVRIN_ABOUT_IDS_H
#define TAVRIN_ABOUT_IDS_H

#define IDD_ABOUT            2007

#define IDC_ABOUT_PRODUCT    1000  /* product name area, drawn in a large font */
#define IDC_ABOUT_VERSION    1001  /* "Version %d.%d" */
#define IDC_ABOUT_WEBPAGE    1002  /* button: the vendor's web page */
#define IDC_ABOUT_CONTACT    1003  /* button: "&Contact..." */
#define IDC_ABOUT_RELEASE    1004  /* "Release Date: %s" */
#define IDC_ABOUT_NOTICE     1005  /* the vendor's notice line */
#define IDC_ABOUT_ICON       1006  /* program icon */

#endif
