#pragma once
// A real window with an OpenGL context for the graphics tests: SDL2 on the X11
// video driver (run the tests under `xvfb-run -a`), GLEW initialised on it.
#include <string>
#include <vector>

namespace gltest {

// Opens (once per process) a hidden-less window of the given size with a current
// OpenGL context and initialised GLEW, trying a few times when the X server
// refuses for a moment. Returns false and fills *error when there is no X server
// or no usable context; tests then fail with that text.
bool openWindow(int width, int height, std::string* error);

// Closes the window and its context (tests that want a fresh context reopen it).
void closeWindow();

// Replaces the open window's OpenGL context by a new one, current and in the
// default state, keeping the window and its display connection (and so the
// driver loaded). Returns false and fills *error when there is no window or no
// new context.
bool renewContext(std::string* error);

// Swaps the window's buffers: the present callback handed to the contexts in tests.
void swapBuffers();

// Size of the open window's drawable in pixels.
int windowWidth();
int windowHeight();

// The current draw buffer of the open window, whole: red, green, blue and alpha
// bytes per pixel, the top row first.
std::vector<unsigned char> readPixels();

}  // namespace gltest
