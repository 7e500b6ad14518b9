# The password dialog's test needs the dialog templates in its own executable.
if(TARGET password_dialog_wintest)
  target_sources(password_dialog_wintest PRIVATE
                 ${CMAKE_SOURCE_DIR}/tests/wine/password_dialog_test.rc)
endif()
