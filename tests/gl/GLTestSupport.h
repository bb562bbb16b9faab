#pragma once
// A GL_Context on the test window, with the process-wide shadows reset first.
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_Shader_Platform.h>
#include <gr/gl/GL_State.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>

#include <GL/glew.h>
#include <string>
#include <vector>

#include "gl/GLCallCounter.h"
#include "gl/GLTestWindow.h"

namespace gltest {

int& presentCount();
void countingPresent();

class GLContextTest : public ::testing::Test {
protected:
  lang::Ptr<gr::GL_Context> ctx;

  // Opens the window and a context of its size and the given orientation.
  void open(int width = 64, int height = 32, gr::Context::OrientationType orientation = gr::Context::ORIENTATION_0);
  void TearDown() override;

  // RGBA pixel of the bound frame buffer at (x, y), rows counted from the bottom.
  std::vector<unsigned char> pixel(int x, int y);
};

}  // namespace gltest
