// The 2D drawing operations of GL_Context, which go through the render batcher.
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_RenderBatcher.h>
#include "GL_Transform2D.h"
#include <math.h>

namespace gr
{

namespace
{

const float PI_F = 3.14159265358979323846f;

// Steps of the outline (32 segments) and of the filled fan (16 quads).
const float CIRCLE_STEP = (PI_F + PI_F) * 0.03125f;
// Twice the outline step, 22.5 degrees per quad. Each quad also has a rim point halfway, so the
// fan touches the rim at the same 32 angles as the outline.
const float FILL_STEP = (PI_F + PI_F) * 0.03125f * 2.f;

// The item's colour for the batcher (0..255 per channel) and whether it needs the blending shader.
bool itemColor( unsigned int argb, const RenderState2D& s, math::float4* color )
{
	float c[4];
	GL_Context::getColorF( int(argb), c );
	*color = math::float4( c[0] * 255.f, c[1] * 255.f, c[2] * 255.f, c[3] * 255.f );
	// True means fully opaque, from the colour and from the 2D state together, and makes the
	// callers pick the plain shader; false picks the alpha one.
	return c[3] == 1.f && s.m_alpha == 1.f;
}

} // namespace

void GL_Context::drawLine2D( unsigned int argb, int x0, int y0, int x1, int y1, int width )
{
	const float dx = float(x1 - x0);
	const float dy = float(y1 - y0);
	// A line without length has no direction, and the division by length below would fail.
	if (dx == 0.f && dy == 0.f)
		return;

	const RenderState2D& s = m_renderState2D;
	const float w = float(this->width());
	const float h = float(this->height());
	// Both ends share the anchor x0, y0; the second is given as an offset from it, as the corners
	// are in fillRect2D.
	const math::float3 positions[2] =
	{
		transform2D( s, w, h, float(x0), float(y0), 0.f, 0.f ),
		transform2D( s, w, h, float(x0), float(y0), dx, dy ),
	};
	if (isOffScreen2D(positions, 2))
		return;

	// The width scales with the scale across the line: a horizontal line takes the vertical scale.
	const float length = sqrtf( dx * dx + dy * dy );
	const float nx = dx / length;
	const float ny = dy / length;
	// Weights the two scales by the squared direction, whose parts add up to 1. With width 4 and
	// scale (1, 3) a horizontal line gets 12, a vertical one 4 and a diagonal one 8.
	const float scaledWidth = nx * nx * s.m_scale.y * float(width) + ny * ny * s.m_scale.x * float(width);
	// Truncated; widths below 1 (and NaN) become 1, and a width beyond int stays within it.
	int lineWidth = 1;
	// 2147483520 is the largest float below 2^31; converting anything larger to int would be
	// undefined.
	if (scaledWidth >= 2147483520.f)
		lineWidth = 2147483520;
	else if (scaledWidth >= 1.f)
		lineWidth = int( scaledWidth );

	math::float4 color;
	Shader* shader = itemColor( argb, s, &color ) ? getPlainShader() : getPlainAlphaShader();
	const math::float4 colors[2] = { color, color };
	m_batcher.render( GL_RenderBatcher::TYPE_LINE, shader, positions, 0, colors, 0, lineWidth );
}

void GL_Context::drawCircle2D( unsigned int argb, int x, int y, int radius, int width )
{
	const RenderState2D& s = m_renderState2D;
	const float w = float(this->width());
	const float h = float(this->height());
	const math::float3 centre = transform2D( s, w, h, float(x), float(y), 0.f, 0.f );
	// Clip space is 2 units wide, hence the factor 2: radius 100 at scale 1 in a width of 800
	// gives 0.25, or 100 of the 400 pixels on each side of the centre.
	const float rx = float(radius) * 2.f * s.m_scale.x / w;
	// Negative because y points down in 2D coordinates and up in clip space.
	const float ry = -float(radius) * 2.f * s.m_scale.y / h;

	math::float3 points[64];
	float a = 0.f;
	float b = CIRCLE_STEP;
	for (int k = 0; k < 32; ++k)
	{
		// Each segment stores both its ends, 64 points in all. b runs one step ahead of a through
		// the same additions, so the end of a segment coincides with the start of the next.
		points[k*2] = math::float3( centre.x + cosf(a) * rx, centre.y + sinf(a) * ry, GL_DEPTH_2D );
		points[k*2+1] = math::float3( centre.x + cosf(b) * rx, centre.y + sinf(b) * ry, GL_DEPTH_2D );
		a += CIRCLE_STEP;
		b += CIRCLE_STEP;
	}
	// Tested once for the whole circle, before any segment is queued.
	if (isOffScreen2D(points, 64))
		return;

	// OpenGL refuses line widths of 0 or less.
	const int lineWidth = width > 0 ? width : 1;
	math::float4 color;
	Shader* shader = itemColor( argb, s, &color ) ? getPlainShader() : getPlainAlphaShader();
	const math::float4 colors[2] = { color, color };
	for (int k = 0; k < 32; ++k)
		m_batcher.render( GL_RenderBatcher::TYPE_LINE, shader, points + k*2, 0, colors, 0, lineWidth );
}

void GL_Context::fillRect2D( unsigned int argb, int x, int y, int width, int height )
{
	const RenderState2D& s = m_renderState2D;
	const float w = float(this->width());
	const float h = float(this->height());
	const float fx = float(x);
	const float fy = float(y);
	// The order is top left, top right, bottom left, bottom right for a positive size, so vertices
	// 1 and 2 are opposite corners. fillCircle2D has to follow the same pattern.
	const math::float3 positions[4] =
	{
		transform2D( s, w, h, fx, fy, 0.f, 0.f ),
		transform2D( s, w, h, fx, fy, float(width), 0.f ),
		transform2D( s, w, h, fx, fy, 0.f, float(height) ),
		transform2D( s, w, h, fx, fy, float(width), float(height) ),
	};
	if (isOffScreen2D(positions, 4))
		return;

	math::float4 color;
	Shader* shader = itemColor( argb, s, &color ) ? getPlainShader() : getPlainAlphaShader();
	const math::float4 colors[4] = { color, color, color, color };
	m_batcher.render( GL_RenderBatcher::TYPE_FILL, shader, positions, 0, colors, 0, 1 );
}

// Builds the disc from 16 four-sided slices. Each covers two outline segments, so it takes one
// fill item where separate triangles would need two.
void GL_Context::fillCircle2D( unsigned int argb, int x, int y, int radius )
{
	const RenderState2D& s = m_renderState2D;
	const float w = float(this->width());
	const float h = float(this->height());
	const math::float3 centre = transform2D( s, w, h, float(x), float(y), 0.f, 0.f );
	const float rx = float(radius) * 2.f * s.m_scale.x / w;
	const float ry = -float(radius) * 2.f * s.m_scale.y / h;

	math::float3 quads[64];
	float a0 = 0.f;
	float a1 = FILL_STEP * 0.5f;
	float a2 = FILL_STEP;
	for (int k = 0; k < 16; ++k)
	{
		// A slice runs from rim to centre to middle of the rim to rim. Centre and middle take
		// places 1 and 2, the opposite corners in fillRect2D's order; swapping vertices would fold
		// the slice over itself.
		quads[k*4] = math::float3( centre.x + cosf(a0) * rx, centre.y + sinf(a0) * ry, GL_DEPTH_2D );
		quads[k*4+1] = centre;
		quads[k*4+2] = math::float3( centre.x + cosf(a1) * rx, centre.y + sinf(a1) * ry, GL_DEPTH_2D );
		quads[k*4+3] = math::float3( centre.x + cosf(a2) * rx, centre.y + sinf(a2) * ry, GL_DEPTH_2D );
		// All three angles advance by a full slice, so a0 takes over the value a2 had and
		// neighbouring slices share an edge without a gap.
		a0 += FILL_STEP;
		a1 += FILL_STEP;
		a2 += FILL_STEP;
	}
	if (isOffScreen2D(quads, 64))
		return;

	math::float4 color;
	Shader* shader = itemColor( argb, s, &color ) ? getPlainShader() : getPlainAlphaShader();
	const math::float4 colors[4] = { color, color, color, color };
	for (int k = 0; k < 16; ++k)
		m_batcher.render( GL_RenderBatcher::TYPE_FILL, shader, quads + k*4, 0, colors, 0, 1 );
}

} // gr
