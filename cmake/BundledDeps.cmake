# Lua 5.1, Box2D and the LZMA SDK's 7z reader, built from Debian source packages.
#
# Debian ships none of the three in the form the engine needs (Lua with float
# numbers and C++ unwinding, Box2D with our tolerances and a run-time maximum
# translation, the 7z reading API of the 9.x SDK), so configure fetches their
# source packages with `apt-get source --download-only` through a private deb-src
# list and private apt state in the build folder (/etc/apt is only read: the
# archive address and suite come from the machine's own apt sources), checks the
# upstream tarballs' sha256, unpacks and edits them in the build folder, and the
# build compiles them as ordinary targets:
#
#   ju::lua    Lua 5.1.5, every file compiled as C++; headers <lua.h> <lauxlib.h> <lualib.h>
#   ju::box2d  Box2D 2.4.1; headers <box2d/box2d.h> ...
#   ju::lzma   LZMA SDK 9.22 7z reader (C); headers <7z.h> <7zAlloc.h> <7zCrc.h> ...
#
# Downloads and prepared sources are cached in <build>/third-party: a second
# configure fetches nothing. Any step that does not take effect stops configure.
#
# Optional cache variables for machines whose apt sources name no Debian archive:
#   JU_DEBIAN_ARCHIVE  archive URI (default: from the machine's apt sources)
#   JU_DEBIAN_SUITE    suite       (default: from the machine's apt sources)

set(JU_DEBIAN_ARCHIVE "" CACHE STRING "Debian archive URI for the bundled source packages (empty: from apt sources)")
set(JU_DEBIAN_SUITE "" CACHE STRING "Debian suite for the bundled source packages (empty: from apt sources)")

set(_ju_tp_dir ${PROJECT_BINARY_DIR}/third-party)
set(_ju_tp_downloads ${_ju_tp_dir}/downloads)
set(_ju_tp_src ${_ju_tp_dir}/src)
# A package's prepared sources are redone (from the cached tarball) when its
# preparation below changes; raise the version when a shared helper changes.
set(_ju_tp_helpers_version 1)
file(READ ${CMAKE_CURRENT_LIST_FILE} _ju_tp_self)

# name  source-package  orig tarball  sha256  top folder in the tarball
set(_ju_tp_packages lua box2d lzma)
set(_ju_tp_lua_package lua5.1)
set(_ju_tp_lua_tarball lua5.1_5.1.5.orig.tar.gz)
set(_ju_tp_lua_sha256 2640fc56a795f29d28ef15e13c34a47e223960b0240e8cb0a82d9b0738695333)
set(_ju_tp_lua_folder lua-5.1.5)
set(_ju_tp_box2d_package box2d)
set(_ju_tp_box2d_tarball box2d_2.4.1.orig.tar.gz)
set(_ju_tp_box2d_sha256 d6b4650ff897ee1ead27cf77a5933ea197cbeef6705638dd181adc2e816b23c2)
set(_ju_tp_box2d_folder box2d-2.4.1)
set(_ju_tp_lzma_package lzma)
set(_ju_tp_lzma_tarball lzma_9.22.orig.tar.gz)
set(_ju_tp_lzma_sha256 0fa2ec459701e403b72662cf920d252466910161fa2077dd0f6d7c078002da19)
set(_ju_tp_lzma_folder lzma-9.22)

# ---------------------------------------------------------------------------
# Helpers

# True when `file` exists and has the given sha256.
function(_ju_tp_sha_ok file sha out)
  set(ok FALSE)
  if(EXISTS ${file})
    file(SHA256 ${file} actual)
    if(actual STREQUAL sha)
      set(ok TRUE)
    endif()
  endif()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

# Signed-By of the apt source entry "file:N" (N: stanza of a .sources file or line
# of a .list file), when it names a keyring file; empty otherwise.
function(_ju_tp_signed_by entry out)
  set(${out} "" PARENT_SCOPE)
  if(NOT entry MATCHES "^(.+):([0-9]+)$")
    return()
  endif()
  set(f ${CMAKE_MATCH_1})
  math(EXPR n "${CMAKE_MATCH_2} - 1")
  if(NOT EXISTS ${f} OR n LESS 0)
    return()
  endif()
  file(READ ${f} text)
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\r" "" text "${text}")
  if(f MATCHES "\\.sources$")
    string(REGEX REPLACE "(^|\n)[ \t]*#[^\n]*" "" text "${text}")
    string(REGEX REPLACE "\n([ \t]*\n)+" ";" stanzas "${text}")
    list(FILTER stanzas EXCLUDE REGEX "^[ \t\n]*$")
    list(LENGTH stanzas count)
    if(n LESS count)
      list(GET stanzas ${n} stanza)
      if(stanza MATCHES "(^|\n)Signed-By:[ \t]*(/[^ \t\n]+)")
        set(${out} ${CMAKE_MATCH_2} PARENT_SCOPE)
      endif()
    endif()
  else()
    string(REPLACE "\n" ";" lines "${text}")
    list(LENGTH lines count)
    if(n LESS count)
      list(GET lines ${n} line)
      if(line MATCHES "signed-by=(/[^] \t]+)")
        set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
      endif()
    endif()
  endif()
endfunction()

# The Debian archive URI, suite and keyring to fetch sources from: the cache
# variables when set, otherwise the first "main" entry of the machine's apt
# sources whose suite is a release (not -updates/-security/-backports).
function(_ju_tp_archive out_uri out_suite out_keyring)
  set(uri "${JU_DEBIAN_ARCHIVE}")
  set(suite "${JU_DEBIAN_SUITE}")
  set(keyring "")
  if(NOT uri OR NOT suite)
    execute_process(
      COMMAND ${_ju_apt_get} indextargets --no-release-info
              --format "$(REPO_URI) $(RELEASE) $(COMPONENT) $(SOURCESENTRY)"
      OUTPUT_VARIABLE targets ERROR_VARIABLE err RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "Bundled deps: cannot list the machine's apt sources (apt-get indextargets): ${err}")
    endif()
    string(REPLACE ";" "," targets "${targets}")
    string(REPLACE "\n" ";" targets "${targets}")
    set(chosen "")
    foreach(t IN LISTS targets)
      if(t MATCHES "^([^ ]+) ([^ -]+) main ([^ ]+)$")
        set(chosen "${t}")
        break()
      endif()
    endforeach()
    if(NOT chosen)
      message(FATAL_ERROR "Bundled deps: the machine's apt sources name no Debian release with a main component; "
                          "set JU_DEBIAN_ARCHIVE and JU_DEBIAN_SUITE.")
    endif()
    string(REGEX MATCH "^([^ ]+) ([^ ]+) main ([^ ]+)$" _ "${chosen}")
    if(NOT uri)
      set(uri ${CMAKE_MATCH_1})
    endif()
    if(NOT suite)
      set(suite ${CMAKE_MATCH_2})
    endif()
    _ju_tp_signed_by(${CMAKE_MATCH_3} keyring)
  endif()
  set(${out_uri} ${uri} PARENT_SCOPE)
  set(${out_suite} ${suite} PARENT_SCOPE)
  set(${out_keyring} "${keyring}" PARENT_SCOPE)
endfunction()

# Runs a command, stops configure with its output when it fails.
function(_ju_tp_run what)
  cmake_parse_arguments(R "" "WORKING_DIRECTORY" "COMMAND" ${ARGN})
  if(NOT R_WORKING_DIRECTORY)
    set(R_WORKING_DIRECTORY ${_ju_tp_dir})
  endif()
  execute_process(COMMAND ${R_COMMAND} WORKING_DIRECTORY ${R_WORKING_DIRECTORY}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 600)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Bundled deps: ${what} failed (${rc}):\n${out}\n${err}")
  endif()
endfunction()

# Fetches the source packages whose tarball is missing or damaged.
function(_ju_tp_fetch)
  set(missing "")
  foreach(p IN LISTS _ju_tp_packages)
    _ju_tp_sha_ok(${_ju_tp_downloads}/${_ju_tp_${p}_tarball} ${_ju_tp_${p}_sha256} ok)
    if(NOT ok)
      list(APPEND missing ${p})
    endif()
  endforeach()
  if(NOT missing)
    return()
  endif()
  if(NOT _ju_apt_get)
    message(FATAL_ERROR "Bundled deps: apt-get is needed to fetch the Debian source packages (run scripts/install-deps)")
  endif()
  string(TIMESTAMP t0 "%s")
  _ju_tp_archive(uri suite keyring)
  set(apt ${_ju_tp_dir}/apt)
  file(REMOVE_RECURSE ${apt})
  file(MAKE_DIRECTORY ${apt}/sources.list.d ${apt}/lists/partial ${apt}/cache/archives/partial ${_ju_tp_downloads})
  set(options "")
  if(keyring)
    set(options " [signed-by=${keyring}]")
  endif()
  file(WRITE ${apt}/sources.list "deb-src${options} ${uri} ${suite} main\n")
  set(apt_opts
      -o Dir::Etc::sourcelist=${apt}/sources.list
      -o Dir::Etc::sourceparts=${apt}/sources.list.d
      -o Dir::State::Lists=${apt}/lists
      -o Dir::Cache=${apt}/cache
      -o Dir::Cache::archives=${apt}/cache/archives
      -o APT::Sandbox::User=root
      -o Acquire::Languages=none
      -q)
  message(STATUS "Bundled deps: fetching Debian sources of ${missing} (deb-src ${uri} ${suite} main)")
  _ju_tp_run("apt-get update (private deb-src list)" COMMAND ${_ju_apt_get} ${apt_opts} --error-on=any update)
  set(pkgs "")
  foreach(p IN LISTS missing)
    list(APPEND pkgs ${_ju_tp_${p}_package})
    file(GLOB old ${_ju_tp_downloads}/${_ju_tp_${p}_package}_*)
    if(old)
      file(REMOVE ${old})
    endif()
  endforeach()
  _ju_tp_run("apt-get source --download-only ${pkgs}"
             COMMAND ${_ju_apt_get} ${apt_opts} source --download-only ${pkgs}
             WORKING_DIRECTORY ${_ju_tp_downloads})
  foreach(p IN LISTS missing)
    set(f ${_ju_tp_downloads}/${_ju_tp_${p}_tarball})
    if(NOT EXISTS ${f})
      message(FATAL_ERROR "Bundled deps: apt-get source ${_ju_tp_${p}_package} did not deliver ${_ju_tp_${p}_tarball}")
    endif()
    file(SHA256 ${f} actual)
    if(NOT actual STREQUAL _ju_tp_${p}_sha256)
      file(RENAME ${f} ${f}.bad)
      message(FATAL_ERROR "Bundled deps: checksum mismatch for ${_ju_tp_${p}_tarball}:\n"
                          "  expected ${_ju_tp_${p}_sha256}\n  got      ${actual}")
    endif()
  endforeach()
  file(REMOVE_RECURSE ${apt}/lists ${apt}/cache)  # the package index is not needed any more
  string(TIMESTAMP t1 "%s")
  math(EXPR dt "${t1} - ${t0}")
  message(STATUS "Bundled deps: fetched and verified in ${dt} s")
endfunction()

# Replaces the one occurrence of `old` by `new` in `file`; stops when `old` is
# missing or not unique, so an edit can never silently fail to apply.
function(_ju_tp_replace file old new)
  file(READ ${file} text)
  string(FIND "${text}" "${old}" first)
  string(FIND "${text}" "${old}" last REVERSE)
  if(first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "Bundled deps: edit of ${file} did not apply (text not found once):\n${old}")
  endif()
  string(REPLACE "${old}" "${new}" text "${text}")
  file(WRITE ${file} "${text}")
endfunction()

# Sets the body of `#define <head> ...` in `file` (the one definition of head).
function(_ju_tp_define file head body)
  file(READ ${file} text)
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" re "${head}")
  string(REGEX MATCHALL "\n#define[ \t]+${re}[ \t][^\n]*" found "${text}")
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "Bundled deps: ${file}: expected one '#define ${head}', found ${count}")
  endif()
  _ju_tp_replace(${file} "${found}" "\n#define ${head}\t${body}")
endfunction()

# Applies a patch file, stops when any hunk fails.
function(_ju_tp_patch dir patchfile)
  if(NOT EXISTS ${patchfile})
    message(FATAL_ERROR "Bundled deps: patch ${patchfile} is missing")
  endif()
  _ju_tp_run("patch ${patchfile}" COMMAND ${_ju_patch} -p1 --forward --batch --no-backup-if-mismatch
             -i ${patchfile} WORKING_DIRECTORY ${dir})
endfunction()

# Fails when `file` does not contain `text` (checks that a patch took effect).
function(_ju_tp_expect file text)
  file(READ ${file} content)
  string(FIND "${content}" "${text}" pos)
  if(pos EQUAL -1)
    message(FATAL_ERROR "Bundled deps: ${file} lacks '${text}' after patching")
  endif()
endfunction()

# Unpacks the verified orig tarball of `p` into src/, removing an older copy.
function(_ju_tp_unpack p)
  set(tarball ${_ju_tp_downloads}/${_ju_tp_${p}_tarball})
  _ju_tp_sha_ok(${tarball} ${_ju_tp_${p}_sha256} ok)
  if(NOT ok)
    message(FATAL_ERROR "Bundled deps: ${tarball} is missing or damaged")
  endif()
  file(REMOVE_RECURSE ${_ju_tp_src}/${_ju_tp_${p}_folder} ${_ju_tp_src}/${p}.stamp)
  file(MAKE_DIRECTORY ${_ju_tp_src})
  _ju_tp_run("unpacking ${tarball}" COMMAND ${CMAKE_COMMAND} -E tar xzf ${tarball}
             WORKING_DIRECTORY ${_ju_tp_src})
  if(NOT IS_DIRECTORY ${_ju_tp_src}/${_ju_tp_${p}_folder})
    message(FATAL_ERROR "Bundled deps: ${tarball} has no folder ${_ju_tp_${p}_folder}")
  endif()
endfunction()

# ---------------------------------------------------------------------------
# Source edits

function(_ju_tp_prepare_lua dir)
  # Debian's patches 0003 (extern "C" API) and 0004 (vararg stack overflow) only:
  # 0002 needs a header that only Debian's own build generates.
  set(deb ${_ju_tp_src}/lua-debian)
  file(REMOVE_RECURSE ${deb})
  file(MAKE_DIRECTORY ${deb})
  file(GLOB debtar ${_ju_tp_downloads}/lua5.1_5.1.5-*.debian.tar.xz)
  list(LENGTH debtar n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "Bundled deps: expected one lua5.1 Debian patch archive, found: ${debtar}")
  endif()
  _ju_tp_run("unpacking ${debtar}" COMMAND ${CMAKE_COMMAND} -E tar xf ${debtar} WORKING_DIRECTORY ${deb})
  _ju_tp_patch(${dir} ${deb}/debian/patches/0003-extern_C.patch)
  _ju_tp_patch(${dir} ${deb}/debian/patches/0004-Fix-stack-overflow-in-vararg-functions.patch)
  _ju_tp_expect(${dir}/src/luaconf.h "#define LUA_API\t\textern \"C\"")
  _ju_tp_expect(${dir}/src/ldo.c "luaD_checkstack(L, p->maxstacksize + p->numparams);")

  # Single-precision numbers.
  set(conf ${dir}/src/luaconf.h)
  _ju_tp_replace(${conf} "#define LUA_NUMBER_DOUBLE\n" "")
  _ju_tp_define(${conf} "LUA_NUMBER" "float")
  _ju_tp_define(${conf} "LUA_NUMBER_SCAN" "\"%f\"")
  _ju_tp_define(${conf} "LUA_NUMBER_FMT" "\"%.6g\"")
  _ju_tp_define(${conf} "lua_str2number(s,p)" "strtof((s), (p))")
  _ju_tp_define(${conf} "luai_nummod(a,b)" "((a) - floorf((a)/(b))*(b))")
  _ju_tp_define(${conf} "luai_numpow(a,b)" "(powf(a,b))")

  # Defined conversions: out-of-range and NaN numbers give the minimum integer
  # (what x86 itself returns) instead of undefined behaviour.
  _ju_tp_replace(${conf} "#include <stddef.h>\n" "#include <stddef.h>\n#include <stdint.h>\n")
  _ju_tp_replace(${conf}
    "#define lua_number2int(i,d)\t((i)=(int)(d))\n#define lua_number2integer(i,d)\t((i)=(lua_Integer)(d))\n"
    "#define lua_number2int(i,d)\t((i)=((d) >= (lua_Number)INT_MIN && (d) < -(lua_Number)INT_MIN) ? \\\n\t(int)(d) : INT_MIN)\n#define lua_number2integer(i,d)\t((i)=((d) >= (lua_Number)PTRDIFF_MIN && \\\n\t(d) < -(lua_Number)PTRDIFF_MIN) ? (lua_Integer)(d) : PTRDIFF_MIN)\n")
  # Array-part test of luaH_getnum without the signed overflow of INT_MIN - 1.
  _ju_tp_replace(${dir}/src/ltable.c
    "  if (cast(unsigned int, key-1) < cast(unsigned int, t->sizearray))\n"
    "  if (cast(unsigned int, key)-1u < cast(unsigned int, t->sizearray))\n")

  # Script arguments converted through the guarded integer conversion above
  # instead of casting a float straight to an integer type, and the width of
  # unpack's range computed without signed overflow.
  set(strlib ${dir}/src/lstrlib.c)
  _ju_tp_replace(${strlib} "(int)luaL_checknumber(L, arg)" "(int)luaL_checkinteger(L, arg)")
  _ju_tp_replace(${strlib} "(LUA_INTFRM_T)luaL_checknumber(L, arg)" "(LUA_INTFRM_T)luaL_checkinteger(L, arg)")
  _ju_tp_replace(${strlib} "(unsigned LUA_INTFRM_T)luaL_checknumber(L, arg)"
                 "(unsigned LUA_INTFRM_T)luaL_checkinteger(L, arg)")
  _ju_tp_replace(${dir}/src/loslib.c "(time_t)luaL_checknumber," "(time_t)luaL_checkinteger,")
  _ju_tp_replace(${dir}/src/lbaselib.c "  n = e - i + 1;  /* number of elements */\n"
                 "  n = (int)((unsigned int)e - (unsigned int)i + 1u);  /* number of elements */\n")

  # The system reads no environment variables: package.path and package.cpath
  # keep their defaults whatever LUA_PATH and LUA_CPATH say.
  _ju_tp_replace(${dir}/src/loadlib.c "  const char *path = getenv(envname);\n"
                 "  const char *path = NULL;  /* the environment is not consulted */\n  (void)envname;\n")

  # math.random: in float, (rand()%RAND_MAX)/RAND_MAX rounds to 1.0 for the top
  # values of rand(), and math.random(u) then returns u+1. Compute the fraction
  # in double, keep math.random() below 1, and the interval width out of int.
  set(math ${dir}/src/lmathlib.c)
  _ju_tp_replace(${math}
    "  lua_Number r = (lua_Number)(rand()%RAND_MAX) / (lua_Number)RAND_MAX;\n"
    "  double r = (double)(rand()%RAND_MAX) / (double)RAND_MAX;  /* in [0, 1) */\n")
  _ju_tp_replace(${math}
    "      lua_pushnumber(L, r);  /* Number between 0 and 1 */\n"
    "      lua_Number f = (lua_Number)r;  /* may round up to 1 */\n      lua_pushnumber(L, f < 1 ? f : nextafterf(1.0f, 0.0f));  /* Number between 0 and 1 */\n")
  _ju_tp_replace(${math}
    "      lua_pushnumber(L, floor(r*(u-l+1))+l);  /* int between `l' and `u' */\n"
    "      lua_pushnumber(L, floor(r*((double)u-(double)l+1.0))+l);  /* int between `l' and `u' */\n")
endfunction()

function(_ju_tp_prepare_box2d dir)
  set(common ${dir}/include/box2d/b2_common.h)
  _ju_tp_define(${common} "b2_linearSlop" "(0.05f * b2_lengthUnitsPerMeter)")
  _ju_tp_define(${common} "b2_linearSleepTolerance" "(0.1f * b2_lengthUnitsPerMeter)")
  _ju_tp_define(${common} "b2_timeToSleep" "0.25f")
  # The maximum translation per step becomes a run-time setting (set both).
  file(READ ${common} text)
  string(REGEX MATCH "#define[ \t]+b2_maxTranslation[ \t][^\n]*\n#define[ \t]+b2_maxTranslationSquared[ \t][^\n]*\n" old "${text}")
  if(NOT old)
    message(FATAL_ERROR "Bundled deps: b2_maxTranslation definitions not found in ${common}")
  endif()
  _ju_tp_replace(${common} "${old}"
    "/// Settable at run time; keep b2_maxTranslationSquared the square of b2_maxTranslation.\nextern B2_API float b2_maxTranslation;\nextern B2_API float b2_maxTranslationSquared;\n")
  set(settings ${dir}/src/common/b2_settings.cpp)
  _ju_tp_replace(${settings} "b2Version b2_version = "
    "float b2_maxTranslation = 2.0f * b2_lengthUnitsPerMeter;\nfloat b2_maxTranslationSquared = 4.0f * b2_lengthUnitsPerMeter * b2_lengthUnitsPerMeter;\n\nb2Version b2_version = ")
  # Destroying a joint read its type after running its destructor (undefined
  # behaviour, reported by the sanitizers): read it first.
  _ju_tp_replace(${dir}/src/dynamics/b2_joint.cpp
    "\tjoint->~b2Joint();\n\tswitch (joint->m_type)"
    "\tconst b2JointType type = joint->m_type;\n\tjoint->~b2Joint();\n\tswitch (type)")
endfunction()

function(_ju_tp_prepare_lzma dir)
  # Byte-wise little-endian reads instead of unaligned word loads (undefined in C).
  _ju_tp_replace(${dir}/C/CpuArch.h
    "#if defined(MY_CPU_X86_OR_AMD64)\n#define MY_CPU_LE_UNALIGN\n#endif\n" "")
  # The one SDK header without C linkage for C++ callers.
  set(alloc ${dir}/C/7zAlloc.h)
  _ju_tp_replace(${alloc} "#include <stdlib.h>\n"
    "#include <stdlib.h>\n\n#ifdef __cplusplus\nextern \"C\" {\n#endif\n")
  _ju_tp_replace(${alloc} "void SzFreeTemp(void *p, void *address);\n"
    "void SzFreeTemp(void *p, void *address);\n\n#ifdef __cplusplus\n}\n#endif\n")
endfunction()

# ---------------------------------------------------------------------------
# Fetch and prepare (cached)

find_program(_ju_apt_get apt-get)
find_program(_ju_patch patch)

set(_ju_tp_todo "")
foreach(p IN LISTS _ju_tp_packages)
  string(REGEX MATCH "function\\(_ju_tp_prepare_${p} [^\n]*\n(([^e\n][^\n]*)?\n)*endfunction" body "${_ju_tp_self}")
  if(NOT body)
    message(FATAL_ERROR "Bundled deps: no preparation for ${p}")
  endif()
  string(MD5 _ju_tp_${p}_recipe "${_ju_tp_helpers_version} ${_ju_tp_${p}_sha256} ${body}")
  set(stamp ${_ju_tp_src}/${p}.stamp)
  set(current "")
  if(EXISTS ${stamp})
    file(READ ${stamp} current)
  endif()
  if(NOT current STREQUAL "${_ju_tp_${p}_recipe}" OR NOT IS_DIRECTORY ${_ju_tp_src}/${_ju_tp_${p}_folder})
    list(APPEND _ju_tp_todo ${p})
  endif()
endforeach()
if(_ju_tp_todo)
  file(MAKE_DIRECTORY ${_ju_tp_dir})
  _ju_tp_fetch()
  if(NOT _ju_patch)
    message(FATAL_ERROR "Bundled deps: the patch program is needed (run scripts/install-deps)")
  endif()
  foreach(p IN LISTS _ju_tp_todo)
    _ju_tp_unpack(${p})
    cmake_language(CALL _ju_tp_prepare_${p} ${_ju_tp_src}/${_ju_tp_${p}_folder})
    file(WRITE ${_ju_tp_src}/${p}.stamp "${_ju_tp_${p}_recipe}")
    message(STATUS "Bundled deps: prepared ${_ju_tp_${p}_folder}")
  endforeach()
endif()

# ---------------------------------------------------------------------------
# Targets. Third-party code builds without the project's warning flags, and its
# headers are system headers for the project's code.

set(_ju_lua_dir ${_ju_tp_src}/lua-5.1.5/src)
set(_ju_lua_sources lapi lcode ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes
    lparser lstate lstring ltable ltm lundump lvm lzio
    lauxlib lbaselib ldblib liolib lmathlib loslib ltablib lstrlib loadlib linit)
list(TRANSFORM _ju_lua_sources PREPEND ${_ju_lua_dir}/)
list(TRANSFORM _ju_lua_sources APPEND .c)
# As C++, so that lua_error and every script error unwind as C++ exceptions
# through native frames, and a script's pcall catches C++ exceptions.
set_source_files_properties(${_ju_lua_sources} PROPERTIES LANGUAGE CXX)
add_library(ju_lua STATIC ${_ju_lua_sources})
# No LUA_USE_LINUX / LUA_USE_POSIX: they bring back popen and native-module loading.
target_compile_definitions(ju_lua PRIVATE LUA_USE_MKSTEMP)
target_compile_options(ju_lua PRIVATE -w)
target_include_directories(ju_lua SYSTEM PUBLIC ${_ju_lua_dir})
add_library(ju::lua ALIAS ju_lua)

set(_ju_box2d_dir ${_ju_tp_src}/box2d-2.4.1)
file(GLOB_RECURSE _ju_box2d_sources ${_ju_box2d_dir}/src/*.cpp)
add_library(ju_box2d STATIC ${_ju_box2d_sources})
target_compile_options(ju_box2d PRIVATE -w)
target_include_directories(ju_box2d SYSTEM PUBLIC ${_ju_box2d_dir}/include)
target_include_directories(ju_box2d PRIVATE ${_ju_box2d_dir}/src)
add_library(ju::box2d ALIAS ju_box2d)

set(_ju_lzma_dir ${_ju_tp_src}/lzma-9.22/C)
set(_ju_lzma_sources 7zAlloc 7zBuf 7zBuf2 7zCrc 7zCrcOpt 7zDec 7zIn CpuArch LzmaDec Lzma2Dec
    Bra Bra86 Bcj2 Ppmd7 Ppmd7Dec 7zStream)
list(TRANSFORM _ju_lzma_sources PREPEND ${_ju_lzma_dir}/)
list(TRANSFORM _ju_lzma_sources APPEND .c)
add_library(ju_lzma STATIC ${_ju_lzma_sources})
target_compile_definitions(ju_lzma PRIVATE _7ZIP_PPMD_SUPPPORT)
target_compile_options(ju_lzma PRIVATE -w)
target_include_directories(ju_lzma SYSTEM PUBLIC ${_ju_lzma_dir})
add_library(ju::lzma ALIAS ju_lzma)
