/* Identifiers of "Choose Columns to Display"; the dialog exists as 2030 (8 pt),
   2530 (10 pt) and 3030 (12 pt). */
#ifndef TAVRIN_CHOOSE_COLUMNS_IDS_H
#define TAVRIN_CHOOSE_COLUMNS_IDS_H

#define IDD_CHOOSE_COLUMNS  2030
#define IDC_COLUMNS_LIST    1000
#define IDC_COLUMNS_UP      1001
#define IDC_COLUMNS_DOWN    1002
#define IDC_COLUMNS_RESET   1003

#endif
