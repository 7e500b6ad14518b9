# The Windows packages (setup program and portable zip) of scripts/package.sh,
# and their test under Wine. Included by the Windows build after help/.
add_custom_target(tavrin_packages
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/package.sh ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/dist
  DEPENDS Tavrin tavrin_help
  COMMENT "Building Tavrin's setup program and portable zip"
  VERBATIM)

# The test runs Wine itself, in its own prefix, on an X display of its own.
add_test(NAME installer.setup_upgrade_uninstall_portable
  COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/with-display.sh
          bash ${CMAKE_SOURCE_DIR}/tests/installer/installer_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
set_tests_properties(installer.setup_upgrade_uninstall_portable PROPERTIES TIMEOUT 600)
# Libraries the packages carry when this build has them.
foreach(lib smtpsend tvnotif tvoutlcn hloaddin)
  if(TARGET ${lib})
    add_dependencies(tavrin_packages ${lib})
  endif()
endforeach()
