# The e-mail set-up test sends through the real smtpsend.dll beside the
# program to the loopback servers of smtp_server.py.
target_compile_definitions(email_setup_wintest PRIVATE
  SMTP_SERVER_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/smtp_server.py")
add_dependencies(email_setup_wintest smtpsend)
