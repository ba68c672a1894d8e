# The Windows bundle: resources, the time-zone data the date library parses there, and the programs
# built here that the build itself runs (under Wine, in a prefix of the build's own).
# IANA time-zone source files and windowsZones.xml for the bundle's Resources/tzdata.
set(KAVO_WINDOWS_TZDATA ${KAVO_WINDOWS_PREFIX}/share/tzdata)
if(NOT EXISTS ${KAVO_WINDOWS_TZDATA}/windowsZones.xml)
  message(FATAL_ERROR "No time-zone data in ${KAVO_WINDOWS_TZDATA}: run scripts/windows-deps")
endif()

add_custom_command(TARGET Kavo POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/resources ${KAVO_BUNDLE_DIR}/Resources
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${KAVO_WINDOWS_TZDATA} ${KAVO_BUNDLE_DIR}/Resources/tzdata
  VERBATIM)

find_program(KAVO_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(NOT KAVO_WINE)
  message(FATAL_ERROR "Writing the manifest runs a Windows program: install wine64 (scripts/install-deps)")
endif()
# They import the reader library as the plug-in does: Wine finds it in the plug-in's folder (drive Z: is
# the Unix root).
set(KAVO_RUN_BUILT_PROGRAM ${CMAKE_COMMAND} -E env WINEPREFIX=${PROJECT_BINARY_DIR}/wine WINEDEBUG=-all
  WINEPATH=Z:${KAVO_PLUGIN_DIR} ${KAVO_WINE})

# MICA's stand-in as mica.dll beside the plug-in, the last place the plug-in looks for MICA.
if(KAVO_SIMULATORS)
  set_target_properties(mica_sim PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KAVO_PLUGIN_DIR})
endif()
