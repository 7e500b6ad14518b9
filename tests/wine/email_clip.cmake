# The audio clip of a reminder in the real program: a copy of TavrinTest.exe
# in a folder of its own has the Simple MAPI stand-in beside it as MAPI32.DLL
# (loaded through a DLL override); the test puts the sound recorder stand-in
# into the prefix's system folder as the classic recorder while it runs.
add_dependencies(email_clip_wintest mapi32_standin sound_recorder TavrinTest)
set(clip_dir ${CMAKE_CURRENT_BINARY_DIR}/clip_program)
add_custom_command(TARGET email_clip_wintest POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${clip_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:TavrinTest> ${clip_dir}/TavrinTest.exe
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:mapi32_standin> ${clip_dir}/MAPI32.DLL)
target_compile_definitions(email_clip_wintest PRIVATE
  CLIP_PROGRAM="${clip_dir}/TavrinTest.exe"
  RECORDER_STANDIN="$<TARGET_FILE:sound_recorder>")
target_link_libraries(email_clip_wintest PRIVATE advapi32 shell32)
set_property(TEST wine.email_clip_wintest APPEND PROPERTY ENVIRONMENT "TAVRIN_WINEDLLOVERRIDES=mapi32=n")
