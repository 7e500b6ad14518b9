# The alarm window of the Windows build uses USER, GDI, the common controls and
# the common dialogs (list font), plays sounds (winmm), opens documents through
# the shell, and keeps its layout in the preferences.
if(WIN32)
  target_link_libraries(tavrin_alarms PUBLIC tavrin_settings comctl32 comdlg32 user32 gdi32 winmm shell32)
endif()
