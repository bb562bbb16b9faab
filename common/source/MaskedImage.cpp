#include "MaskedImage.h"

#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/ContextObject.h>
#include <gr/Image.h>
#include <gr/Primitive.h>
#include <gr/RenderState2D.h>
#include <gr/Shader.h>
#include <gr/SurfaceFormat.h>
#include <gr/Texture.h>
#include <gr/VertexFormat.h>
#include <img/ImageReader.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Debug.h>
#include <math/float4x4.h>

#include <stdint.h>

namespace
{

/** The masking shader's name for a renderer, or null when it has none. */
const char* maskingShaderName( gr::Context::PlatformType platform )
{
	switch (platform)
	{
	case gr::Context::PLATFORM_GL2:
	case gr::Context::PLATFORM_GLES2:
		return "2d-sprite-alpha-masked";
	case gr::Context::PLATFORM_GL1:
	case gr::Context::PLATFORM_EGL:
		return "sprite-straightalpha";
	default:
		return nullptr;
	}
}

/** Whether the renderer's masking shader shows the image's colour squared. */
bool squaresColour( gr::Context::PlatformType platform )
{
	return platform == gr::Context::PLATFORM_GL1 || platform == gr::Context::PLATFORM_EGL;
}

/** For each 8-bit channel value c, the value r whose square r·r/255 comes nearest to c (the lower one on a tie). */
struct SquareRoots
{
	uint8_t	root[256];

	SquareRoots()
	{
		int r = 0;
		for (int c = 0; c < 256; ++c)
		{
			// r·r/255 grows with r: step on while the next square is nearer to c.
			while (r < 255 && r * r + (r + 1) * (r + 1) < 2 * 255 * c)
				++r;
			root[c] = uint8_t(r);
		}
	}
};

/**
 * A copy of the image file (every mip level) with each colour channel
 * replaced by its square root (SquareRoots) and alpha kept, in an image of
 * the context; null when the file cannot be read (an I/O error).
 */
lang::Ptr<gr::Image> readSquareRootImage( gr::Context* context, const lang::String& fileName )
{
	try
	{
		io::FileInputStream in( fileName );
		lang::Ptr<img::ImageReader> reader = new img::ImageReader( &in, io::guessFileFormat(fileName) );
		const gr::SurfaceFormat argb( gr::SurfaceFormat::A8R8G8B8 );
		const int levels = reader->mipLevels();
		lang::Ptr<gr::Image> image = context->createImage( reader->surfaceWidth(), reader->surfaceHeight(),
			levels - 1, argb, nullptr );
		const gr::SurfaceFormat format = image->format();
		static const SquareRoots roots;
		const uint8_t* root = roots.root;
		lang::Array<uint32_t> pixels;
		lang::Array<uint8_t> converted;
		for (int level = 0; level < levels; ++level)
		{
			const int w = reader->surfaceWidth();
			const int h = reader->surfaceHeight();
			pixels.clear();
			pixels.resize( w * h, 0u );
			reader->readSurface( pixels.begin(), w * 4, w, h, argb, nullptr, gr::SurfaceFormat() );
			for (int i = 0; i < pixels.size(); ++i)
			{
				const uint32_t p = pixels[i];
				pixels[i] = (p & 0xFF000000u) | (uint32_t(root[(p >> 16) & 0xFF]) << 16) |
					(uint32_t(root[(p >> 8) & 0xFF]) << 8) | uint32_t(root[p & 0xFF]);
			}
			const int pitch = format.getMemoryUsage( w, 1 );
			converted.clear();
			converted.resize( format.getMemoryUsage(w, h), 0 );
			format.copyPixels( converted.begin(), pitch, gr::SurfaceFormat(), nullptr, argb, pixels.begin(), w * 4,
				gr::SurfaceFormat(), nullptr, w, h );
			image->blt( 0, 0, converted.begin(), pitch, level, w, h, format, nullptr, gr::SurfaceFormat() );
		}
		return image;
	}
	catch (const io::IOException& e)
	{
		lang::Debug::printf( "Masked image %s drawn as it is: %s\n", fileName.c_str(), e.getMessage().format().c_str() );
		return nullptr;
	}
}

/** Size of the texture behind an image, or the image's own size without one. */
void textureSize( const gr::Image* image, float* width, float* height )
{
	const gr::Texture* texture = image->getTexture();
	*width = float( texture ? texture->width() : image->width() );
	*height = float( texture ? texture->height() : image->height() );
}

} // namespace

MaskedImage::MaskedImage( gr::Context* context ) :
	m_context(context),
	m_shader(),
	m_squaresColour(squaresColour(context->platform())),
	m_image(nullptr),
	m_maskImage(nullptr)
{
	if (const char* name = maskingShaderName(m_context->platform()))
		m_shader = m_context->createShader( io::PathName(m_context->shaderPath(), lang::String(name)).toString(), 0 );
}

MaskedImage::~MaskedImage()
{
}

void MaskedImage::add( float x, float y, gr::Image* image, game::Sprite* sprite )
{
	if (!image || !sprite || !sprite->getSheet() || !sprite->getSheet()->getImage())
		return;
	gr::Image* maskImage = sprite->getSheet()->getImage();
	float maskW = 0.f;
	float maskH = 0.f;
	textureSize( maskImage, &maskW, &maskH );
	if (maskW <= 0.f || maskH <= 0.f)
		return;

	const gr::RenderState2D& s = m_context->getRenderState2D();
	const float w = float( sprite->getWidth() );
	const float h = float( sprite->getHeight() );
	const float px = float( sprite->getPivotX() );
	const float py = float( sprite->getPivotY() );
	const float screenW = float( m_context->width() );
	const float screenH = float( m_context->height() );

	// Corners top-left, top-right, bottom-left, bottom-right.
	const float cornerU[4] = {0.f, w, 0.f, w};
	const float cornerV[4] = {0.f, 0.f, h, h};
	math::float4 pos[4];
	math::float4 uv[4];
	float imageW = 0.f;
	float imageH = 0.f;
	textureSize( image, &imageW, &imageH );
	const float kx = image->width() > 0 ? imageW / (float(image->width()) * float(image->width())) : 0.f;
	const float ky = image->height() > 0 ? imageH / (float(image->height()) * float(image->height())) : 0.f;
	for (int i = 0; i < 4; ++i)
	{
		const float dx = cornerU[i] - s.m_pivot.x;
		const float dy = cornerV[i] - s.m_pivot.y;
		const float rx = s.m_axisX.x * dx + s.m_axisY.x * dy;
		const float ry = s.m_axisX.y * dx + s.m_axisY.y * dy;
		const float X = x - px + s.m_pivot.x + s.m_translation.x + rx;
		const float Y = y - py + s.m_pivot.y + s.m_translation.y + ry;
		pos[i] = math::float4( X * 2.f * s.m_scale.x / screenW - 1.f, 1.f - Y * 2.f * s.m_scale.y / screenH, 0.001f, 1.f );
		uv[i] = math::float4( (x + rx) * kx, (y + ry) * ky, 0.f, 0.f );
	}

	float maxX = pos[0].x, maxY = pos[0].y, minX = pos[0].x, minY = pos[0].y;
	for (int i = 1; i < 4; ++i)
	{
		maxX = pos[i].x > maxX ? pos[i].x : maxX;
		maxY = pos[i].y > maxY ? pos[i].y : maxY;
		minX = pos[i].x < minX ? pos[i].x : minX;
		minY = pos[i].y < minY ? pos[i].y : minY;
	}
	if (maxX < -1.f || maxY < -1.f || minX >= 1.f || minY >= 1.f)
		return;

	m_image = image;
	m_maskImage = maskImage;

	static const int ORDER[6] = {0, 1, 2, 2, 1, 3};
	for (int i = 0; i < 6; ++i)
		m_positions.add( pos[ORDER[i]] );
	for (int i = 0; i < 6; ++i)
		m_imageCoords.add( uv[ORDER[i]] );

	const float left = float( sprite->getPositionInSheetX() ) / maskW;
	const float top = float( sprite->getPositionInSheetY() ) / maskH;
	const float right = (float( sprite->getPositionInSheetX() ) + w) / maskW;
	const float bottom = (float( sprite->getPositionInSheetY() ) + h) / maskH;
	m_maskCoords.add( math::float4(left, top, 0.f, 0.f) );
	m_maskCoords.add( math::float4(right, top, 0.f, 0.f) );
	m_maskCoords.add( math::float4(left, bottom, 0.f, 0.f) );
	m_maskCoords.add( math::float4(left, bottom, 0.f, 0.f) );
	m_maskCoords.add( math::float4(right, top, 0.f, 0.f) );
	m_maskCoords.add( math::float4(right, bottom, 0.f, 0.f) );
}

void MaskedImage::render()
{
	const int count = m_positions.size();
	if (count > 0 && m_shader)
	{
		const int passes = m_shader->begin();

		gr::VertexFormat format;
		format.addPosition( gr::VertexFormat::V3_32 );
		format.addTextureCoordinate( gr::VertexFormat::V2_32 );
		format.addTextureCoordinate( gr::VertexFormat::V2_32 );
		gr::Primitive* primitive = m_context->getDynamicPrimitive( gr::Primitive::PRIM_TRI, format, count, 0 );
		{
			gr::ContextObject::Lock lock( primitive, gr::ContextObject::LOCK_WRITE );
			primitive->setVertexPositions( 0, m_positions.begin(), count );
			primitive->setVertexTextureCoordinates( 0, 0, m_imageCoords.begin(), count );
			primitive->setVertexTextureCoordinates( 1, 0, m_maskCoords.begin(), count );
			primitive->setVertexRangeBegin( 0 );
			primitive->setVertexRangeEnd( count );
		}

		m_context->setOrthographicProjection();
		m_shader->setTexture( "BASEMAP", shaderImage(m_image)->getTexture() );
		m_shader->setTexture( "BASEMAP1", m_maskImage->getTexture() );
		m_shader->setFloat( "ALPHA_FACTOR", m_context->getRenderState2D().m_alpha );
		m_shader->setMatrix( "PROJTM", m_context->projectionTransform() );
		primitive->setShader( m_shader );
		const math::float4x4 identity( 1.f );
		m_shader->setMatrix( gr::Shader::WORLDTM, identity );
		m_shader->setMatrix( gr::Shader::VIEWTM, identity );

		for (int pass = 0; pass < passes; ++pass)
		{
			m_shader->beginPass( pass );
			primitive->render();
			m_shader->endPass();
		}
		m_shader->end();
	}

	m_positions.clear();
	m_imageCoords.clear();
	m_maskCoords.clear();
	m_image = nullptr;
	m_maskImage = nullptr;
}

gr::Image* MaskedImage::shaderImage( gr::Image* image )
{
	const gr::Texture* texture = m_squaresColour ? image->getTexture() : nullptr;
	if (!texture || texture->getName().length() == 0)
		return image;
	const lang::String& fileName = texture->getName();
	if (!m_rootImages.containsKey(fileName))
		m_rootImages.put( fileName, readSquareRootImage(m_context, fileName) );
	gr::Image* root = m_rootImages.get( fileName );
	return root ? root : image;
}
