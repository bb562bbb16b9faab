#ifndef HGR_LIGHT_H
#define HGR_LIGHT_H

#include <hgr/Node.h>
#include <math/float3.h>

namespace hgr
{

/**
 * A light node: type (in bits 2-3 of the flag word), colour, cone and
 * distance falloff. Its position is the translation of its world transform.
 *
 * The cone setters store the cosine of the angle they are given, while the
 * default outer cosine is that of half of MAX_CONE_ANGLE; illuminate()
 * applies no cone factor, for spot lights neither.
 */
class Light : public Node
{
public:
	/** Light types; only the spot light's cone matters. */
	enum Type
	{
		TYPE_DIRECT		= 1,
		TYPE_OMNI		= 2,
		TYPE_SPOT		= 3
	};

	/** Falloff distance meaning "no falloff"; larger values are stored as this. */
	static constexpr float	MAX_RANGE = 1e9f;
	/** Widest cone angle (0.999 pi). */
	static constexpr float	MAX_CONE_ANGLE = 3.1384511f;

	math::float3			m_color;
	float					m_farAttenStart;
	float					m_farAttenEnd;
	/** Radians. */
	float					m_innerCone;
	/** Radians. */
	float					m_outerCone;
	float					m_cosInnerCone;
	float					m_cosOuterCone;

	/** Class id NODE_LIGHT, type TYPE_OMNI, white, no falloff, cone 0 to MAX_CONE_ANGLE. */
	Light();

	/** Copies the node part (with the subtree; the type travels in the flag word) and every light value. */
	Light( const Light& other );

	Node*					clone() const override;

	/** Replaces bits 2-3 of the flag word. */
	void					setType( Type type );
	Type					type() const				{return Type((m_flags & NODE_LIGHTTYPE_MASK) >> NODE_LIGHTTYPE_SHIFT);}

	void					setColor( const math::float3& color )	{m_color = color;}
	const math::float3&		color() const				{return m_color;}

	/** Stores the angle and its cosine. */
	void					setInnerCone( float angle );
	/** Stores the angle and its cosine. */
	void					setOuterCone( float angle );
	float					innerCone() const			{return m_innerCone;}
	float					outerCone() const			{return m_outerCone;}

	/** Stores the distance, at most MAX_RANGE. */
	void					setFarAttenStart( float distance );
	/** Stores the distance, at most MAX_RANGE. */
	void					setFarAttenEnd( float distance );
	float					farAttenStart() const		{return m_farAttenStart;}
	float					farAttenEnd() const			{return m_farAttenEnd;}

	/**
	 * Distance falloff: 1 when the falloff end is not below MAX_RANGE; 0 from
	 * the end on; t^2 (3 - 2t) with t = (end - d) / (end - start) between
	 * start and end; 1 up to the start.
	 */
	float					applyDistanceAtten( float distance ) const;

	/**
	 * Cone falloff for the cosine c between the spot axis and the direction to
	 * the lit point: 1 unless a spot light; 0 below the outer cosine, 1 from
	 * the inner cosine on, t^2 (3 - 2t) between (t running from the outer to
	 * the inner cosine).
	 */
	float					applyShapeAtten( float cosAngle ) const;

	/**
	 * Diffuse light reaching a surface point with the given normal: zero for
	 * a disabled light, for a point at or beyond the falloff end or closer
	 * than 1e-9, and for a light behind the surface; otherwise the colour
	 * times the cosine to the normal times the distance falloff.
	 */
	void					illuminate( const math::float3& point, const math::float3& normal, math::float3* result ) const;
};

} // hgr

#endif
