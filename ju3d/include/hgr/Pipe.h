#ifndef HGR_PIPE_H
#define HGR_PIPE_H

#include <lang/Object.h>
#include <lang/Ptr.h>

namespace gr
{
class Context;
class Primitive;
class Shader;
class Texture;
}

namespace hgr
{

class Camera;
class PipeSetup;
class Scene;

/**
 * One stage of a frame drawn from the gathering of a hgr::PipeSetup. An
 * application creates one setup and any number of pipes on it, calls the
 * setup's setup(camera) once per frame and then each pipe's render in the
 * order it wants; pipes never call setup() themselves.
 *
 * The base class also offers the full-screen quad and the pass loop that
 * post-processing passes share. A pipe holds a reference to its setup for
 * its whole life. Used on the thread that owns the context.
 */
class Pipe : public lang::Object
{
public:
	explicit Pipe( PipeSetup* setup );
	~Pipe() override;

	/**
	 * Draws this stage into target (null: the screen) from the setup's
	 * gathering of the current frame, made with the same camera.
	 */
	virtual void					render( gr::Texture* target, gr::Context* context, Scene* scene, Camera* camera ) = 0;

	PipeSetup*						setup() const						{return m_setup;}

	/**
	 * A quad covering the whole render target: a 4-vertex triangle strip
	 * without indices (usage 2), positions (DT_POSITION, V3_32) (-1, 1),
	 * (1, 1), (-1, -1), (1, -1) at z 0.001 and texture coordinates (DT_TEX0,
	 * V2_32) (0, 1), (1, 1), (0, 0), (1, 0). On "dx" the coordinates are
	 * (0, 0), (1, 0), (0, 1), (1, 1) shifted by half a texel of a width x
	 * height target; width and height matter only there.
	 */
	static lang::Ptr<gr::Primitive>	createOverlayPrimitive( gr::Context* context, int width, int height );

	/**
	 * Draws quad with shader over the current render target, every pass of
	 * the shader's technique. A texture, when given, is bound to "BASEMAP"
	 * first. The shader stays attached to the quad.
	 */
	static void						renderOverlay( gr::Primitive* quad, gr::Shader* shader, gr::Texture* texture );

private:
	lang::Ptr<PipeSetup>			m_setup;

	Pipe( const Pipe& );
	Pipe& operator=( const Pipe& );
};

} // hgr

#endif
