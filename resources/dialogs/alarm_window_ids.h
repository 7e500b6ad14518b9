/* Identifiers of the "Event Alarm" window; the dialog exists as 2004 (8 pt),
   2504 (10 pt) and 3004 (12 pt). */
#ifndef TAVRIN_ALARM_WINDOW_IDS_H
#define TAVRIN_ALARM_WINDOW_IDS_H

#define IDD_ALARM_WINDOW        2004
#define IDC_ALARM_HELP          1003
#define IDC_ALARM_LIST          1038
#define IDC_ALARM_SNOOZE        1267
#define IDC_ALARM_SNOOZE_COMBO  1268
#define IDC_ALARM_FOR           1269

#endif
