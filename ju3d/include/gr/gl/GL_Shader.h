#ifndef GR_GL_SHADER_H
#define GR_GL_SHADER_H

#include <gr/Shader.h>

namespace gr
{

class GL_Context;

/**
 * Effect shader of the OpenGL 2 back end.
 *
 * Placeholder until effect files land: only the operations the context
 * uses are declared, and nothing can construct one yet.
 */
class GL_Shader : public Shader
{
public:
	/** Disables the shader and drops its techniques until the next reload. */
	void		reset()						{}

	/** Rereads the effect file. */
	void		reload( GL_Context* )		{}
};

} // gr

#endif
