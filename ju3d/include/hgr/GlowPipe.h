#ifndef HGR_GLOWPIPE_H
#define HGR_GLOWPIPE_H

#include <hgr/Pipe.h>
#include <lang/Ptr.h>

namespace gr
{
class Primitive;
class Shader;
class Texture;
}

namespace hgr
{

/**
 * Post-processing glow with a fading trail. Each frame the visible materials
 * draw their technique "GLOW" (priorities -1 to 100) into a 256 x 256 glow
 * target, which is blurred horizontally ("pp-blurh") and vertically
 * ("pp-blurv"), combined with the previous frame's trail ("pp-trail", with
 * "BASEMAP1" the blurred glow and "BASEMAP2" the previous trail) and added
 * over the target ("pp-add"), normally after a hgr::DefaultPipe has drawn
 * the scene there. The two trail targets then change roles, so this frame's
 * trail feeds the next.
 *
 * The first frame blends with a trail target that was never drawn, whose
 * content is whatever the context gives a new render target. "GLOW" stays
 * selected on the gathered shaders after the pass; a pipe that runs later
 * selects its own technique. "pp-mula" is created and held but no pass uses
 * it.
 */
class GlowPipe : public Pipe
{
public:
	/** Size of the five render targets, in pixels. */
	static constexpr int	TARGET_SIZE = 256;

	/**
	 * Creates on the setup's context the five render targets (A8R8G8B8, no
	 * mipmap levels), the shaders "pp-add", "pp-trail", "pp-mula", "pp-blurh"
	 * and "pp-blurv" in that order, and the overlay quad. A shader the
	 * context cannot create fails the constructor with its exception.
	 */
	explicit GlowPipe( PipeSetup* setup );
	~GlowPipe() override;

	/** Glow, blur, trail and the additive pass into target (null: the screen); the scene is not used. */
	void						render( gr::Texture* target, gr::Context* context, Scene* scene, Camera* camera ) override;

private:
	lang::Ptr<gr::Texture>		m_glowTarget;
	lang::Ptr<gr::Texture>		m_blurTarget;
	lang::Ptr<gr::Texture>		m_trailTarget;
	lang::Ptr<gr::Texture>		m_blur2Target;
	lang::Ptr<gr::Texture>		m_prevTrailTarget;
	lang::Ptr<gr::Shader>		m_addShader;
	lang::Ptr<gr::Shader>		m_trailShader;
	lang::Ptr<gr::Shader>		m_mulaShader;
	lang::Ptr<gr::Shader>		m_blurHShader;
	lang::Ptr<gr::Shader>		m_blurVShader;
	lang::Ptr<gr::Primitive>	m_overlay;
};

} // hgr

#endif
