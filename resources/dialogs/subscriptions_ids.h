/* Identifiers of the subscription dialogs: the Subscribe options page 2039,
   "Calendar Subscription" 2040 and the update's progress 2041 (each also at
   N + 500 for 10 pt and N + 1000 for 12 pt). */
#ifndef TAVRIN_SUBSCRIPTIONS_IDS_H
#define TAVRIN_SUBSCRIPTIONS_IDS_H

#define IDD_SUBSCRIBE_PAGE        2039
#define IDD_EDIT_SUBSCRIPTION     2040
#define IDD_SUBSCRIPTION_PROGRESS 2041

#define IDC_SUBS_LIST             1000
#define IDC_SUBS_NEW              1001
#define IDC_SUBS_EDIT             1002
#define IDC_SUBS_DELETE           1003
#define IDC_SUBS_PROPERTIES       1004
#define IDC_SUBS_COUNT_LABEL      1005
#define IDC_SUBS_COUNT            1006
#define IDC_SUBS_DATE_LABEL       1007
#define IDC_SUBS_DATE             1008
#define IDC_SUBS_URL_LABEL        1009
#define IDC_SUBS_URL              1010
#define IDC_SUBS_UPDATE_GROUP     1011
#define IDC_SUBS_AUTO             1012
#define IDC_SUBS_TIME             1013
#define IDC_SUBS_UPDATE_NOW       1014

#define IDC_SUB_NAME              1020
#define IDC_SUB_URL               1021
#define IDC_SUB_YEARLY            1022
#define IDC_SUB_HELP              1023

#define IDC_PROGRESS_FIRST        1030
#define IDC_PROGRESS_SECOND       1031

#endif
