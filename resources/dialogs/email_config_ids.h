/* Identifiers of the e-mail set-up dialogs: "E-Mail Configuration",
   "Default E-Mail Subject", "E-Mail Test in Progress" and "Get Gmail
   Authorization". Each dialog exists at N (8 pt), N + 500 (10 pt) and
   N + 1000 (12 pt). */
#ifndef TAVRIN_EMAIL_CONFIG_IDS_H
#define TAVRIN_EMAIL_CONFIG_IDS_H

#define IDD_EMAIL_CONFIG          2018
#define IDD_DEFAULT_SUBJECT       2029
#define IDD_EMAIL_TEST            2070
#define IDD_GMAIL_AUTHORIZATION   2071

/* E-Mail Configuration */
#define IDC_EMC_MAPI              1000
#define IDC_EMC_DIRECT            1001
#define IDC_EMC_SERVER_GROUP      1002
#define IDC_EMC_SERVER_LABEL      1003
#define IDC_EMC_SERVER            1004
#define IDC_EMC_FROM_LABEL        1005
#define IDC_EMC_FROM              1006
#define IDC_EMC_OAUTH             1007
#define IDC_EMC_AUTH_STATUS_LABEL 1008
#define IDC_EMC_AUTH_STATUS       1009
#define IDC_EMC_GET_AUTH          1010
#define IDC_EMC_AUTH              1011
#define IDC_EMC_USER_LABEL        1012
#define IDC_EMC_USER              1013
#define IDC_EMC_PASS_LABEL        1014
#define IDC_EMC_PASS              1015
#define IDC_EMC_PASS_NOTICE       1016
#define IDC_EMC_PORT_GROUP        1017
#define IDC_EMC_PORT_DEFAULT      1018
#define IDC_EMC_PORT_SPECIFY      1019
#define IDC_EMC_PORT              1020
#define IDC_EMC_PORT_SPIN         1021
#define IDC_EMC_SECURE            1022
#define IDC_EMC_SECURITY          1023
#define IDC_EMC_MAPI_GROUP        1024
#define IDC_EMC_PROFILE_LABEL     1025
#define IDC_EMC_PROFILE           1026
#define IDC_EMC_PROFILE_PASS_LABEL 1027
#define IDC_EMC_PROFILE_PASS      1028
#define IDC_EMC_PROFILE_NOTE      1029
#define IDC_EMC_PROFILE_PASS_NOTICE 1030
#define IDC_EMC_OMIT_PREFIX       1031
#define IDC_EMC_SUBJECT           1032
#define IDC_EMC_HELP              1033

/* Default E-Mail Subject */
#define IDC_SUBJ_TYPE             1100
#define IDC_SUBJ_TEXT             1101
#define IDC_SUBJ_TIP              1102
#define IDC_SUBJ_HELP             1103

/* E-Mail Test in Progress / Get Gmail Authorization */
#define IDC_MAILWAIT_STATUS       1200
#define IDC_MAILWAIT_ACCOUNT      1201

#endif
