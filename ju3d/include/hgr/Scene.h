#ifndef HGR_SCENE_H
#define HGR_SCENE_H

#include <hgr/Node.h>
#include <hgr/TransformAnimationSet.h>
#include <hgr/UserPropertySet.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float3.h>
#include <math/float3x4.h>

namespace gr
{
class Context;
}

namespace hgr
{

class Camera;
class Mesh;
class ResourceManager;

/**
 * The root node of a 3D scene: owns the scene's transform animations (node
 * name to animation), its user properties (object name to property text) and
 * its fog settings, and loads whole scene files (".hgr", see
 * SceneInputStream for the bytes).
 *
 * Loading builds the node tree (meshes, cameras, lights, dummies, line sets
 * and plain nodes), attaches primitives with their materials and textures to
 * the meshes, gives every mesh the one enabled light nearest to it, wires the
 * skinning bones and applies the user properties ("perspectivecorrection"
 * and "billboard" on meshes; "particle" and "time" on any node attach a
 * particle system with a start delay).
 *
 * Used from the thread that owns the rendering context; nothing is locked.
 */
class Scene : public Node
{
public:
	/**
	 * Fog of the scene as the default render pipe applies it: FOG_LINEAR fades
	 * from the start to the end distance; any other value means no fog. Files
	 * may store any byte here; it is kept as read.
	 */
	enum FogType : int
	{
		FOG_NONE		= 0,
		FOG_LINEAR		= 1
	};

	/** Load-time record: a skinning bone of a mesh record (node index into the file's node list). */
	class MeshBone
	{
	public:
		int					nodeIndex = 0;
		math::float3x4		inverseRestTransform;
	};

	/** Load-time record: a mesh and how many of the MeshBone records, in order, are its bones. */
	class MeshBoneCount
	{
	public:
		Mesh*				mesh = nullptr;
		int					boneCount = 0;
	};

private:
	lang::Ptr<TransformAnimationSet>	m_animations;
	lang::Ptr<UserPropertySet>			m_userProperties;

public:
	/** Fog colour, (1, 1, 1) by default. */
	math::float3			m_fogColor;
	/** Fog start distance, 0 by default. */
	float					m_fogStart;
	/** Fog end distance, 1000 by default. */
	float					m_fogEnd;
	/** FOG_NONE by default. */
	FogType					m_fogType;

	/** An empty scene: class id NODE_SCENE, no animation set, no properties, default fog. */
	Scene();

	/**
	 * Loads the scene file fileName (see SceneInputStream for the bytes):
	 * fog, textures, materials, primitives, meshes, cameras, lights, dummies,
	 * line sets, plain nodes, transform animations and user properties, in
	 * file order; then links the hierarchy (each node first among its
	 * parent's children, so siblings end up reversed), attaches the bones,
	 * gives every mesh the one enabled light nearest to its box centre and
	 * applies the user properties. The scene's name becomes fileName.
	 *
	 * resources null means DefaultResourceManager::get(context). An empty
	 * texture, shader or particle path stands for the folder of the file;
	 * particle systems get the texture and shader paths as given.
	 *
	 * @exception io::DataCorruptedException for a damaged file or content
	 *   out of range (the message begins "Failed to load scene" and names the
	 *   file, or names the platform or user property that was refused)
	 * @exception io::IOException when the file cannot be read or a path is
	 *   too long
	 * Failures of the resource manager and the context pass through. A load
	 * that fails releases everything it made.
	 */
	Scene( gr::Context* context, const lang::String& fileName, ResourceManager* resources,
		const lang::String& texturePath, const lang::String& shaderPath, const lang::String& particlePath );

	/** Copies the node part (with the subtree) and the fog; shares the animation and property sets. */
	Scene( const Scene& other );

	~Scene() override;

	/** A new copy (see the copy constructor). */
	Node*						clone() const override;

	/**
	 * Node::printHierarchy, then, when there are user properties, for every
	 * node in pre-order its name and property text through the debug log.
	 */
	void						printHierarchy() const override;

	void						setFog( FogType type, float start, float end, const math::float3& color );
	FogType						fogType() const					{return m_fogType;}
	float						fogStart() const				{return m_fogStart;}
	float						fogEnd() const					{return m_fogEnd;}
	const math::float3&			fogColor() const				{return m_fogColor;}

	/** The animation set, or null. */
	TransformAnimationSet*		transformAnimations() const		{return m_animations;}
	/** The user property set, or null. */
	UserPropertySet*			userProperties() const			{return m_userProperties;}

	/**
	 * The first camera in pre-order from the scene; without one, a new camera
	 * linked under the scene (as its first child).
	 */
	Camera*						camera();

	/**
	 * With an animation set: every node in pre-order from the scene (the
	 * scene included) whose name has an animation gets the animation's
	 * transform at time. Then every particle system below the scene, in
	 * pre-order, is advanced by dt.
	 */
	void						applyAnimations( float time, float dt );

	/**
	 * Moves every child of other under this scene (each is linked first, so
	 * the moved children end up in reverse order); a child that holds this
	 * scene in its subtree stays where it is. Then other's animations are
	 * merged into this scene's set, or this scene shares other's set when it
	 * has none. Merging a scene into itself (or null) does nothing.
	 */
	void						merge( Scene* other );

	/**
	 * Unlinks every camera and light without children (walking in pre-order);
	 * cameras and lights with children stay.
	 */
	void						removeLightsAndCameras();

	/**
	 * The box, in the scene's own coordinates, around the bound boxes of the
	 * visuals below the scene (lines, meshes, other visuals and particle
	 * systems) whose box is local and bounded (radius below
	 * Visual::MAX_BOUND); (0, 0, 0)-(0, 0, 0) when there is none.
	 */
	void						getBoundBox( math::float3* boxMin, math::float3* boxMax ) const;

private:
	Scene& operator=( const Scene& );
};

} // hgr

#endif
