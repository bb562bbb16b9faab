// The 2D drawing operations of GL_Context, which go through the render batcher.
#include <gr/gl/GL_Context.h>
#include <gr/GraphicsException.h>

namespace gr
{

void GL_Context::drawLine2D( unsigned int, int, int, int, int, int )
{
	throw GraphicsException( lang::Format("2D drawing not available") );
}

void GL_Context::drawCircle2D( unsigned int, int, int, int, int )
{
	throw GraphicsException( lang::Format("2D drawing not available") );
}

void GL_Context::fillRect2D( unsigned int, int, int, int, int )
{
	throw GraphicsException( lang::Format("2D drawing not available") );
}

void GL_Context::fillCircle2D( unsigned int, int, int, int )
{
	throw GraphicsException( lang::Format("2D drawing not available") );
}

} // gr
