# The browser build's libraries: the same names the desktop's package lookups give, made from
# what scripts/web-libs compiled to WebAssembly, so every layer's link line reads the same.
set(SKYBUS_WEB_PREFIX "" CACHE PATH "where scripts/web-libs installed the WebAssembly libraries")
if(NOT EXISTS "${SKYBUS_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "no WebAssembly libraries under '${SKYBUS_WEB_PREFIX}': run scripts/web-libs first")
endif()
set(p "${SKYBUS_WEB_PREFIX}")

function(web_library name)
  cmake_parse_arguments(PARSE_ARGV 1 lib "" "" "INCLUDE;LIBS")
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${lib_INCLUDE}"
                                           INTERFACE_LINK_LIBRARIES "${lib_LIBS}")
endfunction()

# Header-only libraries come from the host's packages; each is given a folder of its own so the
# host's /usr/include (whose C library headers are the wrong ones) never enters the search path.
set(host_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${host_headers}")
foreach(dir glm nlohmann tiny_gltf.h)
  if(NOT EXISTS "${host_headers}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${host_headers}/${dir}" SYMBOLIC)
  endif()
endforeach()
set(TINYGLTF_INCLUDE_DIR "${host_headers}")

web_library(PkgConfig::SDL2 INCLUDE "${p}/include/SDL2" LIBS "${p}/lib/libSDL2.a")
web_library(PkgConfig::EPOXY)  # WebGL 2 comes with the browser
web_library(PkgConfig::BULLET INCLUDE "${p}/include/bullet"
            LIBS ${p}/lib/libBulletDynamics.a ${p}/lib/libBulletCollision.a ${p}/lib/libLinearMath.a)
web_library(PkgConfig::SQLITE3 INCLUDE "${p}/include" LIBS "${p}/lib/libsqlite3.a")
web_library(PkgConfig::FREETYPE INCLUDE "${p}/include/freetype2" LIBS ${p}/lib/libfreetype.a ${p}/lib/libz.a)
web_library(ZLIB::ZLIB INCLUDE "${p}/include" LIBS "${p}/lib/libz.a")
web_library(nlohmann_json::nlohmann_json INCLUDE "${host_headers}")
web_library(Threads::Threads)
include_directories(SYSTEM "${host_headers}")
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/cmake/web-include")

# The scene loader reports bad files through exceptions; the browser build keeps them.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
