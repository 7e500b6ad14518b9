/* Identifiers of the Google sync dialogs: the Sync options page 2042,
   "Advanced Sync Options" 2044 and "Google Sync Category Filter" 2047 (each
   also at N + 500 for 10 pt and N + 1000 for 12 pt). */
#ifndef TAVRIN_GOOGLE_SYNC_IDS_H
#define TAVRIN_GOOGLE_SYNC_IDS_H

#define IDD_SYNC_PAGE          2042
#define IDD_SYNC_ADVANCED      2044
#define IDD_SYNC_CATFILTER     2047

#define IDC_GS_ENABLE          1000
#define IDC_GS_ACCOUNT_GROUP   1001
#define IDC_GS_EMAIL_LABEL     1002
#define IDC_GS_EMAIL           1003
#define IDC_GS_TYPE_GROUP      1004
#define IDC_GS_TYPE_TWOWAY     1005
#define IDC_GS_TYPE_OVERWRITE  1006
#define IDC_GS_TYPE_FROMGOOGLE 1007
#define IDC_GS_ADVANCED        1008
#define IDC_GS_OPTIONS_GROUP   1009
#define IDC_GS_AUTO            1010
#define IDC_GS_MINUTES         1011
#define IDC_GS_MINUTES_SPIN    1012
#define IDC_GS_MINUTES_LABEL   1013
#define IDC_GS_LOG_LABEL       1014
#define IDC_GS_LOG             1015
#define IDC_GS_VIEW_LOG        1016

#define IDC_GSA_FILTER         1100
#define IDC_GSA_SKIP           1101
#define IDC_GSA_REF_LABEL      1102
#define IDC_GSA_REFERENCE      1103

#define IDC_GSC_TYPE           1200
#define IDC_GSC_CHECKS         1201
#define IDC_GSC_ALL            1202
#define IDC_GSC_NONE           1203
#define IDC_GSC_EDIT           1204

#endif
