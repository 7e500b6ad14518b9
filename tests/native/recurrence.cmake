# Reference comparisons of the recurrence code: a small tool prints our dates,
# scripts run by the system Python compare them with python3-dateutil (rrule,
# easter) and python3-ephem (moon phases).
add_executable(occurrence_dump ${CMAKE_CURRENT_SOURCE_DIR}/tools/occurrence_dump.cpp)
target_include_directories(occurrence_dump PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(occurrence_dump PRIVATE ${TAVRIN_PORTABLE_LIBS})

find_program(TAVRIN_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(TAVRIN_SYSTEM_PYTHON)
  foreach(check rrule_diff easter_diff moon_diff)
    add_test(NAME ${check}
      COMMAND ${TAVRIN_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/reference/${check}.py
              $<TARGET_FILE:occurrence_dump>)
  endforeach()
else()
  message(STATUS "No /usr/bin/python3: the recurrence reference comparisons are not registered")
endif()
