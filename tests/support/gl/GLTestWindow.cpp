#include "GLTestWindow.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>

namespace gltest {
namespace {
SDL_Window* s_window = nullptr;
SDL_GLContext s_context = nullptr;
}  // namespace

namespace {

bool openOnce(int width, int height, std::string* error) {
  if (s_window) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(s_window, &w, &h);
    if (w == width && h == height)
      return true;
    closeWindow();
  }
  // Without a display SDL would quietly fall back to an EGL "offscreen" driver on
  // which GLEW cannot initialise; insist on X11 so a missing server fails clearly.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // Many test processes start at once under one virtual X server, which now and
  // then refuses a connection: try a few times before giving up.
  int failures = 0;
  while (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 && ++failures < 10)
    SDL_Delay(200);
  if (failures == 10) {
    *error = std::string("SDL video (x11) unavailable, run under xvfb-run: ") + SDL_GetError();
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  s_window = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL);
  if (!s_window) {
    *error = std::string("SDL_CreateWindow failed: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  s_context = SDL_GL_CreateContext(s_window);
  if (!s_context) {
    *error = std::string("SDL_GL_CreateContext failed: ") + SDL_GetError();
    closeWindow();
    return false;
  }
  SDL_GL_MakeCurrent(s_window, s_context);
  SDL_GL_SetSwapInterval(0);
  return true;
}

}  // namespace

bool openWindow(int width, int height, std::string* error) {
  // Under parallel test runs the X server now and then refuses a connection or a
  // window for a moment: a few attempts keep that from failing a test.
  for (int attempt = 1;; ++attempt) {
    if (openOnce(width, height, error))
      return true;
    if (attempt == 5)
      return false;
    SDL_Delay(200);
  }
}

void closeWindow() {
  if (s_context) {
    SDL_GL_DeleteContext(s_context);
    s_context = nullptr;
  }
  if (s_window) {
    SDL_DestroyWindow(s_window);
    s_window = nullptr;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool renewContext(std::string* error) {
  if (!s_window) {
    *error = "no window open";
    return false;
  }
  SDL_GL_MakeCurrent(s_window, nullptr);
  if (s_context)
    SDL_GL_DeleteContext(s_context);
  s_context = SDL_GL_CreateContext(s_window);
  if (!s_context) {
    *error = std::string("SDL_GL_CreateContext failed: ") + SDL_GetError();
    return false;
  }
  SDL_GL_MakeCurrent(s_window, s_context);
  SDL_GL_SetSwapInterval(0);
  return true;
}

void swapBuffers() {
  if (s_window)
    SDL_GL_SwapWindow(s_window);
}

int windowWidth() {
  int w = 0, h = 0;
  if (s_window)
    SDL_GL_GetDrawableSize(s_window, &w, &h);
  return w;
}

int windowHeight() {
  int w = 0, h = 0;
  if (s_window)
    SDL_GL_GetDrawableSize(s_window, &w, &h);
  return h;
}

std::vector<unsigned char> readPixels() {
  const int w = windowWidth();
  const int h = windowHeight();
  std::vector<unsigned char> bottomUp(size_t(w) * size_t(h) * 4);
  if (bottomUp.empty())
    return bottomUp;
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<unsigned char> pixels(bottomUp.size());
  const size_t row = size_t(w) * 4;
  for (int y = 0; y < h; ++y)
    std::copy(bottomUp.begin() + long(size_t(h - 1 - y) * row), bottomUp.begin() + long(size_t(h - y) * row),
              pixels.begin() + long(size_t(y) * row));
  return pixels;
}

}  // namespace gltest
