#ifndef HGR_PIPESETUP_H
#define HGR_PIPESETUP_H

#include <hgr/LightSorter.h>
#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>

namespace gr
{
class Context;
class Shader;
}

namespace hgr
{

class Camera;
class Node;
class Visual;

/**
 * The per-frame gathering of a camera, made once and read by the render
 * pipes of the same frame: every node of the camera's tree (pre-order), the
 * enabled lights, the visible visuals (near to far), their distinct shaders
 * and the distinct shader priorities (highest first).
 *
 * The node, visual and shader lists hold plain pointers, valid for the frame
 * in which they were gathered while the scene is not changed. All lists keep
 * their capacity from frame to frame. The setup holds a reference to its
 * context for its whole life. Used on the thread that owns the context.
 */
class PipeSetup : public lang::Object
{
public:
	/** Empty lists, stamp -1. */
	explicit PipeSetup( gr::Context* context );
	~PipeSetup() override;

	/**
	 * Gathers a frame for camera: its angle scaled and biased by the
	 * context's getFovScaleBias() while the nodes and lights are gathered,
	 * the transforms cached (which sets the context's projection) and the
	 * visuals culled; then the shaders and priorities of the visible visuals.
	 * The angle is restored afterwards and the stamp set to the context's
	 * first statistics counter. Draws nothing and does not mirror on "n3d".
	 */
	virtual void				setup( Camera* camera );

	/** Selects the technique on every gathered shader (until the next call). */
	void						setTechnique( const char* name );

	gr::Context*				context() const						{return m_context;}

	/** True when the stamp equals the context's first statistics counter (false before the first setup). */
	bool						valid() const;

	const lang::Array<Node*>&	nodes() const						{return m_nodes;}
	const lang::Array<Visual*>&	visuals() const						{return m_visuals;}
	LightSorter&				lights()							{return m_lights;}
	const lang::Array<gr::Shader*>&	shaders() const					{return m_shaders;}
	const lang::Array<int>&		priorities() const					{return m_priorities;}
	int							stamp() const						{return m_stamp;}

	/** Empties nodes, then appends the root of node's tree and every node below it in pre-order. */
	static void					getNodes( Node* node, lang::Array<Node*>& nodes );

	/** Replaces the sorter's lights with the enabled lights of nodes, in order. */
	static void					getLights( const lang::Array<Node*>& nodes, LightSorter& lights );

	/** Every shader of the visuals once, ordered by address (null shaders are left out). */
	static void					getShaders( const lang::Array<Visual*>& visuals, lang::Array<gr::Shader*>& shaders );

	/** The distinct priorities of the shaders, highest first. */
	static void					getPriorities( const lang::Array<gr::Shader*>& shaders, lang::Array<int>& priorities );

private:
	lang::Array<Node*>			m_nodes;
	lang::Array<Visual*>		m_visuals;
	LightSorter					m_lights;
	lang::Array<gr::Shader*>	m_shaders;
	lang::Array<int>			m_priorities;
	int							m_stamp;
	lang::Ptr<gr::Context>		m_context;

	PipeSetup( const PipeSetup& );
	PipeSetup& operator=( const PipeSetup& );
};

} // hgr

#endif
