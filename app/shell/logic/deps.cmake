# The shell's rules sit on top: they read the settings' key table, the view
# model and the alarm window's snooze texts (the Prompts options page).
target_link_libraries(tavrin_shell_logic PUBLIC tavrin_settings tavrin_views tavrin_alarms)
