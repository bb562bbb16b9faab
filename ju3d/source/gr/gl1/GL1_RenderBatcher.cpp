/*
 * Collects sprites and lines with matching state into vertex arrays and draws each batch as one
 * primitive. render() adds to the current batch when isBatchable() agrees and otherwise calls
 * flush() first; add() takes the batch's state from its first item. flush() copies the arrays into
 * a dynamic primitive, draws it with the batch's shader and ends in reset(). What has been
 * collected stays undrawn until something calls flush().
 */
#include <gr/gl1/GL1_RenderBatcher.h>
#include <gr/Context.h>
#include <gr/Primitive.h>
#include <gr/Texture.h>

namespace gr
{

GL1_RenderBatcher::GL1_RenderBatcher( Context* context ) :
	m_type(TYPE_SPRITE),
	m_context(context),
	m_lineWidth(1),
	m_flushing(true)
{
}

GL1_RenderBatcher::~GL1_RenderBatcher()
{
}

void GL1_RenderBatcher::render( Type type, Shader* shader, const math::float3* positions, const math::float2* texCoords,
	const math::float4* colors, Image* image, int lineWidth )
{
	if (type == TYPE_SPRITE)
		m_context->m_statistics.sprites += 1;
	if (!isBatchable(type, image, lineWidth, m_context->getRenderState2D()))
		flush();
	add( type, shader, positions, texCoords, colors, image, lineWidth );
}

bool GL1_RenderBatcher::isBatchable( Type type, Image* image, int lineWidth, const RenderState2D& state ) const
{
	// An empty batch takes anything, since add() will copy the state of its first item.
	if (m_positions.empty())
		return true;
	// Line width counts for lines alone: sprites passed with widths 1 and 3 can share a batch.
	return type == m_type &&
		(type != TYPE_LINE || lineWidth == m_lineWidth) &&
		image == m_image.ptr() &&
		state.m_clipRect == m_state.m_clipRect &&
		state.m_alpha == m_state.m_alpha;
}

void GL1_RenderBatcher::add( Type type, Shader* shader, const math::float3* positions, const math::float2* texCoords,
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
		// Corners 0 to 3 become triangles 0,1,2 and 2,1,3, which share edge 1-2 and wind the same
		// way, so two sprites make 12 vertices.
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

void GL1_RenderBatcher::flush()
{
	if (!m_flushing || (!m_image && !m_shader))
		return;
	if (m_type == TYPE_SPRITE)
		m_context->m_statistics.spriteBatches += 1;
	// m_flushing means that flush() may run. shader->begin() can call flush() again, as
	// GL1_Shader_Default does, and the cleared flag makes that inner call return at once instead
	// of drawing the batch twice.
	m_flushing = false;

	try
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
			p->setVertexData( VertexFormat::DT_POSITION, 0, m_positions.data(), VertexFormat::V3_32, n );
			if (!m_texCoords.empty())
				p->setVertexData( VertexFormat::DT_TEX0, 0, m_texCoords.data(), VertexFormat::V2_32, n );
			if (!m_colors.empty())
				p->setVertexData( VertexFormat::DT_DIFFUSE, 0, m_colors.data(), VertexFormat::V4_32, n );
			p->setVertexRangeBegin( 0 );
			p->setVertexRangeEnd( n );
		}

		// Clip rectangle and alpha come from m_state, as the context may already hold the new
		// state that ended this batch.
		m_context->setClipRect( m_state.m_clipRect );
		m_context->setOrthographicProjection();

		Shader* shader = m_shader;
		if (m_type == TYPE_LINE)
			shader->setFloat( "LINE_WIDTH", float(m_lineWidth) );
		shader->setFloat( "ALPHA_FACTOR", m_state.m_alpha );
		if (m_image)
			shader->setTexture( "BASEMAP", m_image->getTexture() );
		p->setShader( shader );

		const int passes = shader->begin();
		const math::float4x4 identity( 1.f );
		shader->setMatrix( Shader::WORLDTM, identity );
		shader->setMatrix( Shader::VIEWTM, identity );
		for (int i = 0; i < passes; ++i)
		{
			shader->beginPass( i );
			p->render();
			shader->endPass();
		}
		shader->end();
	}
	catch (...)
	{
		// A failed draw drops the batch, so the next render() starts an empty one with flushing
		// allowed again.
		reset();
		throw;
	}
	reset();
}

void GL1_RenderBatcher::reset()
{
	m_flushing = false;
	m_positions.clear();
	m_texCoords.clear();
	m_colors.clear();
	m_image = 0;
	m_shader = 0;
	m_flushing = true;
}

} // gr
