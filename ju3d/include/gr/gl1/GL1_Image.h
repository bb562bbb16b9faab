#ifndef GR_GL1_IMAGE_H
#define GR_GL1_IMAGE_H

#include <gr/Image.h>
#include <gr/Texture.h>
#include <lang/Ptr.h>

namespace gr
{

class GL1_Context;
class GL1_Texture;
class Palette;

/** Drawable image over a power-of-two texture of the fixed-function back end. */
class GL1_Image : public Image
{
public:
	GL1_Image( GL1_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format, Palette* palette );
	~GL1_Image() override;

	void			draw( Context* context, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight,
						float width, float height ) override;
	void			draw( Context* context, float x, float y, float width, float height,
						const math::float2* texCoords ) override;
	void			blt( int x, int y, const void* data, int pitch, int level, int width, int height,
						const SurfaceFormat& format, const void* palette, const SurfaceFormat& paletteFormat ) override;
	void			clear() override						{}
	int				width() const override					{return m_width;}
	int				height() const override					{return m_height;}
	SurfaceFormat	format() const override;
	void			getData( void**, int* ) const override	{}
	Texture*		getTexture() const override				{return m_texture;}

	/** Smallest power of two not below v (0 gives 0). */
	static int		nextPowerOfTwo( int v );

private:
	GL1_Context*		m_context;
	lang::Ptr<Texture>	m_texture;
	/** m_texture as the back end's texture (null when the context made another kind). */
	GL1_Texture*		m_glTexture;
	int					m_width;
	int					m_height;

	void			drawQuad( float x, float y, float width, float height, const math::float2* texCoords );

	GL1_Image( const GL1_Image& );
	GL1_Image& operator=( const GL1_Image& );
};

} // gr

#endif
