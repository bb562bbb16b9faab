/*
 * Abstract interface that adds pixel upload, pixel access, bounds and a name to BaseTexture; every
 * operation is pure virtual, so a back end must supply the storage.
 */
#ifndef GR_TEXTURE_H
#define GR_TEXTURE_H

#include <gr/BaseTexture.h>
#include <gr/Rect.h>
#include <lang/String.h>

namespace gr
{

/** 2D texture. */
class Texture : public BaseTexture
{
public:
	Texture() : BaseTexture(CLASSID_TEXTURE) {}

	/** Uploads a rectangle of one mip level, converting from format. */
	virtual void				blt( int x, int y, const void* data, int pitch, int level, int width, int height,
									const SurfaceFormat& format, const void* palette, const SurfaceFormat& paletteFormat ) = 0;
	virtual void				clear() = 0;
	virtual Rect				rect() const = 0;
	// Results come back through both pointers; const does not protect the memory reached through
	// *data.
	virtual void				getData( void** data, int* pitch ) const = 0;
	// Returned by reference: copy it if it must outlive the texture.
	virtual const lang::String&	getName() const = 0;
	virtual void				setName( const lang::String& name ) = 0;
};

} // gr

#endif
