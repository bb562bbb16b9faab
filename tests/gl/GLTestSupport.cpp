/*
 * Opens a test context and counts its presents. GL_State::sm_current and sm_currentPlatformShader
 * outlive a context, so open resets them before it creates the next one.
 */
#include "GLTestSupport.h"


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
  std::string error;
  ASSERT_TRUE(openWindow(width, height, &error)) << error;
  gr::GL_State::reset();
  gr::GL_Shader_Platform::sm_currentPlatformShader = nullptr;
  presentCount() = 0;
  ctx = new gr::GL_Context(width, height, orientation, &countingPresent);
  // Installed and zeroed after creation, so the context's own setup calls stay out of the counts.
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
