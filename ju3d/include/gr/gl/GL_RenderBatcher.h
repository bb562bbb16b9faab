#ifndef GR_GL_RENDERBATCHER_H
#define GR_GL_RENDERBATCHER_H

#include <gr/RenderState2D.h>
#include <lang/Array.h>
#include <math/float2.h>
#include <math/float3.h>
#include <math/float4.h>

namespace gr
{

class Context;
class Image;
class Primitive;
class Shader;

/**
 * 2D batcher of the OpenGL 2 context: collects consecutive compatible 2D
 * items (same type, image, clip, alpha and, for lines, width) and draws
 * each collection with one dynamic primitive and the shader of its first
 * item. Lines are drawn as line lists; quads as indexed triangle lists, four
 * vertices and six 16-bit indices each. The statistics count a quad as the
 * six vertices of its two triangles. The vertex arrays keep their capacity
 * between batches, so a steady frame allocates nothing.
 *
 * The image and shader of the pending batch are not counted: an image
 * flushes the batcher before it goes, and the shaders are the context's.
 */
class GL_RenderBatcher
{
public:
	enum Type
	{
		/** Two vertices. */
		TYPE_LINE	= 0,
		/** Four coloured vertices. */
		TYPE_FILL	= 1,
		/** Four textured vertices. */
		TYPE_SPRITE	= 2
	};

	explicit GL_RenderBatcher( Context* context );

	/**
	 * One item of 2 (lines) or 4 (quads) vertices; texCoords and colors
	 * (red, green, blue, alpha in 0..255) may be null. Flushes first when
	 * the item does not batch with the pending ones.
	 */
	void				render( Type type, Shader* shader, const math::float3* positions, const math::float2* texCoords,
							const math::float4* colors, Image* image, int lineWidth );

	/** True when the batch is empty or the item matches it (the shader is not compared). */
	bool				isBatchable( Type type, Image* image, int lineWidth, const RenderState2D& state ) const;

	/**
	 * Appends an item without checking: the two vertices of a line or the four
	 * corners of a quad, drawn as the two triangles 0, 1, 2 and 2, 1, 3.
	 */
	void				add( Type type, Shader* shader, const math::float3* positions, const math::float2* texCoords,
							const math::float4* colors, Image* image, int lineWidth );

	/**
	 * Draws and empties the pending batch. An exception while drawing ends
	 * the pass and the shader, empties the batch and leaves the batcher
	 * usable before it passes on.
	 */
	void				flush();

	/** Empties the batch without drawing and allows flushing. */
	void				reset();

	void				enableFlushing( bool enabled )		{m_flushing = enabled;}
	bool				flushingEnabled() const				{return m_flushing;}

	/** Image of the pending batch, null when none. */
	Image*				getImage() const					{return m_image;}
	/** Shader of the pending batch, null when none. */
	Shader*				getShader() const					{return m_shader;}
	Type				type() const						{return m_type;}
	int					lineWidth() const					{return m_lineWidth;}
	/** The 2D state copied when the batch's first item arrived. */
	const RenderState2D&	state() const					{return m_state;}

	/**
	 * Pending vertices (two a line, four a quad): positions in normalised
	 * device coordinates, texture coordinates and colours.
	 */
	const lang::Array<math::float3>&	positions() const	{return m_positions;}
	const lang::Array<math::float2>&	texCoords() const	{return m_texCoords;}
	const lang::Array<math::float4>&	colors() const		{return m_colors;}

private:
	RenderState2D				m_state;
	Type						m_type;
	Context*					m_context;
	Image*						m_image;
	Shader*						m_shader;
	int							m_lineWidth;
	lang::Array<math::float3>	m_positions;
	lang::Array<math::float2>	m_texCoords;
	lang::Array<math::float4>	m_colors;
	bool						m_flushing;
	lang::Array<unsigned short>	m_quadIndices;

	/** Most quads one draw addresses: a primitive holds at most 65535 indices and the pool rounds up to 32. */
	enum { MAX_QUADS_PER_DRAW = (0xFFFF & ~31) / 6 };

	void				draw();
	/** Copies the pending vertices first..first+count (and their quads' indices) into the primitive. */
	void				fill( Primitive* p, int first, int count );
	/** The index pattern 0, 1, 2, 2, 1, 3, 4, 5, ... for at least this many quads. */
	const lang::Array<unsigned short>&	quadIndices( int quads );

	GL_RenderBatcher( const GL_RenderBatcher& );
	GL_RenderBatcher& operator=( const GL_RenderBatcher& );
};

} // gr

#endif
