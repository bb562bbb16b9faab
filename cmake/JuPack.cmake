# ju_pack(<target> DESCRIPTION <file.json> OUTPUT_DIR <folder> [DEPENDS <file>...] [ALL])
#
# Runs the ju-pack tool at build time: writes the resource files that the JSON
# description lists (sprite sheets with their images, fonts, composite sprites,
# texts; see tools/content/README.md) below the output folder. The custom target
# <target> runs it again when the description, the tool or one of the extra
# DEPENDS files changes; ALL adds it to the default build.
function(ju_pack target)
  cmake_parse_arguments(P "ALL" "DESCRIPTION;OUTPUT_DIR" "DEPENDS" ${ARGN})
  if(NOT P_DESCRIPTION OR NOT P_OUTPUT_DIR)
    message(FATAL_ERROR "ju_pack(${target}): DESCRIPTION and OUTPUT_DIR are required")
  endif()
  get_filename_component(description ${P_DESCRIPTION} ABSOLUTE)
  get_filename_component(name ${description} NAME_WE)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.ju-pack.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${P_OUTPUT_DIR}
    COMMAND $<TARGET_FILE:ju-pack> ${description} ${P_OUTPUT_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${description} ju-pack ${P_DEPENDS}
    COMMENT "ju-pack ${name} -> ${P_OUTPUT_DIR}"
    VERBATIM)
  if(P_ALL)
    add_custom_target(${target} ALL DEPENDS ${stamp})
  else()
    add_custom_target(${target} DEPENDS ${stamp})
  endif()
endfunction()
