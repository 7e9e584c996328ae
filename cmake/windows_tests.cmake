# The Windows build's tests, run under Wine: every unit and in-process
# session test of the layers above the platform (they call no system, as the
# POSIX build's do not: what tests the POSIX adapter is in
# tests/platform/posix/), and the Windows adapter's own tests in
# tests/platform/windows/. Its support/test_platform.h stands first on the
# include path, so that the sessions of those tests run on the Windows file
# system.
#
# GoogleTest is built here, for Windows, from the sources that Debian's
# googletest package ships. Each test runs under tools/wine_test_run.sh with the
# Wine prefix inside this build tree, made on the first run.
enable_testing()
set(SOLVARRA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${SOLVARRA_GOOGLETEST_SOURCE}/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

file(GLOB_RECURSE windows_tests CONFIGURE_DEPENDS tests/*_test.cpp)
list(FILTER windows_tests EXCLUDE REGEX "/tests/(e2e|e2e_windows|fuzz|platform/posix)/")

add_executable(solvarra_tests ${windows_tests} tests/platform/windows/test_main.cpp
  # The POSIX adapter's key decoder, which the Windows adapter's keys are
  # compared with.
  src/platform/posix/key_decoder.cpp)
add_dependencies(solvarra_tests solvarra)
target_include_directories(solvarra_tests BEFORE PRIVATE tests/platform/windows)
target_include_directories(solvarra_tests PRIVATE tests)
target_link_libraries(solvarra_tests PRIVATE solvarra_platform GTest::gtest)
target_link_options(solvarra_tests PRIVATE -static)
target_compile_definitions(solvarra_tests PRIVATE
  SOLVARRA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
  SOLVARRA_EXAMPLES="${CMAKE_CURRENT_SOURCE_DIR}/examples")
set_target_properties(solvarra_tests PROPERTIES CROSSCOMPILING_EMULATOR
  "${CMAKE_CURRENT_SOURCE_DIR}/tools/wine_test_run.sh;${CMAKE_BINARY_DIR}/wine-prefix")
include(GoogleTest)
gtest_discover_tests(solvarra_tests DISCOVERY_TIMEOUT 120)
