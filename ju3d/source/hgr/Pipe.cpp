/*
 * Supplies what render pipes share: a required setup, a quad that covers the whole target, and the
 * loop that draws it. A quad from createOverlayPrimitive() is meant to be kept and passed to
 * renderOverlay() with a shader and, where needed, a texture.
 */
#include <hgr/Pipe.h>

#include <hgr/PipeSetup.h>
#include <gr/Context.h>
#include <gr/ContextObject.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <gr/VertexFormat.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <math/float4.h>

namespace hgr
{

Pipe::Pipe( PipeSetup* setup ) :
	m_setup(setup)
{
	// Refused here so that no pipe exists without a setup.
	if (!setup)
		throw lang::Exception( lang::Format("A render pipe needs a pipe setup") );
}

Pipe::~Pipe()
{
}

lang::Ptr<gr::Primitive> Pipe::createOverlayPrimitive( gr::Context* context, int width, int height )
{
	gr::VertexFormat format;
	format.addPosition( gr::VertexFormat::V3_32 ).addTextureCoordinate( gr::VertexFormat::V2_32 );
	lang::Ptr<gr::Primitive> quad = context->createPrimitive( gr::Primitive::PRIM_TRISTRIP, format, 4, 0,
		gr::Context::USAGE_STATIC );

	// Top left, top right, bottom left, bottom right: in this order the strip's two triangles
	// share the diagonal and fill the square from -1 to 1.
	const math::float4 positions[4] = {
		math::float4( -1.f, 1.f, 0.001f, 1.f ),
		math::float4( 1.f, 1.f, 0.001f, 1.f ),
		math::float4( -1.f, -1.f, 0.001f, 1.f ),
		math::float4( 1.f, -1.f, 0.001f, 1.f ),
	};
	math::float4 texCoords[4];
	if (context->platform() == gr::Context::PLATFORM_DX)
	{
		// Texel centres: half a texel of the target in from the top-left corner.
		const float du = 0.5f / float(width);
		// A height of 600 gives about 0.00083. Neither size may be 0 on this platform.
		const float dv = 0.5f / float(height);
		texCoords[0] = math::float4( du, dv, 0.f, 0.f );
		texCoords[1] = math::float4( 1.f + du, dv, 0.f, 0.f );
		texCoords[2] = math::float4( du, 1.f + dv, 0.f, 0.f );
		texCoords[3] = math::float4( 1.f + du, 1.f + dv, 0.f, 0.f );
	}
	else
	{
		// Textures start at the bottom row.
		texCoords[0] = math::float4( 0.f, 1.f, 0.f, 0.f );
		texCoords[1] = math::float4( 1.f, 1.f, 0.f, 0.f );
		texCoords[2] = math::float4( 0.f, 0.f, 0.f, 0.f );
		texCoords[3] = math::float4( 1.f, 0.f, 0.f, 0.f );
	}

	{
		// The inner block releases the lock before the quad is returned.
		gr::ContextObject::Lock lock( quad, gr::ContextObject::LOCK_WRITE );
		quad->setVertexPositions( 0, positions, 4 );
		quad->setVertexTextureCoordinates( 0, 0, texCoords, 4 );
	}
	return quad;
}

void Pipe::renderOverlay( gr::Primitive* quad, gr::Shader* shader, gr::Texture* texture )
{
	if (!quad || !shader)
		throw lang::Exception( lang::Format("Overlay drawing needs a quad and a shader") );
	// Without a texture the shader keeps its present BASEMAP.
	if (texture)
		shader->setTexture( "BASEMAP", texture );
	quad->setShader( shader );
	// The shader decides how often the quad is drawn.
	const int passes = shader->begin();
	for (int i = 0; i < passes; ++i)
	{
		shader->beginPass( i );
		quad->render();
		shader->endPass();
	}
	shader->end();
}

} // hgr
