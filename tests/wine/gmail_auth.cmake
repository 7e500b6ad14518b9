# The Gmail authorization in the real program: a copy of TavrinTest.exe in a
# folder of its own has the helper stand-in beside it as GSMTP.exe.
add_dependencies(gmail_auth_wintest gsmtp_standin TavrinTest)
set(gmail_dir ${CMAKE_CURRENT_BINARY_DIR}/gmail_program)
add_custom_command(TARGET gmail_auth_wintest POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${gmail_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:TavrinTest> ${gmail_dir}/TavrinTest.exe
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:gsmtp_standin> ${gmail_dir}/GSMTP.exe)
target_compile_definitions(gmail_auth_wintest PRIVATE GMAIL_PROGRAM_DIR="${gmail_dir}")
target_link_libraries(gmail_auth_wintest PRIVATE advapi32 shell32)
