# The game's two built-in keys, as build settings. Both are exactly 32 printable
# ASCII characters and differ from each other; they are checked here, at
# configure time, and reach the code only through a header generated in the
# build folder (GameKeySettings.h), which sets the key bytes one by one.
#
#   JU_GAME_STATIC_KEY    decrypts the script and data files of the data folder
#                         and level files (tools/ju-crypt encrypts them with it)
#   JU_GAME_VARIABLE_KEY  encrypts and decrypts the settings and high-score files
#
# Changing a key makes every file encrypted under its old value unreadable.
# Configure messages never show the values.

set(JU_GAME_STATIC_KEY "qN7vR2xL9tB4mW8cZ5pK1sHd6JfG3yUa" CACHE STRING
    "Key of the game's script and data files: 32 printable ASCII characters")
set(JU_GAME_VARIABLE_KEY "Te4wQ8rY2uI6oP1aS9dF5gH3jK7lZ0xC" CACHE STRING
    "Key of the game's settings and high-score files: 32 printable ASCII characters")
mark_as_advanced(JU_GAME_STATIC_KEY JU_GAME_VARIABLE_KEY)

function(_ju_check_game_key name)
  set(value "${${name}}")
  string(LENGTH "${value}" length)
  if(NOT length EQUAL 32)
    message(FATAL_ERROR "${name} must be exactly 32 printable ASCII characters (it has ${length} bytes)")
  endif()
  if(NOT value MATCHES "^[ -~]+$")
    message(FATAL_ERROR "${name} must hold printable ASCII characters only (0x20 to 0x7E)")
  endif()
endfunction()

_ju_check_game_key(JU_GAME_STATIC_KEY)
_ju_check_game_key(JU_GAME_VARIABLE_KEY)
if(JU_GAME_STATIC_KEY STREQUAL JU_GAME_VARIABLE_KEY)
  message(FATAL_ERROR "JU_GAME_STATIC_KEY and JU_GAME_VARIABLE_KEY must differ")
endif()

# "a[0] = 0x71; a[1] = 0x4e; ..." for the 32 bytes of the setting.
function(_ju_game_key_fill out name)
  string(HEX "${${name}}" hex)
  set(fill "")
  foreach(i RANGE 31)
    math(EXPR at "${i} * 2")
    string(SUBSTRING "${hex}" ${at} 2 byte)
    string(APPEND fill " (a)[${i}] = 0x${byte};")
  endforeach()
  set(${out} "${fill}" PARENT_SCOPE)
endfunction()

# Writes <dir>/GameKeySettings.h (rewritten only when its text changes).
function(ju_game_key_header dir)
  _ju_game_key_fill(static_fill JU_GAME_STATIC_KEY)
  _ju_game_key_fill(variable_fill JU_GAME_VARIABLE_KEY)
  file(CONFIGURE OUTPUT ${dir}/GameKeySettings.h CONTENT
"// Generated from the build settings JU_GAME_STATIC_KEY and JU_GAME_VARIABLE_KEY.
#ifndef GAMEKEYSETTINGS_H
#define GAMEKEYSETTINGS_H
#define JU_GAME_STATIC_KEY_FILL(a) do {${static_fill} } while (0)
#define JU_GAME_VARIABLE_KEY_FILL(a) do {${variable_fill} } while (0)
#endif
" @ONLY)
endfunction()
