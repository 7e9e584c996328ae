# Run by CPack after it has made each package: makes the tarball again from
# the same staging tree with every entry owned by root, as the .deb has it.
# CPack's tarball records the owner of the files, that is whoever built it,
# and root, unpacking it into /, would give the files to that user.
if(NOT CPACK_GENERATOR STREQUAL TGZ)
  return()
endif()
file(GLOB top RELATIVE ${CPACK_TEMPORARY_DIRECTORY} ${CPACK_TEMPORARY_DIRECTORY}/*)
foreach(tarball IN LISTS CPACK_PACKAGE_FILES)
  execute_process(
    COMMAND tar --create --file=- --sort=name --owner=root:0 --group=root:0
            --directory=${CPACK_TEMPORARY_DIRECTORY} ${top}
    COMMAND gzip -9n
    OUTPUT_FILE ${tarball}
    RESULTS_VARIABLE statuses)
  if(NOT statuses STREQUAL "0;0")
    message(FATAL_ERROR "making ${tarball} with root as owner failed: ${statuses}")
  endif()
endforeach()
