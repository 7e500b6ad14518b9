/* Identifiers of the deletion choice of a recurring event; the dialog exists
   as 2023 (8 pt), 2523 (10 pt) and 3023 (12 pt). */
#ifndef TAVRIN_DELETE_QUESTION_IDS_H
#define TAVRIN_DELETE_QUESTION_IDS_H

#define IDD_DELETE_QUESTION   2023
#define IDC_DELETE_OCCURRENCE 1000
#define IDC_DELETE_ALL        1001

#endif
