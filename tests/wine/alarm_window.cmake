# The in-process alarm window test opens the real dialog template: the same
# generated resources as Tavrin.exe in its own executable.
if(TARGET alarm_window_wintest)
  include(${CMAKE_SOURCE_DIR}/resources/resources.cmake)
  tavrin_generated_resources(alarm_window_wintest)
endif()
