# Generated resources of Tavrin.exe: icons, toolbar bitmaps and drag cursors
# drawn by resources/gen/draw_icons.py, and the dialogs of resources/dialogs
# in their 8, 10 and 12 pt variants written by resources/gen/dialog_variants.py.
#
#   include(${CMAKE_SOURCE_DIR}/resources/resources.cmake)
#   tavrin_generated_resources(<target>)
#
# The scripts run at build time with the system Python (standard library
# only) into ${CMAKE_BINARY_DIR}/resources-gen; the target gets the resource
# script generated.rc, which includes images.rc and dialogs.rc from there.
# Several targets may call the function; the files are generated once.

set(TAVRIN_RESOURCES_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "Folder of the resource sources")

function(_tavrin_resources_rules)
  get_property(done GLOBAL PROPERTY TAVRIN_RESOURCES_RULES)
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY TAVRIN_RESOURCES_RULES TRUE)

  find_program(TAVRIN_RES_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT TAVRIN_RES_PYTHON)
    find_program(TAVRIN_RES_PYTHON python3 REQUIRED)
  endif()

  set(src ${TAVRIN_RESOURCES_DIR})
  set(gen ${CMAKE_BINARY_DIR}/resources-gen)
  file(MAKE_DIRECTORY ${gen})

  # Every file draw_icons.py writes, so that the build knows them.
  set(images ${gen}/images.rc ${gen}/icon_101.ico ${gen}/icon_2052.ico)
  foreach(day RANGE 1 31)
    math(EXPR plain "129 + ${day}")
    list(APPEND images ${gen}/icon_${plain}.ico)
    foreach(colour RANGE 0 3)
      math(EXPR tinted "699 + 40 * ${colour} + ${day}")
      list(APPEND images ${gen}/icon_${tinted}.ico)
    endforeach()
  endforeach()
  foreach(id 429 430 431 1447 1448 1449 1450 1451 1452 1453 1454 1455)
    list(APPEND images ${gen}/toolbar_${id}.bmp)
  endforeach()
  foreach(id 426 427 428)
    list(APPEND images ${gen}/cursor_${id}.cur)
  endforeach()
  foreach(id 2061 2062 2063 2064 105 113 107 106)
    list(APPEND images ${gen}/icon_${id}.ico)
  endforeach()
  list(APPEND images ${gen}/bitmap_2070.bmp ${gen}/bitmap_2071.bmp)

  add_custom_command(
    OUTPUT ${images}
    COMMAND ${TAVRIN_RES_PYTHON} ${src}/gen/draw_icons.py ${gen}
    DEPENDS ${src}/gen/draw_icons.py
    COMMENT "Drawing icons, toolbar bitmaps and cursors"
    VERBATIM)

  file(GLOB dialog_sources CONFIGURE_DEPENDS ${src}/dialogs/*.dlg)
  file(GLOB dialog_headers CONFIGURE_DEPENDS ${src}/dialogs/*.h)
  list(SORT dialog_sources)
  # The dialog sources #include their id headers from resources/dialogs or by
  # a path from the source root; the depfile names every header read.
  add_custom_command(
    OUTPUT ${gen}/dialogs.rc
    COMMAND ${TAVRIN_RES_PYTHON} ${src}/gen/dialog_variants.py ${gen}/dialogs.rc
            ${dialog_sources} -I ${src}/dialogs -I ${CMAKE_SOURCE_DIR}
            --depfile ${gen}/dialogs.rc.d
    DEPENDS ${src}/gen/dialog_variants.py ${dialog_sources} ${dialog_headers}
    DEPFILE ${gen}/dialogs.rc.d
    COMMENT "Writing the dialogs at 8, 10 and 12 pt"
    VERBATIM)

  # The script the targets compile: it only includes the two generated ones.
  file(CONFIGURE OUTPUT ${gen}/generated.rc CONTENT
"// Generated resources: icons, toolbar bitmaps, cursors and sized dialogs.
#include <windows.h>
#include \"images.rc\"
#include \"dialogs.rc\"
")

  add_custom_target(tavrin_generated_resources_files
    DEPENDS ${images} ${gen}/dialogs.rc)
  set_property(GLOBAL PROPERTY TAVRIN_RESOURCES_FILES ${images} ${gen}/dialogs.rc)
endfunction()

function(tavrin_generated_resources target)
  _tavrin_resources_rules()
  set(gen ${CMAKE_BINARY_DIR}/resources-gen)
  get_property(files GLOBAL PROPERTY TAVRIN_RESOURCES_FILES)
  # The images and dialogs are made by rules that may live in another folder:
  # mark them generated here, and recompile generated.rc whenever they change.
  set_source_files_properties(${files} PROPERTIES GENERATED TRUE)
  set_source_files_properties(${gen}/generated.rc PROPERTIES
    OBJECT_DEPENDS "${files}")
  target_sources(${target} PRIVATE ${gen}/generated.rc)
  add_dependencies(${target} tavrin_generated_resources_files)
  # windres looks up #include files and the files named by ICON, BITMAP and
  # CURSOR statements on the include path.
  target_include_directories(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:RC>:${gen}>
    $<$<COMPILE_LANGUAGE:RC>:${TAVRIN_RESOURCES_DIR}/dialogs>
    $<$<COMPILE_LANGUAGE:RC>:${CMAKE_SOURCE_DIR}>)
endfunction()
