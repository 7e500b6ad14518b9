# The Windows side prints through the spooler and sets the wallpaper through the shell.
if(WIN32)
  target_link_libraries(tavrin_print PUBLIC tavrin_settings gdi32 user32 winspool comdlg32 comctl32 ole32 uuid)
endif()
