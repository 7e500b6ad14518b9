# The password page's test checks the encrypted calendar with 7-Zip through a
# script that Wine starts as a Linux program.
if(TARGET options_password_wintest)
  target_compile_definitions(options_password_wintest PRIVATE
    CHECK_7Z_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tools/check_7z_body.py")
endif()
