# The printing test prints to a real printer: print_cups.sh starts a private
# CUPS daemon with a PDF queue around the Wine run and checks the PDF files.
# Pictures of the printouts go to <build>/printing; TAVRIN_UPDATE_DOCS=1 also
# copies them to docs/printing.
add_executable(printing_e2e ${CMAKE_CURRENT_SOURCE_DIR}/printing_e2e_cups.cpp)
target_link_libraries(printing_e2e PRIVATE tavrin_driver gtest gtest_main)
add_dependencies(printing_e2e Tavrin TavrinTest)
add_test(NAME wine.printing_e2e
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/print_cups.sh ${TAVRIN_WINE_RUN} $<TARGET_FILE:printing_e2e>
                 ${CMAKE_SOURCE_DIR}
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(wine.printing_e2e PROPERTIES
  ENVIRONMENT "TAVRIN_EXE=$<TARGET_FILE:Tavrin>;TAVRIN_TEST_EXE=$<TARGET_FILE:TavrinTest>;TAVRIN_BUILD=${CMAKE_BINARY_DIR}"
  TIMEOUT 900)
