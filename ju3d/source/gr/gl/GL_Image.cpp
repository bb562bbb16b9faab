/*
 * Draws a bitmap held in an OpenGL texture as a 2D sprite. Source rectangles in pixels become
 * texture coordinates, and the target rectangle becomes four device positions under the context's
 * 2D state. Sprites that are not off screen go to the context's batcher, which draws them later
 * together with others of the same image, so pending sprites have to be flushed before the texture
 * is released.
 */
#include <gr/gl/GL_Image.h>
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_RenderBatcher.h>
#include <gr/gl/GL_Texture.h>
#include "GL_Transform2D.h"

namespace gr
{

int GL_Image::nextPowerOfTwo( int v )
{
	// Subtracting 1 first keeps exact powers as they are; the shifts then fill all bits below the
	// highest one. 100 becomes 99, then 127, then 128, while 64 becomes 63 and then 64 again. 0
	// wraps around and gives 0.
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
	m_glTexture(0),
	m_width(width),
	m_height(height)
{
	// The texture may be larger than the image: 100 by 60 pixels get a 128 by 64 texture, while
	// m_width and m_height keep the requested size.
	m_texture = context->createTexture( nextPowerOfTwo(width), nextPowerOfTwo(height), mipLevels, format, palette, 0 );
	m_glTexture = dynamic_cast<GL_Texture*>( m_texture.ptr() );
}

GL_Image::~GL_Image()
{
	// Pending sprites of this image are drawn before its texture goes.
	if (m_context && m_context->getBatcher().getImage() == this)
		m_context->getBatcher().flush();
	m_texture = 0;
}

void GL_Image::draw( Context*, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight,
	float width, float height )
{
	// Divides by the texture size, not the image size: the right edge of a 100 pixel image in a
	// 128 pixel texture is at 0.78125. The sums are made in 64 bits so that large arguments can't
	// overflow an int.
	const float tw = float(m_texture->width());
	const float th = float(m_texture->height());
	const math::float2 texCoords[4] =
	{
		math::float2( float(srcX) / tw, float(srcY) / th ),
		math::float2( float((long long)srcX + srcWidth) / tw, float(srcY) / th ),
		math::float2( float(srcX) / tw, float((long long)srcY + srcHeight) / th ),
		math::float2( float((long long)srcX + srcWidth) / tw, float((long long)srcY + srcHeight) / th ),
	};
	draw( 0, x, y, width, height, texCoords );
}

void GL_Image::draw( Context*, float x, float y, float width, float height, const math::float2* texCoords )
{
	const RenderState2D& s = m_context->getRenderState2D();
	const float w = float(m_context->width());
	const float h = float(m_context->height());

	math::float3 positions[4];
	// Without rotation, adding the translation is enough. Both branches give the corners in the
	// same order as texCoords, which the batcher's index pattern relies on.
	if (s.m_angle == 0.f)
	{
		const float x0 = x + s.m_translation.x;
		const float y0 = y + s.m_translation.y;
		positions[0] = toDevice2D( s, w, h, x0, y0 );
		positions[1] = toDevice2D( s, w, h, x0 + width, y0 );
		positions[2] = toDevice2D( s, w, h, x0, y0 + height );
		positions[3] = toDevice2D( s, w, h, x0 + width, y0 + height );
	}
	else
	{
		positions[0] = transform2D( s, w, h, x, y, 0.f, 0.f );
		positions[1] = transform2D( s, w, h, x, y, width, 0.f );
		positions[2] = transform2D( s, w, h, x, y, 0.f, height );
		positions[3] = transform2D( s, w, h, x, y, width, height );
	}
	// Returning here keeps the sprite out of the batch and out of the sprite count.
	if (isOffScreen2D(positions, 4))
		return;

	// A texture whose texels all have full alpha draws as one without alpha: unblended, the same pixels.
	const bool alpha = m_texture->format().hasAlpha() && !(m_glTexture && m_glTexture->opaque());
	Shader* shader = (alpha || s.m_alpha < 1.f) ? m_context->getSpriteAlphaShader() : m_context->getSpriteShader();
	m_context->getBatcher().render( GL_RenderBatcher::TYPE_SPRITE, shader, positions, texCoords, 0, this, 1 );
}

void GL_Image::blt( int x, int y, const void* data, int pitch, int level, int width, int height,
	const SurfaceFormat& format, const void* palette, const SurfaceFormat& paletteFormat )
{
	m_texture->blt( x, y, data, pitch, level, width, height, format, palette, paletteFormat );
}

void GL_Image::getData( void** data, int* pitch ) const
{
	// The pixels live in OpenGL only: there is no client copy to point at.
	if (data)
		*data = 0;
	if (pitch)
		*pitch = 0;
}

} // gr
