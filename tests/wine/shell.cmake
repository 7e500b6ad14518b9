# The shell test builds the program's menus in its own process (Wine keeps
# menus per process), from the same sources.
target_sources(shell_wintest PRIVATE ${CMAKE_SOURCE_DIR}/app/shell/menus_win.cpp)
target_include_directories(shell_wintest PRIVATE ${CMAKE_SOURCE_DIR}/app/shell)
