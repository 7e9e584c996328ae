# The Debian package and the tarball of the installed tree, made by CPack
# (`make package`, from a Release build without the tests):
#   solvarra_VERSION_ARCH.deb           ARCH as dpkg --print-architecture
#   solvarra-VERSION-Linux-PROCESSOR.tar.gz
# both in the build directory. Both hold the install rules' tree under /usr,
# with the changes Debian asks for made in the staging tree by
# packaging/staging_tree.cmake (the program stripped, the manual page and the
# changelog compressed, the modes put right), and owned by root in both
# (packaging/tarball_owner.cmake), whoever builds them.

set(CPACK_PACKAGE_NAME solvarra)
set(CPACK_PACKAGE_VENDOR "The solvarra authors")
set(CPACK_PACKAGE_CONTACT "solvarra maintainers <solvarra@example.org>")
# The synopsis and the long description that apt and dpkg show.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "update a tracking program's Keplerian file from NASA or AMSAT element sets")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_CURRENT_SOURCE_DIR}/packaging/description.txt)
set(CPACK_PACKAGE_FILE_NAME
    "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_GENERATOR DEB TGZ)

# The same /usr tree in both; the tarball unpacks it without a top directory
# above usr/, so that `tar -C / -xzf` installs it.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/staging_tree.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/tarball_owner.cmake)
# For the staging script: the changelog, the strip program, and where the
# install put the program, the manual page and the copyright file.
set(CPACK_SOLVARRA_CHANGELOG ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog)
set(CPACK_SOLVARRA_STRIP ${CMAKE_STRIP})
set(CPACK_SOLVARRA_PROGRAM ${CMAKE_INSTALL_BINDIR}/solvarra)
set(CPACK_SOLVARRA_FETCH_HELPER ${CMAKE_INSTALL_LIBEXECDIR}/solvarra/solvarra-fetch)
set(CPACK_SOLVARRA_MANUAL ${CMAKE_INSTALL_MANDIR}/man1/solvarra.1)
set(CPACK_SOLVARRA_DOCDIR ${CMAKE_INSTALL_DOCDIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# A static-pie binary loads no shared library; the staging script adds
# lintian's override for what it takes such a binary for. The downloads'
# helper loads libcurl and the C library, which dpkg-shlibdeps names, as it
# names the program's own where it is linked any other way (only the C++
# runtime static, or -DSOLVARRA_STATIC=OFF).
if(SOLVARRA_STATIC AND SOLVARRA_CAN_LINK_STATIC_PIE)
  set(CPACK_SOLVARRA_LINTIAN_OVERRIDES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/solvarra.lintian-overrides)
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
