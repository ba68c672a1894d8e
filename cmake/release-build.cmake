# A release build (KAVO_RELEASE, the presets release-linux and release-windows) gives the same bytes from
# the same commit whatever the folders it is built in: the source and build folders are mapped to fixed
# names in everything the compiler writes, and Windows binaries carry no link time. The date a compiler
# may write comes from SOURCE_DATE_EPOCH, which scripts/release sets to the commit's date. The binaries
# carry no symbol table: the end of a PE file is then aligned, so that signing it only appends the
# signature and removing the signature gives back the build, byte for byte.
option(KAVO_RELEASE "A release build: folders mapped out of the binaries, no PE time stamp, stripped, link maps" OFF)
if(KAVO_RELEASE)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
                      "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>")
  add_link_options(-s)
  if(WIN32)
    add_link_options(-Wl,--no-insert-timestamp)
  endif()
endif()
