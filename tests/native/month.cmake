# The month grid against Python's calendar module: month_dump prints every grid
# of 1800 .. 2200 for every start of the week and the week numbers of every
# Sunday and Monday; the system Python compares them.
add_executable(month_dump ${CMAKE_CURRENT_SOURCE_DIR}/tools/month_dump.cpp)
target_link_libraries(month_dump PRIVATE ${TAVRIN_PORTABLE_LIBS})

find_program(TAVRIN_MONTH_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(TAVRIN_MONTH_PYTHON)
  add_test(NAME month_calendar_diff
    COMMAND ${TAVRIN_MONTH_PYTHON} ${CMAKE_SOURCE_DIR}/tests/reference/month_calendar_diff.py
            $<TARGET_FILE:month_dump>)
else()
  message(STATUS "No /usr/bin/python3: the month grid reference comparison is not registered")
endif()
