/*
 * Renders a glow over an existing image. The visuals of the setup are drawn with the GLOW
 * technique into an offscreen target, blurred in two passes, combined with the trail of the
 * previous frame, and the result is drawn onto the caller's target. The trail is carried from one
 * render to the next, so a pipe has to be kept alive between frames.
 */
#include <hgr/GlowPipe.h>

#include <hgr/Camera.h>
#include <hgr/PipeSetup.h>
#include <gr/Context.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <gr/SurfaceFormat.h>
#include <gr/Texture.h>
#include <lang/Exception.h>
#include <lang/Format.h>

namespace hgr
{

namespace
{

/** Lowest and highest shader priority drawn into the glow target. */
const int GLOW_MIN_PRIORITY = -1;
const int GLOW_MAX_PRIORITY = 100;

lang::Ptr<gr::Texture> createTarget( gr::Context* context )
{
	return context->createTexture( GlowPipe::TARGET_SIZE, GlowPipe::TARGET_SIZE, 0,
		gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8), nullptr, gr::Context::USAGE_RENDERTARGET );
}

} // namespace

GlowPipe::GlowPipe( PipeSetup* setup ) :
	Pipe(setup)
{
	gr::Context* context = setup->context();
	m_glowTarget = createTarget( context );
	m_blurTarget = createTarget( context );
	m_trailTarget = createTarget( context );
	m_blur2Target = createTarget( context );
	m_prevTrailTarget = createTarget( context );
	m_addShader = context->createShader( "pp-add", 0 );
	m_trailShader = context->createShader( "pp-trail", 0 );
	m_mulaShader = context->createShader( "pp-mula", 0 );
	m_blurHShader = context->createShader( "pp-blurh", 0 );
	m_blurVShader = context->createShader( "pp-blurv", 0 );
	m_overlay = createOverlayPrimitive( context, TARGET_SIZE, TARGET_SIZE );
}

GlowPipe::~GlowPipe()
{
}

void GlowPipe::render( gr::Texture* target, gr::Context* context, Scene*, Camera* camera )
{
	if (!context || !camera)
		throw lang::Exception( lang::Format("The glow pipe needs a context and a camera") );
	PipeSetup* setup = this->setup();

	context->setRenderTarget( m_glowTarget );
	context->clear( 0, true, true, true );
	setup->setTechnique( "GLOW" );
	camera->render( context, GLOW_MIN_PRIORITY, GLOW_MAX_PRIORITY, setup->visuals(), setup->priorities(),
		&setup->lights() );

	// Each step samples the target written by the step before and writes to another one, because a
	// texture cannot reliably be read while it is being rendered to.
	context->setRenderTarget( m_blurTarget );
	renderOverlay( m_overlay, m_blurHShader, m_glowTarget );

	context->setRenderTarget( m_blur2Target );
	renderOverlay( m_overlay, m_blurVShader, m_blurTarget );

	context->setRenderTarget( m_trailTarget );
	m_trailShader->setTexture( "BASEMAP1", m_blur2Target );
	m_trailShader->setTexture( "BASEMAP2", m_prevTrailTarget );
	// No texture is passed here, as both inputs were set by name just above.
	renderOverlay( m_overlay, m_trailShader, nullptr );

	// The caller's target is not cleared, unlike the glow target.
	context->setRenderTarget( target );
	renderOverlay( m_overlay, m_addShader, m_trailTarget );

	// This frame's trail feeds the next frame.
	const lang::Ptr<gr::Texture> trail = m_trailTarget;
	// Swapping the pointers avoids a copy. The next frame reads this trail and overwrites the
	// older texture.
	m_trailTarget = m_prevTrailTarget;
	m_prevTrailTarget = trail;
}

} // hgr
