/*
 * Implements the OpenGL graphics context: it creates shaders, textures, images and primitives,
 * sets viewport, clip rectangle, target and projection, and clears, captures and presents. 2D
 * drawing is queued in m_batcher, so methods that change state which queued items depend on flush
 * it first. GL_State::sm_current shadows values sent to OpenGL so that repeated settings can be
 * skipped, which works only while both change together. width() and height() follow the
 * orientation, while m_width and m_height describe the unrotated window. Select the render target
 * before setting the projection, because the projection is built for the current target.
 */
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_Image.h>
#include <gr/gl/GL_Palette.h>
#include <gr/gl/GL_Primitive.h>
#include <gr/gl/GL_Shader.h>
#include <gr/gl/GL_State.h>
#include <gr/gl/GL_Texture.h>
#include <gr/GraphicsException.h>
#include <img/ImageReader.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>
#include <io/PathName.h>
#include <lang/Debug.h>
#include <GL/glew.h>
#include <exception>
#include <stdlib.h>

namespace gr
{

Context* GL_createContext( int width, int height, Context::OrientationType orientation, void (*present)() )
{
	return new GL_Context( width, height, orientation, present );
}

// glGetString returns null on an error, such as a call without a current context; the empty string
// keeps the result printable.
static const char* glString( GLenum name )
{
	const GLubyte* s = glGetString( name );
	return s ? reinterpret_cast<const char*>(s) : "";
}

// Accepts 1.20 and later. atoi stops at the first non-digit, so text after the minor number does
// no harm: "1.10" fails on 10 and "4.60 build" passes on its major number. A string without a dot
// is accepted.
bool GL_Context::isGLSLVersionSupported( const char* version )
{
	lang::Array<lang::String> parts = lang::String( version ? version : "" ).split( "." );
	if (parts.size() < 2)
		return true;
	const int major = atoi( parts[0].c_str() );
	if (major <= 0)
		return false;
	if (major == 1 && atoi(parts[1].c_str()) <= 19)
		return false;
	return true;
}

GL_Context::GL_Context( int width, int height, OrientationType orientation, PresentFunc present ) :
	m_worldTm(1.f),
	m_batcher(this),
	m_projectionTm(1.f),
	m_customModelTransform(1.f),
	m_viewport(-32000, -32000, 32000, 32000),
	m_width(width),
	m_height(height),
	m_nativeWidth(width),
	m_nativeHeight(height),
	m_frontFace(GL_CW),
	m_customModelTransformEnabled(false),
	m_orientation(orientation),
	m_renderTarget(0),
	m_time(0.f),
	m_fovScaleBias(1.f, 0.f),
	m_present(present)
{
	lang::Debug::printf( "Vendor: %s\nRenderer: %s\nVersion: %s\n",
		glString(GL_VENDOR), glString(GL_RENDERER), glString(GL_VERSION) );

	// Needs a current OpenGL context. The extension entry points and GLEW_VERSION_2_0 are valid
	// only after this call, so the version checks follow it.
	const GLenum err = glewInit();
	if (err != GLEW_OK)
		throw GraphicsException( lang::Format("glewInit failed! Reason: {0}",
			reinterpret_cast<const char*>(glewGetErrorString(err))) );
	if (!GLEW_VERSION_2_0)
		throw GraphicsException( lang::Format("OpenGL 2.0 is not supported") );
	if (!isGLSLVersionSupported(glString(GL_SHADING_LANGUAGE_VERSION)))
		throw GraphicsException( lang::Format("GLSL 1.20 is not supported") );

	// Matches the initial m_frontFace, which flipWindingOrder toggles from here on.
	glFrontFace( GL_CW );
	GL_State().begin( true );
}

GL_Context::~GL_Context()
{
	// The batcher is handed shader pointers with each item, so it is reset before the references
	// to the shaders are dropped.
	m_batcher.reset();
	m_plainShader = 0;
	m_plainAlphaShader = 0;
	m_spriteShader = 0;
	m_spriteAlphaShader = 0;
	m_dynamicPrimitives.clear();
	m_shaderCache.clear();
	m_shaders.clear();
	// Textures still held elsewhere must not reach back into a destroyed context.
	for (int i = 0; i < m_textures.size(); ++i)
		m_textures[i]->detachContext();
}

// The cache key is the file name without directory. Only the first request for a name loads the
// effect with its path and flags; later ones get a clone of the cached shader.
Shader* GL_Context::createShader( const lang::String& name, int flags )
{
	const io::PathName pathName( name );
	const lang::String key = pathName.basename();
	lang::Ptr<GL_Shader> shader;
	if (GL_Shader* cached = m_shaderCache.get(key))
	{
		shader = static_cast<GL_Shader*>( cached->clone() );
	}
	else
	{
		const lang::String path = io::PathName( pathName.parent().toString(), key + ".fx" ).toString();
		shader = new GL_Shader( this, key, path, flags );
		m_shaderCache.put( key, shader );
	}
	// Clones are listed as well as first loads, so that reloadShaders reaches them.
	m_shaders.add( shader );
	return shader;
}

Palette* GL_Context::createPalette( int entries )
{
	return new GL_Palette( entries );
}

Texture* GL_Context::createTexture( const lang::String& name )
{
	io::FileInputStream in( name );
	img::ImageReader reader( &in, io::guessFileFormat(name) );

	const int mipLevels = reader.mipLevels();
	// The last level count excludes the base image: a file with 5 levels passes 4.
	Texture* t = createTexture( reader.surfaceWidth(), reader.surfaceHeight(), mipLevels - 1, reader.format(), 0,
		USAGE_STATIC );
	// A texture that fails to load part-way goes away with its load: it must not stay in the live list half-filled.
	try
	{
		t->setName( name );
		// Taken from the texture, not the reader, because createTexture may have replaced the
		// file's format; the reader converts into this one.
		const SurfaceFormat f = t->format();
		lang::Debug::printf( "Loading texture %s: %dx%d %s (as %s) mips: %d\n", name.c_str(),
			reader.surfaceWidth(), reader.surfaceHeight(), reader.format().toString(), f.toString(), mipLevels - 1 );

		lang::Array<unsigned char> buffer;
		for (int i = 0; i < mipLevels; ++i)
		{
			// The size is asked for again on each pass, since every level has its own dimensions.
			const int w = reader.surfaceWidth();
			const int h = reader.surfaceHeight();
			buffer.clear();
			buffer.resize( f.getMemoryUsage(w, h), 0 );
			const int pitch = f.getMemoryUsage( w, 1 );
			reader.readSurface( buffer.begin(), pitch, w, h, f, 0, SurfaceFormat() );
			t->blt( 0, 0, buffer.begin(), pitch, i, w, h, f, 0, SurfaceFormat() );
			// Level 0 was already counted by createTexture. For a 256x256 texture of 4 bytes per
			// pixel that was 262144 bytes, and level 1 adds 65536 here.
			if (i > 0)
				m_statistics.textureBytes += f.getMemoryUsage( w, h );
		}
	}
	catch ( ... )
	{
		delete t;
		throw;
	}
	return t;
}

Texture* GL_Context::createTexture( int width, int height, int mipLevels, const SurfaceFormat& format,
	Palette* palette, int usage )
{
	// Formats with red and blue in the other order are replaced by their swapped counterparts, and
	// palette textures are stored as full colour. Callers must read the format from the texture
	// rather than assume the one they passed.
	SurfaceFormat f = format;
	if (f == SurfaceFormat::R8G8B8)
		f = SurfaceFormat::B8G8R8;
	else if (f == SurfaceFormat::A8R8G8B8 || f == SurfaceFormat::P8)
		f = SurfaceFormat::A8B8G8R8;

	GL_Texture* t = new GL_Texture( this, width, height, mipLevels, f, reinterpret_cast<GL_Palette*>(palette), usage );
	m_statistics.textures += 1;
	m_statistics.textureBytes += t->format().getMemoryUsage( width, height );
	// This list is what hibernateContext, resumeContext and the destructor walk; removeTexture
	// takes entries out.
	m_textures.add( t );
	return t;
}

CubeTexture* GL_Context::createCubeTexture( const lang::String& )
{
	throw GraphicsException( lang::Format("Cube textures not supported") );
}

// The pixels come from the stream; the name serves to guess the file format and to label the
// texture.
Image* GL_Context::createImage( io::InputStream& in, const lang::String& name )
{
	img::ImageReader reader( &in, io::guessFileFormat(name) );

	const int mipLevels = reader.mipLevels();
	Image* image = createImage( reader.surfaceWidth(), reader.surfaceHeight(), mipLevels - 1, reader.format(), 0 );
	try
	{
		Texture* t = image->getTexture();
		t->setName( name );
		const SurfaceFormat f = image->format();
		lang::Debug::printf( "Loading image %s: %dx%d %s (as %dx%d %s) mips: %d\n", name.c_str(),
			reader.surfaceWidth(), reader.surfaceHeight(), reader.format().toString(), t->width(), t->height(),
			f.toString(), mipLevels - 1 );

		lang::Array<unsigned char> buffer;
		for (int i = 0; i < mipLevels; ++i)
		{
			const int w = reader.surfaceWidth();
			const int h = reader.surfaceHeight();
			buffer.clear();
			buffer.resize( f.getMemoryUsage(w, h), 0 );
			const int pitch = f.getMemoryUsage( w, 1 );
			reader.readSurface( buffer.begin(), pitch, w, h, f, 0, SurfaceFormat() );
			image->blt( 0, 0, buffer.begin(), pitch, i, w, h, f, 0, SurfaceFormat() );
			// As with textures, the base level was counted when the image was created.
			if (i > 0)
				m_statistics.imageBytes += f.getMemoryUsage( w, h );
		}
	}
	catch ( ... )
	{
		// The caller never receives the pointer when loading fails, so the image is deleted here
		// before the exception goes on.
		delete image;
		throw;
	}
	return image;
}

Image* GL_Context::createImage( int width, int height, int mipLevels, const SurfaceFormat& format, Palette* palette )
{
	GL_Image* image = new GL_Image( this, width, height, mipLevels, format, palette );
	m_statistics.images += 1;
	m_statistics.imageBytes += image->format().getMemoryUsage( width, height );
	return image;
}

Primitive* GL_Context::createPrimitive( Primitive::PrimType type, const VertexFormat& format,
	int vertices, int indices, UsageFlags usage )
{
	return new GL_Primitive( this, type, format, vertices, indices, usage );
}

// Returns the first primitive with the same format and type and enough room, else adds a new one.
// The same primitive can come back from the next call, so its contents last only until then.
Primitive* GL_Context::getDynamicPrimitive( Primitive::PrimType type, const VertexFormat& format,
	int vertices, int indices )
{
	for (int i = 0; i < m_dynamicPrimitives.size(); ++i)
	{
		GL_Primitive* p = m_dynamicPrimitives[i];
		// A primitive with index storage draws indexed: it is no match for a request without indices.
		if (p->vertexFormat() == format && p->type() == type && p->vertices() >= vertices && p->indices() >= indices &&
			(p->indices() == 0) == (indices == 0))
			return p;
	}
	// Capacities are the counts rounded up to multiples of 32; counts that cannot be rounded are refused.
	const int limit = 0x7FFFFFFF - 31;
	// Above this limit adding 31 would overflow int. At the limit itself the sum is exactly
	// 0x7FFFFFFF.
	if (vertices < 0 || indices < 0 || vertices > limit || indices > limit)
		throw GraphicsException( lang::Format("Invalid dynamic primitive size: {0} vertices, {1} indices", vertices, indices) );
	// Rounding lets slightly larger requests reuse the primitive: 33 vertices reserve 64. Zero
	// indices stay 0, which keeps the primitive non-indexed.
	GL_Primitive* p = new GL_Primitive( this, type, format, (vertices + 31) & ~31, (indices + 31) & ~31, USAGE_DYNAMIC );
	m_dynamicPrimitives.add( p );
	return p;
}

// Logical width: a 640x480 window turned by 90 or 270 degrees reports 480 here and 640 from
// height().
int GL_Context::width() const
{
	return (m_orientation == ORIENTATION_90 || m_orientation == ORIENTATION_270) ? m_height : m_width;
}

int GL_Context::height() const
{
	return (m_orientation == ORIENTATION_90 || m_orientation == ORIENTATION_270) ? m_width : m_height;
}

// Converts a rectangle with y pointing down to OpenGL's, which starts at the bottom. In a render
// target 256 high, rows 10 to 50 give y = 206 and h = 40. Only the window is subject to the
// orientation.
void GL_Context::deviceRect( const Rect& rect, int* x, int* y, int* w, int* h ) const
{
	if (m_renderTarget)
	{
		*x = rect.m_x0;
		*w = rect.m_x1 - rect.m_x0;
		*h = rect.m_y1 - rect.m_y0;
		*y = m_renderTarget->height() - rect.m_y1;
	}
	else
	{
		const Rect d = orientRect( rect, m_orientation, width(), height() );
		*x = d.m_x0;
		*w = d.m_x1 - d.m_x0;
		*h = d.m_y1 - d.m_y0;
		*y = m_height - d.m_y1;
	}
}

void GL_Context::setViewport( const Rect& rect )
{
	// Items already queued belong to the old viewport and must be drawn before it changes.
	m_batcher.flush();
	// The logical rectangle is stored even when the device rectangle turns out the same and no
	// OpenGL call follows.
	m_viewport = rect;
	int x, y, w, h;
	deviceRect( rect, &x, &y, &w, &h );
	const Rect r( x, y, x + w, y + h );
	if (GL_State::sm_current.m_viewport == r)
		return;
	GL_State::sm_current.m_viewport = r;
	glViewport( x, y, w, h );
}

void GL_Context::setClipRect( const Rect& rect )
{
	int x, y, w, h;
	deviceRect( rect, &x, &y, &w, &h );
	const Rect r( x, y, x + w, y + h );
	// A rectangle already in the shadow was set after the shadow's last reset, which switched
	// the scissor test on: repeating it costs no OpenGL call at all.
	static const Rect unset = GL_State().m_scissor;
	if (GL_State::sm_current.m_scissor == r && r != unset)
		return;
	glEnable( GL_SCISSOR_TEST );
	if (GL_State::sm_current.m_scissor == r)
		return;
	// glScissor rejects negative sizes with an error, so an inverted rectangle becomes an empty
	// one.
	if (w < 0)
		w = 0;
	if (h < 0)
		h = 0;
	GL_State::sm_current.m_scissor = Rect( x, y, x + w, y + h );
	glScissor( x, y, w, h );
}

void GL_Context::setRenderTarget( Texture* target )
{
	m_batcher.flush();
	// Must be set before setViewport, because deviceRect reads it to choose between target and
	// window coordinates.
	m_renderTarget = target;
	// Framebuffer 0 is the window.
	glBindFramebuffer( GL_FRAMEBUFFER, target ? static_cast<GL_Texture*>(target)->frameBufferObject() : 0 );
	if (target)
		setViewport( Rect(0, 0, target->width(), target->height()) );
	else
		setViewport( Rect(0, 0, width(), height()) );
}

void GL_Context::setOrientation( OrientationType orientation )
{
	if (orientation == m_orientation)
		return;
	m_orientation = orientation;
	// Only the viewport is refreshed. m_projectionTm keeps the old rotation until a projection is
	// set again.
	setViewport( Rect(0, 0, width(), height()) );
}

void GL_Context::setPerspectiveProjection( float fovy, float aspect, float front, float back )
{
	math::float4x4 m;
	m.setPerspectiveProjection( fovy, front, back, aspect );
	setProjection( m );
}

void GL_Context::setOrthographicProjection()
{
	setProjection( math::float4x4(1.f) );
}

// Applies the screen rotation for the window and for targets marked as rotated; other targets take
// the projection as it is.
void GL_Context::setProjection( const math::float4x4& projection )
{
	if (!m_renderTarget || static_cast<GL_Texture*>(m_renderTarget)->rotatedRenderTarget())
		m_projectionTm = orientationRotation( m_orientation ) * projection;
	else
		m_projectionTm = projection;
}

void GL_Context::reset( int width, int height )
{
	if (width == m_width && height == m_height)
		return;
	m_width = width;
	m_height = height;
	setViewport( Rect(0, 0, this->width(), this->height()) );
}

void GL_Context::reloadShaders()
{
	// The cache is rebuilt from the live shaders, with the first one of each name as the entry
	// that later clones come from. All shaders are reset before any is reloaded, so no reload
	// meets another shader's old state.
	m_shaderCache.clear();
	for (int i = 0; i < m_shaders.size(); ++i)
	{
		GL_Shader* shader = m_shaders[i];
		if (!m_shaderCache.containsKey(shader->name()))
			m_shaderCache.put( shader->name(), shader );
		shader->reset();
	}
	// One broken effect must not leave the shaders after it disabled: reload all, then report the first failure.
	std::exception_ptr failure;
	for (int i = 0; i < m_shaders.size(); ++i)
	{
		try
		{
			m_shaders[i]->reload( this );
		}
		catch ( ... )
		{
			if (!failure)
				failure = std::current_exception();
		}
	}
	if (failure)
		std::rethrow_exception( failure );
}

void GL_Context::present()
{
	m_batcher.flush();
	if (m_present)
		m_present();
}

// Unpacks 0xAARRGGBB into four floats in the order red, green, blue, alpha: 0xFFFF0000 gives 1, 0,
// 0, 1.
void GL_Context::getColorF( int argb, float* rgba )
{
	const uint32_t value = uint32_t(argb);
	SurfaceFormat(SurfaceFormat::A32B32G32R32F).copyPixels( rgba, SurfaceFormat(), 0,
		SurfaceFormat(SurfaceFormat::A8R8G8B8), &value, SurfaceFormat(), 0, 1 );
}

void GL_Context::clear( unsigned int argb, bool color, bool depth, bool stencil )
{
	m_batcher.flush();
	// glClear honours the scissor rectangle, so the clear covers only the current 2D clip
	// rectangle.
	setClipRect( m_renderState2D.m_clipRect );

	GL_State& cur = GL_State::sm_current;
	GLbitfield mask = 0;
	if (color)
	{
		float c[4];
		getColorF( int(argb), c );
		if (c[0] != cur.m_red || c[1] != cur.m_green || c[2] != cur.m_blue || c[3] != cur.m_alpha)
		{
			cur.m_red = c[0];
			cur.m_green = c[1];
			cur.m_blue = c[2];
			cur.m_alpha = c[3];
			glClearColor( c[0], c[1], c[2], c[3] );
		}
		mask = GL_COLOR_BUFFER_BIT;
	}
	if (depth)
	{
		// glClear leaves the depth buffer alone while depth writes are masked off, so the mask is
		// opened first.
		cur.m_depthMask = true;
		glDepthMask( GL_TRUE );
		mask |= GL_DEPTH_BUFFER_BIT;
	}
	if (!stencil && mask == 0)
		return;
	if (!cur.m_depthMask)
	{
		cur.m_depthMask = true;
		glDepthMask( GL_TRUE );
	}
	if (stencil)
		mask |= GL_STENCIL_BUFFER_BIT;
	glClear( mask );
	// Depth writes are left off after each clear. The shadow is updated with it, so code that
	// compares against the shadow knows to turn them on again.
	cur.m_depthMask = false;
	glDepthMask( GL_FALSE );
}

// Returns the given image, or a new one when it is null. Sizes are those of the unrotated window,
// since glReadPixels knows nothing of the orientation.
Image* GL_Context::capture( Image* image )
{
	m_batcher.flush();
	const int rowBytes = 4 * m_width;
	lang::Array<unsigned char> frame( rowBytes * m_height );
	glReadPixels( 0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, frame.begin() );

	if (!image)
		image = createImage( m_width, m_height, 0, SurfaceFormat(SurfaceFormat::A8R8G8B8), 0 );

	lang::Array<unsigned char> flipped( rowBytes * m_height );
	for (int row = 0; row < m_height; ++row)
	{
		// OpenGL delivers the bottom row first: with 480 rows, row 0 of the result comes from row
		// 479 of the frame.
		const unsigned char* src = frame.begin() + (m_height - 1 - row) * rowBytes;
		unsigned char* dst = flipped.begin() + row * rowBytes;
		for (int i = 0; i < rowBytes; i += 4)
		{
			dst[i] = src[i];
			dst[i + 1] = src[i + 1];
			dst[i + 2] = src[i + 2];
			// The result is made opaque whatever alpha the framebuffer held.
			dst[i + 3] = 255;
		}
	}
	image->blt( 0, 0, flipped.begin(), rowBytes, 0, m_width, m_height, image->format(), 0, SurfaceFormat() );
	return image;
}

void GL_Context::flipWindingOrder()
{
	// Queued items must still be drawn with the winding they were queued under.
	m_batcher.flush();
	m_frontFace = (m_frontFace == GL_CCW) ? GL_CW : GL_CCW;
	glFrontFace( m_frontFace );
}

void GL_Context::hibernateContext()
{
	lang::Debug::printf( "Before release:\n" );
	// Without texture shadowing both this method and resumeContext only write to the log.
	if (isTextureShadowingEnabled())
	{
		GL_State& cur = GL_State::sm_current;
		// Unbinds all eight units, in OpenGL and in the shadow alike, so that no texture is bound
		// in them when its storage is released.
		for (int unit = 0; unit < 8; ++unit)
		{
			cur.m_activeTexture = GL_TEXTURE0 + unit;
			glActiveTexture( GL_TEXTURE0 + unit );
			cur.m_bindedTexture[unit] = 0;
			glBindTexture( GL_TEXTURE_2D, 0 );
		}
		cur.m_activeTexture = GL_TEXTURE0;
		glActiveTexture( GL_TEXTURE0 );
		for (int i = 0; i < m_textures.size(); ++i)
			m_textures[i]->deallocate();
		// Waits until OpenGL has carried out the releases before returning.
		glFinish();
	}
	lang::Debug::printf( "After release:\n" );
}

void GL_Context::resumeContext()
{
	lang::Debug::printf( "resumeContext\n" );
	if (isTextureShadowingEnabled())
	{
		for (int i = 0; i < m_textures.size(); ++i)
			m_textures[i]->restore();
		glFinish();
	}
}

void GL_Context::removeTexture( Texture* texture )
{
	// Walks backwards because removing an entry moves the later ones down; going forwards would
	// skip the next one.
	for (int i = m_textures.size() - 1; i >= 0; --i)
		if (m_textures[i] == texture)
			m_textures.remove( i );
}

// Loads the effect on first use and keeps it in the given member. m_shaderPath is read at that
// moment, so changing it later does not affect a shader already loaded.
Shader* GL_Context::getBuiltinShader( lang::Ptr<Shader>& shader, const char* effect )
{
	if (!shader)
		shader = createShader( io::PathName(m_shaderPath, lang::String(effect)).toString(), 0 );
	return shader;
}

Shader* GL_Context::getPlainShader()			{return getBuiltinShader( m_plainShader, "2d-vertexcolor" );}
Shader* GL_Context::getPlainAlphaShader()		{return getBuiltinShader( m_plainAlphaShader, "2d-vertexcolor-alpha" );}
Shader* GL_Context::getSpriteShader()			{return getBuiltinShader( m_spriteShader, "2d-sprite" );}
Shader* GL_Context::getSpriteAlphaShader()		{return getBuiltinShader( m_spriteAlphaShader, "2d-sprite-alpha" );}

} // gr
