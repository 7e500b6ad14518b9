# The Simple MAPI way under Wine: the test stand-in sits beside the test
# program as MAPI32.DLL and a DLL override makes Wine load it instead of its
# own library.
target_link_libraries(mapi_wintest PRIVATE advapi32)
add_dependencies(mapi_wintest mapi32_standin)
add_custom_command(TARGET mapi_wintest POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:mapi32_standin>
          $<TARGET_FILE_DIR:mapi_wintest>/MAPI32.DLL)
set_property(TEST wine.mapi_wintest APPEND PROPERTY ENVIRONMENT "TAVRIN_WINEDLLOVERRIDES=mapi32=n")
