# The generated resources' test needs them in its own executable: the same
# rules that give Tavrin.exe its icons, bitmaps, cursors and sized dialogs.
if(TARGET resources_wintest)
  include(${CMAKE_SOURCE_DIR}/resources/resources.cmake)
  tavrin_generated_resources(resources_wintest)
endif()
