# The alarm window of the Windows build uses USER, GDI and the common controls.
if(WIN32)
  target_link_libraries(tavrin_alarms PUBLIC comctl32 user32 gdi32)
endif()
