# The Import page's test checks the added moon phases against python3-ephem
# through a script that Wine starts as a Linux program.
if(TARGET options_import_wintest)
  target_compile_definitions(options_import_wintest PRIVATE
    CHECK_MOON_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tools/check_moon_events.py")
endif()
