# Composition reads the subject templates and the account from the settings.
target_link_libraries(tavrin_mail PUBLIC tavrin_settings)
# The Windows build checks the Gmail helper's signature (Authenticode, or a
# pinned SHA-256 in the test build).
if(WIN32)
  target_link_libraries(tavrin_mail PUBLIC wintrust bcrypt)
endif()
# The audio clip's "Browse for Sound File" and the user's documents folder.
if(WIN32)
  target_link_libraries(tavrin_mail PUBLIC comdlg32 shell32)
endif()
