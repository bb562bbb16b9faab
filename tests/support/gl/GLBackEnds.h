#pragma once
// Rendering contexts of either OpenGL back end on the test window, for the test
// programs that link the back ends (the window support itself does not).
#include <gr/Context.h>
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_Shader_Platform.h>
#include <gr/gl/GL_State.h>
#include <gr/gl1/GL1_State.h>
#include <gr/gl1/GL1_createContext.h>
#include <lang/Ptr.h>

namespace gltest {

enum class BackEnd { OpenGL2, FixedFunction };

inline const char* backEndName(BackEnd backEnd) {
  return backEnd == BackEnd::OpenGL2 ? "OpenGL 2" : "fixed-function";
}

// A context of the back end drawing into the open window (openWindow) at the
// given size. The back end's process-wide shadow of the OpenGL state is reset
// first, as for a fresh OpenGL context: after another context drew, give the
// window a new OpenGL context (renewContext) so that the OpenGL state matches it.
inline lang::Ptr<gr::Context> createContext(BackEnd backEnd, int width, int height, void (*present)()) {
  if (backEnd == BackEnd::OpenGL2) {
    gr::GL_State::reset();
    gr::GL_Shader_Platform::sm_currentPlatformShader = nullptr;
    return gr::GL_createContext(width, height, gr::Context::ORIENTATION_0, present);
  }
  gr::GL1_State::sm_current = gr::GL1_State();
  gr::GL1_State::sm_defaults = gr::GL1_State();
  return gr::GL1_createContext(width, height, gr::Context::ORIENTATION_0, present);
}

}  // namespace gltest
