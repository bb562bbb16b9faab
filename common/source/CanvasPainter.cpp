/*
 * Keeps a canvas texture that brushes are stamped onto and draws it through the shape of a mask
 * sprite. The hardware way renders straight into the texture; the software way changes a pixel
 * buffer in memory and copies it whole to the texture after each change. The flag given to the
 * constructor picks the way for clearing and painting, while drawCanvas serves both. initialize
 * has to run first: until then there is no canvas, and clearing, painting and drawing return
 * without effect.
 */
#include "CanvasPainter.h"

#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <gr/ContextObject.h>
#include <gr/Image.h>
#include <gr/Primitive.h>
#include <gr/RenderState2D.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <gr/VertexFormat.h>
#include <io/FileFormat.h>
#include <io/PathName.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <math/float4.h>
#include <math/float4x4.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdint.h>

namespace
{

// A colour component 0..1 times 255, truncated and saturated to a byte.
uint32_t channel( float v )
{
	const float p = v * 255.f;
	// Written as a negation so that NaN also gives 0. A component of 0.5 becomes 127.5 and is cut
	// to 127.
	if (!(p > 0.f))
		return 0;
	if (p >= 255.f)
		return 255;
	return static_cast<uint32_t>(p);
}

// v truncated toward zero and saturated at the int range (NaN gives 0).
int64_t truncated( float v )
{
	if (!(v == v))
		return 0;
	// As a float, 2147483647 rounds up to 2147483648, so what passes both tests fits an int.
	if (v >= 2147483647.f)
		return 2147483647;
	if (v <= -2147483648.f)
		return -2147483647LL - 1;
	return static_cast<int64_t>(v);
}

// Resets the context's render target to the screen when the scope ends.
class RenderTargetScope
{
public:
	RenderTargetScope( gr::Context* context, gr::Texture* target ) : m_context(context)	{m_context->setRenderTarget(target);}
	// Runs on early returns and exceptions too. It sets the screen, not the former target, so
	// scopes must not be nested.
	~RenderTargetScope()																	{m_context->setRenderTarget(nullptr);}
private:
	gr::Context*	m_context;
};

} // namespace

const char* const CanvasPainter::BRUSH_RED = "H_PAINT_BRUSH_RED";

CanvasPainter::CanvasPainter( gr::Context* context, game::Resources* resources, lang::String& basePath, bool hardware ) :
	m_context(context),
	m_shader(),
	m_resources(resources),
	m_canvas(),
	m_basePath(basePath),
	m_name(),
	m_pixels(nullptr),
	m_pitch(0),
	m_format(gr::SurfaceFormat::UNKNOWN),
	m_brushes(),
	m_hardware(hardware),
	m_width(0),
	m_height(0)
{
}

CanvasPainter::~CanvasPainter()
{
	// The buffer belongs to this object; in hardware mode it stays null, which delete[] accepts.
	delete[] m_pixels;
}

void CanvasPainter::initialize( lang::String name, unsigned width, unsigned height )
{
	// Sizes are checked in 64 bits before anything changes: the buffer's
	// byte count, its pitch and the texture's sizes must all fit an int.
	const long long bytes = static_cast<long long>(width) * static_cast<long long>(height) * 4LL;
	// Each side needs its own test besides the product: 4294967295 x 0 makes 0 bytes, yet that
	// width does not fit an int.
	if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || bytes > MAX_CANVAS_BYTES)
	{
		char w[16];
		char h[16];
		snprintf(w, sizeof(w), "%u", width);
		snprintf(h, sizeof(h), "%u", height);
		lang::throwError(lang::Exception(lang::Format("Canvas of {0} x {1} pixels is too large", lang::String(w), lang::String(h))));
	}

	// The name is stored after the size check, so a refused call keeps the old one, and before the
	// dispatch, because initializeSoftware builds the brush folder from it.
	m_name = name;
	const gr::SurfaceFormat format(gr::SurfaceFormat::A8B8G8R8);
	if (m_hardware)
		initializeHardware(int(width), int(height), format);
	else
		initializeSoftware(int(width), int(height), format);
}

void CanvasPainter::createShader()
{
	const char* name = nullptr;
	switch (m_context->platform())
	{
	case gr::Context::PLATFORM_GL2:
	case gr::Context::PLATFORM_GLES2:
		name = "2d-sprite-alpha-masked";
		break;
	case gr::Context::PLATFORM_GL1:
	case gr::Context::PLATFORM_EGL:
		name = "sprite-straightalpha";
		break;
	default:
		// On other platforms m_shader stays as it is; while it is null, drawCanvas draws nothing.
		return;
	}
	m_shader = m_context->createShader(io::PathName(m_context->shaderPath(), name).toString(), 0);
}

void CanvasPainter::initializeHardware( int width, int height, const gr::SurfaceFormat& format )
{
	createShader();
	// Cleared first, so that if createTexture throws there is no canvas and later calls return
	// early.
	m_canvas = nullptr;
	m_canvas = m_context->createTexture(width, height, 0, format, nullptr, 8);
	m_width = width;
	m_height = height;
}

void CanvasPainter::initializeSoftware( int width, int height, const gr::SurfaceFormat& format )
{
	createShader();

	m_format = format;
	// The pointer and sizes are reset before the allocation: should new throw, the destructor does
	// not free the old buffer twice and no size describes memory that is gone.
	delete[] m_pixels;
	m_pixels = nullptr;
	m_width = 0;
	m_height = 0;
	const size_t bytes = size_t(width) * size_t(height) * size_t(format.bitsPerPixel() / 8);
	// The new bytes are not initialized. clearCanvas gives them their first defined colours and
	// should run before paint, which blends with what is there.
	m_pixels = new unsigned char[bytes > 0 ? bytes : 1];
	m_width = width;
	m_height = height;

	// The old texture has the old size: it goes before the new one is made,
	// so that a failure leaves no texture smaller than the buffer.
	m_canvas = nullptr;
	m_canvas = m_context->createTexture(width, height, 0, format, nullptr, 0);
	// Bytes per row without padding: at 32 bits per pixel a width of 256 gives 1024.
	// clearCanvasSoftware relies on this when it fills the buffer as one run.
	m_pitch = format.bitsPerPixel() / 8 * width;

	// The two parts are joined without a separator, so the base path or the name must supply it.
	const lang::String folder = m_basePath + m_name.c_str();
	lang::Ptr<img::Image> brush = new img::Image(io::PathName(folder, "brush_red.pvr").toString(), io::FILEFORMAT_UNKNOWN);
	// This is the one brush the software way knows; paintSoftware ignores other names.
	m_brushes.put(BRUSH_RED, brush);
}

void CanvasPainter::clearCanvas( float r, float g, float b, float a )
{
	if (m_hardware)
		clearCanvasHardware(r, g, b, a);
	else
		clearCanvasSoftware(r, g, b, a);
}

void CanvasPainter::clearCanvasHardware( float r, float g, float b, float a )
{
	if (!m_canvas || !m_context)
		return;
	// The context takes alpha, red, green, blue from the top byte down, while the software buffer
	// swaps red and blue. Opaque red is 0xFFFF0000 here and 0xFF0000FF there.
	const uint32_t argb = channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
	RenderTargetScope target(m_context, m_canvas);
	m_context->clear(argb, true, false, false);
}

void CanvasPainter::clearCanvasSoftware( float r, float g, float b, float a )
{
	if (!m_canvas || !m_context || !m_pixels)
		return;
	const uint32_t word = channel(a) << 24 | channel(b) << 16 | channel(g) << 8 | channel(r);
	uint32_t* p = reinterpret_cast<uint32_t*>(m_pixels);
	std::fill(p, p + size_t(m_width) * size_t(m_height), word);
	upload();
}

// Copies the whole buffer, however small the change. The caller makes sure that m_canvas exists
// and that pitch and sizes match the buffer.
void CanvasPainter::upload()
{
	m_canvas->blt(0, 0, m_pixels, m_pitch, 0, m_width, m_height, m_format, nullptr,
		gr::SurfaceFormat(gr::SurfaceFormat::UNKNOWN));
}

// The software way stamps the brush centred at its own size; width, height and anchor count in the
// hardware way alone.
void CanvasPainter::paint( const lang::String& brush, float x, float y, float width, float height, game::Anchor anchor )
{
	if (m_hardware)
		paintHardware(brush, x, y, width, height, anchor);
	else
		paintSoftware(brush, x, y);
}

void CanvasPainter::paintHardware( const lang::String& brush, float x, float y, float width, float height, game::Anchor anchor )
{
	if (!m_canvas || !m_context || !m_resources)
		return;
	RenderTargetScope target(m_context, m_canvas);
	const int sw = m_resources->getSpriteWidth(brush);
	const int sh = m_resources->getSpriteHeight(brush);
	const float w = static_cast<float>(m_context->width());
	const float h = static_cast<float>(m_context->height());
	// x and y are fractions of the context's size, moved back by half the sprite, cut to whole
	// pixels. With a context 1024 wide, x = 0.5 and a sprite 65 wide, the position is 512 - 32 =
	// 480.
	m_resources->drawSprite(brush, w * x - static_cast<float>(int(sw * 0.5f)), h * y - static_cast<float>(int(sh * 0.5f)),
		width, height, anchor);
}

// Centres the brush on the point, clips it to the canvas, blends the visible part into the buffer
// and uploads the result. Without a buffer or a known brush it does nothing.
void CanvasPainter::paintSoftware( const lang::String& brush, float x, float y )
{
	if (!m_pixels || !m_brushes.containsKey(brush))
		return;
	const img::Image* image = m_brushes.get(brush);
	if (!image)
		return;
	const int64_t bw = image->width();
	const int64_t bh = image->height();
	const int64_t cw = m_width;
	const int64_t ch = m_height;

	// y counts upward: y = 1 is the first row of the buffer.
	const float left = static_cast<float>(cw) * x - static_cast<float>(bw) * 0.5f;
	const float top = static_cast<float>(ch) * (1.f - y) - static_cast<float>(bh) * 0.5f;
	// NaN can arise from an infinite x on a canvas of width 0. It would otherwise truncate to 0
	// and stamp the brush at the edge.
	if (std::isnan(left) || std::isnan(top))
		return;

	// Columns and rows cut off at the left and top (both <= 0), and the
	// extent that remains inside the canvas; in 64 bits, so that far-away
	// positions cannot overflow.
	const int64_t tl = truncated(left);
	const int64_t tt = truncated(top);
	// With a canvas 100 wide, a brush 20 wide and x = 0.05, left is -5: cutL is -5, visW is
	// min(105, 20) = 20, and 15 columns are drawn from brush column 5 to canvas column 0. At x =
	// 0.95, left is 85 and visW is 15, so the right side is cut instead.
	const int64_t cutL = left < 0.f ? tl : 0;
	const int64_t cutT = top < 0.f ? tt : 0;
	const int64_t visW = std::min(cw - tl, bw);
	const int64_t visH = std::min(ch - tt, bh);
	// A brush wholly outside ends here: left = -25 in the same example gives 20 - 25 = -5. The
	// pointers below are thus formed for a visible part alone.
	if (visW + cutL <= 0 || visH + cutT <= 0)
		return;
	const int64_t dstX = static_cast<int64_t>(std::floor(std::max(0.f, left)));
	const int64_t dstY = static_cast<int64_t>(std::floor(std::max(0.f, top)));

	// This is a reference into the context, so the blend modes set here remain after the call.
	// They select the straight-alpha branch of the blit.
	gr::RenderState2D& state = m_context->getRenderState2D();
	state.m_srcBlend = gr::RenderState2D::BLEND_SRCALPHA;
	state.m_dstBlend = gr::RenderState2D::BLEND_INVSRCALPHA;

	const int bytesPerPixel = m_format.bitsPerPixel() / 8;
	unsigned char* dst = m_pixels + dstY * m_pitch + dstX * bytesPerPixel;
	// The cuts are zero or negative, so negating them skips the hidden rows and columns. The
	// source is counted in 32-bit pixels, the destination in bytes.
	const uint32_t* src = image->pixels() + (-cutT) * bw + (-cutL);
	bitBltA8R8G8B8toA8B8G8R8(state, dst, m_pitch, src, int(bw * 4), int(visW + cutL), int(visH + cutT));
	upload();
}

// Blends ARGB source pixels onto ABGR destination pixels, swapping red and blue on the way. Width
// and height must already be clipped, as nothing is checked here. Pitches are in bytes. Blend
// modes other than the two below leave the destination unchanged.
void CanvasPainter::bitBltA8R8G8B8toA8B8G8R8( const gr::RenderState2D& state, void* dst, int dstPitch,
	const void* src, int srcPitch, int width, int height )
{
	const bool straight = state.m_srcBlend == gr::RenderState2D::BLEND_SRCALPHA &&
		state.m_dstBlend == gr::RenderState2D::BLEND_INVSRCALPHA;
	const bool premultiplied = state.m_srcBlend == gr::RenderState2D::BLEND_ONE &&
		state.m_dstBlend == gr::RenderState2D::BLEND_INVSRCALPHA;
	if (!straight && !premultiplied)
		return;

	unsigned char* dstRow = static_cast<unsigned char*>(dst);
	const unsigned char* srcRow = static_cast<const unsigned char*>(src);
	for (int row = 0; row < height; ++row)
	{
		uint32_t* d = reinterpret_cast<uint32_t*>(dstRow);
		const uint32_t* s = reinterpret_cast<const uint32_t*>(srcRow);
		for (int i = 0; i < width; ++i)
		{
			const uint32_t sp = s[i];
			const uint32_t sa = sp >> 24;
			// Skipping keeps the pixel exact: the blend divides by 256, so even a transparent
			// source would darken 200 to 200 * 255 >> 8 = 199.
			if (sa == 0)
				continue;
			const uint32_t sr = (sp >> 16) & 0xFF;
			const uint32_t sg = (sp >> 8) & 0xFF;
			const uint32_t sb = sp & 0xFF;
			// Copied for the same reason: blending at full alpha would lose one step of a colour
			// such as 200.
			if (sa == 255)
			{
				d[i] = 0xFF000000u | sb << 16 | sg << 8 | sr;
				continue;
			}
			const uint32_t dp = d[i];
			const uint32_t dr = dp & 0xFF;
			const uint32_t dg = (dp >> 8) & 0xFF;
			const uint32_t db = (dp >> 16) & 0xFF;
			const uint32_t ia = 255 - sa;
			uint32_t r, g, b, a;
			if (straight)
			{
				// Source 200 at alpha 128 over 100 gives (100 * 127 + 200 * 128) >> 8 = 149. The
				// pixel becomes opaque whatever its alpha was.
				r = (dr * ia + sr * sa) >> 8;
				g = (dg * ia + sg * sa) >> 8;
				b = (db * ia + sb * sa) >> 8;
				a = 255;
			}
			else
			{
				// The source colour already contains its alpha, so just the destination is scaled:
				// 100 at alpha 128 over 200 gives 100 + 99 = 199. While no colour exceeds its
				// alpha the sum stays within 255; the mask keeps a larger one out of the
				// neighbouring channel.
				r = (sr + ((dr * ia) >> 8)) & 0xFF;
				g = (sg + ((dg * ia) >> 8)) & 0xFF;
				b = (sb + ((db * ia) >> 8)) & 0xFF;
				a = sa;
			}
			d[i] = a << 24 | b << 16 | g << 8 | r;
		}
		dstRow += dstPitch;
		srcRow += srcPitch;
	}
}

// Draws the canvas stretched over the sprite's rectangle, with the sprite's part of its sheet as
// the mask. The corners are transformed here on the CPU by the context's 2D state, so the world
// and view matrices stay identity.
void CanvasPainter::drawCanvas( float x, float y, game::Sprite* sprite )
{
	if (!m_canvas || !m_context || !m_shader || !sprite)
		return;
	game::SpriteSheet* sheet = sprite->getSheet();
	gr::Image* maskImage = sheet ? sheet->getImage() : nullptr;
	gr::Texture* mask = maskImage ? maskImage->getTexture() : nullptr;
	// The mask's sizes are divisors further down, so an empty texture must not get past this
	// point.
	if (!mask || mask->width() <= 0 || mask->height() <= 0)
		return;

	const gr::RenderState2D& s = m_context->getRenderState2D();
	const float w = static_cast<float>(sprite->getWidth());
	const float h = static_cast<float>(sprite->getHeight());
	const float px = static_cast<float>(sprite->getPivotX());
	const float py = static_cast<float>(sprite->getPivotY());
	const float cw = static_cast<float>(m_context->width());
	const float ch = static_cast<float>(m_context->height());

	// Corners top-left, top-right, bottom-left, bottom-right, placed as a
	// sprite drawn with its pivot at (x, y).
	const float offsets[4][2] = {{0.f, 0.f}, {w, 0.f}, {0.f, h}, {w, h}};
	math::float4 corners[4];
	float minX = 0.f, maxX = 0.f, minY = 0.f, maxY = 0.f;
	for (int i = 0; i < 4; ++i)
	{
		// The corner is taken relative to the state's pivot, turned and stretched by the axes,
		// then moved back. With unit axes that pivot cancels out: x = 100, a sprite pivot of 16
		// and a width of 32 span 84 to 116 before translation.
		const float dx = offsets[i][0] - s.m_pivot.x;
		const float dy = offsets[i][1] - s.m_pivot.y;
		const float rx = s.m_axisX.x * dx + s.m_axisY.x * dy;
		const float ry = s.m_axisX.y * dx + s.m_axisY.y * dy;
		const float X = x - px + s.m_pivot.x + s.m_translation.x + rx;
		const float Y = y - py + s.m_pivot.y + s.m_translation.y + ry;
		// Maps pixels to the range -1..1 with y flipped: on a context 800 wide at scale 1, X = 0
		// becomes -1 and X = 400 becomes 0, while Y = 0 becomes 1, the top.
		corners[i] = math::float4(X * 2.f * s.m_scale.x / cw - 1.f, 1.f - Y * 2.f * s.m_scale.y / ch, 0.001f, 1.f);
		if (i == 0 || corners[i].x < minX)
			minX = corners[i].x;
		if (i == 0 || corners[i].x > maxX)
			maxX = corners[i].x;
		if (i == 0 || corners[i].y < minY)
			minY = corners[i].y;
		if (i == 0 || corners[i].y > maxY)
			maxY = corners[i].y;
	}
	// The bounding box of all four corners is tested, as a rotation can make any of them the
	// outermost. Returning here comes before the shader's begin, so no end is owed.
	if (maxY < -1.f || maxX < -1.f || minX >= 1.f || minY >= 1.f)
		return;

	// Two triangles share the diagonal from top-right to bottom-left. The canvas and mask
	// coordinates must list the corners in this same order.
	const math::float4 positions[6] = {corners[0], corners[1], corners[2], corners[2], corners[1], corners[3]};
	const math::float4 canvasCoords[6] =
	{
		math::float4(0.f, 0.f, 0.f, 0.f), math::float4(1.f, 0.f, 0.f, 0.f), math::float4(0.f, 1.f, 0.f, 0.f),
		math::float4(0.f, 1.f, 0.f, 0.f), math::float4(1.f, 0.f, 0.f, 0.f), math::float4(1.f, 1.f, 0.f, 0.f),
	};
	// Turns sheet pixels into fractions of the texture: a sprite at 64, 32 wide, in a sheet of 256
	// runs from 0.25 to 0.375.
	const float tw = 1.f / static_cast<float>(mask->width());
	const float th = 1.f / static_cast<float>(mask->height());
	const float sx = static_cast<float>(sprite->getPositionInSheetX());
	const float sy = static_cast<float>(sprite->getPositionInSheetY());
	const float l = sx * tw;
	const float t = sy * th;
	const float r = (sx + w) * tw;
	const float b = (sy + h) * th;
	const math::float4 maskCoords[6] =
	{
		math::float4(l, t, 0.f, 0.f), math::float4(r, t, 0.f, 0.f), math::float4(l, b, 0.f, 0.f),
		math::float4(l, b, 0.f, 0.f), math::float4(r, t, 0.f, 0.f), math::float4(r, b, 0.f, 0.f),
	};

	// The vertex format must match the calls that fill it: one position and two coordinate sets,
	// set 0 for the canvas and set 1 for the mask.
	const int passes = m_shader->begin();
	gr::VertexFormat format;
	format.addPosition(gr::VertexFormat::V3_32).addTextureCoordinate(gr::VertexFormat::V2_32).addTextureCoordinate(gr::VertexFormat::V2_32);
	gr::Primitive* primitive = m_context->getDynamicPrimitive(gr::Primitive::PRIM_TRI, format, 6, 0);
	{
		// The block ends the lock before the primitive is rendered.
		gr::ContextObject::Lock lock(primitive, gr::ContextObject::LOCK_WRITE);
		primitive->setVertexPositions(0, positions, 6);
		primitive->setVertexTextureCoordinates(0, 0, canvasCoords, 6);
		primitive->setVertexTextureCoordinates(1, 0, maskCoords, 6);
		primitive->setVertexRangeBegin(0);
		primitive->setVertexRangeEnd(6);
	}

	// Comes before projectionTransform is read for PROJTM below.
	m_context->setOrthographicProjection();
	m_shader->setTexture("BASEMAP", m_canvas);
	m_shader->setTexture("BASEMAP1", mask);
	m_shader->setFloat("ALPHA_FACTOR", s.m_alpha);
	m_shader->setMatrix("PROJTM", m_context->projectionTransform());
	primitive->setShader(m_shader);
	const math::float4x4 identity(1.f);
	m_shader->setMatrix(gr::Shader::WORLDTM, identity);
	m_shader->setMatrix(gr::Shader::VIEWTM, identity);
	// Each pass draws the same six vertices, and the shader's end follows after the last one.
	for (int p = 0; p < passes; ++p)
	{
		m_shader->beginPass(p);
		primitive->render();
		m_shader->endPass();
	}
	m_shader->end();
}
