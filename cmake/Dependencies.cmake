# Every dependency comes from a Debian package; this file turns them into imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenGL REQUIRED)
find_package(Protobuf REQUIRED)
find_package(pugixml REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
# The editor's binary node files: the library reads and verifies, flatc generates the accessors.
find_package(FlatBuffers REQUIRED)
find_program(FLATC_EXECUTABLE flatc REQUIRED)

pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(GLFW REQUIRED IMPORTED_TARGET glfw3)
pkg_check_modules(GLEW REQUIRED IMPORTED_TARGET glew)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

find_path(TOLUA_INCLUDE_DIR tolua++.h REQUIRED)
find_library(TOLUA_LIBRARY NAMES libtolua++5.1.a tolua++5.1 REQUIRED)
add_library(dep_tolua INTERFACE)
target_include_directories(dep_tolua INTERFACE ${TOLUA_INCLUDE_DIR})
target_link_libraries(dep_tolua INTERFACE ${TOLUA_LIBRARY} PkgConfig::LUAJIT)

find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
add_library(dep_rapidjson INTERFACE)
target_include_directories(dep_rapidjson INTERFACE ${RAPIDJSON_INCLUDE_DIR})

# Lua 5.1 C modules of Debian's lua-* packages (static archives).
foreach(mod cjson socket mime filesystem)
  string(TOUPPER ${mod} MOD)
  find_library(LUA51_${MOD}_LIBRARY NAMES liblua5.1-${mod}.a REQUIRED)
endforeach()
set(LUA51_MODULE_INCLUDE_DIR /usr/include/lua5.1)
set(LUASOCKET_LUA_DIR /usr/share/lua/5.1 CACHE PATH "Where Debian installs luasocket's Lua modules")

# Collects the sources of one layer folder, leaving nothing out as files are added.
function(client_glob_sources out dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c ${dir}/*.cc)
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()

# One static library per layer.
function(client_add_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;INCLUDES;LINKS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${L_INCLUDES})
  target_link_libraries(${name} PUBLIC ${L_LINKS})
endfunction()
