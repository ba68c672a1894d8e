# What a release ships (`cmake --install DIR --component release --prefix STAGE`): the bundle as the host
# loads it and the support tool beside it. The simulators, the harness and the card library the tests put
# in the bundle stay out; the reader library and the card's middleware come with the deployer's own.
set(kavo_contents Kavo.bundle/Contents)
install(FILES $<TARGET_FILE:Kavo> DESTINATION ${kavo_contents}/${KAVO_SYSTEM_FOLDER} COMPONENT release)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION ${kavo_contents}/Resources COMPONENT release)
install(FILES ${KAVO_MANIFEST} DESTINATION ${kavo_contents}/Resources COMPONENT release)
if(WIN32)
  install(DIRECTORY ${KAVO_WINDOWS_TZDATA}/ DESTINATION ${kavo_contents}/Resources/tzdata COMPONENT release)
else()
  # The system's zoneinfo, as in the build.
  install(CODE "file(CREATE_LINK /usr/share/zoneinfo
                     \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${kavo_contents}/Resources/tzdata\" SYMBOLIC)"
          COMPONENT release)
endif()
install(PROGRAMS $<TARGET_FILE:kavo-doctor> DESTINATION . COMPONENT release)

# Each shipped binary's link map says which libraries went into it, for the release's list of them. The
# support tool loads the reader library from the bundle it is given: it needs no search path of the
# build's.
if(KAVO_RELEASE)
  set_target_properties(kavo-doctor PROPERTIES SKIP_BUILD_RPATH ON)
  foreach(target Kavo kavo-doctor)
    target_link_options(${target} PRIVATE -Wl,-Map=${PROJECT_BINARY_DIR}/link-maps/${target}.map)
  endforeach()
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/link-maps)
endif()
