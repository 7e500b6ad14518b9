# The Google sync in the real program: a copy of TavrinTest.exe in a folder of
# its own has the helper stand-in beside it as TVGSync.exe.
add_dependencies(google_sync_wintest tvgsync_standin TavrinTest)
set(google_dir ${CMAKE_CURRENT_BINARY_DIR}/google_program)
add_custom_command(TARGET google_sync_wintest POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${google_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:TavrinTest> ${google_dir}/TavrinTest.exe
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:tvgsync_standin> ${google_dir}/TVGSync.exe)
target_compile_definitions(google_sync_wintest PRIVATE GOOGLE_PROGRAM_DIR="${google_dir}")
target_link_libraries(google_sync_wintest PRIVATE advapi32 shell32)
