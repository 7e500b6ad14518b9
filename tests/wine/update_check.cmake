# The update check test starts its loopback HTTPS hosts (a Linux Python
# script) itself and adds a test CA to the prefix's trusted roots.
target_compile_definitions(update_check_wintest PRIVATE
  UPDATE_SERVER_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/update_check_server.py")
target_link_libraries(update_check_wintest PRIVATE crypt32)
