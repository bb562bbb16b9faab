/*
 * Draws the visuals gathered by its setup into a target, using one technique and a range of shader
 * priorities. Fog values go to the setup's shaders first, then the target and technique are set,
 * and the camera does the drawing from the setup's lists.
 */
#include <hgr/DefaultPipe.h>

#include <hgr/Camera.h>
#include <hgr/PipeSetup.h>
#include <hgr/Scene.h>
#include <gr/Context.h>
#include <gr/Shader.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <math/float4.h>

namespace hgr
{

DefaultPipe::DefaultPipe( PipeSetup* setup, const lang::String& technique, int minPriority, int maxPriority ) :
	Pipe(setup),
	m_minPriority(minPriority),
	m_maxPriority(maxPriority)
{
	technique.get( m_technique, sizeof(m_technique) );
}

DefaultPipe::~DefaultPipe()
{
}

void DefaultPipe::render( gr::Texture* target, gr::Context* context, Scene* scene, Camera* camera )
{
	if (!context || !camera)
		throw lang::Exception( lang::Format("The default pipe needs a context and a camera") );
	PipeSetup* setup = this->setup();

	if (scene)
		setFog( setup->shaders(), scene->fogType(), scene->fogStart(), scene->fogEnd(), scene->fogColor() );
	else
		setFog( setup->shaders(), Scene::FOG_NONE, 0.f, 0.f, math::float3(0.f, 0.f, 0.f) );

	context->setRenderTarget( target );
	setup->setTechnique( m_technique );
	camera->render( context, m_minPriority, m_maxPriority, setup->visuals(), setup->priorities(), &setup->lights() );
}

void DefaultPipe::setFog( const lang::Array<gr::Shader*>& shaders, int fogType, float start, float end,
	const math::float3& color )
{
	math::float4 range( 0.f, 0.f, 0.f, 0.f );
	math::float4 fogColor( 0.f, 0.f, 0.f, 0.f );
	if (fogType == Scene::FOG_LINEAR)
	{
		// A fog that ends where it starts has no depth to spread over.
		const float depth = end - start;
		// The third component is the reciprocal of the fog depth, which saves the shader a
		// division: start 10 and end 60 give 0.02.
		range = math::float4( start, end, depth != 0.f ? 1.f / depth : 0.f, 0.f );
		fogColor = math::float4( color.x, color.y, color.z, 1.f );
	}
	// Zeros are written for a scene without fog too, since a shader could otherwise keep the
	// values of an earlier render.
	for (int i = 0, count = shaders.size(); i < count; ++i)
	{
		shaders[i]->setVector( "FOG_RANGE", range );
		shaders[i]->setVector( "FOG_COLOR", fogColor );
	}
}

} // hgr
