# Each library folder (ju-core/source/lang, ju3d/source/gr/gl, ...) is a "module":
# an OBJECT library named ju-mod-<name>. The shipped static libraries ju-core and
# ju3d are assembled from these objects; tests link only the modules they need,
# so a half-finished module never blocks the tests of another.
#
#   ju_add_module(NAME io ROOT ju-core DIR io [DEPS lang ...] [LIBS ext ...]
#                 [EXCLUDE_DIRS sub ...])
#
# Sources: every .cpp/.c below ROOT/source/DIR (recursively, minus EXCLUDE_DIRS,
# which other modules own). Headers: ROOT/include is a PUBLIC include folder.

set_property(GLOBAL PROPERTY JU_ALL_MODULES "")

function(ju_add_module)
  cmake_parse_arguments(M "" "NAME;ROOT;DIR" "DEPS;LIBS;EXCLUDE_DIRS" ${ARGN})
  set(src_root ${PROJECT_SOURCE_DIR}/${M_ROOT}/source/${M_DIR})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${src_root}/*.cpp ${src_root}/*.c)
  foreach(ex IN LISTS M_EXCLUDE_DIRS)
    list(FILTER srcs EXCLUDE REGEX "^${src_root}/${ex}/")
  endforeach()
  set(target ju-mod-${M_NAME})
  if(NOT srcs)
    set(stub ${CMAKE_BINARY_DIR}/ju-stub/${M_NAME}.cpp)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "// empty module\n")
    endif()
    set(srcs ${stub})
  endif()
  add_library(${target} OBJECT ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/${M_ROOT}/include)
  ju_warnings(${target})
  foreach(dep IN LISTS M_DEPS)
    target_link_libraries(${target} PUBLIC ju-mod-${dep}-usage)
  endforeach()
  if(M_LIBS)
    target_link_libraries(${target} PUBLIC ${M_LIBS})
  endif()
  # Usage requirements only (include folders, outside libraries), without objects:
  # lets modules and libraries see each other's headers without pulling objects twice.
  add_library(ju-mod-${M_NAME}-usage INTERFACE)
  target_include_directories(ju-mod-${M_NAME}-usage INTERFACE ${PROJECT_SOURCE_DIR}/${M_ROOT}/include)
  foreach(dep IN LISTS M_DEPS)
    target_link_libraries(ju-mod-${M_NAME}-usage INTERFACE ju-mod-${dep}-usage)
  endforeach()
  if(M_LIBS)
    target_link_libraries(ju-mod-${M_NAME}-usage INTERFACE ${M_LIBS})
  endif()
  set_property(GLOBAL PROPERTY JU_MODULE_DEPS_${M_NAME} ${M_DEPS})
  set_property(GLOBAL APPEND PROPERTY JU_ALL_MODULES ${M_NAME})
endfunction()

# The module names that `names` need, themselves included, in dependency order.
function(ju_module_closure out)
  set(result "")
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo m)
    if(NOT m IN_LIST result)
      list(APPEND result ${m})
      get_property(deps GLOBAL PROPERTY JU_MODULE_DEPS_${m})
      list(APPEND todo ${deps})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Links the objects of the given modules and of everything they depend on.
function(ju_link_modules target)
  ju_module_closure(mods ${ARGN})
  foreach(m IN LISTS mods)
    target_link_libraries(${target} PRIVATE ju-mod-${m})
  endforeach()
endfunction()

# A static library made of the objects of the given modules.
function(ju_add_static_library name)
  cmake_parse_arguments(L "" "" "MODULES;LINK" ${ARGN})
  set(objs "")
  foreach(m IN LISTS L_MODULES)
    list(APPEND objs $<TARGET_OBJECTS:ju-mod-${m}>)
  endforeach()
  add_library(${name} STATIC ${objs})
  foreach(m IN LISTS L_MODULES)
    target_link_libraries(${name} PUBLIC ju-mod-${m}-usage)
  endforeach()
  if(L_LINK)
    target_link_libraries(${name} PUBLIC ${L_LINK})
  endif()
endfunction()
