#ifndef TESTS_HGR_LOGGINGVISUAL_H
#define TESTS_HGR_LOGGINGVISUAL_H

// A small visual for the camera and pipe-setup tests: it draws with shaders of
// given priorities made by the fake context and logs every render call into
// the fake's log as "Visual::render" (text = node name, args = {priority,
// number of lights the camera answered at its position}).

#include <hgr/Camera.h>
#include <hgr/Light.h>
#include <hgr/Visual.h>
#include <lang/Array.h>
#include <lang/Ptr.h>

#include "gr/FakeContext.h"

#include <string>
#include <vector>

namespace hgrtest
{

class LoggingVisual : public hgr::Visual
{
public:
	lang::Array<lang::Ptr<gr::Shader>>	m_shaders;

	LoggingVisual( const char* name, const math::float3& position )
	{
		setName( name );
		setPosition( position );
		// A unit box with a finite radius, so that the frustum tests it.
		setBoundBox( math::float3(-1.f, -1.f, -1.f), math::float3(1.f, 1.f, 1.f) );
		setBoundRadius( 1.8f );
	}

	/** Adds a shader of the given priority (made by the fake as "p<priority>"). */
	LoggingVisual* withPriority( testgr::FakeContext& context, int priority )
	{
		const std::string name = "p" + std::to_string( priority );
		context.m_shaderSpecs[name].priority = priority;
		m_shaders.add( context.createShader(name.c_str(), 0) );
		return this;
	}

	void render( gr::Context* context, hgr::Camera* camera, int priority ) override
	{
		const int lights = camera->getLightsSortedByDistance( camera->worldTransformOf(this).translation() ).size();
		static_cast<testgr::FakeContext*>( context )->log( "Visual::render", this, {double(priority), double(lights)},
			name().c_str() );
	}

	void getShaders( lang::Array<gr::Shader*>& shaders ) override
	{
		for (gr::Shader* s : m_shaders)
			shaders.add( s );
	}

	void computeBound() override
	{
	}
};

/** A logging visual linked below parent. */
inline LoggingVisual* addVisual( hgr::Node* parent, const char* name, const math::float3& position )
{
	LoggingVisual* v = new LoggingVisual( name, position );
	v->linkTo( parent );
	return v;
}

/** The "Visual::render" calls of the log as "name@priority". */
inline std::vector<std::string> renders( const testgr::FakeContext& context )
{
	std::vector<std::string> out;
	for (const testgr::Call* c : context.calls("Visual::render"))
		out.push_back( c->text + "@" + std::to_string(int(c->args[0])) );
	return out;
}

} // hgrtest

#endif
