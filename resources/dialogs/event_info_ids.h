/* Identifiers of the Event Information dialog and its four option pages.
   Each dialog exists at N (8 pt), N + 500 (10 pt) and N + 1000 (12 pt). */
#ifndef TAVRIN_EVENT_INFO_IDS_H
#define TAVRIN_EVENT_INFO_IDS_H

/* Shown at 2000, 2500 or 3000 by font size; its word-wrapping twin below follows the same rule at
   2043, 2543 and 3043. */
#define IDD_EVENT_INFO           2000   /* comments scroll horizontally */
#define IDD_EVENT_INFO_WRAP      2043   /* comments word-wrap */
/* Each page also exists at its id plus 500 and plus 1000, so the alarm page is also 2502 and 3002. */
#define IDD_EVENT_PAGE_ALARM     2002
#define IDD_EVENT_PAGE_EMAIL     2003
#define IDD_EVENT_PAGE_TASK      2020
#define IDD_EVENT_PAGE_DISPLAY   2001

/* The upper part */
#define IDC_EVENT_NAME           1000
/* Upper-part ids are not one run: 1000 to 1041 with gaps, then 1161, 1162 and 1215 to 1218,
   leaving 1100 to 1157 to the pages. */
#define IDC_EVENT_NAME_LABEL     1001
#define IDC_EVENT_TYPE           1002
#define IDC_EVENT_HELP           1003
#define IDC_EVENT_OPTIONS        1004
#define IDC_EVENT_FREQUENCY      1005
#define IDC_EVENT_TYPE_LABEL     1006
#define IDC_EVENT_COMMENTS_LABEL 1007
#define IDC_EVENT_COMMENTS       1008
#define IDC_EVENT_TABS           1011
#define IDC_EVENT_DATE_LABEL     1033
#define IDC_EVENT_SEPARATOR      1036
#define IDC_EVENT_END_DATE_LABEL 1037
#define IDC_EVENT_DATE           1040
#define IDC_EVENT_END_DATE       1041
#define IDC_EVENT_CATEGORIES_BUTTON 1161
#define IDC_EVENT_CATEGORIES     1162
/* Each time control comes just before its label, the reverse of the name pair, where the field is
   1000 and its label 1001. */
#define IDC_EVENT_START_TIME     1215
#define IDC_EVENT_START_LABEL    1216
#define IDC_EVENT_END_TIME       1217
#define IDC_EVENT_END_LABEL      1218

/* Alarm page */
#define IDC_ALARM_STARTUP        1100
#define IDC_ALARM_AT_TIME        1101
#define IDC_ALARM_TIME           1102
#define IDC_ALARM_DAYS_LABEL     1103
#define IDC_ALARM_DAYS           1104
#define IDC_ALARM_DAYS_SPIN      1105
#define IDC_ALARM_DAYS_AFTER     1106
#define IDC_ALARM_SOUND          1107
#define IDC_ALARM_SOUND_FILE     1108
#define IDC_ALARM_SOUND_BROWSE   1109
#define IDC_ALARM_SOUND_TEST     1110

/* E-Mail page */
#define IDC_EMAIL_NOTICE         1120
/* The e-mail page holds 1120 to 1134 and the task page 1140 to 1144, each page starting on its own
   multiple of ten. */
#define IDC_EMAIL_SEND           1121
#define IDC_EMAIL_TO             1122
#define IDC_EMAIL_DAYS           1123
#define IDC_EMAIL_DAYS_SPIN      1124
#define IDC_EMAIL_DAYS_LABEL     1125
#define IDC_EMAIL_INCLUDE        1126
#define IDC_EMAIL_INCLUDE_FILE   1127
#define IDC_EMAIL_INCLUDE_BROWSE 1128
#define IDC_EMAIL_ATTACH         1129
#define IDC_EMAIL_ATTACH_FILE    1130
#define IDC_EMAIL_ATTACH_BROWSE  1131
#define IDC_EMAIL_PROMPT         1132
#define IDC_EMAIL_CONFIGURE      1133
#define IDC_EMAIL_TEST           1134

/* Task page */
#define IDC_TASK_NOTICE          1140
#define IDC_TASK_RUN             1141
#define IDC_TASK_PROGRAM         1142
#define IDC_TASK_BROWSE          1143
#define IDC_TASK_TEST            1144

/* Display page */
#define IDC_DISPLAY_HIDE         1150
/* Display ids stop at 1157; the upper part already holds 1161 and 1162, so this page has three ids
   left before them. */
#define IDC_DISPLAY_HIDE_NOTE    1151
#define IDC_DISPLAY_FG_DEFAULT   1152
#define IDC_DISPLAY_FG_SELECT    1153
#define IDC_DISPLAY_BG_DEFAULT   1154
#define IDC_DISPLAY_BG_SELECT    1155
#define IDC_DISPLAY_BORDER       1156
#define IDC_DISPLAY_PREVIEW      1157

#endif
