# Helpers shared by the native and the Windows build.

set(TAVRIN_PORTABLE_LIBS "" CACHE INTERNAL "")

function(tavrin_sources out dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT WIN32)
    list(FILTER srcs EXCLUDE REGEX "_win\\.cpp$")
  else()
    list(FILTER srcs EXCLUDE REGEX "_posix\\.cpp$")
  endif()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

function(tavrin_library name dir)
  tavrin_sources(srcs ${dir})
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
  tavrin_warnings(${name})
  set(TAVRIN_PORTABLE_LIBS ${TAVRIN_PORTABLE_LIBS} ${name} CACHE INTERNAL "")
endfunction()

# A library whose folder may not hold code yet.
function(tavrin_optional_library name dir)
  tavrin_sources(srcs ${dir})
  if(srcs)
    tavrin_library(${name} ${dir} ${ARGN})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/deps.cmake)
      include(${CMAKE_SOURCE_DIR}/${dir}/deps.cmake)
    endif()
  endif()
endfunction()

function(tavrin_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  endif()
endfunction()
