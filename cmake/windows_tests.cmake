# The Windows build's tests, run under Wine: the unit and in-process session
# tests of the layers above the platform that need no POSIX call (each file
# that includes a POSIX header, or the POSIX adapter, stays out), and the
# Windows adapter's own tests in tests/platform/windows/. Its
# support/test_platform.h stands first on the include path, so that the
# sessions of those tests run on the Windows file system.
#
# GoogleTest is built here, for Windows, from the sources that Debian's
# googletest package ships. Each test runs under tools/wine_run.sh with the
# Wine prefix inside this build tree, made on the first run.
enable_testing()
set(SOLVARRA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${SOLVARRA_GOOGLETEST_SOURCE}/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

file(GLOB_RECURSE windows_candidates CONFIGURE_DEPENDS tests/*_test.cpp)
list(FILTER windows_candidates EXCLUDE REGEX "/tests/(e2e|e2e_windows|fuzz|platform/posix)/")
set(windows_tests "")
set(posix_only_tests "")
foreach(test_file IN LISTS windows_candidates)
  if(test_file MATCHES "/tests/platform/windows/")
    list(APPEND windows_tests ${test_file})
    continue()
  endif()
  file(STRINGS ${test_file} posix_includes
       REGEX "#include [<\"](unistd|fcntl|dirent|termios|poll|signal|sys/[a-z_/]+)\\.h[>\"]|#include \"platform/posix/")
  if(NOT posix_includes)
    list(APPEND windows_tests ${test_file})
  else()
    list(APPEND posix_only_tests ${test_file})
  endif()
endforeach()
# Named at configure time (build-windows/build.log), so that what the Windows
# build does not run is in sight.
list(TRANSFORM posix_only_tests REPLACE "^${CMAKE_CURRENT_SOURCE_DIR}/" "")
list(JOIN posix_only_tests ", " posix_only_list)
message(STATUS "Tests that use POSIX calls and run on POSIX only: ${posix_only_list}")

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
  "${CMAKE_CURRENT_SOURCE_DIR}/tools/wine_run.sh;${CMAKE_BINARY_DIR}/wine-prefix")
include(GoogleTest)
gtest_discover_tests(solvarra_tests DISCOVERY_TIMEOUT 120)
