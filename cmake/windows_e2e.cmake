# The end-to-end tests of the Windows program under Wine (tests/e2e_windows/),
# built for this machine beside the POSIX program that they compare it with.
# SOLVARRA_WINDOWS_E2E names the program; the Wine prefix is the one beside
# it, which the Windows build's own tests use too.
enable_testing()
find_package(GTest REQUIRED)
get_filename_component(windows_build ${SOLVARRA_WINDOWS_E2E} DIRECTORY)
set(SOLVARRA_WINE_PREFIX ${windows_build}/wine-prefix CACHE PATH "The Wine prefix of the end-to-end tests")
file(GLOB windows_e2e_tests CONFIGURE_DEPENDS tests/e2e_windows/*_test.cpp)
add_executable(solvarra_windows_e2e ${windows_e2e_tests})
add_dependencies(solvarra_windows_e2e solvarra)
target_include_directories(solvarra_windows_e2e PRIVATE tests)
target_link_libraries(solvarra_windows_e2e PRIVATE solvarra_platform GTest::gtest GTest::gtest_main)
target_compile_definitions(solvarra_windows_e2e PRIVATE
  SOLVARRA_EXAMPLES="${CMAKE_CURRENT_SOURCE_DIR}/examples"
  SOLVARRA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
  SOLVARRA_BINARY="$<TARGET_FILE:solvarra>"
  SOLVARRA_WINDOWS_BINARY="${SOLVARRA_WINDOWS_E2E}"
  SOLVARRA_WINE_RUN="${CMAKE_CURRENT_SOURCE_DIR}/tools/wine_run.sh"
  SOLVARRA_WINE_PREFIX="${SOLVARRA_WINE_PREFIX}")
include(GoogleTest)
gtest_discover_tests(solvarra_windows_e2e DISCOVERY_TIMEOUT 60)
