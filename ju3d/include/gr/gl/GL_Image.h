#ifndef GR_GL_IMAGE_H
#define GR_GL_IMAGE_H

#include <gr/Image.h>
#include <gr/Texture.h>
#include <lang/Ptr.h>

namespace gr
{

class GL_Context;
class GL_Texture;
class Palette;

/**
 * Drawable image of the OpenGL 2 back end, backed by a texture whose sides
 * are the next powers of two of the size asked for.
 */
class GL_Image : public Image
{
public:
	GL_Image( GL_Context* context, int width, int height, int mipLevels, SurfaceFormat format, Palette* palette );
	~GL_Image() override;

	void				draw( Context* context, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight,
							float width, float height ) override;
	void				draw( Context* context, float x, float y, float width, float height,
							const math::float2* texCoords ) override;
	void				blt( int x, int y, const void* data, int pitch, int level, int width, int height,
							const SurfaceFormat& format, const void* palette, const SurfaceFormat& paletteFormat ) override;
	void				clear() override						{}
	int					width() const override					{return m_width;}
	int					height() const override					{return m_height;}
	SurfaceFormat		format() const override					{return m_texture->format();}
	/** The pixels have no client copy: sets *data to null and *pitch to 0 (null outputs are skipped). */
	void				getData( void** data, int* pitch ) const override;
	Texture*			getTexture() const override				{return m_texture;}

	/** Next power of two of v (v itself when it is one; 0 gives 0). */
	static int			nextPowerOfTwo( int v );

private:
	GL_Context*			m_context;
	lang::Ptr<Texture>	m_texture;
	/** m_texture as the back end's texture (null when the context made another kind). */
	GL_Texture*			m_glTexture;
	int					m_width;
	int					m_height;

	GL_Image( const GL_Image& );
	GL_Image& operator=( const GL_Image& );
};

} // gr

#endif
