/*
 * Provides the parts of a graphics context that do not depend on the platform: platform names,
 * helpers for rotated screens, and loading images by file name. The screen helpers use the width,
 * height and orientation that the context reports.
 */
#include <gr/Context.h>
#include <gr/Image.h>
#include <io/AppDataInputStream.h>
#include <io/FileInputStream.h>
#include <math/float3.h>
#include <math/float3x3.h>

namespace gr
{

// getString indexes this by PlatformType, so the entries must keep the order of that enum, as must
// the descriptions below.
static const char* const PLATFORM_NAME[Context::PLATFORM_COUNT] =
{
	"dx", "egl", "psp", "sw", "n3d", "gles2", "gl1", "gl2", "openvg",
};

static const char* const PLATFORM_DESC[Context::PLATFORM_COUNT] =
{
	"DirectX",
	"OpenGL ES 1.1",
	"Playstation Portable",
	"Software Renderer",
	"Nokia N3D",
	"OpenGL ES 2.0",
	"OpenGL 1.4",
	"OpenGL 2.0",
	"OpenVG 1.1",
};

// Rotations about z that turn a projection for orientations 1, 2 and 3.
static const math::float4x4 rot0( 1.f );
// These are built at program start, so static initialisers in other source files must not rely on
// them.
static const math::float4x4 rot90( math::float3x3(math::float3(0.f, 0.f, 1.f), -3.14159265f * .5f), math::float3(0.f, 0.f, 0.f) );
static const math::float4x4 rot180( math::float3x3(math::float3(0.f, 0.f, 1.f), 3.14159265f), math::float3(0.f, 0.f, 0.f) );
static const math::float4x4 rot270( math::float3x3(math::float3(0.f, 0.f, 1.f), 3.14159265f * .5f), math::float3(0.f, 0.f, 0.f) );

void Context::Statistics::reset()
{
	reserved0 = 0;
	reserved1 = 0;
	vertices = 0;
	triangles = 0;
	drawCalls = 0;
	sprites = 0;
	spriteBatches = 0;
	textureBytes = 0;
	textures = 0;
	imageBytes = 0;
	images = 0;
}

Context::Context() :
	m_textureShadowing(false)
{
}

Context::~Context()
{
}

void Context::hibernateContext()
{
}

void Context::resumeContext()
{
}

float Context::aspect() const
{
	// The height must not be 0 for a usable ratio.
	return float(width()) / float(height());
}

const char* Context::getString( PlatformType platform )
{
	// The unsigned comparison catches negative values as well as those past the end.
	if (unsigned(platform) >= unsigned(PLATFORM_COUNT))
		return "";
	return PLATFORM_NAME[platform];
}

const char* Context::getDescription( PlatformType platform )
{
	if (unsigned(platform) >= unsigned(PLATFORM_COUNT))
		return "";
	return PLATFORM_DESC[platform];
}

const char* Context::platformString() const
{
	return getString( platform() );
}

void Context::transformPointToScreen( int& x, int& y ) const
{
	const int w = width();
	const int h = height();
	// Both inputs are saved, because x is overwritten before y is computed from it.
	const int x0 = x;
	const int y0 = y;
	switch (orientation())
	{
	// This undoes the turn made by orientRect. With h = 480, the point (100, 50) becomes (50,
	// 380), and turning that back gives 480 - 380 = 100 and 50.
	case ORIENTATION_90:
		x = y0;
		y = h - x0;
		break;
	case ORIENTATION_180:
		x = w - x0;
		y = h - y0;
		break;
	case ORIENTATION_270:
		x = w - y0;
		y = x0;
		break;
	default:
		break;
	}
}

Rect Context::orientRect( const Rect& r, OrientationType orientation, int w, int h )
{
	switch (orientation)
	{
	case ORIENTATION_90:
		// The far edge becomes the near one, which keeps the corners in order. With h = 480, (10,
		// 20, 110, 70) turns into (410, 10, 460, 110), so 100x50 becomes 50x100.
		return Rect( h - r.m_y1, r.m_x0, h - r.m_y0, r.m_x1 );
	case ORIENTATION_180:
		return Rect( w - r.m_x1, h - r.m_y1, w - r.m_x0, h - r.m_y0 );
	case ORIENTATION_270:
		return Rect( r.m_y0, w - r.m_x1, r.m_y1, w - r.m_x0 );
	default:
		return r;
	}
}

const math::float4x4& Context::orientationRotation( OrientationType orientation )
{
	switch (orientation)
	{
	case ORIENTATION_90:	return rot90;
	case ORIENTATION_180:	return rot180;
	case ORIENTATION_270:	return rot270;
	default:				return rot0;
	}
}

Image* Context::createImage( const lang::String& fileName )
{
	// The stream lives only for this call, so the overload must read what it needs before it
	// returns.
	io::FileInputStream in( fileName );
	return createImage( in, fileName );
}

Image* Context::createImageFromAppData( const lang::String& fileName )
{
	io::AppDataInputStream in( fileName );
	return createImage( in, fileName );
}

} // gr
