# The version a build carries: the plug-in's own (the constant the version command answers) unless a
# release names another, and its four numbers for the Windows version resource.
file(STRINGS ${PROJECT_SOURCE_DIR}/plugin/build_info.h kavo_version_line REGEX "kPluginVersion = \"[^\"]+\"")
string(REGEX REPLACE ".*kPluginVersion = \"([^\"]+)\".*" "\\1" KAVO_PLUGIN_VERSION "${kavo_version_line}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/plugin/build_info.h)

set(KAVO_RELEASE_VERSION "" CACHE STRING "The version a release names (empty: the plug-in's own version)")
if(KAVO_RELEASE_VERSION)
  set(KAVO_VERSION_TEXT ${KAVO_RELEASE_VERSION})
else()
  set(KAVO_VERSION_TEXT ${KAVO_PLUGIN_VERSION})
endif()
# It names files and is quoted in the resource: letters, digits and . _ + - only.
if(NOT KAVO_VERSION_TEXT MATCHES "^[A-Za-z0-9][A-Za-z0-9._+-]*$")
  message(FATAL_ERROR "Version \"${KAVO_VERSION_TEXT}\": only letters, digits and . _ + - are allowed")
endif()

# "v1.2.1" gives 1,2,1,0; "v2.0-rc1" 2,0,0,0; a version without leading numbers 0,0,0,0.
string(REGEX MATCH "^[vV]?([0-9]+)(\\.([0-9]+))?(\\.([0-9]+))?(\\.([0-9]+))?" kavo_version_match "${KAVO_VERSION_TEXT}")
set(KAVO_VERSION_NUMBERS "")
foreach(group 1 3 5 7)
  set(number "${CMAKE_MATCH_${group}}")
  if(number STREQUAL "")
    set(number 0)
  elseif(number GREATER 65535)
    message(FATAL_ERROR "Version \"${KAVO_VERSION_TEXT}\": ${number} does not fit a Windows version number")
  endif()
  list(APPEND KAVO_VERSION_NUMBERS ${number})
endforeach()
list(JOIN KAVO_VERSION_NUMBERS "," KAVO_VERSION_NUMBERS)

if(WIN32)
  enable_language(RC)
endif()

# Gives a Windows program or library its version resource. The resource is compiled apart from the
# target's own sources: the compiler options of the C++ code mean nothing to windres.
function(kavo_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(KAVO_RESOURCE_FILE_TYPE VFT_DLL)
  else()
    set(KAVO_RESOURCE_FILE_TYPE VFT_APP)
  endif()
  set(KAVO_RESOURCE_DESCRIPTION "${description}")
  set(KAVO_RESOURCE_INTERNAL_NAME ${target})
  set(KAVO_RESOURCE_FILE_NAME $<TARGET_FILE_NAME:${target}>)
  set(rc ${PROJECT_BINARY_DIR}/version/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc}.in @ONLY)
  # The file name is known only when the build is generated.
  file(GENERATE OUTPUT ${rc} INPUT ${rc}.in)
  add_library(${target}_version OBJECT ${rc})
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_version>)
endfunction()
