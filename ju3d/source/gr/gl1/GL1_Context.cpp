/*
 * Renders through the fixed-function pipeline of OpenGL 1.3: it creates the resources, turns 2D
 * calls into batched lines and quads, and loads viewport, scissor and matrices. A 2D call places
 * its corners with the current 2D state, drops what lies off screen and hands the rest to the
 * batcher. The batcher holds geometry back, so calls that change the viewport, the target or the
 * winding, and those that clear, read back or present the frame, flush it first. GL state goes
 * through the shared cache GL1_State::sm_current. The public width and height are logical; the
 * stored ones are those of the unturned frame buffer.
 */
#include <gr/gl1/GL1_Context.h>
#include <gr/gl1/GL1_Image.h>
#include <gr/gl1/GL1_Palette.h>
#include <gr/gl1/GL1_Primitive.h>
#include <gr/gl1/GL1_Shader.h>
#include <gr/gl1/GL1_State.h>
#include <gr/gl1/GL1_Texture.h>
#include <gr/GraphicsException.h>
#include <img/ImageReader.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>
#include <io/PathName.h>
#include <lang/Debug.h>
#include <lang/printable.h>
#include <GL/glew.h>

namespace gr
{

static const char* glString( GLenum name )
{
	// glGetString gives null on an error, for example when no GL context is current; the empty
	// string keeps the %s of the log line valid.
	const GLubyte* s = glGetString( name );
	return s ? reinterpret_cast<const char*>(s) : "";
}

// Chooses the format a texture is really stored in. P8 is widened to direct colour, four bytes a
// texel instead of one, and formats without a case pass through unchanged. Code that fills a
// texture must therefore ask the texture for its format, as the loaders below do, and not reuse
// the one it requested.
SurfaceFormat convertToCompatibleSurfaceFormat( const SurfaceFormat& format )
{
	switch (format.type())
	{
	case SurfaceFormat::R8G8B8:		return SurfaceFormat::B8G8R8;
	case SurfaceFormat::A8R8G8B8:
	case SurfaceFormat::P8:			return SurfaceFormat::A8B8G8R8;
	default:						return format;
	}
}

GL1_Context::GL1_Context( int width, int height, OrientationType orientation, PresentFunc present ) :
	m_cameraPos(0.f, 0.f, 0.f, 1.f),
	m_batcher(this),
	m_worldTm(1.f),
	m_viewTm(1.f),
	m_projectionTm(1.f),
	m_modelViewTm(1.f),
	m_customModelTransform(1.f),
	m_viewport(-32000, -32000, 32000, 32000),
	m_width(width),
	m_height(height),
	m_nativeWidth(width),
	m_nativeHeight(height),
	m_frontFace(GL_CW),
	m_customModelTransformEnabled(false),
	m_modelViewDirty(false),
	m_orientation(orientation),
	m_renderTarget(0),
	m_time(0.f),
	m_fovScaleBias(1.f, 0.f),
	m_present(present)
{
	// A GL context must be current by now: both the strings and glewInit depend on it.
	lang::Debug::printf( "Vendor: %s\nRenderer: %s\nVersion: %s\n",
		glString(GL_VENDOR), glString(GL_RENDERER), glString(GL_VERSION) );

	// GLEW looks up the extension entry points and sets the GLEW_ flags, so neither may be used
	// before this call has succeeded.
	const GLenum err = glewInit();
	if (err != GLEW_OK)
		lang::throwError( GraphicsException(lang::Format("glewInit failed! Reason: {0}",
			lang::String(reinterpret_cast<const char*>(glewGetErrorString(err))))) );
	if (!GLEW_VERSION_1_3)
		lang::throwError( GraphicsException(lang::Format("OpenGL 1.3 is not supported")) );

	// Puts the starting winding into the state cache, so that GL and m_frontFace agree before
	// flipWindingOrder toggles the latter.
	GL1_State::sm_current.setFrontFace( m_frontFace );
	GL1_State::sm_current.setEnabled( GL_DEPTH_TEST, true );
}

GL1_Context::~GL1_Context()
{
	// The batcher, shaders and primitives are let go while the state cache is still up;
	// GL1_State::release comes last.
	m_batcher.reset();
	m_plainShader = 0;
	m_plainAlphaShader = 0;
	m_spriteShader = 0;
	m_spriteAlphaShader = 0;
	m_dynamicPrimitives.clear();
	removeShaderTemplates();
	GL1_State::release();
}

// ---------------------------------------------------------------------------
// Resources

namespace
{

// Reads every mip level of the reader into target (a texture or an image), adding
// the bytes of the levels below the first to statBytes. A target that could not
// be filled is deleted and not handed out.
template <class T>
void fillSurfaces( img::ImageReader& reader, int mipLevels, const SurfaceFormat& f, T* target, int64_t& statBytes )
{
	try
	{
		lang::Array<unsigned char> buffer;
		for (int i = 0; i < mipLevels; ++i)
		{
			// No call here takes a level number: the reader keeps its own position, so the size of
			// a level must be asked for before its pixels are read.
			const int w = reader.surfaceWidth();
			const int h = reader.surfaceHeight();
			const int bytes = f.getMemoryUsage( w, h );
			buffer.clear();
			buffer.resize( bytes, 0 );
			const int pitch = f.getMemoryUsage( w, 1 );
			reader.readSurface( buffer.data(), pitch, w, h, f, 0, SurfaceFormat::UNKNOWN );
			target->blt( 0, 0, buffer.data(), pitch, i, w, h, f, 0, SurfaceFormat::UNKNOWN );
			// The first level was counted when the surface was created. A 256 by 256 surface of
			// four bytes a pixel counted 262144 bytes then, and its 128 by 128 level adds 65536
			// here.
			if (i > 0)
				statBytes += bytes;
		}
	}
	catch (...)
	{
		delete target;
		throw;
	}
}

} // namespace

Shader* GL1_Context::createShader( const lang::String& name, int )
{
	// Only the base name is compared, so the path in front of it has no effect on the match.
	// Templates must have been added before; the first match is cloned, and the template itself is
	// not handed out.
	const lang::String base = io::PathName(name).basename();
	for (int i = 0; i < m_shaderTemplates.size(); ++i)
	{
		if (m_shaderTemplates[i]->name() == base)
			return m_shaderTemplates[i]->clone();
	}
	lang::throwError( GraphicsException(lang::Format("Shader template {0} not found", lang::printable(name))) );
}

Palette* GL1_Context::createPalette( int entries )
{
	return new GL1_Palette( entries );
}

Texture* GL1_Context::createTexture( const lang::String& name )
{
	io::FileInputStream in( name );
	lang::Ptr<img::ImageReader> reader = new img::ImageReader( &in, io::guessFileFormat(name) );
	const int mipLevels = reader->mipLevels();
	// The reader's count includes the first level, while createTexture expects the number of
	// levels below it: a file with a single level passes 0.
	Texture* t = createTexture( reader->surfaceWidth(), reader->surfaceHeight(), mipLevels - 1,
		reader->format(), 0, USAGE_STATIC );
	t->setName( name );
	// The texture may be stored in another format than the file's, so the reader is asked to
	// convert to this one.
	const SurfaceFormat f = t->format();
	lang::Debug::printf( "Loading texture %s: %dx%d %s (as %s) mips: %d\n", name.c_str(),
		reader->surfaceWidth(), reader->surfaceHeight(), reader->format().toString(), f.toString(), mipLevels - 1 );

	fillSurfaces( *reader, mipLevels, f, t, m_statistics.textureBytes );
	return t;
}

Texture* GL1_Context::createTexture( int width, int height, int mipLevels, const SurfaceFormat& format,
	Palette* palette, int usage )
{
	const SurfaceFormat f = convertToCompatibleSurfaceFormat( format );
	// A null palette, or one that is not a GL1_Palette, arrives as null.
	GL1_Texture* t = new GL1_Texture( this, width, height, mipLevels, f, dynamic_cast<GL1_Palette*>(palette), usage );
	m_statistics.textures += 1;
	m_statistics.textureBytes += f.getMemoryUsage( width, height );
	// This list is how hibernateContext and resumeContext reach the textures; removeTexture takes
	// entries out again.
	m_textures.add( t );
	return t;
}

CubeTexture* GL1_Context::createCubeTexture( const lang::String& )
{
	lang::throwError( GraphicsException(lang::Format("Cube textures not supported")) );
}

Image* GL1_Context::createImage( io::InputStream& in, const lang::String& name )
{
	lang::Ptr<img::ImageReader> reader = new img::ImageReader( &in, io::guessFileFormat(name) );
	const int mipLevels = reader->mipLevels();
	Image* image = createImage( reader->surfaceWidth(), reader->surfaceHeight(), mipLevels - 1,
		reader->format(), 0 );
	// The name goes to the texture behind the image. The log line below prints both sizes, as the
	// texture can be larger than the picture.
	Texture* tex = image->getTexture();
	if (tex)
		tex->setName( name );
	const SurfaceFormat f = image->format();
	lang::Debug::printf( "Loading image %s: %dx%d %s (as %dx%d %s) mips: %d\n", name.c_str(),
		reader->surfaceWidth(), reader->surfaceHeight(), reader->format().toString(),
		tex ? tex->width() : 0, tex ? tex->height() : 0, f.toString(), mipLevels - 1 );

	fillSurfaces( *reader, mipLevels, f, image, m_statistics.imageBytes );
	return image;
}

Image* GL1_Context::createImage( int width, int height, int mipLevels, const SurfaceFormat& format, Palette* palette )
{
	const SurfaceFormat f = convertToCompatibleSurfaceFormat( format );
	GL1_Image* image = new GL1_Image( this, width, height, mipLevels, f, palette );
	m_statistics.images += 1;
	// Counts the picture itself, while createTexture has already added the texture behind it to
	// textureBytes. A 100 by 60 image counts 6000 pixels here and 128 by 64, or 8192, there.
	m_statistics.imageBytes += image->format().getMemoryUsage( width, height );
	return image;
}

Primitive* GL1_Context::createPrimitive( Primitive::PrimType type, const VertexFormat& format,
	int vertices, int indices, UsageFlags usage )
{
	return new GL1_Primitive( this, type, format, vertices, indices, usage );
}

// Hands out a shared scratch primitive, the first one that fits or a new one that is kept for
// later. The next matching request may get the same object, so its contents must be used before
// then.
Primitive* GL1_Context::getDynamicPrimitive( Primitive::PrimType type, const VertexFormat& format,
	int vertices, int indices )
{
	for (int i = 0; i < m_dynamicPrimitives.size(); ++i)
	{
		GL1_Primitive* p = m_dynamicPrimitives[i];
		// A primitive with index storage draws indexed: it is no match for a request without indices.
		if (p->vertexFormat() == format && p->type() == type && p->vertices() >= vertices && p->indices() >= indices &&
			(p->indices() == 0) == (indices == 0))
			return p;
	}
	// Rounding up to multiples of 32 lets somewhat larger requests reuse it: 33 vertices reserve
	// 64. A request for 0 indices stays at 0, which keeps the primitive unindexed.
	GL1_Primitive* p = new GL1_Primitive( this, type, format, (vertices + 31) & ~31, (indices + 31) & ~31, USAGE_DYNAMIC );
	m_dynamicPrimitives.add( p );
	return p;
}

void GL1_Context::removeTexture( Texture* texture )
{
	// Walks backwards, so that removing an entry does not move one that is still to be looked at.
	for (int i = m_textures.size() - 1; i >= 0; --i)
	{
		if (m_textures[i] == texture)
			m_textures.remove( i );
	}
}

// ---------------------------------------------------------------------------
// Shaders

Shader* GL1_Context::getShader( lang::Ptr<Shader>& slot, const char* name )
{
	// The shader is made on first use, so its template must be present by the first draw that
	// needs it. If createShader throws, the slot stays empty and the next call tries again.
	if (!slot)
		slot = createShader( io::PathName(m_shaderPath, lang::String(name)).toString(), 0 );
	return slot;
}

Shader* GL1_Context::getPlainShader()		{return getShader( m_plainShader, "sprite-plain" );}
Shader* GL1_Context::getPlainAlphaShader()	{return getShader( m_plainAlphaShader, "sprite-alphaplain" );}
Shader* GL1_Context::getSpriteShader()		{return getShader( m_spriteShader, "sprite" );}
Shader* GL1_Context::getSpriteAlphaShader()	{return getShader( m_spriteAlphaShader, "sprite-alpha" );}

void GL1_Context::addShaderTemplate( Shader* shader )
{
	// A shader of another class casts to null and is passed over without an error.
	GL1_Shader* s = dynamic_cast<GL1_Shader*>( shader );
	if (s)
		m_shaderTemplates.add( s );
}

void GL1_Context::removeShaderTemplates()
{
	m_shaderTemplates.clear();
}

GL1_Shader* GL1_Context::getShaderTemplate( int i ) const
{
	return m_shaderTemplates[i];
}

// ---------------------------------------------------------------------------
// 2D drawing

void GL1_Context::getColorF( int argb, float* rgba )
{
	// Converts one packed ARGB pixel to four floats in the order red, green, blue, alpha, each
	// from 0 to 1: 0xFF8000FF becomes about (0.502, 0, 1, 1).
	const uint32_t pixel = uint32_t(argb);
	SurfaceFormat(SurfaceFormat::A32B32G32R32F).copyPixels( rgba, SurfaceFormat(), 0,
		SurfaceFormat::A8R8G8B8, &pixel, SurfaceFormat(), 0, 1 );
}

math::float3 GL1_Context::toDevice( float x, float y, float lx, float ly ) const
{
	const RenderState2D& s = m_renderState2D;
	// The pivot is taken off before the axes are applied and put back after, so a point that lies
	// on the pivot stays where it is however the item turns.
	const float sx = x + s.m_translation.x + s.m_pivot.x + s.m_axisX.x * (lx - s.m_pivot.x) + s.m_axisY.x * (ly - s.m_pivot.y);
	const float sy = y + s.m_translation.y + s.m_pivot.y + s.m_axisX.y * (lx - s.m_pivot.x) + s.m_axisY.y * (ly - s.m_pivot.y);
	// Logical pixels run down from the top left, device coordinates run up from -1 to 1. On a 640
	// by 480 screen at scale 1, (320, 120) becomes (0, 0.5).
	return math::float3( sx * 2.f * s.m_scale.x / float(width()) - 1.f, 1.f - sy * 2.f * s.m_scale.y / float(height()), 0.001f );
}

// True when some of the n points can be on screen.
static bool isVisible( const math::float3* p, int n )
{
	// Tests the bounding box of the points, so a turned shape near a corner can pass although
	// nothing of it shows. A box that ends exactly at -1 still passes; one that begins at 1 does
	// not.
	float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
	for (int i = 1; i < n; ++i)
	{
		if (p[i].x < minX) minX = p[i].x;
		if (p[i].x > maxX) maxX = p[i].x;
		if (p[i].y < minY) minY = p[i].y;
		if (p[i].y > maxY) maxY = p[i].y;
	}
	return !(maxX < -1.f || maxY < -1.f || minX >= 1.f || minY >= 1.f);
}

void GL1_Context::drawLine2D( unsigned int argb, int x0, int y0, int x1, int y1, int width )
{
	const float dx = float(x1 - x0);
	const float dy = float(y1 - y0);
	// A line without length draws nothing. Leaving here also keeps len above 0 for the divisions
	// below.
	if (dx == 0.f && dy == 0.f)
		return;
	// The end is given as an offset from the start, so the pivot is measured from the line's first
	// point.
	math::float3 pos[2] = { toDevice(float(x0), float(y0), 0.f, 0.f), toDevice(float(x0), float(y0), dx, dy) };
	if (!isVisible(pos, 2))
		return;
	const RenderState2D& s = m_renderState2D;
	const float len = sqrtf( dx * dx + dy * dy );
	const float nx = dx / len;
	const float ny = dy / len;
	// Thickness grows with the scale across the line, not along it, weighted by the squared
	// direction, whose parts add up to 1. A horizontal line of width 2 at a vertical scale of 1.5
	// gets 3; a vertical one uses the horizontal scale. The direction is that before rotation.
	int w = int( nx * nx * s.m_scale.y * float(width) + ny * ny * s.m_scale.x * float(width) );
	// A thin or strongly reduced line would round down to 0 and vanish.
	if (w <= 0)
		w = 1;
	float c[4];
	getColorF( int(argb), c );
	// getColorF delivers 0 to 1, while the batcher is given colours from 0 to 255.
	const math::float4 color( c[0] * 255.f, c[1] * 255.f, c[2] * 255.f, c[3] * 255.f );
	const math::float4 colors[2] = { color, color };
	// The plain shader serves only if both the colour and the 2D state are fully opaque; otherwise
	// the alpha one is needed.
	Shader* shader = (c[3] == 1.f && s.m_alpha == 1.f) ? getPlainShader() : getPlainAlphaShader();
	m_batcher.render( GL1_RenderBatcher::TYPE_LINE, shader, pos, 0, colors, 0, w );
}

void GL1_Context::fillRect2D( unsigned int argb, int x, int y, int width, int height )
{
	const float fx = float(x), fy = float(y), w = float(width), h = float(height);
	// Corners go top left, top right, bottom left, bottom right. The other quads sent to the
	// batcher keep this order too, so they must change together.
	math::float3 pos[4] = { toDevice(fx, fy, 0.f, 0.f), toDevice(fx, fy, w, 0.f), toDevice(fx, fy, 0.f, h), toDevice(fx, fy, w, h) };
	if (!isVisible(pos, 4))
		return;
	float c[4];
	getColorF( int(argb), c );
	const math::float4 color( c[0] * 255.f, c[1] * 255.f, c[2] * 255.f, c[3] * 255.f );
	const math::float4 colors[4] = { color, color, color, color };
	Shader* shader = (c[3] == 1.f && m_renderState2D.m_alpha == 1.f) ? getPlainShader() : getPlainAlphaShader();
	m_batcher.render( GL1_RenderBatcher::TYPE_FILL, shader, pos, 0, colors, 0, 1 );
}

void GL1_Context::texturizeRect2D( Image* image, const math::float4& uv, int x, int y, int width, int height )
{
	// An image without a texture is skipped silently.
	if (!image || !image->getTexture())
		return;
	const RenderState2D& s = m_renderState2D;
	const float lx[4] = { 0.f, float(width), 0.f, float(width) };
	const float ly[4] = { 0.f, 0.f, float(height), float(height) };
	math::float3 pos[4];
	math::float2 tex[4];
	Texture* texture = image->getTexture();
	const float su = uv.x * float(image->width()) / float(texture->width());
	const float sv = uv.y * float(image->height()) / float(texture->height());
	for (int i = 0; i < 4; ++i)
	{
		// The same sum as in toDevice, written out because the logical position also feeds the
		// texture coordinates.
		const float sx = float(x) + s.m_pivot.x + s.m_translation.x + (lx[i] - s.m_pivot.x) * s.m_axisX.x + (ly[i] - s.m_pivot.y) * s.m_axisY.x;
		const float sy = float(y) + s.m_pivot.y + s.m_translation.y + (lx[i] - s.m_pivot.x) * s.m_axisX.y + (ly[i] - s.m_pivot.y) * s.m_axisY.y;
		pos[i] = math::float3( sx * 2.f * s.m_scale.x / float(this->width()) - 1.f,
			1.f - sy * 2.f * s.m_scale.y / float(this->height()), 0.001f );
		// The coordinates follow the logical screen position and not the corner of the rectangle,
		// so the pattern stays fixed to the screen while the rectangle moves over it. uv.z and
		// uv.w shift it in logical pixels.
		tex[i] = math::float2( (sx + uv.z) / su, (sy + uv.w) / sv );
	}
	if (!isVisible(pos, 4))
		return;
	Shader* shader = (GL1_Texture::hasTranslucentTexels(texture) || s.m_alpha < 1.f) ? getSpriteAlphaShader() : getSpriteShader();
	m_batcher.render( GL1_RenderBatcher::TYPE_SPRITE, shader, pos, tex, 0, image, 1 );
}

// ---------------------------------------------------------------------------
// Frame buffer, viewport and transforms

int GL1_Context::width() const
{
	// The sideways orientations swap the sides: a 320 by 480 frame buffer turned by 90 degrees is
	// 480 wide and 320 high for callers.
	return (m_orientation == ORIENTATION_90 || m_orientation == ORIENTATION_270) ? m_height : m_width;
}

int GL1_Context::height() const
{
	return (m_orientation == ORIENTATION_90 || m_orientation == ORIENTATION_270) ? m_width : m_height;
}

void GL1_Context::setViewport( const Rect& rect )
{
	// Geometry still waiting in the batcher was meant for the old viewport.
	m_batcher.flush();
	m_viewport = rect;
	int x, y, w, h;
	if (m_renderTarget)
	{
		x = rect.m_x0;
		w = rect.m_x1 - rect.m_x0;
		h = rect.m_y1 - rect.m_y0;
		// GL counts rows from the bottom, the rectangle from the top: in a target 256 high, rows 0
		// to 100 start at y = 156.
		y = m_renderTarget->height() - rect.m_y1;
	}
	else
	{
		// Only the screen is turned; a render target takes the rectangle as it is. After the turn
		// it is in frame buffer pixels, so it is flipped against m_height and not height().
		const Rect d = orientRect( rect, m_orientation, width(), height() );
		x = d.m_x0;
		w = d.m_x1 - d.m_x0;
		h = d.m_y1 - d.m_y0;
		y = m_height - d.m_y1;
	}
	GL1_State::sm_current.setViewport( x, y, w, h );
}

void GL1_Context::setClipRect( const Rect& rect )
{
	// Sets the scissor without flushing the batcher, and leaves the scissor test switched on. The
	// rectangle is turned and flipped as in setViewport.
	GL1_State::sm_current.setEnabled( GL_SCISSOR_TEST, true );
	int x, y, w, h;
	if (m_renderTarget)
	{
		x = rect.m_x0;
		w = rect.m_x1 - rect.m_x0;
		h = rect.m_y1 - rect.m_y0;
		y = m_renderTarget->height() - rect.m_y1;
	}
	else
	{
		const Rect d = orientRect( rect, m_orientation, width(), height() );
		x = d.m_x0;
		w = d.m_x1 - d.m_x0;
		h = d.m_y1 - d.m_y0;
		y = m_height - d.m_y1;
	}
	GL1_State::sm_current.setScissor( x, y, w, h );
}

void GL1_Context::setRenderTarget( Texture* target )
{
	m_batcher.flush();
	// Must be set before setViewport below, which picks its flip and orientation by it.
	m_renderTarget = target;
	const int w = target ? target->width() : width();
	const int h = target ? target->height() : height();
	if (GLEW_EXT_framebuffer_object)
	{
		GL1_Texture* t = dynamic_cast<GL1_Texture*>( target );
		// Framebuffer 0 is the window's own, so a null target goes back to the screen.
		glBindFramebufferEXT( GL_FRAMEBUFFER_EXT, t ? t->glFramebuffer() : 0 );
	}
	// The viewport falls back to the whole target, so a smaller one has to be set after this call.
	setViewport( Rect(0, 0, w, h) );
}

void GL1_Context::setOrientation( OrientationType orientation )
{
	if (orientation == m_orientation)
		return;
	// Stored first, because width() and height() below must already give the new logical size.
	m_orientation = orientation;
	setViewport( Rect(0, 0, width(), height()) );
}

void GL1_Context::setPerspectiveProjection( float fovy, float aspect, float front, float back )
{
	math::float4x4 m;
	// The matrix takes its arguments in another order than this method: aspect comes last.
	m.setPerspectiveProjection( fovy, front, back, aspect );
	setProjection( m );
}

void GL1_Context::setOrthographicProjection()
{
	// The 2D calls already produce device coordinates, so the identity is all they need.
	setProjection( math::float4x4(1.f) );
}

void GL1_Context::setProjection( const math::float4x4& projection )
{
	GL1_State::sm_current.setMatrixMode( GL_PROJECTION );
	// The turn of the screen is built into the matrix at this moment, and left out for a render
	// target. After a change of target or orientation the projection must therefore be set again.
	if (m_renderTarget)
		m_projectionTm = projection;
	else
		m_projectionTm = orientationRotation(m_orientation) * projection;
	GL1_State::loadMatrixf( &m_projectionTm.m[0][0] );
}

void GL1_Context::setWorldMatrix( const math::float4x4& m )
{
	m_worldTm = m;
	// The product is formed only when applyModelViewMatrix needs it, so setting world and view one
	// after the other costs a single multiplication.
	m_modelViewDirty = true;
}

void GL1_Context::setViewMatrix( const math::float4x4& m )
{
	m_viewTm = m;
	m_modelViewDirty = true;
}

void GL1_Context::applyModelViewMatrix( const math::float4& scaleBias )
{
	if (m_modelViewDirty)
	{
		m_modelViewTm = m_viewTm * m_worldTm;
		m_modelViewDirty = false;
	}
	// Works on a copy, so that the cached product stays free of this primitive's scale and offset.
	math::float4x4 m = m_modelViewTm;
	const float s = scaleBias.x;
	// Scaling the first three columns and replacing the last gives the same matrix as model-view
	// times translation times scale. With scale 2 and offset (1, 0, 0), a stored x of 3 stands for
	// 7 in model space.
	if (s != 1.f)
	{
		for (int r = 0; r < 4; ++r)
			for (int c = 0; c < 3; ++c)
				m.m[r][c] *= s;
	}
	if (scaleBias.y != 0.f || scaleBias.z != 0.f || scaleBias.w != 0.f)
		m.setColumn( 3, m_modelViewTm.transform(math::float4(scaleBias.y, scaleBias.z, scaleBias.w, 1.f)) );
	GL1_State::sm_current.setMatrixMode( GL_MODELVIEW );
	GL1_State::loadMatrixf( &m.m[0][0] );
}

void GL1_Context::applyViewMatrix()
{
	// Leaves the world matrix out, for vertices that are already in world space; the cached
	// model-view product is not touched.
	GL1_State::sm_current.setMatrixMode( GL_MODELVIEW );
	GL1_State::loadMatrixf( &m_viewTm.m[0][0] );
}

void GL1_Context::reset( int width, int height )
{
	if (width == m_width && height == m_height)
		return;
	m_width = width;
	m_height = height;
	// The parameters hide the methods of the same name; through this-> the viewport gets the
	// logical size, not the one passed in.
	setViewport( Rect(0, 0, this->width(), this->height()) );
}

// ---------------------------------------------------------------------------
// Frame

void GL1_Context::present()
{
	m_batcher.flush();
	// Without a callback the frame is only flushed.
	if (m_present)
		m_present();
}

void GL1_Context::clear( unsigned int argb, bool color, bool depth, bool stencil )
{
	// What is still waiting belongs to the picture before the clear and would otherwise be drawn
	// on top of it.
	m_batcher.flush();
	// glClear obeys the scissor, so only the clip rectangle of the 2D state is cleared.
	setClipRect( m_renderState2D.m_clipRect );
	GL1_State& s = GL1_State::sm_current;
	GLbitfield mask = 0;
	if (color)
	{
		float c[4];
		getColorF( int(argb), c );
		s.setClearColor( c[0], c[1], c[2], c[3] );
		mask |= GL_COLOR_BUFFER_BIT;
	}
	if (depth)
	{
		// glClear leaves the depth buffer alone while depth writes are masked, so they are allowed
		// for the clear. They are switched off afterwards, also if they were on before the call.
		s.setDepthMask( true );
		mask |= GL_DEPTH_BUFFER_BIT;
	}
	if (stencil)
		mask |= GL_STENCIL_BUFFER_BIT;
	if (mask != 0)
		glClear( mask );
	if (depth)
		s.setDepthMask( false );
}

Image* GL1_Context::capture( Image* image )
{
	m_batcher.flush();
	// Uses the size of the frame buffer, so the picture is not turned back to the logical
	// orientation.
	const int w = m_width;
	const int h = m_height;
	if (w <= 0 || h <= 0)
		return image;
	lang::Array<unsigned char> pixels( w * h * 4 );
	// Rows of w * 4 bytes are always a multiple of 4, so GL adds no padding and the offsets below
	// hold.
	glPixelStorei( GL_PACK_ALIGNMENT, 4 );
	glReadPixels( 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data() );
	// A new image is made only when none is passed in; otherwise the given one is filled and
	// returned.
	if (!image)
		image = createImage( w, h, 0, SurfaceFormat::A8R8G8B8, 0 );
	lang::Array<unsigned char> flipped( w * h * 4 );
	for (int y = 0; y < h; ++y)
	{
		// GL delivers the bottom row first: with h = 480, the top row of the result is read from
		// row 479.
		const unsigned char* src = pixels.data() + (h - 1 - y) * w * 4;
		unsigned char* dst = flipped.data() + y * w * 4;
		for (int x = 0; x < w; ++x)
		{
			dst[x * 4 + 0] = src[x * 4 + 0];
			dst[x * 4 + 1] = src[x * 4 + 1];
			dst[x * 4 + 2] = src[x * 4 + 2];
			// Alpha left in the frame buffer is dropped, which makes the captured picture fully
			// opaque.
			dst[x * 4 + 3] = 255;
		}
	}
	image->blt( 0, 0, flipped.data(), w * 4, 0, w, h, image->format(), 0, SurfaceFormat::UNKNOWN );
	return image;
}

void GL1_Context::flipWindingOrder()
{
	// The waiting triangles were queued under the old winding and might be culled under the new
	// one.
	m_batcher.flush();
	m_frontFace = (m_frontFace == GL_CW) ? GL_CCW : GL_CW;
	GL1_State::sm_current.setFrontFace( m_frontFace );
}

void GL1_Context::hibernateContext()
{
	lang::Debug::printf( "Before release:\n" );
	// Textures are let go only while shadowing is on, and resumeContext restores them under the
	// same condition, so the setting must not change in between.
	if (isTextureShadowingEnabled())
	{
		GL1_State& s = GL1_State::sm_current;
		for (int i = 0; i < GL1_State::TEXTURE_UNITS; ++i)
		{
			// Every unit is unbound first, so that the state cache names no texture that is about
			// to be released.
			s.setActiveTexture( GL_TEXTURE0 + i );
			s.bindTexture( 0 );
		}
		s.setActiveTexture( GL_TEXTURE0 );
		for (int i = 0; i < m_textures.size(); ++i)
			m_textures[i]->deallocate();
		// Waits until GL has carried out the releases before the method returns.
		glFinish();
	}
	lang::Debug::printf( "After release:\n" );
}

void GL1_Context::resumeContext()
{
	lang::Debug::printf( "resumeContext\n" );
	if (isTextureShadowingEnabled())
	{
		// Goes through the same list as hibernateContext, so textures removed in the meantime are
		// not brought back.
		for (int i = 0; i < m_textures.size(); ++i)
			m_textures[i]->restore();
		glFinish();
	}
}

} // gr
