# The JSON reader's library for the Windows build. RapidJSON is header only:
# the host's headers serve, through a folder that holds them alone, so that
# no other host header reaches the cross compiler.
set(SOLVARRA_RAPIDJSON_INCLUDE /usr/include/rapidjson CACHE PATH "RapidJSON's headers")
if(NOT EXISTS ${SOLVARRA_RAPIDJSON_INCLUDE}/reader.h)
  message(FATAL_ERROR "RapidJSON's headers are missing: apt-get install rapidjson-dev")
endif()
set(rapidjson_root ${CMAKE_BINARY_DIR}/rapidjson-include)
file(MAKE_DIRECTORY ${rapidjson_root})
file(CREATE_LINK ${SOLVARRA_RAPIDJSON_INCLUDE} ${rapidjson_root}/rapidjson SYMBOLIC)
add_library(solvarra_json INTERFACE)
target_include_directories(solvarra_json SYSTEM INTERFACE ${rapidjson_root})
