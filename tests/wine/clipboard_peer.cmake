# Copy and paste between two running copies of the program in two Wine
# prefixes (peer/clipboard_peer.sh runs the two sides of peer/clipboard_peer.cpp).
add_executable(clipboard_peer ${CMAKE_CURRENT_SOURCE_DIR}/peer/clipboard_peer.cpp)
target_link_libraries(clipboard_peer PRIVATE tavrin_driver gtest gtest_main)
add_dependencies(clipboard_peer Tavrin TavrinTest)
add_test(NAME wine.clipboard_peer
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/peer/clipboard_peer.sh ${TAVRIN_WINE_RUN}
                 $<TARGET_FILE:clipboard_peer> ${CMAKE_BINARY_DIR}
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(wine.clipboard_peer PROPERTIES
  ENVIRONMENT "TAVRIN_EXE=$<TARGET_FILE:Tavrin>;TAVRIN_TEST_EXE=$<TARGET_FILE:TavrinTest>;TAVRIN_BUILD=${CMAKE_BINARY_DIR}"
  TIMEOUT 900)
