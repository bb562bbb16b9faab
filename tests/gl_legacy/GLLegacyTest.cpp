// Mesa reads MESA_GL_VERSION_OVERRIDE when it creates a context: set before the
// process's only window opens, it takes OpenGL 2.0 away from this test program alone.
#include <GL/glew.h>
#include <gr/GraphicsException.h>
#include <gr/gl/GL_Context.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>

#include <cstdlib>
#include <string>

#include "gl/GLTestWindow.h"

TEST(GLLegacy, ContextRefusesOpenGLWithoutVersion2) {
  ASSERT_EQ(0, setenv("MESA_GL_VERSION_OVERRIDE", "1.4", 1));
  std::string error;
  ASSERT_TRUE(gltest::openWindow(64, 32, &error)) << error;
  try {
    lang::Ptr<gr::Context> ctx = gr::GL_createContext(64, 32, gr::Context::ORIENTATION_0, &gltest::swapBuffers);
    FAIL() << "created on " << reinterpret_cast<const char*>(glGetString(GL_VERSION));
  } catch (const gr::GraphicsException& e) {
    EXPECT_STREQ("OpenGL 2.0 is not supported", e.getMessage().format().c_str());
  }
  gltest::closeWindow();
}
