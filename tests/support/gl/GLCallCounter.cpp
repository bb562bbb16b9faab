/*
 * Tallies OpenGL calls by entry point name in one shared map, while still passing each call on to
 * the driver. Calls get there by two routes: extern "C" functions defined at the end look up the
 * driver's function with dlsym, and GLEW's function pointers are swapped for small forwarding
 * functions. Both routes add to the same map, which the query functions read and resetCallCounts
 * empties. The GLEW route counts nothing until installGlewCounters runs after glewInit, whereas
 * the extern "C" route needs no setup. The map has no lock, so counted calls must come from one
 * thread at a time.
 */
#include "GLCallCounter.h"

#include <GL/glew.h>
#include <dlfcn.h>

#include <map>
#include <sstream>

namespace gltest {
namespace {

std::map<std::string, int>& counts() {
  // As a function-local static the map is built on first use, so a call counted during another
  // file's static initialization still finds it constructed.
  static std::map<std::string, int> s_counts;
  return s_counts;
}

// A name seen for the first time is inserted with 0 and then incremented, so its first call leaves
// 1.
void count(const char* name) { ++counts()[name]; }

void* realSymbol(const char* name) {
  // RTLD_NEXT starts the search after the object that holds this code. A plain lookup of
  // "glEnable" could return the counting definition below, which would then call itself.
  void* p = dlsym(RTLD_NEXT, name);
  // The second search uses the default global order; the result is null if that finds nothing
  // either.
  if (!p)
    p = dlsym(RTLD_DEFAULT, name);
  return p;
}

// Counting trampolines for GLEW's function-pointer variables.
template <auto Var>
struct GlewHook;

// Taking the address of the pointer variable as the template argument gives each GLEW entry point
// its own real, name and call, even where two share a signature. R and A are deduced from the
// variable's type, so call matches the pointer it replaces.
template <typename R, typename... A, R (**Var)(A...)>
struct GlewHook<Var> {
  static inline R (*real)(A...) = nullptr;
  static inline const char* name = nullptr;
  static R call(A... a) {
    // install sets name and real before it publishes call through the GLEW variable, so both are
    // valid by the time this runs.
    count(name);
    return real(a...);
  }
  static void install(const char* n) {
    // A null pointer is an entry point GLEW did not load, and it stays null so that tests for its
    // presence still work. The comparison with call makes a repeated install harmless: without it,
    // real would become call itself and the next call would recurse without end. After glewInit
    // has reloaded the pointer, the new driver address is picked up.
    if (*Var && *Var != &call) {
      real = *Var;
      name = n;
      *Var = &call;
    }
  }
};

}  // namespace

void installGlewCounters() {
// For UseProgram this expands to GlewHook<&__glewUseProgram>::install("glUseProgram"), so counts
// are kept under the public OpenGL name.
#define JU_GLEW_HOOK(fn) GlewHook<&__glew##fn>::install("gl" #fn)
  JU_GLEW_HOOK(UseProgram);
  JU_GLEW_HOOK(ActiveTexture);
  JU_GLEW_HOOK(ClientActiveTexture);
  JU_GLEW_HOOK(Uniform1f);
  JU_GLEW_HOOK(Uniform2f);
  JU_GLEW_HOOK(Uniform3f);
  JU_GLEW_HOOK(Uniform4f);
  JU_GLEW_HOOK(Uniform1i);
  JU_GLEW_HOOK(Uniform1fv);
  JU_GLEW_HOOK(Uniform2fv);
  JU_GLEW_HOOK(Uniform3fv);
  JU_GLEW_HOOK(Uniform4fv);
  JU_GLEW_HOOK(Uniform1iv);
  JU_GLEW_HOOK(UniformMatrix3fv);
  JU_GLEW_HOOK(UniformMatrix4fv);
  JU_GLEW_HOOK(BindBuffer);
  JU_GLEW_HOOK(BufferData);
  JU_GLEW_HOOK(BufferSubData);
  // Suffixed variants are separate GLEW pointers with separate counts: a call through
  // glBindBufferARB does not show up under "glBindBuffer".
  JU_GLEW_HOOK(BindBufferARB);
  JU_GLEW_HOOK(BufferDataARB);
  JU_GLEW_HOOK(BufferSubDataARB);
  JU_GLEW_HOOK(VertexAttribPointer);
  JU_GLEW_HOOK(EnableVertexAttribArray);
  JU_GLEW_HOOK(DisableVertexAttribArray);
  JU_GLEW_HOOK(BindFramebuffer);
  JU_GLEW_HOOK(BindFramebufferEXT);
  JU_GLEW_HOOK(BindRenderbuffer);
  JU_GLEW_HOOK(BindRenderbufferEXT);
  JU_GLEW_HOOK(BlendEquation);
  JU_GLEW_HOOK(BlendFuncSeparate);
  JU_GLEW_HOOK(DrawRangeElements);
  JU_GLEW_HOOK(GenerateMipmap);
  JU_GLEW_HOOK(GenerateMipmapEXT);
  JU_GLEW_HOOK(CompressedTexImage2D);
#undef JU_GLEW_HOOK
}

// Only the counts go; the installed hooks keep counting.
void resetCallCounts() { counts().clear(); }

int callCount(const std::string& name) {
  // Looking up with find rather than operator[] keeps a query from inserting a zero entry, which
  // callCountSummary would then print.
  auto it = counts().find(name);
  return it == counts().end() ? 0 : it->second;
}

int totalCallCount() {
  int n = 0;
  for (const auto& kv : counts())
    n += kv.second;
  return n;
}

std::string callCountSummary() {
  // The map iterates in name order, so two glEnable calls and one glBindTexture call give
  // "glBindTexture=1 glEnable=2 ", with a trailing space. With nothing counted the result is
  // empty.
  std::ostringstream out;
  for (const auto& kv : counts())
    out << kv.first << '=' << kv.second << ' ';
  return out.str();
}

}  // namespace gltest

// Interposed OpenGL 1.x entry points: the test executable's own definitions win
// over the driver's for every call made from the executable, and forward to it.
#define JU_GL_INTERPOSE(ret, name, params, args)                                 \
  extern "C" ret GLAPIENTRY name params {                                        \
    using Fn = ret(GLAPIENTRY*) params;                                          \
    static Fn real = reinterpret_cast<Fn>(gltest::realSymbol(#name));            \
    gltest::count(#name);                                                        \
    return real args;                                                            \
  }

// Each line defines one function whose parameter and argument lists are parenthesized so that
// their commas pass through the macro intact. The driver address is looked up on the first call
// and kept in that function's own static.
JU_GL_INTERPOSE(void, glEnable, (GLenum cap), (cap))
JU_GL_INTERPOSE(void, glDisable, (GLenum cap), (cap))
JU_GL_INTERPOSE(void, glBlendFunc, (GLenum s, GLenum d), (s, d))
JU_GL_INTERPOSE(void, glDepthFunc, (GLenum f), (f))
JU_GL_INTERPOSE(void, glDepthMask, (GLboolean f), (f))
JU_GL_INTERPOSE(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))
JU_GL_INTERPOSE(void, glCullFace, (GLenum m), (m))
JU_GL_INTERPOSE(void, glFrontFace, (GLenum m), (m))
JU_GL_INTERPOSE(void, glAlphaFunc, (GLenum f, GLclampf r), (f, r))
JU_GL_INTERPOSE(void, glPolygonOffset, (GLfloat f, GLfloat u), (f, u))
JU_GL_INTERPOSE(void, glStencilFunc, (GLenum f, GLint r, GLuint m), (f, r, m))
JU_GL_INTERPOSE(void, glStencilOp, (GLenum a, GLenum b, GLenum c), (a, b, c))
JU_GL_INTERPOSE(void, glStencilMask, (GLuint m), (m))
JU_GL_INTERPOSE(void, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))
JU_GL_INTERPOSE(void, glClearDepth, (GLclampd d), (d))
JU_GL_INTERPOSE(void, glClearStencil, (GLint s), (s))
JU_GL_INTERPOSE(void, glClear, (GLbitfield m), (m))
JU_GL_INTERPOSE(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
JU_GL_INTERPOSE(void, glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
JU_GL_INTERPOSE(void, glLineWidth, (GLfloat w), (w))
JU_GL_INTERPOSE(void, glPointSize, (GLfloat s), (s))
JU_GL_INTERPOSE(void, glShadeModel, (GLenum m), (m))
JU_GL_INTERPOSE(void, glBindTexture, (GLenum t, GLuint tex), (t, tex))
JU_GL_INTERPOSE(void, glGenTextures, (GLsizei n, GLuint* t), (n, t))
JU_GL_INTERPOSE(void, glDeleteTextures, (GLsizei n, const GLuint* t), (n, t))
JU_GL_INTERPOSE(void, glTexParameteri, (GLenum t, GLenum p, GLint v), (t, p, v))
JU_GL_INTERPOSE(void, glTexEnvi, (GLenum t, GLenum p, GLint v), (t, p, v))
JU_GL_INTERPOSE(void, glTexEnvf, (GLenum t, GLenum p, GLfloat v), (t, p, v))
JU_GL_INTERPOSE(void, glTexEnvfv, (GLenum t, GLenum p, const GLfloat* v), (t, p, v))
JU_GL_INTERPOSE(void, glPixelStorei, (GLenum p, GLint v), (p, v))
JU_GL_INTERPOSE(void, glTexImage2D,
                (GLenum t, GLint l, GLint f, GLsizei w, GLsizei h, GLint b, GLenum fmt, GLenum ty, const void* p),
                (t, l, f, w, h, b, fmt, ty, p))
JU_GL_INTERPOSE(void, glTexSubImage2D,
                (GLenum t, GLint l, GLint x, GLint y, GLsizei w, GLsizei h, GLenum fmt, GLenum ty, const void* p),
                (t, l, x, y, w, h, fmt, ty, p))
JU_GL_INTERPOSE(void, glDrawElements, (GLenum m, GLsizei c, GLenum t, const void* i), (m, c, t, i))
JU_GL_INTERPOSE(void, glDrawArrays, (GLenum m, GLint f, GLsizei c), (m, f, c))
JU_GL_INTERPOSE(void, glMatrixMode, (GLenum m), (m))
JU_GL_INTERPOSE(void, glLoadMatrixf, (const GLfloat* m), (m))
JU_GL_INTERPOSE(void, glLoadIdentity, (void), ())
JU_GL_INTERPOSE(void, glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
JU_GL_INTERPOSE(void, glColor4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a), (r, g, b, a))
JU_GL_INTERPOSE(void, glLightfv, (GLenum l, GLenum p, const GLfloat* v), (l, p, v))
JU_GL_INTERPOSE(void, glLightModelfv, (GLenum p, const GLfloat* v), (p, v))
JU_GL_INTERPOSE(void, glMaterialfv, (GLenum f, GLenum p, const GLfloat* v), (f, p, v))
JU_GL_INTERPOSE(void, glMaterialf, (GLenum f, GLenum p, GLfloat v), (f, p, v))
JU_GL_INTERPOSE(void, glEnableClientState, (GLenum a), (a))
JU_GL_INTERPOSE(void, glDisableClientState, (GLenum a), (a))
JU_GL_INTERPOSE(void, glVertexPointer, (GLint s, GLenum t, GLsizei st, const void* p), (s, t, st, p))
JU_GL_INTERPOSE(void, glNormalPointer, (GLenum t, GLsizei st, const void* p), (t, st, p))
JU_GL_INTERPOSE(void, glColorPointer, (GLint s, GLenum t, GLsizei st, const void* p), (s, t, st, p))
JU_GL_INTERPOSE(void, glTexCoordPointer, (GLint s, GLenum t, GLsizei st, const void* p), (s, t, st, p))
JU_GL_INTERPOSE(void, glFogi, (GLenum p, GLint v), (p, v))
JU_GL_INTERPOSE(void, glFogf, (GLenum p, GLfloat v), (p, v))
JU_GL_INTERPOSE(void, glFogfv, (GLenum p, const GLfloat* v), (p, v))
JU_GL_INTERPOSE(void, glReadPixels,
                (GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum t, void* p),
                (x, y, w, h, f, t, p))
JU_GL_INTERPOSE(void, glFlush, (void), ())
JU_GL_INTERPOSE(void, glFinish, (void), ())
