#ifndef TESTS_SUPPORT_SANITIZERDEFAULTS_H
#define TESTS_SUPPORT_SANITIZERDEFAULTS_H

// What SanitizerDefaults.cpp, built into every test program, offers beside
// the leak check's defaults.

namespace testsupport
{

/**
 * Keeps the OpenGL drivers loaded now (Mesa's DRI drivers) until the process
 * ends. Mesa's software driver keeps what its first compiled shader needs (a
 * framebuffer blit compiles one) in its globals for the process's life; SDL's
 * video shutdown closes the display, which unloads the driver, and the leak
 * check at exit then finds those blocks unreferenced, from a module it can
 * no longer name (so no suppression matches). Call it while a context
 * exists, before the window system goes; nothing happens where none is loaded.
 */
void keepOpenGLDriversLoaded();

} // testsupport

#endif
