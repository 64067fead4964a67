# The Debian package: `cpack -G DEB` in the build folder makes
# detagger_<version>_<arch>.deb with both programs, the desktop entry, the
# metainfo, the icons and the manual page; its dependencies come from the
# libraries the programs link (dpkg-shlibdeps).
include(GNUInstallDirs)
if(UNIX AND NOT APPLE)
  set(_doc ${CMAKE_INSTALL_DATADIR}/doc/detagger)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright DESTINATION ${_doc})
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
                     COMMAND gzip -n -9 -c ${PROJECT_SOURCE_DIR}/resources/debian/changelog > changelog.gz
                     DEPENDS ${PROJECT_SOURCE_DIR}/resources/debian/changelog
                     WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${_doc})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME detagger)
set(CPACK_PACKAGE_VERSION ${DETAGGER_DISPLAY_VERSION})
set(CPACK_PACKAGE_VENDOR "The Detagger developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "HTML document to text file converter")
set(CPACK_PACKAGE_DESCRIPTION "Detagger turns an HTML document into a plain text file: tags vanish,
character entities become single characters and double-quoted values in
tags can be kept as link notes. The package holds the desktop program and
detagger-cli, the same conversion on the command line for single files,
pipes and whole folders.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window cannot start without a platform plugin, which Qt only recommends.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Detagger developers <maintainers@detagger.example>")
# No Homepage field: the project has no page that delivers.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
