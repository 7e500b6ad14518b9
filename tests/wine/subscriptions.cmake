# The subscription tests start their loopback calendar hosts (a Linux Python
# script) themselves and add a test CA to the prefix's trusted roots.
target_compile_definitions(subscriptions_wintest PRIVATE
  SUBSCRIPTION_SERVER_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/subscription_server.py")
target_link_libraries(subscriptions_wintest PRIVATE crypt32)
