# Small Windows tools for the scripts (not tests).
add_executable(post_command ${CMAKE_CURRENT_SOURCE_DIR}/tools/post_command.cpp)
