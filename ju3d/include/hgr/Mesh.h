#ifndef HGR_MESH_H
#define HGR_MESH_H

#include <hgr/Visual.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <math/float3x4.h>
#include <math/float4x4.h>

namespace gr
{
class Primitive;
}

namespace hgr
{

class Light;

/**
 * A visual of ordinary geometry: device primitives drawn in list order, each
 * with its own shader, optional skinning bones, optional lights of its own
 * and a billboard switch.
 *
 * render() draws the primitives whose shader has the priority asked for and
 * feeds each shader the standard parameters, in this order: CAMERAP,
 * TOTALTM, VIEWTMINV, VIEWPROJTM (not on "n3d"), the lights (LIGHTPi and
 * LIGHTCi), the vector "SCALEBIAS" (the primitive's position scale and bias),
 * WORLDTM, VIEWTM, TIME and, for a skinned mesh, BONEWORLDTM. The lights are
 * the mesh's own when it has any, else the camera's nearest enabled lights; a
 * disabled light writes nothing and keeps its slot number; the shaders have
 * eight slots, so lights after the eighth are not passed.
 *
 * Transforms, lights and bone matrices are computed once per render call, by
 * the first primitive that draws, and the bone matrices go into the camera's
 * scratch arrays, so drawing allocates nothing once those have grown.
 *
 * A primitive without a shader, or of a skinned mesh with a used-bone number
 * that is not below bones(), is not drawn.
 */
class Mesh : public Visual
{
public:
	/** A skinning bone: its inverse rest pose in mesh space and the node that moves it (not owned). */
	class Bone
	{
	public:
		math::float3x4		m_inverseRestTransform;
		Node*				m_node = nullptr;
	};

	/** Light slots of the shaders (LIGHTP0..LIGHTP7, LIGHTC0..LIGHTC7). */
	static constexpr int	MAX_LIGHTS = 8;

	/** Class id NODE_MESH, no primitives, bones or lights, billboard off. */
	Mesh();

	/**
	 * Copies the visual part (with the subtree), shares the primitives and
	 * lights, copies the bone records and the billboard switch.
	 */
	Mesh( const Mesh& other );

	~Mesh() override;

	Node*						clone() const override;

	/** Appends a primitive (the mesh takes a reference). */
	void						addPrimitive( gr::Primitive* primitive );
	/**
	 * Removes one primitive; the rest keep their order.
	 * @exception lang::Exception when index is not a primitive's
	 */
	void						removePrimitive( int index );
	void						removePrimitives();
	int							primitives() const					{return m_primitives.size();}
	/** @exception lang::Exception when index is not a primitive's */
	gr::Primitive*				getPrimitive( int index ) const;

	/** Appends a bone moved by node (which must outlive the mesh). */
	void						addBone( Node* node, const math::float3x4& inverseRestTransform );
	/** @exception lang::Exception when index is not a bone's */
	void						removeBone( int index );
	int							bones() const						{return m_bones.size();}
	/** @exception lang::Exception when index is not a bone's */
	Node*						getBone( int index ) const;
	/** @exception lang::Exception when index is not a bone's */
	const math::float3x4&		getBoneInverseRestTransform( int index ) const;

	/** Appends a light of the mesh's own (the mesh takes a reference). */
	void						addLight( Light* light );
	/** @exception lang::Exception when index is not a light's */
	void						removeLight( int index );
	void						removeLights();
	int							lights() const						{return m_lights.size();}
	/** @exception lang::Exception when index is not a light's */
	Light*						getLight( int index ) const;

	/** Billboard mode: the mesh turns with the camera, keeping its position and scale. */
	void						setBillBoard( bool billBoard )		{m_billBoard = billBoard;}
	bool						billBoard() const					{return m_billBoard;}

	/**
	 * Fills out[0..count-1] for bones 0..count-1 (count is limited to
	 * bones()): with M the camera's cached world transform of the bone's node
	 * times its inverse rest transform, M's 3x3 part in rows 0-2, 0 in column
	 * 3 of those rows, and (M.m03, M.m13, M.m23, 0) as row 3.
	 */
	void						getBoneMatrix4x3Array( Camera* camera, math::float4x4* out, int count ) const;

	/** Draws the primitives whose shader has this priority. */
	void						render( gr::Context* context, Camera* camera, int priority ) override;

	/** Appends the shader of every primitive, in primitive order, duplicates included. */
	void						getShaders( lang::Array<gr::Shader*>& shaders ) override;

	/**
	 * Bound box and radius from the primitives' bounds, in the mesh's own
	 * coordinates. No primitives give the zero box and radius 0; a skinned
	 * primitive (vertex format with bone weights) makes the box infinite and
	 * leaves the radius as it was.
	 */
	void						computeBound() override;

private:
	lang::Array<lang::Ptr<gr::Primitive> >	m_primitives;
	lang::Array<lang::Ptr<Light> >			m_lights;
	lang::Array<Bone>						m_bones;
	bool									m_billBoard;

	/** True when every used-bone number of the primitive is below bones(). */
	bool						usedBonesValid( const gr::Primitive* primitive ) const;

	Mesh& operator=( const Mesh& );
};

} // hgr

#endif
