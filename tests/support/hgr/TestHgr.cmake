# The OBJECT library ju-test-hgr: the scene-file builder shared by the scene
# tests, the scene benchmark and the scene-file fuzzer (whichever is configured
# first defines it); programs that link it also link the module hgr.
if(NOT TARGET ju-test-hgr)
  add_library(ju-test-hgr OBJECT ${CMAKE_CURRENT_LIST_DIR}/SceneFileBuilder.cpp)
  target_include_directories(ju-test-hgr PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(ju-test-hgr PUBLIC ju-mod-hgr-usage)
  ju_warnings(ju-test-hgr)
endif()
