# The mail library's test loads the real smtpsend.dll and sends to loopback
# SMTP servers (smtp_server.py, Debian's aiosmtpd) it starts itself; the
# servers' test CA joins the prefix's trusted roots.
target_compile_definitions(smtpsend_wintest PRIVATE
  SMTP_SERVER_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/smtp_server.py"
  SMTPSEND_DLL="$<TARGET_FILE:smtpsend>")
target_link_libraries(smtpsend_wintest PRIVATE crypt32 ws2_32)
add_dependencies(smtpsend_wintest smtpsend)
# The program's own loader looks for the library beside the executable.
add_custom_command(TARGET smtpsend_wintest POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:smtpsend> $<TARGET_FILE_DIR:smtpsend_wintest>)
