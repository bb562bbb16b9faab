#ifndef GR_GL1_RENDERBATCHER_H
#define GR_GL1_RENDERBATCHER_H

#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <gr/Shader.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <math/float2.h>
#include <math/float3.h>
#include <math/float4.h>

namespace gr
{

class Context;
class Primitive;

/**
 * Collects 2D lines, filled quads and sprites into batches drawn with one
 * dynamic primitive each: lines as line lists, quads as indexed triangle
 * lists (four vertices and six 16-bit indices each). The statistics count a
 * quad as the six vertices of its two triangles.
 */
class GL1_RenderBatcher
{
public:
	enum Type
	{
		TYPE_LINE		= 0,
		TYPE_FILL		= 1,
		TYPE_SPRITE		= 2
	};

	explicit GL1_RenderBatcher( Context* context );
	~GL1_RenderBatcher();

	/** One item: 2 vertices for a line, 4 for a quad; texCoords and colors may be null. */
	void		render( Type type, Shader* shader, const math::float3* positions, const math::float2* texCoords,
					const math::float4* colors, Image* image, int lineWidth );
	bool		isBatchable( Type type, Image* image, int lineWidth, const RenderState2D& state ) const;
	void		add( Type type, Shader* shader, const math::float3* positions, const math::float2* texCoords,
					const math::float4* colors, Image* image, int lineWidth );
	/** Draws and empties the batch. */
	void		flush();
	/** Empties the batch without drawing. */
	void		reset();
	void		enableFlushing( bool enabled )		{m_flushing = enabled;}
	Image*		getImage() const					{return m_image;}
	Shader*		getShader() const					{return m_shader;}
	Type		type() const						{return m_type;}
	/** Pending vertices: two a line, four a quad. */
	int			vertexCount() const					{return m_positions.size();}

private:
	RenderState2D				m_state;
	Type						m_type;
	Context*					m_context;
	lang::Ptr<Image>			m_image;
	lang::Ptr<Shader>			m_shader;
	int							m_lineWidth;
	lang::Array<math::float3>	m_positions;
	lang::Array<math::float2>	m_texCoords;
	lang::Array<math::float4>	m_colors;
	bool						m_flushing;
	lang::Array<unsigned short>	m_quadIndices;

	/** Most quads one draw addresses: a primitive holds at most 65535 indices and the pool rounds up to 32. */
	enum { MAX_QUADS_PER_DRAW = (0xFFFF & ~31) / 6 };

	/** Copies the pending vertices first..first+count (and their quads' indices) into the primitive. */
	void		fill( Primitive* p, int first, int count );
	/** The index pattern 0, 1, 2, 2, 1, 3, 4, 5, ... for at least this many quads. */
	const lang::Array<unsigned short>&	quadIndices( int quads );

	GL1_RenderBatcher( const GL1_RenderBatcher& );
	GL1_RenderBatcher& operator=( const GL1_RenderBatcher& );
};

} // gr

#endif
