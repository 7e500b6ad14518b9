# The alarm window of the Windows build uses USER, GDI and the common controls,
# and keeps the last snooze text in the preferences.
if(WIN32)
  target_link_libraries(tavrin_alarms PUBLIC tavrin_settings comctl32 user32 gdi32)
endif()
