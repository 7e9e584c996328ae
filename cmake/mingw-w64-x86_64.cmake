# Cross-builds the Windows program (x86-64) on Linux with mingw-w64, the
# POSIX-threads flavour of Debian's g++-mingw-w64-x86-64 (its std::thread
# and std::mutex are complete):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# SOLVARRA_PLATFORM is windows in such a build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SOLVARRA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SOLVARRA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SOLVARRA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SOLVARRA_MINGW_TRIPLET}-windres)

# Libraries and headers come from the cross tree alone; programs run at build
# time are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${SOLVARRA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(SOLVARRA_PLATFORM windows CACHE STRING "The folder of src/platform/ to build")
