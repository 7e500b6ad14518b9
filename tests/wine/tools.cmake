# Small Windows tools for the scripts (not tests).
add_executable(post_command ${CMAKE_CURRENT_SOURCE_DIR}/tools/post_command.cpp)
# Puts the event dialog into each state its pictures show (scripts/screenshot-event-dialogs.sh).
add_executable(event_dialog_shot ${CMAKE_CURRENT_SOURCE_DIR}/tools/event_dialog_shot.cpp)
target_include_directories(event_dialog_shot PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(event_dialog_shot PRIVATE user32)
# Puts the Options sheet on each page (scripts/screenshot-options-pages.sh).
add_executable(options_page_shot ${CMAKE_CURRENT_SOURCE_DIR}/tools/options_page_shot.cpp)
target_link_libraries(options_page_shot PRIVATE user32 comctl32)
