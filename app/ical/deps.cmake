# The Windows-zone to IANA table is generated at build time from the CLDR
# windowsZones.xml that the build machine carries (Debian unicode-cldr-core).
set(TAVRIN_WINDOWS_ZONES_XML
    /usr/share/unicode/cldr/common/supplemental/windowsZones.xml
    CACHE FILEPATH "CLDR windowsZones.xml")
set(TAVRIN_TZDATA_LINKS /usr/share/zoneinfo/tzdata.zi
    CACHE FILEPATH "tz database link list (current names of zones CLDR keeps under old ones)")
set(_ical_links)
if(EXISTS ${TAVRIN_TZDATA_LINKS})
  set(_ical_links ${TAVRIN_TZDATA_LINKS})
endif()
find_program(TAVRIN_GEN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT TAVRIN_GEN_PYTHON)
  find_program(TAVRIN_GEN_PYTHON python3 REQUIRED)
endif()
set(_ical_gen ${CMAKE_BINARY_DIR}/generated/ical)
add_custom_command(
  OUTPUT ${_ical_gen}/windows_zones.inc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_ical_gen}
  COMMAND ${TAVRIN_GEN_PYTHON} ${CMAKE_SOURCE_DIR}/app/ical/gen_windows_zones.py
          ${TAVRIN_WINDOWS_ZONES_XML} ${_ical_gen}/windows_zones.inc ${_ical_links}
  DEPENDS ${CMAKE_SOURCE_DIR}/app/ical/gen_windows_zones.py ${TAVRIN_WINDOWS_ZONES_XML} ${_ical_links}
  COMMENT "Generating the Windows zone table from CLDR")
target_sources(tavrin_ical PRIVATE ${_ical_gen}/windows_zones.inc)
target_include_directories(tavrin_ical PRIVATE ${_ical_gen})

if(WIN32)
  # The save and open dialogs of the iCalendar commands; the zone reader uses
  # the registry.
  target_link_libraries(tavrin_ical PUBLIC comdlg32 advapi32)
endif()
