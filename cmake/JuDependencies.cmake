# Outside libraries. System ones come from Debian's -dev packages; Lua 5.1,
# Box2D and the LZMA SDK are built from Debian source packages (see BundledDeps.cmake).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(OpenGL REQUIRED)
find_package(GLEW REQUIRED)
pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
# libasound: only its error handler, which keeps ALSA's lines back while the
# audio output looks for a sound device through OpenAL Soft.
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
# SDL2: the Linux stand-ins of the platform layer (windows, OpenGL contexts,
# input, message boxes) and the OpenGL test windows.
find_package(SDL2 REQUIRED)
# Xlib: the windows' real geometry in the Linux platform library, and
# tools/screenshot, which takes the headless game's picture.
find_package(X11 REQUIRED)
# libcrypto: the Linux platform library's one-shot AES call.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

# Lua 5.1 (single precision, compiled as C++), Box2D and the 7z reader of the LZMA SDK.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/BundledDeps.cmake)
  include(BundledDeps)
endif()
foreach(t ju::lua ju::box2d ju::lzma)
  if(NOT TARGET ${t})
    string(REPLACE "::" "_" stubname ${t})
    add_library(${stubname}_missing INTERFACE)
    add_library(${t} ALIAS ${stubname}_missing)
  endif()
endforeach()
