#ifndef HGR_CAMERA_H
#define HGR_CAMERA_H

#include <hgr/LightSorter.h>
#include <hgr/Node.h>
#include <hgr/ViewFrustum.h>
#include <lang/Array.h>
#include <math/float3.h>
#include <math/float3x4.h>
#include <math/float4x4.h>

namespace gr
{
class Context;
class Shader;
}

namespace hgr
{

class Light;
class Visual;

/**
 * The node through which a scene is drawn. A frame (render(gr::Context*))
 * gathers every node of the camera's tree in pre-order, collects the enabled
 * lights, caches the world transform of every node together with the
 * camera's own matrices, hands the projection to the context, culls the
 * drawable nodes (class ids NODE_LINES to NODE_PARTICLESYSTEM) against the
 * view frustum, sorts the survivors near to far and calls each visible
 * visual once per shader priority, highest priority first: odd priorities
 * far to near, even ones near to far. Each step is an operation of its own,
 * which hgr::PipeSetup and the render pipes combine differently.
 *
 * While a visual draws, the camera's per-frame state is current: the cached
 * world transform of every gathered node (worldTransformOf), the camera's
 * cached world and view transforms, the view-projection matrix, the light
 * query and two scratch arrays for bone matrices that the visual being drawn
 * may resize and overwrite.
 *
 * The cache index written into each node belongs to the camera that cached
 * last: two cameras over one tree overwrite each other's indexes, so a visual
 * is to be drawn by the camera that cached it.
 *
 * The arrays keep their capacity between frames, so a steady scene draws
 * without allocation. Cameras run on the thread that owns the context.
 */
class Camera : public Node
{
public:
	/** Projection kinds. */
	enum ProjectionType
	{
		PROJECTION_PERSPECTIVE	= 0,
		PROJECTION_ORTHOGRAPHIC	= 1,
		PROJECTION_CUSTOM		= 2
	};

	/** Counters of the last cull. */
	class Statistics
	{
	public:
		/** Enabled drawable nodes looked at. */
		int		visualsTested;
		/** Of those, the ones kept as visible. */
		int		visualsKept;

		Statistics()			{reset();}
		void	reset()			{visualsTested = 0; visualsKept = 0;}
	};

	/** A visible visual with its view-space depth; ordered by the depth, smaller first. */
	class VisualSorter
	{
	public:
		Visual*		visual = nullptr;
		float		depth = 0.f;

		bool		operator<( const VisualSorter& other ) const	{return depth < other.depth;}
	};

	/** Most lights getLightsSortedByDistance returns (the shaders' light slots). */
	static constexpr int	MAX_LIGHTS = 8;
	/** Priority range of render(gr::Context*). */
	static constexpr int	MIN_PRIORITY = -100;
	static constexpr int	MAX_PRIORITY = 100;

	/** Class id NODE_CAMERA, perspective projection, default frustum, identity matrices. */
	Camera();

	/**
	 * Copies the node (with its subtree), the frustum, the four matrices and
	 * the projection type; the arrays start empty and no light sorter is in
	 * use.
	 */
	Camera( const Camera& other );

	~Camera() override;

	Node*						clone() const override;

	// --- projection ---------------------------------------------------------

	void						setPerspectiveProjection()				{m_projectionType = PROJECTION_PERSPECTIVE;}
	void						setOrthographicProjection()				{m_projectionType = PROJECTION_ORTHOGRAPHIC;}
	/** Projection type PROJECTION_CUSTOM with this matrix. */
	void						setCustomProjection( const math::float4x4& projection );
	ProjectionType				projectionType() const					{return ProjectionType(m_projectionType);}
	const math::float4x4&		customProjection() const				{return m_projection;}

	void						setVerticalFov( float angle )			{m_frustum.setVerticalFov( angle );}
	void						setHorizontalFov( float angle )			{m_frustum.setHorizontalFov( angle );}
	void						setFront( float front )					{m_frustum.setFront( front );}
	void						setBack( float back )					{m_frustum.setBack( back );}
	float						front() const							{return m_frustum.front();}
	float						back() const							{return m_frustum.back();}
	float						horizontalFov() const					{return m_frustum.horizontalFov();}
	float						verticalFov() const						{return m_frustum.verticalFov();}

	const ViewFrustum&			frustum() const							{return m_frustum;}
	ViewFrustum&				frustum()								{return m_frustum;}

	/** The inverse of worldTransform(), computed now (not the cached matrix). */
	math::float3x4				viewTransform() const;

	/** Negates column 0 of the local transform's 3x3 part; twice restores it. */
	void						mirrorXAxis();

	// --- drawing ------------------------------------------------------------

	/**
	 * Draws the camera's whole tree for one frame: the stored angle scaled and
	 * biased by the context's getFovScaleBias() for the frame, the X axis
	 * mirrored on "n3d", nodes and lights gathered, transforms cached, visuals
	 * culled, and the priority render over -100..100. The angle and the
	 * local transform are restored afterwards, also when a visual throws.
	 */
	void						render( gr::Context* context );

	/**
	 * Caches the world transform of every node (a parent must come before
	 * its children; the node's m_cacheIndex becomes its entry), applies the
	 * context's custom model transform when enabled, takes the context's
	 * aspect into the frustum, caches the camera's world and view transforms,
	 * sets the projection on the context, and (except on "n3d") the
	 * view-projection matrix.
	 */
	void						cacheTransforms( gr::Context* context, const lang::Array<Node*>& nodes );

	/**
	 * Fills visuals with the enabled drawable nodes of nodes that pass the
	 * frustum test, nearest first (an unstable sort: equal depths in no
	 * defined order). No test with the orthographic projection or for a bound
	 * radius of Visual::MAX_BOUND.
	 */
	void						cullVisuals( const lang::Array<Node*>& nodes, lang::Array<Visual*>& visuals );

	/**
	 * Calls render(context, this, p) of every visual for every priority p
	 * of priorities within min..max, in the list's order; odd priorities
	 * from the last visual to the first, even ones from the first to the
	 * last. lights answers getLightsSortedByDistance meanwhile.
	 */
	void						render( gr::Context* context, int min, int max, const lang::Array<Visual*>& visuals,
									const lang::Array<int>& priorities, LightSorter* lights );

	/**
	 * The enabled lights nearest to position, nearest first, at most
	 * MAX_LIGHTS, from the light sorter of the running priority render; an
	 * empty list outside one. Valid until the next query.
	 */
	const lang::Array<Light*>&	getLightsSortedByDistance( const math::float3& position ) const;

	// --- per-frame state for the visuals --------------------------------------

	/**
	 * The world transform cached for node in this frame (the entry at its
	 * m_cacheIndex). A node whose index lies outside the cache (never cached,
	 * or cached by a camera with a larger tree) gets its world transform
	 * computed now.
	 */
	math::float3x4				worldTransformOf( const Node* node ) const;

	/** World transforms of the gathered nodes; a node's m_cacheIndex is its index. */
	const lang::Array<math::float3x4>&	worldTransforms() const			{return m_worldTransforms;}
	/** The camera's world transform as cached by the last cacheTransforms (its translation is the camera position). */
	const math::float3x4&		cachedWorldTransform() const			{return m_worldTransform;}
	/** The inverse of cachedWorldTransform(). */
	const math::float3x4&		cachedViewTransform() const				{return m_viewTransform;}
	/** The context's projection times the cached view transform (not updated on "n3d"). */
	const math::float4x4&		viewProjectionTransform() const			{return m_viewProjection;}

	/** Scratch bone matrices lent to the visual being drawn. */
	lang::Array<math::float4x4>&	boneMatrices()						{return m_boneMatrices;}
	/** Scratch pointers into boneMatrices() lent to the visual being drawn. */
	lang::Array<math::float4x4*>&	boneMatrixPointers()				{return m_boneMatrixPointers;}

	/** Counters of the last cull. */
	const Statistics&			statistics() const						{return m_statistics;}

	/** What the last render(gr::Context*) gathered. */
	const lang::Array<Node*>&	nodes() const							{return m_nodes;}
	const lang::Array<Visual*>&	visuals() const							{return m_visuals;}
	const lang::Array<gr::Shader*>&	shaders() const						{return m_shaders;}
	const lang::Array<int>&		priorities() const						{return m_priorities;}

private:
	Statistics						m_statistics;
	ViewFrustum						m_frustum;
	math::float3x4					m_worldTransform;
	math::float3x4					m_viewTransform;
	math::float4x4					m_projection;
	math::float4x4					m_viewProjection;
	lang::Array<math::float4x4>		m_boneMatrices;
	lang::Array<math::float4x4*>	m_boneMatrixPointers;
	lang::Array<math::float3x4>		m_worldTransforms;
	lang::Array<Node*>				m_nodes;
	lang::Array<Visual*>			m_visuals;
	lang::Array<gr::Shader*>		m_shaders;
	lang::Array<int>				m_priorities;
	LightSorter						m_lightSorter;
	LightSorter*					m_lights;
	lang::Array<VisualSorter>		m_sortBuffer;
	int								m_projectionType;
	/** Answer of getLightsSortedByDistance outside a priority render. */
	lang::Array<Light*>				m_noLights;

	Camera& operator=( const Camera& );
};

} // hgr

#endif
