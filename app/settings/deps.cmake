# The registry back end and the password protection use the Windows API.
if(WIN32)
  target_link_libraries(tavrin_settings PUBLIC advapi32 crypt32 user32)
endif()

# Fuzzing builds instrument the settings code too, so that coverage reaches it.
if(TAVRIN_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(tavrin_settings PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(tavrin_settings PUBLIC -fsanitize=address,undefined)
endif()
