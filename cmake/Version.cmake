# The version is set once, in project(); the form users see is
# major.minor(two digits).build(four digits), e.g. 2.00.0005.
string(LENGTH "${PROJECT_VERSION_MINOR}" _minor_len)
set(_minor "${PROJECT_VERSION_MINOR}")
if(_minor_len LESS 2)
  set(_minor "0${_minor}")
endif()
set(_build "000${PROJECT_VERSION_TWEAK}")
string(LENGTH "${_build}" _build_len)
math(EXPR _build_start "${_build_len} - 4")
string(SUBSTRING "${_build}" ${_build_start} 4 _build)
set(DETAGGER_DISPLAY_VERSION "${PROJECT_VERSION_MAJOR}.${_minor}.${_build}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in
               ${PROJECT_BINARY_DIR}/generated/detagger_version.h @ONLY)
add_library(detagger_version INTERFACE)
target_include_directories(detagger_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
