#ifndef GR_IMAGE_H
#define GR_IMAGE_H

#include <gr/ContextObject.h>
#include <gr/SurfaceFormat.h>
#include <math/float2.h>

namespace gr
{

class Context;
class Texture;

/** Drawable 2D image backed by a texture. */
class Image : public ContextObject
{
public:
	Image() : ContextObject(CLASSID_IMAGE) {}

	/** Draws a source rectangle (in texels) as a width by height quad at (x, y) in the 2D state. */
	virtual void			draw( Context* context, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight,
								float width, float height ) = 0;

	/** Draws with four texture coordinates: top-left, top-right, bottom-left, bottom-right. */
	virtual void			draw( Context* context, float x, float y, float width, float height,
								const math::float2* texCoords ) = 0;

	/** Uploads a rectangle of one mip level, converting from format. */
	virtual void			blt( int x, int y, const void* data, int pitch, int level, int width, int height,
								const SurfaceFormat& format, const void* palette, const SurfaceFormat& paletteFormat ) = 0;
	virtual void			clear() = 0;
	virtual int				width() const = 0;
	virtual int				height() const = 0;
	virtual SurfaceFormat	format() const = 0;
	virtual void			getData( void** data, int* pitch ) const = 0;

	/** The texture behind the image, or null. */
	virtual Texture*		getTexture() const		{return 0;}
};

} // gr

#endif
