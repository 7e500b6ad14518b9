# The resource generators (icons, toolbar bitmaps, cursors, sized dialogs) are
# checked by a script run with the system Python: well-formed ICO/CUR/BMP/PNG
# files of the right sizes and counts, the same bytes on every run, and the
# dialog sizer's output and refusals.
find_program(TAVRIN_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(TAVRIN_SYSTEM_PYTHON)
  add_test(NAME resources_generators
    COMMAND ${TAVRIN_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/native/tools/resources_check.py)
else()
  message(STATUS "No /usr/bin/python3: the resource generator check is not registered")
endif()
