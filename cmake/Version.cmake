# The version, from project() alone: the programs' --version, the manual
# pages and the package all take it from here.
configure_file(${CMAKE_SOURCE_DIR}/cmake/version.h.in ${CMAKE_BINARY_DIR}/generated/lessonloom_version.h @ONLY)
add_library(ll_version INTERFACE)
target_include_directories(ll_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
