#include <gr/gl/GL_Primitive.h>
#include <gr/GraphicsException.h>
#include <gr/Shader.h>

namespace gr
{

GL_Primitive::GL_Primitive( GL_Context* context, PrimType type, const VertexFormat& format, int vertices, int indices, int ) :
	m_context(context),
	m_type(type),
	m_lockType(LockType(0))
{
	VertexFormat aligned( format );
	aligned.setAlignEach( 4 );
	setFormat( aligned, vertices, indices );
}

GL_Primitive::~GL_Primitive()
{
	deallocate();
	m_shader = 0;
}

void GL_Primitive::setShader( Shader* shader )
{
	m_shader = shader;
}

void GL_Primitive::render()
{
	throw GraphicsException( lang::Format("Primitive rendering not available") );
}

} // gr
