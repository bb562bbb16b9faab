/*
 * Draws images seen through sprite-shaped masks, using a two-texture shader chosen by the
 * renderer's platform. Quads are gathered in add() as three parallel vertex arrays and drawn as
 * one triangle batch by render(), which then empties them. Position, rotation and scale are taken
 * from the 2D render state when a quad is added, but alpha is read only when the batch is drawn. A
 * batch has a single image and mask pair, the one stored by the latest quad accepted, so quads
 * needing other textures belong in a batch of their own.
 */
#include "MaskedImage.h"

#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/ContextObject.h>
#include <gr/Image.h>
#include <gr/Primitive.h>
#include <gr/RenderState2D.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <gr/VertexFormat.h>
#include <io/PathName.h>
#include <math/float4x4.h>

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
	m_image(nullptr),
	m_maskImage(nullptr)
{
	// Without a shader name m_shader stays empty, and render() then discards its quads undrawn.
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
	// The mask coordinates below are divided by these sizes.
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
	// A zero image width gives factor 0 instead of a division by zero. With image and texture both
	// 256 wide, kx is 1/256, so x + rx = 64 gives u = 0.25.
	const float kx = image->width() > 0 ? imageW / (float(image->width()) * float(image->width())) : 0.f;
	const float ky = image->height() > 0 ? imageH / (float(image->height()) * float(image->height())) : 0.f;
	for (int i = 0; i < 4; ++i)
	{
		// Rotation and skew act around the state's pivot, which is subtracted here and added back
		// in X and Y.
		const float dx = cornerU[i] - s.m_pivot.x;
		const float dy = cornerV[i] - s.m_pivot.y;
		const float rx = s.m_axisX.x * dx + s.m_axisY.x * dy;
		const float ry = s.m_axisX.y * dx + s.m_axisY.y * dy;
		const float X = x - px + s.m_pivot.x + s.m_translation.x + rx;
		const float Y = y - py + s.m_pivot.y + s.m_translation.y + ry;
		// Maps pixels to clip space with y pointing up: on a screen 800 wide at scale 1, X = 0
		// gives -1, 400 gives 0 and 800 gives 1.
		pos[i] = math::float4( X * 2.f * s.m_scale.x / screenW - 1.f, 1.f - Y * 2.f * s.m_scale.y / screenH, 0.001f, 1.f );
		// The state's translation is left out, so it moves the quad without changing the part of
		// the image shown; changing x or y does both.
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
	// Tests the bounding box of the transformed corners, so a rotated quad is dropped only when
	// its whole box is outside. Returning before anything is stored keeps the batch's current
	// image pair.
	if (maxX < -1.f || maxY < -1.f || minX >= 1.f || minY >= 1.f)
		return;

	m_image = image;
	m_maskImage = maskImage;

	// Two triangles sharing the edge from top-right to bottom-left. The mask coordinates below are
	// written out in this same order and must change with it.
	static const int ORDER[6] = {0, 1, 2, 2, 1, 3};
	for (int i = 0; i < 6; ++i)
		m_positions.add( pos[ORDER[i]] );
	for (int i = 0; i < 6; ++i)
		m_imageCoords.add( uv[ORDER[i]] );

	// The sprite's rectangle within its sheet, as fractions of the mask texture: x 64 and width 32
	// in a 256 wide texture give 0.25 to 0.375.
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
	// A count above zero also means that add() has set both image pointers, which are dereferenced
	// below.
	if (count > 0 && m_shader)
	{
		const int passes = m_shader->begin();

		gr::VertexFormat format;
		format.addPosition( gr::VertexFormat::V3_32 );
		format.addTextureCoordinate( gr::VertexFormat::V2_32 );
		format.addTextureCoordinate( gr::VertexFormat::V2_32 );
		gr::Primitive* primitive = m_context->getDynamicPrimitive( gr::Primitive::PRIM_TRI, format, count, 0 );
		{
			// The inner block limits the lock's lifetime, so the vertex data is released before
			// the primitive is rendered.
			gr::ContextObject::Lock lock( primitive, gr::ContextObject::LOCK_WRITE );
			primitive->setVertexPositions( 0, m_positions.begin(), count );
			primitive->setVertexTextureCoordinates( 0, 0, m_imageCoords.begin(), count );
			primitive->setVertexTextureCoordinates( 1, 0, m_maskCoords.begin(), count );
			primitive->setVertexRangeBegin( 0 );
			primitive->setVertexRangeEnd( count );
		}

		m_context->setOrthographicProjection();
		m_shader->setTexture( "BASEMAP", m_image->getTexture() );
		m_shader->setTexture( "BASEMAP1", m_maskImage->getTexture() );
		m_shader->setFloat( "ALPHA_FACTOR", m_context->getRenderState2D().m_alpha );
		m_shader->setMatrix( "PROJTM", m_context->projectionTransform() );
		primitive->setShader( m_shader );
		// The corners were already transformed in add(); a world or view matrix here would move
		// them a second time.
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

	// Runs even when nothing was drawn, so quads do not pile up from call to call when there is no
	// shader.
	m_positions.clear();
	m_imageCoords.clear();
	m_maskCoords.clear();
	m_image = nullptr;
	m_maskImage = nullptr;
}
