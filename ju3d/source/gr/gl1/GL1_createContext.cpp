/*
 * Builds a GL1 context and registers a fixed table of shader templates with it before handing it
 * out, so a caller gets either a context with its templates or an exception. Each row pairs a name
 * with shader flags and the two blend factors.
 */
#include <gr/gl1/GL1_createContext.h>
#include <gr/gl1/GL1_Context.h>
#include <gr/gl1/GL1_Shader_Default.h>
#include <GL/glew.h>

namespace gr
{

Context* GL1_createContext( int width, int height, Context::OrientationType orientation, void (*present)() )
{
	GL1_Context* context = new GL1_Context( width, height, orientation, present );
	try
	{
		createShaders( context );
	}
	catch (...)
	{
		// The caller never receives the pointer when a template fails, so the context has to be
		// freed here.
		delete context;
		throw;
	}
	return context;
}

void createShaders( GL1_Context* context )
{
	struct Template
	{
		const char*	name;
		int			flags;
		int			src;
		int			dst;
	};
	// GL_ONE with GL_ZERO overwrites the target. The sprite-alpha row adds its source unscaled,
	// while sprite-straightalpha scales it by alpha first.
	static const Template TEMPLATES[] =
	{
		{ "unlit-plain",			0x1000,		GL_ONE,			GL_ZERO },
		{ "unlit-tex",				0x4000,		GL_ONE,			GL_ZERO },
		{ "unlit-tex-alpha",		0xC000,		GL_SRC_ALPHA,	GL_ONE_MINUS_SRC_ALPHA },
		{ "diff-plain",				0x3000,		GL_ONE,			GL_ZERO },
		{ "diff-tex",				0x6000,		GL_ONE,			GL_ZERO },
		{ "diff-tex-alpha",			0xB000,		GL_SRC_ALPHA,	GL_ONE_MINUS_SRC_ALPHA },
		{ "sprite",					0x1C000,	GL_ONE,			GL_ZERO },
		{ "sprite-alpha",			0x1C000,	GL_ONE,			GL_ONE_MINUS_SRC_ALPHA },
		{ "sprite-straightalpha",	0x1C000,	GL_SRC_ALPHA,	GL_ONE_MINUS_SRC_ALPHA },
		{ "sprite-plain",			0x19000,	GL_ONE,			GL_ZERO },
		{ "sprite-alphaplain",		0x19000,	GL_SRC_ALPHA,	GL_ONE_MINUS_SRC_ALPHA },
		{ "lines-debug",			0x9000,		GL_ONE,			GL_ZERO },
	};
	for (const Template& t : TEMPLATES)
	{
		GL1_Shader_Default* shader = new GL1_Shader_Default( context, lang::String(t.name), t.flags );
		shader->setBlend( t.src, t.dst );
		context->addShaderTemplate( shader );
	}
}

} // gr
