// The fixed-function context must refuse an OpenGL without version 1.3: this
// program has Mesa report OpenGL 1.2 before it creates its only GL context.
#include <gtest/gtest.h>

#include <cstdlib>

#include <gl/GLTestWindow.h>
#include <gr/GraphicsException.h>
#include <gr/gl1/GL1_createContext.h>
#include <lang/Debug.h>
#include <lang/Ptr.h>

#include <string>

namespace {
void captureLog(const char* text, void* user) { static_cast<std::string*>(user)->append(text); }
}  // namespace

TEST(GL1Legacy, RefusesOpenGLWithoutVersion13) {
  setenv("MESA_GL_VERSION_OVERRIDE", "1.2", 1);
  std::string err;
  ASSERT_TRUE(gltest::openWindow(32, 32, &err)) << err;
  std::string log;
  lang::Debug::setSink(&captureLog, &log);
  try {
    lang::Ptr<gr::Context> ctx = gr::GL1_createContext(32, 32, gr::Context::ORIENTATION_0, &gltest::swapBuffers);
    lang::Debug::setSink(nullptr, nullptr);
    FAIL() << "created a context on OpenGL below 1.3";
  } catch (const gr::GraphicsException& e) {
    lang::Debug::setSink(nullptr, nullptr);
    EXPECT_EQ(std::string("OpenGL 1.3 is not supported"), e.getMessage().format().c_str());
  }
  // The vendor, renderer and version strings were logged before the check.
  EXPECT_EQ(0u, log.find("Vendor: "));
  EXPECT_NE(std::string::npos, log.find("\nVersion: 1.2"));
}
