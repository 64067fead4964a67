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
set(_what "Detagger turns an HTML document into a plain text file: tags vanish,
character entities become single characters and double-quoted values in
tags can be kept as link notes.")
if(DETAGGER_BUILD_GUI)
  set(CPACK_PACKAGE_DESCRIPTION "${_what} The package holds the desktop program and
detagger-cli, the same conversion on the command line for single files,
pipes and whole folders.")
else()
  set(CPACK_PACKAGE_DESCRIPTION "${_what} The package holds detagger-cli, the
conversion on the command line for single files, pipes and whole folders.")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window cannot start without a platform plugin, which Qt only recommends.
if(DETAGGER_BUILD_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
# A cross build (cmake/aarch64-linux-gnu.cmake) is packaged for the
# architecture it was built for. Its programs link the cross libraries,
# which no package of that architecture holds here: their dependencies are
# worked out when the package is made (cmake/CrossDependencies.cmake.in),
# from what the cross libraries' packages say of their own architecture's.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE DETAGGER_DEBIAN_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT DETAGGER_DEBIAN_ARCHITECTURE)
    message(FATAL_ERROR "dpkg-architecture (dpkg-dev) names no Debian architecture for ${CMAKE_LIBRARY_ARCHITECTURE}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${DETAGGER_DEBIAN_ARCHITECTURE})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(_programs $<TARGET_FILE:detagger-cli>)
  if(DETAGGER_BUILD_GUI)
    list(APPEND _programs $<TARGET_FILE:detagger>)
  endif()
  string(REGEX MATCH "^[0-9]+" DETAGGER_COMPILER_MAJOR ${CMAKE_CXX_COMPILER_VERSION})
  set(DETAGGER_CROSS_LIBRARIES ${CMAKE_FIND_ROOT_PATH})
  list(GET DETAGGER_CROSS_LIBRARIES 0 DETAGGER_CROSS_LIBRARIES)
  set(DETAGGER_CROSS_LIBRARIES ${DETAGGER_CROSS_LIBRARIES}/lib)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/CrossDependencies.cmake.in
                 ${PROJECT_BINARY_DIR}/CrossDependencies.cmake.in2 @ONLY)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/CrossDependencies.cmake
       INPUT ${PROJECT_BINARY_DIR}/CrossDependencies.cmake.in2)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CrossDependencies.cmake)
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Detagger developers <maintainers@detagger.example>")
# No Homepage field: the project has no page that delivers.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
