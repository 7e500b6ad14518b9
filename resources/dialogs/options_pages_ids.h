/* Identifiers of the options pages. Each page exists at N (8 pt), N + 500
   (10 pt) and N + 1000 (12 pt). Check boxes bound to a setting table keep
   consecutive ids in the table's order. */
#ifndef TAVRIN_OPTIONS_PAGES_IDS_H
#define TAVRIN_OPTIONS_PAGES_IDS_H

/* The three fonts pages share their control ids: a button and a sample per
   font, in the page's order. */
#define IDD_OPT_DWFONTS        2032
#define IDD_OPT_MONTHFONTS     2012
#define IDD_OPT_YEARFONTS      2011
#define IDC_FO_BUTTON0         1000   /* up to five buttons, 1000 .. 1004 */
#define IDC_FO_SAMPLE0         1010   /* their samples, 1010 .. 1014 */
#define IDC_FO_RESTORE         1020

/* Colors */
#define IDD_OPT_COLORS         2028
#define IDC_CO_SCHEME          1000
#define IDC_CO_ITEMLABEL       1001
#define IDC_CO_ITEM            1002
#define IDC_CO_PICK            1003
#define IDC_CO_PREVIEW         1004

/* Prompts */
#define IDD_OPT_PROMPTS        2008
#define IDC_PR_FIRST_CHECK     1000   /* nine check boxes, 1000 .. 1008 */
#define IDC_PR_SNOOZE          1010
#define IDC_PR_DLGSIZE         1011
#define IDC_PR_VERSION         1012

/* Startup */
#define IDD_OPT_STARTUP        2009
#define IDC_ST_NORMAL          1000
#define IDC_ST_HIDDEN          1001
#define IDC_ST_SOUND           1002
#define IDC_ST_SOUNDFILE       1003
#define IDC_ST_BROWSE          1004
#define IDC_ST_TEST            1005
#define IDC_ST_ATBOOT          1006
#define IDC_ST_QUIT            1007

/* New Event Defaults */
#define IDD_OPT_NEWEVENT       2010
#define IDC_NE_ALARMBOOT       1000
#define IDC_NE_ALARMTIME       1001
#define IDC_NE_TIME            1002
#define IDC_NE_DAYS            1003
#define IDC_NE_SOUND           1004
#define IDC_NE_SOUNDFILE       1005
#define IDC_NE_SOUNDBROWSE     1006
#define IDC_NE_SOUNDTEST       1007
#define IDC_NE_EMAIL           1009
#define IDC_NE_EMAILTO         1010
#define IDC_NE_EMAILDAYS       1011
#define IDC_NE_INC             1012
#define IDC_NE_INCFILE         1013
#define IDC_NE_INCBROWSE       1014
#define IDC_NE_ATT             1015
#define IDC_NE_ATTFILE         1016
#define IDC_NE_ATTBROWSE       1017
#define IDC_NE_PROMPT          1018
#define IDC_NE_CONFIGURE       1019

/* Other */
#define IDD_OPT_OTHER          2024
#define IDC_OT_PURGE           1000
#define IDC_OT_PURGEDAYS       1001
#define IDC_OT_FIRST_CHECK     1002   /* four check boxes, 1002 .. 1005 */
#define IDC_OT_WALLPAPER       1006
#define IDC_OT_WPOPTIONS       1007
#define IDC_OT_PORTABLE        1008
#define IDC_OT_OUTLOOK         1009
#define IDC_OT_COLORIZE        1010
#define IDC_OT_ICONCOLOR       1011

/* Display */
#define IDD_OPT_DISPLAY        2048
#define IDC_DI_WEEKSTART       1000
#define IDC_DI_WEEKEND         1001
#define IDC_DI_WORKSTART       1002
#define IDC_DI_WORKEND         1003
#define IDC_DI_GRID            1004
#define IDC_DI_WEEKNUMBERS     1005
#define IDC_DI_FORMAT          1006
#define IDC_DI_TOOLTIP         1007
#define IDC_DI_FIRST_CHECK     1008   /* three check boxes, 1008 .. 1010 */

/* Password */
#define IDD_OPT_PASSWORD       2046
#define IDC_PW_PROTECT         1000
#define IDC_PW_PASSWORD        1001
#define IDC_PW_CONFIRM         1002

/* Toolbar */
#define IDD_OPT_TOOLBAR        2051
#define IDC_TB_BUTTONS         1000
#define IDC_TB_TIPS            1001
#define IDC_TB_LABELS          1002
#define IDC_TB_SIZE            1003

/* Import */
#define IDD_OPT_IMPORT         2031
#define IDC_IM_HOLIDAYS        1000
#define IDC_IM_MOON            1001
#define IDC_IM_CATEGORIES      1002
#define IDC_IM_CATEGORY        1003
#define IDC_IM_YEARLY          1004
#define IDC_IM_FILE            1005
#define IDC_IM_ICS_HANDLER     1006
#define IDC_IM_WEBCAL_HANDLER  1007
#define IDC_IM_MAKE_DEFAULT    1008
#define IDC_IM_EXPORT          1009

/* "Add Moon Phases" (opened from the Import page) */
#define IDD_MOON_PHASES        2045
#define IDC_MO_FULL            1000
#define IDC_MO_NEW             1001
#define IDC_MO_FROM            1002
#define IDC_MO_TO              1003
#define IDC_MO_CATEGORIES      1004
#define IDC_MO_CATEGORY        1005

#endif
