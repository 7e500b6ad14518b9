# The registry back end and the password protection use the Windows API.
if(WIN32)
  target_link_libraries(tavrin_settings PUBLIC advapi32 crypt32 user32)
endif()
