# iCalendar: the unit tests once more under other zones, and the differential
# tests of our exports and imports against libical and python3-icalendar with
# python3-recurring-ical-events.
set(TAVRIN_ICAL_ZONES UTC Europe/Berlin Australia/Sydney Asia/Kolkata)
foreach(t ical_text_test ical_zone_test ical_export_test ical_import_test ical_import_rules_test
          ical_code_page_test ical_roundtrip_test)
  if(TARGET ${t})
    foreach(zone ${TAVRIN_ICAL_ZONES})
      string(REPLACE "/" "_" tag ${zone})
      add_test(NAME ${t}_TZ_${tag} COMMAND ${t})
      set_tests_properties(${t}_TZ_${tag} PROPERTIES ENVIRONMENT "TZ=${zone};LANG=C")
    endforeach()
  endif()
endforeach()

add_executable(ical_tool ${CMAKE_CURRENT_SOURCE_DIR}/tools/ical_tool.cpp)
target_include_directories(ical_tool PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(ical_tool PRIVATE ${TAVRIN_PORTABLE_LIBS})

find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(LIBICAL IMPORTED_TARGET libical)
endif()
find_program(TAVRIN_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(LIBICAL_FOUND AND TAVRIN_SYSTEM_PYTHON)
  add_executable(ical_libical_expand ${CMAKE_CURRENT_SOURCE_DIR}/tools/ical_libical_expand.c)
  target_link_libraries(ical_libical_expand PRIVATE PkgConfig::LIBICAL)
  foreach(zone America/New_York ${TAVRIN_ICAL_ZONES})
    string(REPLACE "/" "_" tag ${zone})
    foreach(check ical_export_diff ical_import_diff)
      add_test(NAME ${check}_TZ_${tag}
        COMMAND ${TAVRIN_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/reference/${check}.py
                $<TARGET_FILE:ical_tool> $<TARGET_FILE:ical_libical_expand>)
      set_tests_properties(${check}_TZ_${tag} PROPERTIES ENVIRONMENT "TZ=${zone};LANG=C")
    endforeach()
  endforeach()
else()
  message(STATUS "libical or /usr/bin/python3 missing: the iCalendar reference comparisons are not registered")
endif()
