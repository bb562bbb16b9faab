// Helpers of the particle-system tests: an input stream with a chosen name and
// size answer, the text of a valid description with keys replaced or left out,
// and a description built in code.
#ifndef TESTS_HGR_PARTICLETESTSUPPORT_H
#define TESTS_HGR_PARTICLETESTSUPPORT_H

#include <hgr/ParticleSystem.h>
#include <io/InputStream.h>
#include <lang/String.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace particletest
{

/**
 * An input stream over a text, named name in messages. available() answers
 * claimed (the real remainder when claimed is -2); read hands out at most
 * chunk bytes per call.
 */
class TextStream : public io::InputStream
{
public:
	TextStream( std::string text, std::string name = "fire.prs", int claimed = -2, int chunk = 1 << 30 ) :
		m_text(std::move(text)), m_name(std::move(name)), m_claimed(claimed), m_chunk(chunk)
	{
	}

	int read( void* buffer, int size ) override
	{
		const int n = std::min( std::min(size, m_chunk), int(m_text.size() - m_pos) );
		if (n <= 0)
			return 0;
		std::memcpy( buffer, m_text.data() + m_pos, size_t(n) );
		m_pos += size_t(n);
		return n;
	}

	bool seek( int, SeekMode ) override					{return false;}
	int available() const override						{return m_claimed == -2 ? int(m_text.size() - m_pos) : m_claimed;}
	lang::String toString() const override				{return lang::String( m_name.c_str() );}

private:
	std::string		m_text;
	std::string		m_name;
	int				m_claimed;
	int				m_chunk;
	size_t			m_pos = 0;
};

/** The keys and values of a valid description, in the file's mixed case. */
inline std::vector<std::pair<std::string, std::string>> validKeys()
{
	return {
		{"systemMaxEmissions", "4"},
		{"systemRate", "CONSTANT 10"},
		{"systemStopTime", "CONSTANT -1"},
		{"systemLifeTime", "CONSTANT -1"},
		{"emissionMaxParticles", "50"},
		{"emissionRate", "RANGE 20 30"},
		{"emissionStopTime", "CONSTANT -1"},
		{"emissionLifeTime", "CONSTANT 3"},
		{"emissionPosition", "POINT 0 0 0"},
		{"particleAlignedToUserNormal", "false"},
		{"particleUserNormal", "0 0 1"},
		{"particleLifeTime", "RANGE 1 2"},
		{"particleStartVelocity", "POINT 0 1 0"},
		{"particleStartPosition", "SPHERE 0 0 0 0 1"},
		{"particleStartSize", "CONSTANT 0.5"},
		{"particleEndSize", "CONSTANT 1"},
		{"particleStartAlpha", "CONSTANT 1"},
		{"particleEndAlpha", "CONSTANT 0"},
		{"particleStartColor", "POINT 1 1 1"},
		{"particleEndColor", "POINT 1 0 0"},
		{"particleSpriteElasticity", "CONSTANT 0"},
		{"particleSpriteRotation", "RANGE 0 360"},
		{"particleSpriteStartRotationSpeed", "CONSTANT 10"},
		{"particleSpriteEndRotationSpeed", "CONSTANT 0"},
		{"gravity", "-9.8"},
		{"wind", "0 0 0"},
		{"textureFrameRate", "10"},
		{"textureFrames", "4"},
		{"textureAnimation", "LOOP"},
		{"textureView", "CAMERAUP"},
		{"emissionLimitKill", "OLDEST"},
		{"systemLimitKill", "NONE"},
		{"particleUpdateAlways", "false"},
		{"textureName", "fire.png"},
		{"shaderName", "particles.fx"},
	};
}

/** The valid description's text with some keys given other values and some left out. */
inline std::string descriptionText( const std::map<std::string, std::string>& replaced = {},
	const std::set<std::string>& removed = {} )
{
	std::string text = "-- a particle system\n";
	for (const auto& kv : validKeys())
	{
		if (removed.count( kv.first ))
			continue;
		const auto it = replaced.find( kv.first );
		text += kv.first + " = " + (it != replaced.end() ? it->second : kv.second) + "\n";
	}
	return text;
}

inline math::Domain constant( float v )
{
	math::Domain d;
	d.setConstant( v );
	return d;
}

inline math::Domain range( float a, float b )
{
	math::Domain d;
	d.setRange( a, b );
	return d;
}

inline math::Domain point( float x, float y, float z )
{
	math::Domain d;
	d.setPoint( math::float3(x, y, z) );
	return d;
}

/**
 * A description built in code that passes check(): everything CONSTANT, one
 * emission slot of 100 particles at rate 0 unless changed, particles of size
 * 1 living forever at the origin, at rest, no rotation or elasticity, one
 * frame, LOOP, CAMERAUP, NONE kills, updated always.
 */
inline lang::Ptr<hgr::ParticleSystem::Description> simpleDescription()
{
	lang::Ptr<hgr::ParticleSystem::Description> d = new hgr::ParticleSystem::Description;
	d->m_systemMaxEmissions = 1;
	d->m_systemRate = constant( 0.f );
	d->m_systemStopTime = constant( -1.f );
	d->m_systemLifeTime = constant( -1.f );
	d->m_emissionMaxParticles = 100;
	d->m_emissionRate = constant( 0.f );
	d->m_emissionStopTime = constant( -1.f );
	d->m_emissionLifeTime = constant( -1.f );
	d->m_emissionPosition = point( 0.f, 0.f, 0.f );
	d->m_particleLifeTime = constant( -1.f );
	d->m_particleStartVelocity = point( 0.f, 0.f, 0.f );
	d->m_particleStartPosition = point( 0.f, 0.f, 0.f );
	d->m_particleStartSize = constant( 1.f );
	d->m_particleEndSize = constant( 1.f );
	d->m_particleStartAlpha = constant( 1.f );
	d->m_particleEndAlpha = constant( 1.f );
	d->m_particleStartColor = point( 1.f, 1.f, 1.f );
	d->m_particleEndColor = point( 1.f, 1.f, 1.f );
	d->m_particleSpriteElasticity = constant( 0.f );
	d->m_particleSpriteRotation = constant( 0.f );
	d->m_particleSpriteStartRotationSpeed = constant( 0.f );
	d->m_particleSpriteEndRotationSpeed = constant( 0.f );
	d->m_textureFrameRate = 0.f;
	d->m_textureFrames = 1;
	d->m_textureAnimation = hgr::ParticleSystem::ANIM_LOOP;
	d->m_textureView = hgr::ParticleSystem::VIEW_CAMERAUP;
	d->m_emissionLimitKill = hgr::ParticleSystem::KILL_NONE;
	d->m_systemLimitKill = hgr::ParticleSystem::KILL_NONE;
	d->m_particleUpdateAlways = true;
	d->m_textureName = "fire.png";
	d->m_shaderName = "particles.fx";
	return d;
}

} // particletest

#endif
