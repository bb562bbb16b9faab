#ifndef GR_GL1_TEXTURE_H
#define GR_GL1_TEXTURE_H

#include <lang/Object.h>
#include <gr/AlphaCoverage.h>
#include <gr/Texture.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <stdint.h>

namespace gr
{

class GL1_Context;
class GL1_Palette;

/** GL texture object of the fixed-function back end, optionally a render target. */
class GL1_Texture : public Texture
{
public:
	/**
	 * CPU copy of one upload, kept while texture shadowing is on so that the
	 * texture can be rebuilt after its GL objects were dropped. The source
	 * palette pointer is not kept.
	 */
	class ShadowingSurfaceData : public lang::Object
	{
	public:
		int							x;
		int							y;
		lang::Array<unsigned char>	data;
		int							pitch;
		int							level;
		int							width;
		int							height;
		SurfaceFormat				format;
		SurfaceFormat				paletteFormat;

		/** Copies format.getMemoryUsage(width, height) bytes from src. */
		ShadowingSurfaceData( int x, int y, const void* src, int pitch, int level, int width, int height,
			const SurfaceFormat& format, const void* palette, const SurfaceFormat& paletteFormat );
	};

	GL1_Texture( GL1_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
		GL1_Palette* palette, int usage );
	~GL1_Texture() override;

	void				lock( LockType ) override		{}
	void				unlock() override				{}
	int					width() const override			{return m_width;}
	int					height() const override			{return m_height;}
	SurfaceFormat		format() const override			{return m_format;}
	/** Uploads a rectangle of one level; the pixels must be in the texture's layout already. */
	void				blt( int x, int y, const void* data, int pitch, int level, int width, int height,
							const SurfaceFormat& format, const void* palette, const SurfaceFormat& paletteFormat ) override;
	void				clear() override				{}
	Rect				rect() const override			{return Rect(0, 0, width(), height());}
	void				getData( void**, int* ) const override		{}
	const lang::String&	getName() const override		{return m_name;}
	void				setName( const lang::String& name ) override	{m_name = name;}

	/** Bytes of one row of level 0. */
	int					pitch() const;
	/** Creates the GL objects (the context and palette arguments play no part). */
	void				allocate( GL1_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
							GL1_Palette* palette, int usage );
	/** Releases the GL objects. */
	void				deallocate();
	/** Allocates again with the stored arguments and replays the kept uploads. */
	void				restore();

	uint32_t			glTexture() const				{return m_glTexture;}
	uint32_t			glFramebuffer() const			{return m_glFramebuffer;}
	uint32_t			glDepthBuffer() const			{return m_glDepthBuffer;}
	int					usage() const					{return m_allocUsage;}
	int					mipLevels() const				{return m_allocMipLevels;}
	const lang::Array<lang::Ptr<ShadowingSurfaceData> >&	surfaces() const	{return m_surfaces;}
	/**
	 * True when every texel of every level has been uploaded with full alpha
	 * (never for render targets): blending such a texture changes nothing.
	 */
	bool				opaque() const					{return m_alphaCoverage.opaque();}
	/**
	 * True when a sprite of the texture needs blending for its own sake: its
	 * format has alpha and it is not a fixed-function texture known to be
	 * opaque. Null gives false.
	 */
	static bool			hasTranslucentTexels( const Texture* texture );

private:
	uint32_t			m_glTexture;
	uint32_t			m_glFramebuffer;
	uint32_t			m_glDepthBuffer;
	int					m_width;
	int					m_height;
	SurfaceFormat		m_format;
	lang::String		m_name;
	GL1_Context*		m_context;
	int					m_allocWidth;
	int					m_allocHeight;
	int					m_allocMipLevels;
	SurfaceFormat		m_allocFormat;
	int					m_allocUsage;
	GL1_Palette*		m_allocPalette;
	lang::Array<lang::Ptr<ShadowingSurfaceData> >	m_surfaces;
	bool				m_restoring;
	AlphaCoverage		m_alphaCoverage;

	GL1_Texture( const GL1_Texture& );
	GL1_Texture& operator=( const GL1_Texture& );
};

/** GL pixel format and type of a surface format; other formats log and leave both as they are. */
void getGLFormat( const SurfaceFormat& format, unsigned int& glFormat, unsigned int& glType );

} // gr

#endif
