/* Resource identifiers of the password dialog, shared by its code and its
   resource script. The three templates are the same layout in 8, 10 and 12
   point type (the dialog-size setting chooses one). */
#ifndef TAVRIN_PASSWORD_DIALOG_IDS_H
#define TAVRIN_PASSWORD_DIALOG_IDS_H

#define IDD_PASSWORD 2060
#define IDD_PASSWORD_10PT 2560
#define IDD_PASSWORD_12PT 3060

#define IDC_PASSWORD_ENCRYPTED 1401
#define IDC_PASSWORD_PROMPT 1402
#define IDC_PASSWORD_EDIT 1403
#define IDC_PASSWORD_HELP 1003

#endif
