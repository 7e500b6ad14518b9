/* Identifiers of the Wallpaper Options dialog (wallpaper_options.dlg). The
   dialog exists as N (8 pt), N + 500 (10 pt) and N + 1000 (12 pt). */
#ifndef TAVRIN_WALLPAPER_OPTIONS_IDS_H
#define TAVRIN_WALLPAPER_OPTIONS_IDS_H

#define IDD_WALLPAPER_OPTIONS    2038

#define IDC_WP_LEFT              1001
#define IDC_WP_LEFT_SPIN         1002
#define IDC_WP_TOP               1003
#define IDC_WP_TOP_SPIN          1004
#define IDC_WP_WIDTH             1005
#define IDC_WP_WIDTH_SPIN        1006
#define IDC_WP_HEIGHT            1007
#define IDC_WP_HEIGHT_SPIN       1008
#define IDC_WP_SHOWEVENTS        1009
#define IDC_WP_SWATCH            1010
#define IDC_WP_CHANGE            1011

#endif
