# The shell's rules sit on top: they read the settings' key table and the
# view model.
target_link_libraries(tavrin_shell_logic PUBLIC tavrin_settings tavrin_views)
