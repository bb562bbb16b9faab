/*
 * Creates, fills, rebuilds and deletes an OpenGL texture, with a framebuffer and depth buffer when
 * it is a render target. allocate() makes empty storage and blt() uploads pixels into it. If the
 * context has shadowing enabled, blt() also keeps a copy of each upload, and restore() allocates
 * again and replays these copies in order. Binding goes through GL1_State::sm_current on unit 0,
 * and the methods need a current GL context. m_alphaCoverage is told of each upload, next to the
 * format's own alpha flag.
 */
#include <gr/gl1/GL1_Texture.h>
#include <gr/gl1/GL1_Context.h>
#include <gr/gl1/GL1_State.h>
#include <gr/GraphicsException.h>
#include <lang/Debug.h>
#include <GL/glew.h>
#include <string.h>

namespace gr
{

// An unlisted format leaves both outputs untouched, so callers start them at 0, and blt() reads a
// glFormat of 0 as unknown.
void getGLFormat( const SurfaceFormat& format, unsigned int& glFormat, unsigned int& glType )
{
	switch (format.type())
	{
	case SurfaceFormat::R8G8B8:
	case SurfaceFormat::B8G8R8:		glFormat = GL_RGB; glType = GL_UNSIGNED_BYTE; break;
	case SurfaceFormat::A8R8G8B8:
	case SurfaceFormat::A8B8G8R8:	glFormat = GL_RGBA; glType = GL_UNSIGNED_BYTE; break;
	case SurfaceFormat::R5G6B5:		glFormat = GL_RGB; glType = GL_UNSIGNED_SHORT_5_6_5; break;
	case SurfaceFormat::P8:
	case SurfaceFormat::L8:			glFormat = GL_LUMINANCE; glType = GL_UNSIGNED_BYTE; break;
	case SurfaceFormat::A8L8:		glFormat = GL_LUMINANCE_ALPHA; glType = GL_UNSIGNED_BYTE; break;
	case SurfaceFormat::R4G4B4A4:	glFormat = GL_RGBA; glType = GL_UNSIGNED_SHORT_4_4_4_4; break;
	case SurfaceFormat::R5G5B5A1:	glFormat = GL_RGBA; glType = GL_UNSIGNED_SHORT_5_5_5_1; break;
	default:
		lang::Debug::printf( "Trying to create texture with undefined color format: %s\n", format.toString() );
		break;
	}
}

// Copies the pixels, so the caller may free its buffer after blt(). The byte count comes from
// width and height, which means that src must hold packed rows; pitch is merely recorded. A null
// src leaves the copy empty.
GL1_Texture::ShadowingSurfaceData::ShadowingSurfaceData( int x0, int y0, const void* src, int pitch0, int level0,
	int width0, int height0, const SurfaceFormat& format0, const void*, const SurfaceFormat& paletteFormat0 ) :
	x(x0), y(y0), pitch(pitch0), level(level0), width(width0), height(height0),
	format(format0), paletteFormat(paletteFormat0)
{
	const int bytes = format0.getMemoryUsage( width0, height0 );
	if (bytes > 0 && src)
	{
		data.resize( bytes );
		memcpy( data.data(), src, size_t(bytes) );
	}
}

// The GL names must be 0 and the size set before allocate() runs: it first calls deallocate(),
// which deletes nonzero names, and then counts mip levels from m_width and m_height.
GL1_Texture::GL1_Texture( GL1_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
	GL1_Palette* palette, int usage ) :
	m_glTexture(0),
	m_glFramebuffer(0),
	m_glDepthBuffer(0),
	m_width(width),
	m_height(height),
	m_format(format),
	m_context(context),
	m_allocWidth(width),
	m_allocHeight(height),
	m_allocMipLevels(mipLevels),
	m_allocFormat(format),
	m_allocUsage(usage),
	m_allocPalette(0),
	m_restoring(false)
{
	allocate( context, width, height, mipLevels, format, palette, usage );
}

GL1_Texture::~GL1_Texture()
{
	// The context drops its reference first, while the texture still has its GL objects.
	if (m_context)
		m_context->removeTexture( this );
	deallocate();
}

// Answers false for no texture or a format without alpha. With alpha, only a GL1_Texture that
// reports itself opaque gives false; a texture of another class counts as translucent.
bool GL1_Texture::hasTranslucentTexels( const Texture* texture )
{
	if (!texture || !texture->format().hasAlpha())
		return false;
	const GL1_Texture* t = dynamic_cast<const GL1_Texture*>( texture );
	return !(t && t->opaque());
}

int GL1_Texture::pitch() const
{
	return m_format.getMemoryUsage( m_width, 1 );
}

void GL1_Texture::allocate( GL1_Context*, int width, int height, int mipLevels, const SurfaceFormat& format,
	GL1_Palette*, int usage )
{
	deallocate();

	// Counts the halvings down to size 1, the levels of a full mip chain beyond the base: 256x64
	// gives 8.
	int levels = 0;
	for (int size = m_width > m_height ? m_width : m_height; size >= 2; size /= 2)
		++levels;

	// This check and the next come before glGenTextures(), so a throw leaves no GL object behind.
	GLint maxSize = 0;
	glGetIntegerv( GL_MAX_TEXTURE_SIZE, &maxSize );
	if (maxSize < width || maxSize < height)
		lang::throwError( GraphicsException(lang::Format("Texture is too large: {0}x{1}, maximum supported size: {2}x{3}",
			width, height, int(maxSize), int(maxSize))) );
	// no compressed format has an upload format here: such a texture could only stay empty
	if (format.compressed())
		lang::throwError( GraphicsException(lang::Format("Compressed texture format not supported: {0}", format.toString())) );

	// Render targets get false: GL draws their texels, which therefore do not pass through blt().
	m_alphaCoverage.reset( width, height, mipLevels,
		0 == (usage & (Context::USAGE_RENDERTARGET | Context::USAGE_RENDERTARGET_UNROTATED)) );
	GL1_State& s = GL1_State::sm_current;
	GLuint name = 0;
	glGenTextures( 1, &name );
	m_glTexture = name;
	s.setActiveTexture( GL_TEXTURE0 );
	s.bindTexture( m_glTexture );

	unsigned int glFormat = 0, glType = 0;
	getGLFormat( format, glFormat, glType );

	// Mipmap filtering needs the complete chain, since OpenGL treats a texture with missing levels
	// as incomplete and does not sample it. Any other level count falls back to plain linear
	// filtering.
	glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipLevels == levels ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR );
	glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR );

	// mipLevels does not count the base level, hence the <=. Sides stop at 1: level 7 of 256x64 is
	// 2x1. The null data pointer reserves storage whose content is undefined until blt() or a
	// clear fills it.
	for (int level = 0; level <= mipLevels; ++level)
	{
		const int w = (width >> level) > 1 ? (width >> level) : 1;
		const int h = (height >> level) > 1 ? (height >> level) : 1;
		glTexImage2D( GL_TEXTURE_2D, level, GLint(glFormat), w, h, 0, glFormat, glType, 0 );
	}

	if (usage & Context::USAGE_RENDERTARGET)
	{
		// Without the extension the texture remains usable as a plain one, with m_glFramebuffer at
		// 0.
		if (!GLEW_EXT_framebuffer_object)
			return;
		GLuint fb = 0;
		glGenFramebuffersEXT( 1, &fb );
		m_glFramebuffer = fb;
		glBindFramebufferEXT( GL_FRAMEBUFFER_EXT, fb );
		glFramebufferTexture2DEXT( GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, m_glTexture, 0 );

		GLuint rb = 0;
		glGenRenderbuffersEXT( 1, &rb );
		m_glDepthBuffer = rb;
		glBindRenderbufferEXT( GL_RENDERBUFFER_EXT, rb );
		glRenderbufferStorageEXT( GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT16, width, height );
		glFramebufferRenderbufferEXT( GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, rb );

		glCheckFramebufferStatusEXT( GL_FRAMEBUFFER_EXT );

		glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE );
		glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE );

		// glClear() leaves the depth buffer alone while the depth mask is off, and an earlier pass
		// may have turned it off.
		s.setDepthMask( true );
		s.setClearColor( 1.f, 0.f, 1.f, 1.f );
		glClear( GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT );
		s.setDepthMask( false );

		glBindRenderbufferEXT( GL_RENDERBUFFER_EXT, 0 );
		glBindFramebufferEXT( GL_FRAMEBUFFER_EXT, 0 );
	}

	s.bindTexture( 0 );
}

// Sets each name to 0 once deleted, so a repeated call does nothing; allocate() relies on this
// when it runs on a new object.
void GL1_Texture::deallocate()
{
	GL1_State& s = GL1_State::sm_current;
	if (m_glTexture != 0)
	{
		// Unbinds whatever the active unit holds, even another texture; the cache records this, so
		// the next bindTexture() there binds again.
		const int unit = s.activeUnit();
		if (unit >= 0 && unit < GL1_State::TEXTURE_UNITS && s.m_bindedTexture[unit] != 0)
			s.bindTexture( 0 );
		GLuint name = m_glTexture;
		glDeleteTextures( 1, &name );
		// GL unbinds a deleted texture from every unit; the cache must forget it
		// everywhere too, or a new texture given the same name would be skipped
		// as already bound.
		s.forgetTexture( m_glTexture );
		m_glTexture = 0;
	}
	// The delete functions below belong to the extension and can be called only where it is
	// present.
	if (GLEW_EXT_framebuffer_object)
	{
		if (m_glDepthBuffer != 0)
		{
			GLuint rb = m_glDepthBuffer;
			glDeleteRenderbuffersEXT( 1, &rb );
			m_glDepthBuffer = 0;
		}
		if (m_glFramebuffer != 0)
		{
			GLuint fb = m_glFramebuffer;
			glDeleteFramebuffersEXT( 1, &fb );
			m_glFramebuffer = 0;
		}
	}
}

// Replays uploads oldest first, so that later ones cover earlier ones as they did originally. If
// shadowing was off there is nothing to replay, and the new storage keeps undefined content.
void GL1_Texture::restore()
{
	allocate( m_context, m_allocWidth, m_allocHeight, m_allocMipLevels, m_allocFormat, m_allocPalette, m_allocUsage );
	// Stops blt() from recording the replayed uploads, which would add to m_surfaces while the
	// loop walks over it.
	m_restoring = true;
	for (int i = 0; i < m_surfaces.size(); ++i)
	{
		const ShadowingSurfaceData& d = *m_surfaces[i];
		blt( d.x, d.y, d.data.data(), d.pitch, d.level, d.width, d.height, d.format, 0, d.paletteFormat );
	}
	m_restoring = false;
}

void GL1_Texture::blt( int x, int y, const void* data, int pitch, int level, int width, int height,
	const SurfaceFormat& format, const void* palette, const SurfaceFormat& paletteFormat )
{
	if (format.compressed())
		lang::throwError( GraphicsException(lang::Format("Compressed texture format not supported: {0}", format.toString())) );
	if (m_context && m_context->isTextureShadowingEnabled() && !m_restoring)
		m_surfaces.add( new ShadowingSurfaceData(x, y, data, pitch, level, width, height, format, palette, paletteFormat) );

	GL1_State& s = GL1_State::sm_current;
	s.setActiveTexture( GL_TEXTURE0 );
	s.bindTexture( m_glTexture );

	unsigned int glFormat = 0, glType = 0;
	getGLFormat( format, glFormat, glType );
	// The table gives the texture's own layout, bytes red, green, blue, alpha. Source
	// pixels in A8R8G8B8 are 32-bit words with alpha in the top byte and blue in the
	// lowest (as img::Image holds them): OpenGL reads them as such, so that red and
	// blue do not trade places.
	if (format == SurfaceFormat::A8R8G8B8 && glFormat == GL_RGBA)
	{
		// This pair reads whole words, whatever the machine's byte order: 0x80FF4000 gives alpha
		// 0x80, red 0xFF, green 0x40 and blue 0.
		glFormat = GL_BGRA;
		glType = GL_UNSIGNED_INT_8_8_8_8_REV;
	}

	// OpenGL reads the rows packed.
	m_alphaCoverage.upload( x, y, data, format.getMemoryUsage(width, 1), level, width, height, format, glFormat != 0 );
	// The GL default alignment of 4 would skip bytes at row ends: five RGB pixels take 15 bytes,
	// and the next row would be read from byte 16.
	glPixelStorei( GL_UNPACK_ALIGNMENT, 1 );
	glTexSubImage2D( GL_TEXTURE_2D, level, x, y, width, height, glFormat, glType, data );
	glFlush();
	s.bindTexture( 0 );
}

} // gr
