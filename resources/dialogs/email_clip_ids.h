/* Identifiers of the audio clip's dialogs: "Attach WAV Prompt" (the question
   before a reminder goes to the mail client) and the recording instructions
   shown beside the recorder. Each dialog exists at N (8 pt), N + 500 (10 pt)
   and N + 1000 (12 pt). */
#ifndef TAVRIN_EMAIL_CLIP_IDS_H
#define TAVRIN_EMAIL_CLIP_IDS_H

#define IDD_ATTACH_WAV            2072
#define IDD_RECORDING_INSTRUCTIONS 2073

#define IDC_WAV_DONT_ASK          1000
#define IDC_WAV_LINE1             1001
#define IDC_WAV_LINE2             1002

/* The recording instructions, line by line (the first is the heading). */
#define IDC_REC_STEP0             1010
#define IDC_REC_STEP1             1011
#define IDC_REC_STEP2             1012
#define IDC_REC_STEP3             1013
#define IDC_REC_STEP4             1014
#define IDC_REC_STEP5             1015
#define IDC_REC_STEP6             1016

#endif
