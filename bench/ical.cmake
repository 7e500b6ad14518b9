# The iCalendar import benchmark measures libical's parser beside ours.
find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(LIBICAL_BENCH IMPORTED_TARGET libical)
endif()
if(TARGET ical_bench AND LIBICAL_BENCH_FOUND)
  target_link_libraries(ical_bench PRIVATE PkgConfig::LIBICAL_BENCH)
  target_compile_definitions(ical_bench PRIVATE TAVRIN_BENCH_LIBICAL)
endif()
