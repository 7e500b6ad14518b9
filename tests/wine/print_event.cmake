# Printing one event from a view goes to a real printer: print_event_cups.sh
# starts a private CUPS daemon with a PDF queue around the Wine run and checks
# the PDF's text.
add_executable(print_event ${CMAKE_CURRENT_SOURCE_DIR}/print_event_cups.cpp)
target_link_libraries(print_event PRIVATE tavrin_driver gtest gtest_main)
add_dependencies(print_event Tavrin TavrinTest)
add_test(NAME wine.print_event
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/print_event_cups.sh ${TAVRIN_WINE_RUN} $<TARGET_FILE:print_event>
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(wine.print_event PROPERTIES
  ENVIRONMENT "TAVRIN_EXE=$<TARGET_FILE:Tavrin>;TAVRIN_TEST_EXE=$<TARGET_FILE:TavrinTest>;TAVRIN_BUILD=${CMAKE_BINARY_DIR}"
  RESOURCE_LOCK wineprefix TIMEOUT 900)
