#pragma once
// Fixture of the fixed-function back end tests: a fresh GL context per test,
// the process-wide shadow reset to the defaults, and a context on top.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <gr/gl1/GL1_Context.h>
#include <gr/gl1/GL1_State.h>
#include <gr/gl1/GL1_createContext.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <gl/GLCallCounter.h>
#include <gl/GLTestWindow.h>
#include <lang/Ptr.h>

#include <string>

class GL1Test : public ::testing::Test {
 protected:
  static constexpr int W = 64;
  static constexpr int H = 32;

  void SetUp() override {
    std::string err;
    ASSERT_TRUE(gltest::openWindow(W, H, &err)) << err;
    resetGL();
    gr::GL1_State::sm_current = gr::GL1_State();
    gr::GL1_State::sm_defaults = gr::GL1_State();
    ctx = static_cast<gr::GL1_Context*>(gr::GL1_createContext(W, H, gr::Context::ORIENTATION_0, &gltest::swapBuffers));
    gltest::installGlewCounters();
    gltest::resetCallCounts();
  }

  void TearDown() override { ctx = nullptr; }

  // Puts the one GL context of the process back into the state of a fresh
  // context (as far as this back end touches it), so each test starts where
  // a new context would, without the cost of opening another window.
  static void resetGL() {
    static bool saved = false;
    if (!saved)
      glewInit();
    if (saved) {
      glPopClientAttrib();
      glPopAttrib();
    }
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    saved = true;
    if (GLEW_EXT_framebuffer_object)
      glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    if (GLEW_ARB_vertex_buffer_object) {
      glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
      glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    }
    for (int unit = 7; unit >= 0; --unit) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glBindTexture(GL_TEXTURE_2D, 0);
      glMatrixMode(GL_TEXTURE);
      glLoadIdentity();
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClientActiveTexture(GL_TEXTURE0);
  }

  // Draws the primitive with every pass of the shader.
  static void renderPasses(gr::Shader* shader, gr::Primitive* primitive) {
    const int passes = shader->begin();
    for (int pass = 0; pass < passes; ++pass) {
      shader->beginPass(pass);
      primitive->render();
      shader->endPass();
    }
    shader->end();
  }

  // RGBA bytes of the frame buffer pixel (x, y), y counted from the top.
  static void readPixel(int x, int y, unsigned char* rgba) {
    glReadPixels(x, H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  }

  lang::Ptr<gr::GL1_Context> ctx;
};
