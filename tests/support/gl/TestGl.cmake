# OpenGL test support, included by the tests and the benchmarks (whichever is
# configured first defines the targets):
# - ju-test-gl: a real window with an OpenGL context through SDL2 (x11 driver,
#   run under xvfb-run) and counters of the OpenGL calls that reach the driver;
# - ju-test-gl-window: the window alone. The counters interpose OpenGL entry
#   points in the program that links them (a map lookup per call), so programs
#   that time the driver link the window alone. A program links one of the two.
if(NOT TARGET ju-test-gl)
  add_library(ju-test-gl OBJECT ${CMAKE_CURRENT_LIST_DIR}/GLTestWindow.cpp ${CMAKE_CURRENT_LIST_DIR}/GLCallCounter.cpp)
  target_include_directories(ju-test-gl PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(ju-test-gl PUBLIC SDL2::SDL2 GLEW::GLEW OpenGL::GL ${CMAKE_DL_LIBS})
  ju_warnings(ju-test-gl)
endif()
if(NOT TARGET ju-test-gl-window)
  add_library(ju-test-gl-window OBJECT ${CMAKE_CURRENT_LIST_DIR}/GLTestWindow.cpp)
  target_include_directories(ju-test-gl-window PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(ju-test-gl-window PUBLIC SDL2::SDL2 GLEW::GLEW OpenGL::GL)
  ju_warnings(ju-test-gl-window)
endif()
