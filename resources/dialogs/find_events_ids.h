/* Identifiers of the "Find Events" dialog (2025, 2525, 3025) and of its
   "Advanced Search In Options" dialog (2052, 2552, 3052). */
#ifndef TAVRIN_FIND_EVENTS_IDS_H
#define TAVRIN_FIND_EVENTS_IDS_H

#define IDD_FIND_EVENTS      2025
#define IDD_FIND_OPTIONS     2052
#define IDC_FIND_TEXT        1100
#define IDC_FIND_IN_LABEL    1101
#define IDC_FIND_IN          1102
#define IDC_FIND_FROM        1103
#define IDC_FIND_THROUGH     1104
#define IDC_FIND_SCOPE       1105
#define IDC_FIND_ADVANCED    1106
#define IDC_FIND_GO          1107
#define IDC_FIND_HELP        1108
#define IDC_FIND_RESULTS     1109
#define IDC_FIND_ACKTYPE     1110

#endif
