/*
 * Collects sprites, lines and other quads with matching state and draws them together. render()
 * flushes the pending batch when a new item doesn't fit, then adds the item; flush() draws through
 * a dynamic primitive of the context and empties the batch whatever happens. The shader, image and
 * 2D state of the first item hold for the whole batch.
 */
#include <gr/gl/GL_RenderBatcher.h>
#include <gr/gl/GL_State.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <GL/glew.h>
#include <string.h>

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
	// An empty batch takes anything, as add() then adopts the state of the new item.
	if (m_positions.empty())
		return true;
	// Translation and angle are not compared because positions arrive already transformed. The
	// shader isn't compared either: the batch is drawn with that of its first item.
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
	// Lines keep their two vertices; a quad keeps its four corners, drawn as the
	// triangles 0, 1, 2 and 2, 1, 3 through the index pattern of draw().
	const int count = type == TYPE_LINE ? 2 : 4;
	for (int i = 0; i < count; ++i)
	{
		m_positions.add( positions[i] );
		// fill() reads these arrays with the same index as the positions, so the items of one
		// batch must either all bring texture coordinates or all go without; the same holds for
		// colors.
		if (texCoords)
			m_texCoords.add( texCoords[i] );
		if (colors)
			m_colors.add( colors[i] );
	}
}

void GL_RenderBatcher::flush()
{
	// Stops a flush that is reached again from within draw(), which would draw the same items
	// twice.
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

const lang::Array<unsigned short>& GL_RenderBatcher::quadIndices( int quads )
{
	const int count = quads * 6;
	int i = m_quadIndices.size();
	if (i < count)
	{
		m_quadIndices.resize( count );
		static const unsigned short ORDER[6] = { 0, 1, 2, 2, 1, 3 };
		// The pattern repeats with 4 added per quad, so quad 1 gets 4, 5, 6, 6, 5, 7. The array is
		// kept between batches and only ever grows; entries already computed remain valid.
		for (; i < count; ++i)
			m_quadIndices[i] = static_cast<unsigned short>( i / 6 * 4 + ORDER[i % 6] );
	}
	return m_quadIndices;
}

// Copies count vertices from index first to the start of the primitive. Each part begins at vertex
// 0 again, so the same quad indices serve all of them.
void GL_RenderBatcher::fill( Primitive* p, int first, int count )
{
	ContextObject::Lock lock( p, ContextObject::LOCK_WRITE );
	p->setVertexData( VertexFormat::DT_POSITION, 0, m_positions.begin() + first, VertexFormat::V3_32, count );
	if (!m_texCoords.empty())
		p->setVertexData( VertexFormat::DT_TEX0, 0, m_texCoords.begin() + first, VertexFormat::V2_32, count );
	if (!m_colors.empty())
		p->setVertexData( VertexFormat::DT_DIFFUSE, 0, m_colors.begin() + first, VertexFormat::V4_32, count );
	// The ranges limit drawing to what was just written, as the last part may be smaller than the
	// primitive.
	p->setVertexRangeBegin( 0 );
	p->setVertexRangeEnd( count );
	if (m_type != TYPE_LINE)
	{
		const int indices = count / 4 * 6;
		unsigned short* data = 0;
		int pitch = 0;
		p->getIndexDataPtr( &data, &pitch );
		memcpy( data, quadIndices(count / 4).begin(), sizeof(unsigned short) * size_t(indices) );
		p->setIndexRangeBegin( 0 );
		p->setIndexRangeEnd( indices );
	}
}

void GL_RenderBatcher::draw()
{
	VertexFormat format;
	format.addPosition( VertexFormat::V3_32 );
	if (!m_texCoords.empty())
		format.addTextureCoordinate( VertexFormat::V2_32 );
	if (!m_colors.empty())
		format.addDiffuse( VertexFormat::V4_8 );

	// Quads are indexed: four vertices and six 16-bit indices each. A batch of
	// more quads than one primitive's indices can address is drawn in parts.
	const int n = m_positions.size();
	const bool quads = m_type != TYPE_LINE;
	const int perDraw = quads && n > MAX_QUADS_PER_DRAW * 4 ? MAX_QUADS_PER_DRAW * 4 : n;
	Primitive* p = m_context->getDynamicPrimitive( quads ? Primitive::PRIM_TRI : Primitive::PRIM_LINE,
		format, perDraw, quads ? perDraw / 4 * 6 : 0 );
	// A batch that fits is filled once and reused by all passes; a split one is refilled for each
	// part within every pass.
	if (perDraw == n)
		fill( p, 0, n );

	// Uses the clip rectangle saved with the batch, as the context's state may already be that of
	// the next item.
	m_context->setClipRect( m_state.m_clipRect );
	m_context->setOrthographicProjection();

	if (m_type == TYPE_LINE)
	{
		// OpenGL refuses widths of 0 or less: such a line is drawn one pixel wide.
		const float width = m_lineWidth > 0 ? float(m_lineWidth) : 1.f;
		// The last width set is remembered, so OpenGL is called only on a change.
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

	// The counters describe each pass as one draw of the batch's triangle list
	// (six vertices a quad), however many indexed draws it takes.
	Context::Statistics& stats = m_context->m_statistics;
	const int64_t listVertices = quads ? int64_t(n) / 4 * 6 : int64_t(n);

	const int passes = shader->begin();
	shader->setMatrix( Shader::PROJTM, m_context->projectionTransform() );
	for (int i = 0; i < passes; ++i)
	{
		shader->beginPass( i );
		const Context::Statistics before = stats;
		try
		{
			for (int first = 0; first < n; first += perDraw)
			{
				if (perDraw != n)
					fill( p, first, n - first < perDraw ? n - first : perDraw );
				p->render();
			}
		}
		catch ( ... )
		{
			// A second failure while closing the pass is swallowed, so the caller gets the
			// exception that came first.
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
		// Overwrites what p->render() counted: 10 quads are 40 stored vertices but add 60 here,
		// and one draw call even when split.
		stats.vertices = before.vertices + listVertices;
		stats.triangles = before.triangles + listVertices - 2;
		stats.drawCalls = before.drawCalls + 1;
		shader->endPass();
	}
	shader->end();
}

void GL_RenderBatcher::reset()
{
	m_positions.clear();
	m_texCoords.clear();
	m_colors.clear();
	// flush() takes a batch with neither image nor shader as empty.
	m_image = 0;
	m_shader = 0;
	m_flushing = true;
}

} // gr
