#ifndef HGR_LINES_H
#define HGR_LINES_H

#include <hgr/Visual.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float3.h>
#include <math/float3x4.h>
#include <math/float4.h>

namespace gr
{
class Shader;
}

namespace hgr
{

/**
 * A visual of coloured 3D line segments, each with a colour at either end,
 * and a list of paths (pairs of integers carried along with the lines). All
 * segments are drawn in one call as a line list through one shader, written
 * every frame into a pooled dynamic primitive of the context (positions
 * V3_32, colours V4_8 stored blue, green, red, alpha), sized by the largest
 * line count reserved or drawn so far.
 *
 * The shader gets TOTALTM (not on "n3d"), WORLDTM and VIEWTM; no camera
 * position, lights or time.
 *
 * computeBound() sets the box only: a lines node keeps the always-visible
 * radius of a new visual, so it is never culled unless a caller sets a
 * radius. With no lines the box stays inverted (+1e10 to -1e10).
 */
class Lines : public Visual
{
public:
	/** A segment; colours are (red, green, blue, alpha) in 0..1. */
	class Line
	{
	public:
		math::float3		m_start;
		math::float3		m_end;
		math::float4		m_startColor;
		math::float4		m_endColor;
	};

	/** Two integers stored, copied, saved and loaded unchanged; drawing and bounds do not read them. */
	class Path
	{
	public:
		int		m_value0 = 0;
		int		m_value1 = 0;
	};

	/**
	 * Class id NODE_LINES. With a context whose platform is not "sw" the
	 * shader of that name is created (a failure of the context propagates);
	 * otherwise the node is disabled and has no shader, and never draws.
	 */
	Lines( gr::Context* context, const lang::String& shaderName );

	/** Copies the visual part (with the subtree) and both lists; shares the shader. */
	Lines( const Lines& other );

	~Lines() override;

	Node*					clone() const override;

	/**
	 * Empties both lists, grows their capacity to at least lines and paths
	 * (negative counts are taken as 0) and sizes the dynamic primitive for
	 * lines segments.
	 */
	void					reserve( int lines, int paths );

	/** Empties both lists; the primitive size stays. */
	void					removeLines();

	/** Appends a segment with one colour at both ends. */
	void					addLine( const math::float3& start, const math::float3& end, const math::float4& color );
	/** Appends a segment with a colour per end. */
	void					addLine( const math::float3& start, const math::float3& end, const math::float4& startColor,
								const math::float4& endColor );

	/** Appends a path record. */
	void					addPath( int value0, int value1 );

	int						lines() const							{return m_lines.size();}
	int						paths() const							{return m_paths.size();}
	/** @exception lang::Exception when index is not a segment's */
	const Line&				getLine( int index ) const;
	/** @exception lang::Exception when index is not a path's */
	const Path&				getPath( int index ) const;
	/** The largest line count reserved or drawn so far (the dynamic primitive holds twice as many vertices). */
	int						maxLines() const						{return m_maxLines;}
	gr::Shader*				shader() const							{return m_shader;}

	/**
	 * The twelve edges of the box min-max transformed by tm, corners numbered
	 * 0 (min.x, max.y, min.z), 1 (max.x, max.y, min.z), 2 (max.x, min.y,
	 * min.z), 3 (min.x, min.y, min.z), 4-7 the same at max.z, in the order
	 * 0-1, 1-2, 2-3, 3-0, 4-5, 5-6, 6-7, 7-4, 0-4, 1-5, 2-6, 3-7.
	 */
	void					addBox( const math::float3x4& tm, const math::float3& min, const math::float3& max,
								const math::float4& color );

	/**
	 * Two circles of segments / 2 segments each (nothing below 2 segments),
	 * in the local XY and YZ planes, transformed by tm.
	 */
	void					addSphere( const math::float3x4& tm, float radius, const math::float4& color, int segments );

	/**
	 * A cylinder about the local Y axis from 0 to height: per segment a piece
	 * of the bottom circle, of the top circle and a side line (nothing below
	 * 1 segment).
	 */
	void					addCylinder( const math::float3x4& tm, float radius, float height, const math::float4& color,
								int segments );

	/**
	 * The three axes of tm, scaled, from its translation: X red, Y green,
	 * Z blue, each with alpha 0.
	 */
	void					addBasis( const math::float3x4& tm, float scale );

	/** Draws every segment when the shader has this priority. */
	void					render( gr::Context* context, Camera* camera, int priority ) override;

	/** Appends the shader, when there is one. */
	void					getShaders( lang::Array<gr::Shader*>& shaders ) override;

	/** Box around every start and end point; the radius is left as it is. */
	void					computeBound() override;

private:
	lang::Ptr<gr::Shader>	m_shader;
	lang::Array<Line>		m_lines;
	lang::Array<Path>		m_paths;
	int						m_maxLines;

	Lines& operator=( const Lines& );
};

} // hgr

#endif
