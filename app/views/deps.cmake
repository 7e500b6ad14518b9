# The Windows adapters draw on GDI (fonts, text metrics) and USER (system colours).
if(WIN32)
  target_link_libraries(tavrin_views PUBLIC gdi32 user32)
endif()
