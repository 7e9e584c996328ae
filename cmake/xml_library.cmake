# libxml2, the XML reader's parser, for every platform: built here as a
# static library from Debian's libxml2 source package (its security patches
# applied), which tools/fetch_source_package.sh fetches into this build tree
# on the first configure. Debian's own static libxml2 pulls in ICU (a 35 MB
# program); this one is built with only what a streaming SAX2 parse needs:
# no ICU, iconv, zlib, lzma, HTTP, FTP, catalogs, schemas or tree writers.
# Without iconv it still reads UTF-8, UTF-16, ISO-8859-1 and ASCII, as
# expat did. It is built as a project of its own (ExternalProject), so that
# none of its install rules become the program's.
include(ExternalProject)
set(SOLVARRA_LIBXML2_SOURCE ${CMAKE_BINARY_DIR}/libxml2-source/source CACHE PATH "libxml2's sources")
if(NOT EXISTS ${SOLVARRA_LIBXML2_SOURCE}/CMakeLists.txt)
  message(STATUS "Fetching libxml2's Debian source package into ${CMAKE_BINARY_DIR}/libxml2-source")
  execute_process(
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tools/fetch_source_package.sh libxml2
            ${CMAKE_BINARY_DIR}/libxml2-source
    RESULT_VARIABLE fetch_status)
  if(NOT fetch_status EQUAL 0)
    message(FATAL_ERROR "Could not fetch libxml2's source package (see above)")
  endif()
endif()

enable_language(C)
set(libxml2_root ${CMAKE_BINARY_DIR}/libxml2)
set(libxml2_archive ${libxml2_root}/install/lib/libxml2.a)
set(libxml2_arguments
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=${libxml2_root}/install
    -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_POSITION_INDEPENDENT_CODE=ON
    -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_C_FLAGS=-w -DBUILD_SHARED_LIBS=OFF
    # The parser keeps its state per thread; its build without threads
    # does not compile.
    -DLIBXML2_WITH_THREADS=ON -DLIBXML2_WITH_PUSH=ON -DLIBXML2_WITH_TREE=ON)
foreach(feature IN ITEMS ICONV ICU LZMA ZLIB PYTHON PROGRAMS TESTS HTTP FTP MODULES CATALOG
                        DEBUG DOCB HTML LEGACY C14N SCHEMAS SCHEMATRON XINCLUDE XPATH XPTR
                        READER WRITER PATTERN REGEXPS VALID OUTPUT ISO8859X SAX1)
  list(APPEND libxml2_arguments -DLIBXML2_WITH_${feature}=OFF)
endforeach()
if(CMAKE_TOOLCHAIN_FILE)
  list(APPEND libxml2_arguments -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE})
endif()
ExternalProject_Add(libxml2_build
  SOURCE_DIR ${SOLVARRA_LIBXML2_SOURCE}
  PREFIX ${libxml2_root}
  CMAKE_ARGS ${libxml2_arguments}
  BUILD_BYPRODUCTS ${libxml2_archive}
  UPDATE_COMMAND ""
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)
file(MAKE_DIRECTORY ${libxml2_root}/install/include/libxml2)

add_library(solvarra_xml STATIC IMPORTED GLOBAL)
set_target_properties(solvarra_xml PROPERTIES IMPORTED_LOCATION ${libxml2_archive})
target_include_directories(solvarra_xml SYSTEM INTERFACE ${libxml2_root}/install/include/libxml2)
target_compile_definitions(solvarra_xml INTERFACE LIBXML_STATIC)
find_package(Threads REQUIRED)
target_link_libraries(solvarra_xml INTERFACE Threads::Threads)
if(NOT WIN32)
  target_link_libraries(solvarra_xml INTERFACE m)
endif()
add_dependencies(solvarra_xml libxml2_build)
