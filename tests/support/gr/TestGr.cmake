# The OBJECT library ju-test-gr: the recording fake rendering context shared by
# every test that needs a context without a display. Included by the tests, the
# benchmarks and the fuzzers (whichever is configured first defines it); programs
# that link it also link the modules gr and img.
if(NOT TARGET ju-test-gr)
  add_library(ju-test-gr OBJECT ${CMAKE_CURRENT_LIST_DIR}/FakeContext.cpp)
  target_include_directories(ju-test-gr PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(ju-test-gr PUBLIC ju-mod-gr-usage ju-mod-img-usage)
  ju_warnings(ju-test-gr)
endif()
