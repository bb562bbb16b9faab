/*
 * Makes a known set of GL calls in a test window and compares the call counters and one pixel with
 * them. The counters are installed after glewInit, which fills in the function pointers that GLEW
 * calls go through.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "gl/GLCallCounter.h"
#include "gl/GLTestWindow.h"

TEST(GLHarness, CountsDirectAndGlewCallsAndReadsPixels) {
  std::string error;
  ASSERT_TRUE(gltest::openWindow(64, 32, &error)) << error;
  ASSERT_EQ(GLEW_OK, glewInit());
  ASSERT_TRUE(GLEW_VERSION_2_0);
  gltest::installGlewCounters();
  gltest::resetCallCounts();

  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Goes through a GLEW pointer, unlike glClear.
  glUseProgram(0);
  EXPECT_EQ(2, gltest::callCount("glClearColor"));
  EXPECT_EQ(1, gltest::callCount("glUseProgram"));
  EXPECT_EQ(1, gltest::callCount("glClear"));

  std::vector<unsigned char> px(4);
  glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  EXPECT_EQ(255, px[0]);
  EXPECT_EQ(0, px[1]);
  EXPECT_EQ(64, gltest::windowWidth());
  gltest::swapBuffers();
  gltest::closeWindow();
}
