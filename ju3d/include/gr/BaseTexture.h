#ifndef GR_BASETEXTURE_H
#define GR_BASETEXTURE_H

#include <gr/ContextObject.h>
#include <gr/SurfaceFormat.h>

namespace gr
{

/** Common base of textures and cube textures. */
class BaseTexture : public ContextObject
{
public:
	explicit BaseTexture( ClassId classId ) : ContextObject(classId) {}

	virtual int				width() const = 0;
	virtual int				height() const = 0;
	virtual SurfaceFormat	format() const = 0;
};

} // gr

#endif
