# The OMM readers' libraries for the Windows build. expat is compiled here,
# as a static library, from Debian's expat source package (its security
# patches applied), which tools/fetch_source_package.sh fetches into this
# build tree on the first configure. RapidJSON is header only: the host's
# headers serve, through a folder that holds them alone, so that no other
# host header reaches the cross compiler.
set(SOLVARRA_EXPAT_SOURCE ${CMAKE_BINARY_DIR}/expat-source/source CACHE PATH "expat's sources")
if(NOT EXISTS ${SOLVARRA_EXPAT_SOURCE}/expat/CMakeLists.txt)
  message(STATUS "Fetching expat's Debian source package into ${CMAKE_BINARY_DIR}/expat-source")
  execute_process(
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tools/fetch_source_package.sh expat
            ${CMAKE_BINARY_DIR}/expat-source
    RESULT_VARIABLE fetch_status)
  if(NOT fetch_status EQUAL 0)
    message(FATAL_ERROR "Could not fetch expat's source package (see above)")
  endif()
endif()
# Built as Debian builds it (its configure's settings and its -DXML_GE=1,
# which its security patches test for), not with expat's own CMake files,
# whose configuration header those patches do not fit.
enable_language(C)
set(expat_config ${CMAKE_BINARY_DIR}/expat-config)
file(MAKE_DIRECTORY ${expat_config})
file(WRITE ${expat_config}/expat_config.h.new [=[
#ifndef EXPAT_CONFIG_H
#define EXPAT_CONFIG_H 1
#define BYTEORDER 1234
#define HAVE_INTTYPES_H 1
#define HAVE_MEMORY_H 1
#define HAVE_STDINT_H 1
#define HAVE_STDLIB_H 1
#define HAVE_STRING_H 1
#define HAVE_SYS_STAT_H 1
#define HAVE_SYS_TYPES_H 1
#define STDC_HEADERS 1
#define XML_CONTEXT_BYTES 1024
#define XML_DTD 1
#define XML_NS 1
#define XML_GE 1
#endif
]=])
file(COPY_FILE ${expat_config}/expat_config.h.new ${expat_config}/expat_config.h ONLY_IF_DIFFERENT)
set(expat_lib ${SOLVARRA_EXPAT_SOURCE}/expat/lib)
add_library(solvarra_xml STATIC ${expat_lib}/xmlparse.c ${expat_lib}/xmlrole.c ${expat_lib}/xmltok.c)
target_include_directories(solvarra_xml PRIVATE ${expat_config})
target_include_directories(solvarra_xml SYSTEM PUBLIC ${expat_lib})
target_compile_definitions(solvarra_xml PUBLIC XML_STATIC)
# The distribution's code, compiled as it stands: its warnings are not ours.
target_compile_options(solvarra_xml PRIVATE -w)

set(SOLVARRA_RAPIDJSON_INCLUDE /usr/include/rapidjson CACHE PATH "RapidJSON's headers")
if(NOT EXISTS ${SOLVARRA_RAPIDJSON_INCLUDE}/reader.h)
  message(FATAL_ERROR "RapidJSON's headers are missing: apt-get install rapidjson-dev")
endif()
set(rapidjson_root ${CMAKE_BINARY_DIR}/rapidjson-include)
file(MAKE_DIRECTORY ${rapidjson_root})
file(CREATE_LINK ${SOLVARRA_RAPIDJSON_INCLUDE} ${rapidjson_root}/rapidjson SYMBOLIC)
add_library(solvarra_json INTERFACE)
target_include_directories(solvarra_json SYSTEM INTERFACE ${rapidjson_root})
