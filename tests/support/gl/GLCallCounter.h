#pragma once
// Counts the OpenGL calls that reach the driver, so tests can check that the
// state caches only call OpenGL where the shadow differs.
//
// OpenGL 1.x entry points listed in GLCallCounter.cpp are interposed by
// definitions in the test executable that count and forward to the driver.
// Entry points that GLEW loads are counted by swapping GLEW's function pointers;
// glewInit() reloads those pointers, so call installGlewCounters() after every
// context creation.
#include <string>

namespace gltest {

void installGlewCounters();
void resetCallCounts();
// Calls of the named entry point ("glClearColor") since the last reset.
int callCount(const std::string& name);
// All counted calls since the last reset.
int totalCallCount();
// "glEnable=2 glBindTexture=1 ..." for failure messages.
std::string callCountSummary();

}  // namespace gltest
