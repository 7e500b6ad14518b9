# "Forward by E-mail" in the real program: a copy of TavrinTest.exe in a
# folder of its own has the Simple MAPI stand-in beside it as MAPI32.DLL,
# which a DLL override makes Wine load (no other test's program sees it).
add_dependencies(email_forward_wintest mapi32_standin TavrinTest)
set(forward_dir ${CMAKE_CURRENT_BINARY_DIR}/forward_program)
add_custom_command(TARGET email_forward_wintest POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${forward_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:TavrinTest> ${forward_dir}/TavrinTest.exe
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:mapi32_standin> ${forward_dir}/MAPI32.DLL)
target_compile_definitions(email_forward_wintest PRIVATE FORWARD_PROGRAM="${forward_dir}/TavrinTest.exe")
target_link_libraries(email_forward_wintest PRIVATE advapi32)
set_property(TEST wine.email_forward_wintest APPEND PROPERTY ENVIRONMENT "TAVRIN_WINEDLLOVERRIDES=mapi32=n")
