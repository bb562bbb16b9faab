#ifndef GR_GL1_CREATECONTEXT_H
#define GR_GL1_CREATECONTEXT_H

#include <gr/Context.h>

namespace gr
{

class GL1_Context;

/**
 * Creates the fixed-function OpenGL context on the GL context current on the
 * calling thread and registers its shader templates. The result has a
 * reference count of 0; hold it through lang::Ptr. Throws GraphicsException
 * when GLEW cannot start or OpenGL 1.3 is missing.
 */
Context*	GL1_createContext( int width, int height, Context::OrientationType orientation, void (*present)() );

/** Registers the twelve built-in shader templates on a context. */
void		createShaders( GL1_Context* context );

} // gr

#endif
