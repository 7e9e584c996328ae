# Run by CPack after the install into the staging tree and before each
# package (the .deb, the tarball) is made from it: gives the tree what a
# Debian package holds beyond the install rules.
#  - The program and its download helper stripped as dh_strip does it: no symbols, no .comment (the
#    compiler's version) and no .note section.
#  - The manual page compressed, as man-db reads it and Debian wants it.
#  - The changelog, a native package's, as changelog.gz beside the copyright.
#  - Lintian's overrides, for a static-pie program.
#  - Every directory 0755: the install makes them as the umask of the one who
#    builds has it, and the files it makes get their modes from the install
#    rules. What is made here gets 0644, or 0755 for a directory.
# gzip -9n keeps neither name nor time stamp, so the same text gives the same
# bytes.

set(tree ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})

# The changelog's top entry, "solvarra (VERSION) ...", must be this version.
file(STRINGS ${CPACK_SOLVARRA_CHANGELOG} top LIMIT_COUNT 1)
if(NOT top MATCHES "^${CPACK_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "The top entry of ${CPACK_SOLVARRA_CHANGELOG} is not for version"
                      " ${CPACK_PACKAGE_VERSION}: '${top}'. Add an entry for the new version.")
endif()

# Writes FROM compressed to TO.gz.
function(compress from to)
  execute_process(COMMAND gzip -9n --stdout ${from} OUTPUT_FILE ${to}.gz RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${from} failed: ${status}")
  endif()
  file(CHMOD ${to}.gz PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

foreach(program IN ITEMS ${CPACK_SOLVARRA_PROGRAM} ${CPACK_SOLVARRA_FETCH_HELPER})
  execute_process(COMMAND ${CPACK_SOLVARRA_STRIP} --remove-section=.comment --remove-section=.note
                          ${tree}/${program} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip ${tree}/${program} failed: ${status}")
  endif()
endforeach()

compress(${tree}/${CPACK_SOLVARRA_MANUAL} ${tree}/${CPACK_SOLVARRA_MANUAL})
file(REMOVE ${tree}/${CPACK_SOLVARRA_MANUAL})
file(MAKE_DIRECTORY ${tree}/${CPACK_SOLVARRA_DOCDIR})
compress(${CPACK_SOLVARRA_CHANGELOG} ${tree}/${CPACK_SOLVARRA_DOCDIR}/changelog)

if(CPACK_SOLVARRA_LINTIAN_OVERRIDES)
  # Copied so, not by file(INSTALL), which would put DESTDIR, set by CPack,
  # in front of the path.
  set(overrides ${tree}/share/lintian/overrides/${CPACK_PACKAGE_NAME})
  configure_file(${CPACK_SOLVARRA_LINTIAN_OVERRIDES} ${overrides} COPYONLY)
  file(CHMOD ${overrides} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

file(GLOB_RECURSE entries LIST_DIRECTORIES true ${CPACK_TEMPORARY_DIRECTORY}/*)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY ${entry} AND NOT IS_SYMLINK ${entry})
    file(CHMOD ${entry} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
