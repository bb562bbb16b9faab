#include <gr/gl/GL_Image.h>
#include <gr/gl/GL_Context.h>
#include <gr/GraphicsException.h>

namespace gr
{

int GL_Image::nextPowerOfTwo( int v )
{
	unsigned int x = unsigned(v) - 1u;
	x |= x >> 1;
	x |= x >> 2;
	x |= x >> 4;
	x |= x >> 8;
	x |= x >> 16;
	return int(x + 1u);
}

GL_Image::GL_Image( GL_Context* context, int width, int height, int mipLevels, SurfaceFormat format, Palette* palette ) :
	m_context(context),
	m_width(width),
	m_height(height)
{
	m_texture = context->createTexture( nextPowerOfTwo(width), nextPowerOfTwo(height), mipLevels, format, palette, 0 );
}

GL_Image::~GL_Image()
{
	if (m_context && m_context->getBatcher().getImage() == this)
		m_context->getBatcher().flush();
	m_texture = 0;
}

void GL_Image::draw( Context*, float, float, int, int, int, int, float, float )
{
	throw GraphicsException( lang::Format("Image drawing not available") );
}

void GL_Image::draw( Context*, float, float, float, float, const math::float2* )
{
	throw GraphicsException( lang::Format("Image drawing not available") );
}

void GL_Image::blt( int x, int y, const void* data, int pitch, int level, int width, int height,
	const SurfaceFormat& format, const void* palette, const SurfaceFormat& paletteFormat )
{
	m_texture->blt( x, y, data, pitch, level, width, height, format, palette, paletteFormat );
}

void GL_Image::getData( void**, int* ) const
{
}

} // gr
