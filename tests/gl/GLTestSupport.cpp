#include "GLTestSupport.h"

#include <chrono>
#include <thread>

namespace gltest {

int& presentCount() {
  static int s_count = 0;
  return s_count;
}

void countingPresent() {
  ++presentCount();
  swapBuffers();
}

void GLContextTest::open(int width, int height, gr::Context::OrientationType orientation) {
  // Under parallel test runs the X server now and then refuses a connection for a
  // moment: a few retries keep that from failing the test.
  std::string error;
  bool opened = false;
  for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
    opened = openWindow(width, height, &error);
    if (!opened)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(opened) << error;
  gr::GL_State::reset();
  gr::GL_Shader_Platform::sm_currentPlatformShader = nullptr;
  presentCount() = 0;
  ctx = new gr::GL_Context(width, height, orientation, &countingPresent);
  installGlewCounters();
  resetCallCounts();
}

void GLContextTest::TearDown() { ctx = nullptr; }

std::vector<unsigned char> GLContextTest::pixel(int x, int y) {
  std::vector<unsigned char> px(4);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

}  // namespace gltest
