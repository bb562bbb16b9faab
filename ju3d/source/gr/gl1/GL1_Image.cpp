/*
 * Draws a picture as a textured quad through the context's batcher. Its pixels sit in a texture
 * whose sides are rounded up to powers of two, so texture coordinates relate to the texture and
 * not to the picture. Both draw methods end in drawQuad, which places the corners by the 2D state,
 * drops quads that are off screen and picks the shader. The batcher keeps a pointer to the image
 * it is collecting for, which the destructor has to respect.
 */
#include <gr/gl1/GL1_Image.h>
#include <gr/gl1/GL1_Context.h>
#include <gr/gl1/GL1_RenderBatcher.h>
#include <gr/gl1/GL1_Texture.h>

namespace gr
{

int GL1_Image::nextPowerOfTwo( int v )
{
	// Spreads the highest set bit into all lower ones, then adds 1: 100 gives 99, then 127, then
	// 128. Taking 1 off first keeps powers of two as they are, so 64 stays 64; 0 comes back as 0.
	unsigned int n = unsigned(v) - 1u;
	n |= n >> 1;
	n |= n >> 2;
	n |= n >> 4;
	n |= n >> 8;
	n |= n >> 16;
	return int(n + 1u);
}

GL1_Image::GL1_Image( GL1_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
	Palette* palette ) :
	m_context(context),
	m_glTexture(0),
	m_width(width),
	m_height(height)
{
	m_texture = context->createTexture( nextPowerOfTwo(width), nextPowerOfTwo(height), mipLevels, format, palette, 0 );
	m_glTexture = dynamic_cast<GL1_Texture*>( m_texture.ptr() );
}

GL1_Image::~GL1_Image()
{
	// Queued quads still refer to this image and must be drawn before its texture is let go.
	if (m_context && m_context->getBatcher()->getImage() == this)
		m_context->getBatcher()->flush();
	m_texture = 0;
}

SurfaceFormat GL1_Image::format() const
{
	return m_texture ? m_texture->format() : SurfaceFormat();
}

void GL1_Image::blt( int x, int y, const void* data, int pitch, int level, int width, int height,
	const SurfaceFormat& format, const void* palette, const SurfaceFormat& paletteFormat )
{
	if (m_texture)
		m_texture->blt( x, y, data, pitch, level, width, height, format, palette, paletteFormat );
}

void GL1_Image::draw( Context*, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight, float width, float height )
{
	// Divides by the size of the texture: in a picture 100 pixels wide, held in a texture of 128,
	// source column 50 lies at 50 / 128, about 0.39.
	const float tw = float(m_texture->width());
	const float th = float(m_texture->height());
	const math::float2 tex[4] =
	{
		math::float2( float(srcX) / tw, float(srcY) / th ),
		math::float2( float(srcX + srcWidth) / tw, float(srcY) / th ),
		math::float2( float(srcX) / tw, float(srcY + srcHeight) / th ),
		math::float2( float(srcX + srcWidth) / tw, float(srcY + srcHeight) / th ),
	};
	drawQuad( x, y, width, height, tex );
}

void GL1_Image::draw( Context*, float x, float y, float width, float height, const math::float2* texCoords )
{
	// The four coordinates must come in the corner order of lx and ly in drawQuad: top left, top
	// right, bottom left, bottom right.
	drawQuad( x, y, width, height, texCoords );
}

void GL1_Image::drawQuad( float x, float y, float width, float height, const math::float2* texCoords )
{
	GL1_Context* c = m_context;
	const RenderState2D& s = c->getRenderState2D();
	const float lx[4] = { 0.f, width, 0.f, width };
	const float ly[4] = { 0.f, 0.f, height, height };
	const float kx = 2.f * s.m_scale.x / float(c->width());
	const float ky = 2.f * s.m_scale.y / float(c->height());
	math::float3 pos[4];
	for (int i = 0; i < 4; ++i)
	{
		float sx, sy;
		// Without rotation the pivot cancels out, so the shorter sum gives the same position.
		if (s.m_angle == 0.f)
		{
			sx = x + lx[i] + s.m_translation.x;
			sy = y + ly[i] + s.m_translation.y;
		}
		else
		{
			sx = x + s.m_translation.x + s.m_pivot.x + s.m_axisX.x * (lx[i] - s.m_pivot.x) + s.m_axisY.x * (ly[i] - s.m_pivot.y);
			sy = y + s.m_translation.y + s.m_pivot.y + s.m_axisX.y * (lx[i] - s.m_pivot.x) + s.m_axisY.y * (ly[i] - s.m_pivot.y);
		}
		pos[i] = math::float3( sx * kx - 1.f, 1.f - sy * ky, 0.001f );
	}
	float minX = pos[0].x, maxX = pos[0].x, minY = pos[0].y, maxY = pos[0].y;
	for (int i = 1; i < 4; ++i)
	{
		if (pos[i].x < minX) minX = pos[i].x;
		if (pos[i].x > maxX) maxX = pos[i].x;
		if (pos[i].y < minY) minY = pos[i].y;
		if (pos[i].y > maxY) maxY = pos[i].y;
	}
	if (maxX < -1.f || maxY < -1.f || minX >= 1.f || minY >= 1.f)
		return;
	// A texture whose texels all have full alpha draws as one without alpha: unblended, the same pixels.
	const bool alpha = m_glTexture ? m_texture->format().hasAlpha() && !m_glTexture->opaque()
		: GL1_Texture::hasTranslucentTexels( m_texture );
	Shader* shader = (alpha || s.m_alpha < 1.f) ? c->getSpriteAlphaShader() : c->getSpriteShader();
	c->getBatcher()->render( GL1_RenderBatcher::TYPE_SPRITE, shader, pos, texCoords, 0, this, 1 );
}

} // gr
