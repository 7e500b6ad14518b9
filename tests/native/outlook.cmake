# The Outlook stand-in's recurrence against python3-dateutil: a small tool
# builds each pattern through the object-model interface and prints its dates.
if(TARGET tavrin_outlook_standin)
  add_executable(ol_pattern_dump ${CMAKE_CURRENT_SOURCE_DIR}/tools/ol_pattern_dump.cpp)
  target_link_libraries(ol_pattern_dump PRIVATE tavrin_outlook_standin ${TAVRIN_PORTABLE_LIBS})
  find_program(TAVRIN_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(TAVRIN_SYSTEM_PYTHON)
    add_test(NAME ol_pattern_diff
      COMMAND ${TAVRIN_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/reference/ol_pattern_diff.py
              $<TARGET_FILE:ol_pattern_dump>)
  endif()
endif()
