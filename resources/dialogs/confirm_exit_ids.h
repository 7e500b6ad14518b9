/* Identifiers of the exit question; the dialog exists as 2016 (8 pt), 2516
   (10 pt) and 3016 (12 pt). */
#ifndef TAVRIN_CONFIRM_EXIT_IDS_H
#define TAVRIN_CONFIRM_EXIT_IDS_H

#define IDD_CONFIRM_EXIT     2016
#define IDC_CONFIRM_TEXT     1000
#define IDC_CONFIRM_NOASK    1001

#endif
