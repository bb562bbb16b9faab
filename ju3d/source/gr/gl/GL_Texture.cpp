/*
 * Creates a 2D texture, optionally with a framebuffer for rendering into it, uploads pixel blocks
 * and can rebuild the texture from recorded uploads. allocate builds the OpenGL objects and
 * deallocate releases them; the constructor keeps its arguments so that restore can call allocate
 * again and replay the blocks blt stored. Binding goes through GL_State::sm_current, which must
 * agree with OpenGL or needed calls would be skipped. Uploads use unit 0 and leave it unbound.
 */
#include <gr/gl/GL_Texture.h>
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_State.h>
#include <gr/GraphicsException.h>
#include <lang/Debug.h>
#include <GL/glew.h>
#include <string.h>

namespace gr
{

// An unsupported format is logged and leaves both outputs untouched, so callers set them to 0
// beforehand.
void getGLFormat( const SurfaceFormat& format, unsigned int* glFormat, unsigned int* glType )
{
	switch (format.type())
	{
	case SurfaceFormat::R8G8B8:
	case SurfaceFormat::B8G8R8:
		*glFormat = GL_RGB;
		*glType = GL_UNSIGNED_BYTE;
		break;
	case SurfaceFormat::A8R8G8B8:
	case SurfaceFormat::A8B8G8R8:
		*glFormat = GL_RGBA;
		*glType = GL_UNSIGNED_BYTE;
		break;
	case SurfaceFormat::R5G6B5:
		*glFormat = GL_RGB;
		*glType = GL_UNSIGNED_SHORT_5_6_5;
		break;
	case SurfaceFormat::P8:
	case SurfaceFormat::L8:
		*glFormat = GL_LUMINANCE;
		*glType = GL_UNSIGNED_BYTE;
		break;
	case SurfaceFormat::A8L8:
		*glFormat = GL_LUMINANCE_ALPHA;
		*glType = GL_UNSIGNED_BYTE;
		break;
	case SurfaceFormat::R4G4B4A4:
		*glFormat = GL_RGBA;
		*glType = GL_UNSIGNED_SHORT_4_4_4_4;
		break;
	case SurfaceFormat::R5G5B5A1:
		*glFormat = GL_RGBA;
		*glType = GL_UNSIGNED_SHORT_5_5_5_1;
		break;
	default:
		lang::Debug::printf( "Trying to create texture with unsupported color format: %s\n", format.toString() );
		break;
	}
}

// Texture units and bindings through the render-state cache.

static void activateUnit( unsigned int unit )
{
	GL_State& cur = GL_State::sm_current;
	if (cur.m_activeTexture != unit)
	{
		cur.m_activeTexture = unit;
		glActiveTexture( unit );
	}
}

static unsigned int activeUnitIndex()
{
	// Converts the enum to an index into m_bindedTexture: GL_TEXTURE0 + 3 gives 3. A value below
	// GL_TEXTURE0 wraps to a huge unsigned number, so the one comparison with 8 catches both ends.
	const unsigned int index = GL_State::sm_current.m_activeTexture - GL_TEXTURE0;
	return index < 8 ? index : 0;
}

static void bindTexture( unsigned int name )
{
	GL_State& cur = GL_State::sm_current;
	const unsigned int index = activeUnitIndex();
	if (cur.m_bindedTexture[index] != name)
	{
		cur.m_bindedTexture[index] = name;
		glBindTexture( GL_TEXTURE_2D, name );
	}
}

static void unbindActiveUnit()
{
	GL_State& cur = GL_State::sm_current;
	const unsigned int index = activeUnitIndex();
	if (cur.m_bindedTexture[index] != 0)
	{
		cur.m_bindedTexture[index] = 0;
		glBindTexture( GL_TEXTURE_2D, 0 );
	}
}

GL_Texture::GL_Texture( GL_Context* context, int width, int height, int mipLevels, SurfaceFormat format,
	GL_Palette* palette, int usage ) :
	m_texture(0),
	m_frameBuffer(0),
	m_renderBuffer(0),
	m_width(width),
	m_height(height),
	m_format(format),
	m_orientation(false),
	m_context(context),
	m_createWidth(width),
	m_createHeight(height),
	m_createMipLevels(mipLevels),
	m_createFormat(format),
	m_createPalette(0),
	m_createUsage(usage),
	m_restoring(false)
{
	// If this throws, the destructor does not run. The explicit checks in allocate come before the
	// first OpenGL object is generated, so they leave nothing to release.
	allocate( context, width, height, mipLevels, format, palette, usage );
}

GL_Texture::~GL_Texture()
{
	// The context is told before the OpenGL objects go, so it can drop its reference to this
	// texture.
	if (m_context)
		m_context->removeTexture( this );
	deallocate();
}

void GL_Texture::allocate( GL_Context*, int width, int height, int mipLevels, SurfaceFormat, GL_Palette*, int usage )
{
	deallocate();

	// Counts the halvings from the longer side down to 1: 256x64 gives 8, so a complete chain is
	// levels 0 to 8.
	int full = 0;
	for (int size = (width > height ? width : height); size > 1; size >>= 1)
		++full;

	GLint maxSize = 0;
	glGetIntegerv( GL_MAX_TEXTURE_SIZE, &maxSize );
	if (width > maxSize || height > maxSize)
		throw GraphicsException( lang::Format("Texture is too large: {0}x{1}, maximum supported size: {2}x{3}",
			width, height, int(maxSize), int(maxSize)) );
	if (width < 0 || height < 0)
		throw GraphicsException( lang::Format("Invalid texture size: {0}x{1}", width, height) );
	if (m_format.compressed())
		throw GraphicsException( lang::Format("Compressed texture format not supported: {0}", m_format.toString()) );

	const bool renderTarget = 0 != (usage & (Context::USAGE_RENDERTARGET | Context::USAGE_RENDERTARGET_UNROTATED));
	// GLEW leaves the function pointer null when the driver does not offer framebuffer objects.
	if (renderTarget && !glGenFramebuffers)
		throw GraphicsException( lang::Format("Render targets not supported") );
	m_orientation = renderTarget && 0 == (usage & Context::USAGE_RENDERTARGET_UNROTATED);

	m_alphaCoverage.reset( width, height, mipLevels, !renderTarget );
	glGenTextures( 1, &m_texture );
	activateUnit( GL_TEXTURE0 );
	bindTexture( m_texture );

	unsigned int glFormat = 0;
	unsigned int glType = 0;
	getGLFormat( m_format, &glFormat, &glType );

	// A mipmap filter needs the complete chain; with levels missing, OpenGL treats the texture as
	// incomplete. Other level counts therefore get plain linear filtering.
	glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipLevels == full ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR );
	glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR );

	// mipLevels counts the levels below the base, hence the <=. The shorter side stops at 1: for
	// 256x64, level 7 is 2x1, since 64 >> 7 is 0. The null data pointer reserves storage without
	// filling it.
	for (int i = 0; i <= mipLevels; ++i)
	{
		int w = width >> i;
		int h = height >> i;
		if (w < 1) w = 1;
		if (h < 1) h = 1;
		glTexImage2D( GL_TEXTURE_2D, i, glFormat, w, h, 0, glFormat, glType, 0 );
	}

	if (renderTarget)
	{
		glGenFramebuffers( 1, &m_frameBuffer );
		glBindFramebuffer( GL_FRAMEBUFFER, m_frameBuffer );
		glFramebufferTexture2D( GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0 );
		glGenRenderbuffers( 1, &m_renderBuffer );
		glBindRenderbuffer( GL_RENDERBUFFER, m_renderBuffer );
		glRenderbufferStorage( GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height );
		glFramebufferRenderbuffer( GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_renderBuffer );
		glCheckFramebufferStatus( GL_FRAMEBUFFER );
		glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE );
		glTexParameteri( GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE );

		GL_State& cur = GL_State::sm_current;
		// glClear leaves the depth buffer alone while depth writes are masked, so the mask must be
		// on before the clear below.
		if (!cur.m_depthMask)
		{
			cur.m_depthMask = true;
			glDepthMask( GL_TRUE );
		}
		if (cur.m_red != 1.f || cur.m_green != 0.f || cur.m_blue != 1.f || cur.m_alpha != 0.f)
		{
			cur.m_red = 1.f;
			cur.m_green = 0.f;
			cur.m_blue = 1.f;
			cur.m_alpha = 0.f;
			glClearColor( 1.f, 0.f, 1.f, 0.f );
		}
		glClear( GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT );
		cur.m_depthMask = false;
		glDepthMask( GL_FALSE );
		glBindRenderbuffer( GL_RENDERBUFFER, 0 );
		// Name 0 selects the default framebuffer again, so later drawing does not land in this
		// texture.
		glBindFramebuffer( GL_FRAMEBUFFER, 0 );
	}

	unbindActiveUnit();
}

// Can be called repeatedly, because ids are zeroed once released; allocate relies on that for both
// the first and later calls.
void GL_Texture::deallocate()
{
	if (m_texture)
	{
		GLint units = 0;
		glGetIntegerv( GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units );
		if (units > 8)
			units = 8;
		// Deleting a bound texture makes OpenGL drop the binding by itself, while the record in
		// GL_State would keep the name. If OpenGL reused that name, bindTexture would take the new
		// texture for already bound, so the units are unbound through the record first.
		for (int unit = units - 1; unit >= 0; --unit)
		{
			activateUnit( GL_TEXTURE0 + unit );
			unbindActiveUnit();
		}
		activateUnit( GL_TEXTURE0 );
		glDeleteTextures( 1, &m_texture );
		m_texture = 0;
	}
	if (m_renderBuffer)
	{
		glDeleteRenderbuffers( 1, &m_renderBuffer );
		m_renderBuffer = 0;
	}
	if (m_frameBuffer)
	{
		glDeleteFramebuffers( 1, &m_frameBuffer );
		m_frameBuffer = 0;
	}
}

// Recreates the storage and repeats the recorded uploads in their original order, which matters
// where a later block covers an earlier one.
void GL_Texture::restore()
{
	allocate( m_context, m_createWidth, m_createHeight, m_createMipLevels, m_createFormat, m_createPalette, m_createUsage );
	for (int i = 0; i < m_shadow.size(); ++i)
	{
		const ShadowingSurfaceData& s = *m_shadow[i];
		// Stops blt from recording the replayed block again, which would also lengthen m_shadow
		// while this loop walks it.
		m_restoring = true;
		blt( s.m_x, s.m_y, s.m_data.begin(), s.m_pitch, s.m_level, s.m_width, s.m_height, s.m_format, 0, s.m_paletteFormat );
		m_restoring = false;
	}
}

// Uploads a block of pixels into one mip level. With shadowing enabled the block is recorded for
// restore before it is sent. pitch is the distance in bytes between source rows, and a value of 0
// or less means the rows are tightly packed.
void GL_Texture::blt( int x, int y, const void* data, int pitch, int level, int width, int height,
	const SurfaceFormat& format, const void* palette, const SurfaceFormat& paletteFormat )
{
	if (format.compressed())
		throw GraphicsException( lang::Format("Compressed texture format not supported: {0}", format.toString()) );
	if (m_context && m_context->isTextureShadowingEnabled() && !m_restoring)
		m_shadow.add( new ShadowingSurfaceData(x, y, data, pitch, level, width, height, format, palette, paletteFormat) );

	activateUnit( GL_TEXTURE0 );
	bindTexture( m_texture );

	unsigned int glFormat = 0;
	unsigned int glType = 0;
	getGLFormat( format, &glFormat, &glType );
	// The table gives the texture's own layout, bytes red, green, blue, alpha. Source
	// pixels in A8R8G8B8 are 32-bit words with alpha in the top byte and blue in the
	// lowest (as img::Image holds them): OpenGL reads them as such, so that red and
	// blue do not trade places.
	if (format == SurfaceFormat::A8R8G8B8 && glFormat == GL_RGBA)
	{
		glFormat = GL_BGRA;
		glType = GL_UNSIGNED_INT_8_8_8_8_REV;
	}

	{
		// The default alignment is 4, which would make OpenGL expect padded rows: 3 pixels of 3
		// bytes take 9 bytes but would be read as 12.
		glPixelStorei( GL_UNPACK_ALIGNMENT, 1 );
		// Rows are pitch bytes apart; OpenGL reads them packed unless told the row length.
		const int packed = format.getMemoryUsage( width, 1 );
		const int bytesPerPixel = format.bitsPerPixel() / 8;
		m_alphaCoverage.upload( x, y, data, (pitch == packed || pitch <= 0 || height <= 1) ? packed : pitch, level,
			width, height, format, glFormat != 0 );
		// With a single row the pitch has no effect, so that case can go straight to OpenGL as
		// well.
		if (pitch == packed || pitch <= 0 || height <= 1 || !data)
		{
			glTexSubImage2D( GL_TEXTURE_2D, level, x, y, width, height, glFormat, glType, data );
		}
		else if (bytesPerPixel > 0 && pitch % bytesPerPixel == 0)
		{
			// The row length is given in pixels, so this works only when pitch is a whole number
			// of them: 512 bytes at 4 bytes per pixel gives 128.
			glPixelStorei( GL_UNPACK_ROW_LENGTH, pitch / bytesPerPixel );
			glTexSubImage2D( GL_TEXTURE_2D, level, x, y, width, height, glFormat, glType, data );
			// This setting is global to the context and would distort later uploads of packed rows
			// if it stayed.
			glPixelStorei( GL_UNPACK_ROW_LENGTH, 0 );
		}
		else
		{
			// Reached when pitch is not a whole number of pixels, such as 32 bytes for 10 pixels
			// of 3 bytes. The 30 used bytes of a row are copied together, dropping the 2 bytes of
			// padding.
			lang::Array<unsigned char> rows( packed * height );
			const unsigned char* src = static_cast<const unsigned char*>( data );
			for (int row = 0; row < height; ++row)
				memcpy( rows.begin() + row * packed, src + row * pitch, packed );
			glTexSubImage2D( GL_TEXTURE_2D, level, x, y, width, height, glFormat, glType, rows.begin() );
		}
	}

	glFlush();
	unbindActiveUnit();
}

void GL_Texture::getData( void**, int* ) const
{
}

// Bytes in one tightly packed row of the base level, with no alignment padding: 400 for 100 pixels
// of 32 bits.
int GL_Texture::pitch() const
{
	return format().getMemoryUsage( width(), 1 );
}

} // gr
