# Composition reads the subject templates and the account from the settings.
target_link_libraries(tavrin_mail PUBLIC tavrin_settings)
