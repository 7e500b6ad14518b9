# The help file Tavrin.chm, compiled from help/ with chmcmd next to Tavrin.exe.
#
#   include(${CMAKE_SOURCE_DIR}/help/help.cmake)   (after app/shell, Windows build only)
#
# The pages of help/pages go into the file under /help/, which is where the
# program opens them; the project's file list is every page of the folder.

find_program(TAVRIN_CHMCMD chmcmd)
if(NOT TAVRIN_CHMCMD)
  message(WARNING "chmcmd (Debian fp-utils) not found: Tavrin.chm is not built")
  return()
endif()

file(GLOB tavrin_help_pages CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/help/pages/*.htm ${CMAKE_SOURCE_DIR}/help/pages/*.css
  ${CMAKE_SOURCE_DIR}/help/pages/*.png)
set(TAVRIN_HELP_FILE ${CMAKE_BINARY_DIR}/app/shell/Tavrin.chm CACHE INTERNAL "The compiled help file")
add_custom_command(
  OUTPUT ${TAVRIN_HELP_FILE}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/help -DWORK=${CMAKE_BINARY_DIR}/help-build
          -DCHMCMD=${TAVRIN_CHMCMD} -DOUTPUT=${TAVRIN_HELP_FILE}
          -P ${CMAKE_SOURCE_DIR}/help/build_chm.cmake
  DEPENDS ${tavrin_help_pages} ${CMAKE_SOURCE_DIR}/help/Tavrin.hhp ${CMAKE_SOURCE_DIR}/help/Tavrin.hhc
          ${CMAKE_SOURCE_DIR}/help/Tavrin.hhk ${CMAKE_SOURCE_DIR}/help/build_chm.cmake
  COMMENT "Compiling the help file Tavrin.chm"
  VERBATIM)
add_custom_target(tavrin_help ALL DEPENDS ${TAVRIN_HELP_FILE})

# The compiled file against what the program opens, and the links of the pages.
find_program(TAVRIN_HELP_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
add_test(NAME help.compiled_index
  COMMAND ${TAVRIN_HELP_PYTHON} ${CMAKE_SOURCE_DIR}/tests/help/check_help.py compiled
          ${TAVRIN_HELP_FILE} ${CMAKE_SOURCE_DIR})
add_test(NAME help.page_links
  COMMAND ${TAVRIN_HELP_PYTHON} ${CMAKE_SOURCE_DIR}/tests/help/check_help.py links ${CMAKE_SOURCE_DIR})
