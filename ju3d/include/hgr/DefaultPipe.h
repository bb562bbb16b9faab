#ifndef HGR_DEFAULTPIPE_H
#define HGR_DEFAULTPIPE_H

#include <hgr/Pipe.h>
#include <lang/Array.h>
#include <lang/String.h>
#include <math/float3.h>

namespace gr
{
class Shader;
}

namespace hgr
{

/**
 * The ordinary scene pass: the scene's fog on every gathered shader, then
 * the camera's priority render of the setup's visuals with one technique
 * over a range of shader priorities, into a render target or the screen.
 *
 * Fog: a linear fog (type 1) gives every shader of the setup FOG_RANGE =
 * (start, end, 1 / (end - start), 0) and FOG_COLOR = (colour, 1); any other
 * fog, or no scene, gives both (0, 0, 0, 0), so a scene without linear fog
 * resets the fog of shaders it shares with another scene. A fog whose end
 * equals its start gets 0 as the third component.
 *
 * The selected technique stays on the gathered shaders after the pass.
 */
class DefaultPipe : public Pipe
{
public:
	/** Longest technique name kept, in bytes; longer names are cut. */
	static constexpr int	MAX_TECHNIQUE_LENGTH = 31;

	DefaultPipe( PipeSetup* setup, const lang::String& technique, int minPriority, int maxPriority );
	~DefaultPipe() override;

	void					setMinPriority( int priority )			{m_minPriority = priority;}
	void					setMaxPriority( int priority )			{m_maxPriority = priority;}
	int						minPriority() const						{return m_minPriority;}
	int						maxPriority() const						{return m_maxPriority;}
	const char*				technique() const						{return m_technique;}

	/**
	 * Sets the scene's fog on the setup's shaders, selects the render target
	 * (null: the screen) and the technique, and lets the camera draw the
	 * setup's visuals of the priorities minPriority() to maxPriority() with
	 * the setup's lights. The setup must have been filled for this frame with
	 * the same camera; the pipe does not do it.
	 */
	void					render( gr::Texture* target, gr::Context* context, Scene* scene, Camera* camera ) override;

	/**
	 * The fog step of render: FOG_RANGE and FOG_COLOR of a fog of the given
	 * type, distances and colour (red, green, blue in 0..1) on every shader.
	 */
	static void				setFog( const lang::Array<gr::Shader*>& shaders, int fogType, float start, float end,
								const math::float3& color );

private:
	char					m_technique[MAX_TECHNIQUE_LENGTH + 1];
	int						m_minPriority;
	int						m_maxPriority;
};

} // hgr

#endif
