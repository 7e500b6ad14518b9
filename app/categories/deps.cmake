# The category dialogs (Windows only) use the common controls and the colour chooser.
if(WIN32)
  target_link_libraries(tavrin_categories PUBLIC comctl32 comdlg32 gdi32 user32)
endif()
