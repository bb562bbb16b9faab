#ifndef GR_GL_TEXTURE_H
#define GR_GL_TEXTURE_H

#include <gr/AlphaCoverage.h>
#include <gr/Texture.h>
#include <gr/gl/ShadowingSurfaceData.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace gr
{

class GL_Context;
class GL_Palette;

/**
 * OpenGL mapping of a surface format: pixel format and component type.
 * Formats without a mapping leave both outputs as the caller set them and
 * write a debug log line.
 */
void getGLFormat( const SurfaceFormat& format, unsigned int* glFormat, unsigned int* glType );

/**
 * 2D texture of the OpenGL 2 back end: a texture object with its mip
 * levels, optionally a render target (framebuffer with a 16-bit depth
 * renderbuffer), and, when the context shadows textures, a CPU copy of
 * every upload from which the texture is rebuilt after deallocate().
 */
class GL_Texture : public Texture
{
public:
	/**
	 * Stores the arguments and allocates the OpenGL objects. mipLevels counts
	 * the levels below the top one; usage 8 or 16 makes a render target.
	 * @exception GraphicsException "Texture is too large: {0}x{1}, maximum supported size: {2}x{3}".
	 */
	GL_Texture( GL_Context* context, int width, int height, int mipLevels, SurfaceFormat format,
		GL_Palette* palette, int usage );
	~GL_Texture() override;

	/** (Re)creates the OpenGL objects; context, format and palette are not used. */
	void				allocate( GL_Context* context, int width, int height, int mipLevels, SurfaceFormat format,
							GL_Palette* palette, int usage );

	/** Drops the OpenGL objects; the texture stays valid and can be allocated again. */
	void				deallocate();

	/** Rebuilds the OpenGL objects and replays the kept uploads (after deallocate). */
	void				restore();

	void				lock( LockType ) override						{}
	void				unlock() override								{}
	int					width() const override							{return m_width;}
	int					height() const override							{return m_height;}
	SurfaceFormat		format() const override							{return m_format;}

	/**
	 * Uploads a rectangle of one level. The data must already be in a format
	 * whose OpenGL mapping the texture accepts (no conversion); rows are read
	 * pitch bytes apart.
	 */
	void				blt( int x, int y, const void* data, int pitch, int level, int width, int height,
							const SurfaceFormat& format, const void* palette, const SurfaceFormat& paletteFormat ) override;
	void				clear() override								{}
	Rect				rect() const override							{return Rect(width(), height());}
	/** Nothing: the outputs are left untouched. */
	void				getData( void** data, int* pitch ) const override;
	const lang::String&	getName() const override						{return m_name;}
	void				setName( const lang::String& name ) override	{m_name = name;}

	/** format().getMemoryUsage(width(), 1). */
	int					pitch() const;

	/** OpenGL texture name (0 when deallocated). */
	unsigned int		textureObject() const							{return m_texture;}
	/** OpenGL framebuffer name (0 unless a render target). */
	unsigned int		frameBufferObject() const						{return m_frameBuffer;}
	/** OpenGL renderbuffer name (0 unless a render target). */
	unsigned int		renderBufferObject() const						{return m_renderBuffer;}
	/** True when drawing into this render target is turned with the display orientation. */
	bool				rotatedRenderTarget() const						{return m_orientation;}
	/** Forgets the context (it is being destroyed while this texture is still held). */
	void				detachContext()									{m_context = 0;}

	/** Number of kept uploads. */
	int					shadowRecords() const							{return m_shadow.size();}

	/**
	 * True when every texel of every level has been uploaded with full alpha
	 * (never for render targets): blending such a texture changes nothing.
	 */
	bool				opaque() const									{return m_alphaCoverage.opaque();}

private:
	unsigned int		m_texture;
	unsigned int		m_frameBuffer;
	unsigned int		m_renderBuffer;
	int					m_width;
	int					m_height;
	SurfaceFormat		m_format;
	lang::String		m_name;
	bool				m_orientation;
	GL_Context*			m_context;
	int					m_createWidth;
	int					m_createHeight;
	int					m_createMipLevels;
	SurfaceFormat		m_createFormat;
	GL_Palette*			m_createPalette;
	int					m_createUsage;
	lang::Array< lang::Ptr<ShadowingSurfaceData> >	m_shadow;
	bool				m_restoring;
	AlphaCoverage		m_alphaCoverage;

	GL_Texture( const GL_Texture& );
	GL_Texture& operator=( const GL_Texture& );
};

} // gr

#endif
