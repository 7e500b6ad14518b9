if(WIN32)
  # The open and save dialogs (file_dialog_win.cpp).
  target_link_libraries(tavrin_common PUBLIC comdlg32)
endif()
