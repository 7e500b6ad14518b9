# The dialogs of the Windows build use the common controls, the rich edit,
# the common dialogs, sound playback and the preferences.
if(WIN32)
  target_link_libraries(tavrin_editing PUBLIC tavrin_settings tavrin_alarms comctl32 comdlg32 user32 gdi32 shell32 winmm)
endif()
