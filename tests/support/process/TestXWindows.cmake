# The OBJECT library ju-test-x-windows: the look at other clients' windows on
# an X display (XWindows.h), whose connections drop their own errors
# (XWindows.cpp). Included by the tests and the benchmarks (whichever is
# configured first defines it).
if(NOT TARGET ju-test-x-windows)
  add_library(ju-test-x-windows OBJECT ${CMAKE_CURRENT_LIST_DIR}/XWindows.cpp)
  target_include_directories(ju-test-x-windows PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../..)
  target_link_libraries(ju-test-x-windows PUBLIC X11::X11)
  ju_warnings(ju-test-x-windows)
endif()
