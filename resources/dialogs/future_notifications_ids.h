/* Identifiers of the start-up question about acknowledgments stamped in the
   future; the dialog exists as 2017 (8 pt), 2517 (10 pt) and 3017 (12 pt). */
#ifndef TAVRIN_FUTURE_NOTIFICATIONS_IDS_H
#define TAVRIN_FUTURE_NOTIFICATIONS_IDS_H

#define IDD_FUTURE_NOTIFICATIONS  2017
#define IDC_FUTURE_TEXT           1000
#define IDC_FUTURE_QUESTION       1001
#define IDC_FUTURE_HELP           1003

#endif
