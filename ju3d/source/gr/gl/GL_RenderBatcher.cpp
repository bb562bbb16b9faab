#include <gr/gl/GL_RenderBatcher.h>
#include <gr/gl/GL_State.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <GL/glew.h>

namespace gr
{

GL_RenderBatcher::GL_RenderBatcher( Context* context ) :
	m_type(TYPE_SPRITE),
	m_context(context),
	m_image(0),
	m_shader(0),
	m_lineWidth(1),
	m_flushing(true)
{
}

void GL_RenderBatcher::render( Type type, Shader* shader, const math::float3* positions, const math::float2* texCoords,
	const math::float4* colors, Image* image, int lineWidth )
{
	if (type == TYPE_SPRITE)
		m_context->m_statistics.sprites += 1;
	if (!isBatchable(type, image, lineWidth, m_context->getRenderState2D()))
		flush();
	add( type, shader, positions, texCoords, colors, image, lineWidth );
}

bool GL_RenderBatcher::isBatchable( Type type, Image* image, int lineWidth, const RenderState2D& state ) const
{
	if (m_positions.empty())
		return true;
	return type == m_type &&
		(type != TYPE_LINE || lineWidth == m_lineWidth) &&
		image == m_image &&
		state.m_clipRect == m_state.m_clipRect &&
		state.m_alpha == m_state.m_alpha;
}

void GL_RenderBatcher::add( Type type, Shader* shader, const math::float3* positions, const math::float2* texCoords,
	const math::float4* colors, Image* image, int lineWidth )
{
	if (m_positions.empty())
	{
		m_type = type;
		m_shader = shader;
		m_image = image;
		m_state = m_context->getRenderState2D();
		m_lineWidth = lineWidth;
	}
	if (type == TYPE_LINE)
	{
		for (int i = 0; i < 2; ++i)
		{
			m_positions.add( positions[i] );
			if (texCoords)
				m_texCoords.add( texCoords[i] );
			if (colors)
				m_colors.add( colors[i] );
		}
	}
	else
	{
		static const int ORDER[6] = { 0, 1, 2, 2, 1, 3 };
		for (int k = 0; k < 6; ++k)
		{
			const int i = ORDER[k];
			m_positions.add( positions[i] );
			if (texCoords)
				m_texCoords.add( texCoords[i] );
			if (colors)
				m_colors.add( colors[i] );
		}
	}
}

void GL_RenderBatcher::flush()
{
	if (!m_flushing)
		return;
	if (!m_image && !m_shader)
		return;
	if (m_type == TYPE_SPRITE)
		m_context->m_statistics.spriteBatches += 1;
	m_flushing = false;

	// Whatever fails while drawing, the batch is gone and later items can flush again.
	try
	{
		draw();
	}
	catch ( ... )
	{
		reset();
		throw;
	}
	reset();
}

void GL_RenderBatcher::draw()
{
	VertexFormat format;
	format.addPosition( VertexFormat::V3_32 );
	if (!m_texCoords.empty())
		format.addTextureCoordinate( VertexFormat::V2_32 );
	if (!m_colors.empty())
		format.addDiffuse( VertexFormat::V4_8 );

	const int n = m_positions.size();
	Primitive* p = m_context->getDynamicPrimitive( m_type == TYPE_LINE ? Primitive::PRIM_LINE : Primitive::PRIM_TRI,
		format, n, 0 );
	{
		ContextObject::Lock lock( p, ContextObject::LOCK_WRITE );
		p->setVertexData( VertexFormat::DT_POSITION, 0, m_positions.begin(), VertexFormat::V3_32, n );
		if (!m_texCoords.empty())
			p->setVertexData( VertexFormat::DT_TEX0, 0, m_texCoords.begin(), VertexFormat::V2_32, n );
		if (!m_colors.empty())
			p->setVertexData( VertexFormat::DT_DIFFUSE, 0, m_colors.begin(), VertexFormat::V4_32, n );
		p->setVertexRangeBegin( 0 );
		p->setVertexRangeEnd( n );
	}

	m_context->setClipRect( m_state.m_clipRect );
	m_context->setOrthographicProjection();

	if (m_type == TYPE_LINE)
	{
		// OpenGL refuses widths of 0 or less: such a line is drawn one pixel wide.
		const float width = m_lineWidth > 0 ? float(m_lineWidth) : 1.f;
		if (width != GL_State::sm_current.m_lineWidth)
		{
			GL_State::sm_current.m_lineWidth = width;
			glLineWidth( width );
		}
	}

	Shader* shader = m_shader;
	if (!shader)
		return;
	shader->setFloat( "ALPHA_FACTOR", m_state.m_alpha );
	if (m_image)
		shader->setTexture( "BASEMAP", m_image->getTexture() );
	p->setShader( shader );

	const int passes = shader->begin();
	shader->setMatrix( Shader::PROJTM, m_context->projectionTransform() );
	for (int i = 0; i < passes; ++i)
	{
		shader->beginPass( i );
		try
		{
			p->render();
		}
		catch ( ... )
		{
			try
			{
				shader->endPass();
				shader->end();
			}
			catch ( ... )
			{
			}
			throw;
		}
		shader->endPass();
	}
	shader->end();
}

void GL_RenderBatcher::reset()
{
	m_positions.clear();
	m_texCoords.clear();
	m_colors.clear();
	m_image = 0;
	m_shader = 0;
	m_flushing = true;
}

} // gr
