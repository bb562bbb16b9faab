// Particle-system descriptions: defaults, reading the property-set text with
// its typed readers and their messages, the checks, and the commented template
// with its typed writers.
#include <gtest/gtest.h>
#include <hgr/ParticleSystem.h>
#include <io/ByteArrayOutputStream.h>
#include <io/IOException.h>
#include <io/PropertyParser.h>
#include <lang/Ptr.h>

#include "hgr/ParticleSystemTemplateGolden.h"
#include "hgr/ParticleTestSupport.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using hgr::ParticleSystem;
using math::Domain;
using math::float3;
using particletest::TextStream;
using particletest::constant;
using particletest::descriptionText;
using particletest::point;
using particletest::range;
typedef ParticleSystem::Description Description;

namespace
{

// Turns the outcome of a call into text that can be compared. Success gives "no exception", and a
// lang::Exception that is not an IOException gets a prefix, so a test expecting a read error fails
// on the wrong type even if the message is the same. Exceptions outside lang::Exception pass
// through.
std::string messageOf( const std::function<void()>& f )
{
	try
	{
		f();
	}
	catch (const io::IOException& e)
	{
		return e.getMessage().format().c_str();
	}
	catch (const lang::Exception& e)
	{
		return std::string( "other exception: " ) + e.getMessage().format().c_str();
	}
	return "no exception";
}

/** Reads text as a description named fire.prs; returns the message, or "" on success. */
std::string readText( Description& d, const std::string& text )
{
	TextStream in( text );
	const std::string m = messageOf( [&] { d.read( &in ); } );
	// Maps success to the empty string, so the case tables can write "" where no error is
	// expected.
	return m == "no exception" ? "" : m;
}

std::string written( const std::function<void(io::OutputStream*)>& f )
{
	io::ByteArrayOutputStream out;
	f( &out );
	// Built from pointer and length, because the array is raw bytes and need not end with a zero.
	return std::string( reinterpret_cast<const char*>(out.array().data()), size_t(out.size()) );
}

std::string templateOf( const Description& d )
{
	return written( [&]( io::OutputStream* out ) { d.write( out ); } );
}

// Compares the type and then as many parameters as a's type has. The values must match exactly,
// with no tolerance, so texts used for a round trip must hold numbers that survive being written
// and read.
void expectDomainEq( const Domain& a, const Domain& b, const char* what )
{
	EXPECT_EQ( a.type(), b.type() ) << what;
	for (int i = 0; i < Domain::getParameterCount( a.type() ); ++i)
		EXPECT_EQ( a.getParameter(i), b.getParameter(i) ) << what << " parameter " << i;
}

// The fields are listed by hand. A field added to the description needs a line here too, or the
// round-trip test will pass without looking at it. The loaded texture and shader and the frame
// offsets are not compared.
void expectDescriptionEq( const Description& a, const Description& b )
{
	EXPECT_EQ( a.m_systemMaxEmissions, b.m_systemMaxEmissions );
	expectDomainEq( a.m_systemRate, b.m_systemRate, "systemRate" );
	expectDomainEq( a.m_systemStopTime, b.m_systemStopTime, "systemStopTime" );
	expectDomainEq( a.m_systemLifeTime, b.m_systemLifeTime, "systemLifeTime" );
	EXPECT_EQ( a.m_emissionMaxParticles, b.m_emissionMaxParticles );
	expectDomainEq( a.m_emissionRate, b.m_emissionRate, "emissionRate" );
	expectDomainEq( a.m_emissionStopTime, b.m_emissionStopTime, "emissionStopTime" );
	expectDomainEq( a.m_emissionLifeTime, b.m_emissionLifeTime, "emissionLifeTime" );
	expectDomainEq( a.m_emissionPosition, b.m_emissionPosition, "emissionPosition" );
	expectDomainEq( a.m_particleLifeTime, b.m_particleLifeTime, "particleLifeTime" );
	expectDomainEq( a.m_particleStartVelocity, b.m_particleStartVelocity, "particleStartVelocity" );
	expectDomainEq( a.m_particleStartPosition, b.m_particleStartPosition, "particleStartPosition" );
	expectDomainEq( a.m_particleStartSize, b.m_particleStartSize, "particleStartSize" );
	expectDomainEq( a.m_particleEndSize, b.m_particleEndSize, "particleEndSize" );
	expectDomainEq( a.m_particleStartAlpha, b.m_particleStartAlpha, "particleStartAlpha" );
	expectDomainEq( a.m_particleEndAlpha, b.m_particleEndAlpha, "particleEndAlpha" );
	expectDomainEq( a.m_particleStartColor, b.m_particleStartColor, "particleStartColor" );
	expectDomainEq( a.m_particleEndColor, b.m_particleEndColor, "particleEndColor" );
	expectDomainEq( a.m_particleSpriteElasticity, b.m_particleSpriteElasticity, "particleSpriteElasticity" );
	expectDomainEq( a.m_particleSpriteRotation, b.m_particleSpriteRotation, "particleSpriteRotation" );
	expectDomainEq( a.m_particleSpriteStartRotationSpeed, b.m_particleSpriteStartRotationSpeed, "startRotationSpeed" );
	expectDomainEq( a.m_particleSpriteEndRotationSpeed, b.m_particleSpriteEndRotationSpeed, "endRotationSpeed" );
	EXPECT_EQ( a.m_gravity, b.m_gravity );
	EXPECT_EQ( a.m_wind, b.m_wind );
	EXPECT_EQ( a.m_textureFrameRate, b.m_textureFrameRate );
	EXPECT_EQ( a.m_textureFrames, b.m_textureFrames );
	// One side is made a std::string so that the characters are compared and not the two pointers.
	EXPECT_EQ( std::string(a.m_textureName.c_str()), b.m_textureName.c_str() );
	EXPECT_EQ( std::string(a.m_shaderName.c_str()), b.m_shaderName.c_str() );
	EXPECT_EQ( a.m_textureAnimation, b.m_textureAnimation );
	EXPECT_EQ( a.m_textureView, b.m_textureView );
	EXPECT_EQ( a.m_emissionLimitKill, b.m_emissionLimitKill );
	EXPECT_EQ( a.m_systemLimitKill, b.m_systemLimitKill );
	EXPECT_EQ( a.m_particleUpdateAlways, b.m_particleUpdateAlways );
	EXPECT_EQ( a.m_particleAlignedToUserNormal, b.m_particleAlignedToUserNormal );
	EXPECT_EQ( a.m_particleUserNormal, b.m_particleUserNormal );
}

// Sets the type first, then fills the parameters from index 0 in the order given. For example, {1,
// 2, 3, 4, 5} with SPHERE is the value that the text "SPHERE 1 2 3 4 5" reads as.
Domain domain( Domain::DomainType type, std::vector<float> params )
{
	Domain d;
	d.setType( type );
	for (size_t i = 0; i < params.size(); ++i)
		d.setParameter( int(i), params[i] );
	return d;
}

/** The description whose template is the golden text. */
lang::Ptr<Description> goldenDescription()
{
	// These values belong to the golden header: changing one means changing the text there as
	// well. The round-trip tests use them too, so they must fit in six digits and pass check().
	lang::Ptr<Description> d = new Description;
	d->m_systemMaxEmissions = 12;
	d->m_systemLimitKill = ParticleSystem::KILL_OLDEST;
	d->m_systemRate = constant( 10.f );
	d->m_systemStopTime = constant( -1.f );
	d->m_systemLifeTime = range( 1.f, 2.5f );
	d->m_emissionMaxParticles = 100;
	d->m_emissionLimitKill = ParticleSystem::KILL_RANDOM;
	d->m_emissionRate = range( 20.f, 30.f );
	d->m_emissionStopTime = constant( 1.5f );
	d->m_emissionLifeTime = constant( 3.f );
	d->m_emissionPosition = domain( Domain::SPHERE, {0.f, 1.f, 2.f, .5f, 4.f} );
	d->m_particleLifeTime = range( 1.f, 2.f );
	d->m_particleAlignedToUserNormal = false;
	d->m_particleUserNormal = float3( 0.f, 0.f, 1.f );
	d->m_particleUpdateAlways = true;
	d->m_particleStartPosition = domain( Domain::BOX, {-1.f, -2.f, -3.f, 1.f, 2.f, 3.f} );
	d->m_particleStartVelocity = point( 0.f, -50.f, .25f );
	d->m_particleStartSize = constant( .125f );
	d->m_particleEndSize = constant( 2.f );
	d->m_particleStartAlpha = constant( 1.f );
	d->m_particleEndAlpha = constant( 0.f );
	d->m_particleStartColor = point( 1.f, .5f, 0.f );
	d->m_particleEndColor = point( .1f, .2f, .3f );
	// Must stay zero while the rotation below is not, since check() rejects sprite elasticity
	// together with rotation.
	d->m_particleSpriteElasticity = constant( 0.f );
	d->m_particleSpriteRotation = range( 0.f, 90.f );
	d->m_particleSpriteStartRotationSpeed = constant( 45.f );
	d->m_particleSpriteEndRotationSpeed = constant( -45.f );
	d->m_textureView = ParticleSystem::VIEW_WORLDUP;
	d->m_textureName = "fire.png";
	d->m_textureAnimation = ParticleSystem::ANIM_LOOP;
	d->m_shaderName = "particles.fx";
	d->m_textureFrameRate = 12.5f;
	// check() wants the square of an integer; 16 is 4 * 4.
	d->m_textureFrames = 16;
	d->m_gravity = -9.8f;
	d->m_wind = float3( 1.f, 0.f, -.5f );
	return d;
}

} // namespace

// --- defaults and names -------------------------------------------------------------

TEST(ParticleSystemDescription, NewDescriptionIsEmptyWithInvalidAnimationAndView)
{
	lang::Ptr<Description> d = new Description;
	EXPECT_EQ( d->m_systemMaxEmissions, 0 );
	EXPECT_EQ( d->m_emissionMaxParticles, 0 );
	EXPECT_EQ( d->m_systemRate.type(), Domain::NONE );
	EXPECT_EQ( d->m_particleSpriteEndRotationSpeed.type(), Domain::NONE );
	// A parameter can be read even while the domain has no type, and it is 0 then.
	EXPECT_EQ( d->m_particleStartVelocity.getParameter(0), 0.f );
	EXPECT_EQ( d->m_gravity, 0.f );
	EXPECT_EQ( d->m_wind, float3(0.f, 0.f, 0.f) );
	EXPECT_EQ( d->m_textureFrameRate, 0.f );
	EXPECT_EQ( d->m_textureFrames, 0 );
	EXPECT_TRUE( d->m_textureName.empty() );
	EXPECT_TRUE( d->m_shaderName.empty() );
	EXPECT_FALSE( d->m_texture );
	EXPECT_FALSE( d->m_shader );
	// The COUNT values lie one past the last real name, so a new description cannot pass check()
	// until both fields are set. The kill types below start at a valid KILL_NONE instead.
	EXPECT_EQ( d->m_textureAnimation, ParticleSystem::ANIM_COUNT );
	EXPECT_EQ( int(d->m_textureAnimation), 3 );
	EXPECT_EQ( d->m_textureView, ParticleSystem::VIEW_COUNT );
	EXPECT_EQ( int(d->m_textureView), 2 );
	EXPECT_EQ( d->m_emissionLimitKill, ParticleSystem::KILL_NONE );
	EXPECT_EQ( d->m_systemLimitKill, ParticleSystem::KILL_NONE );
	EXPECT_FALSE( d->m_particleUpdateAlways );
	EXPECT_FALSE( d->m_particleAlignedToUserNormal );
	// This default remains in force when a file leaves the key out, as the read cases show.
	EXPECT_EQ( d->m_particleUserNormal, float3(0.f, 1.f, 0.f) );
	EXPECT_TRUE( d->m_frameOffsets.empty() );
}

TEST(ParticleSystemDescription, EnumNamesAreExactAndCaseSensitive)
{
	// The position of a name in its table is the value of its enum, so the order matters as much
	// as the spelling.
	EXPECT_STREQ( hgr::KILL_NAMES[0], "NONE" );
	EXPECT_STREQ( hgr::KILL_NAMES[1], "OLDEST" );
	EXPECT_STREQ( hgr::KILL_NAMES[2], "RANDOM" );
	EXPECT_STREQ( hgr::VIEW_NAMES[0], "CAMERAUP" );
	EXPECT_STREQ( hgr::VIEW_NAMES[1], "WORLDUP" );
	EXPECT_STREQ( hgr::ANIM_NAMES[0], "LOOP" );
	EXPECT_STREQ( hgr::ANIM_NAMES[1], "LIFE" );
	EXPECT_STREQ( hgr::ANIM_NAMES[2], "RANDOM" );

	EXPECT_EQ( ParticleSystem::toKillType("OLDEST"), ParticleSystem::KILL_OLDEST );
	EXPECT_EQ( ParticleSystem::toKillType("RANDOM"), ParticleSystem::KILL_RANDOM );
	// A name that does not match gives the COUNT value and no exception. Null is accepted and
	// treated the same way.
	EXPECT_EQ( ParticleSystem::toKillType("oldest"), ParticleSystem::KILL_COUNT );
	EXPECT_EQ( ParticleSystem::toKillType(nullptr), ParticleSystem::KILL_COUNT );
	EXPECT_EQ( ParticleSystem::toViewType("WORLDUP"), ParticleSystem::VIEW_WORLDUP );
	// RANDOM is a kill type and an animation type but not a view, so each conversion must look
	// only in its own table.
	EXPECT_EQ( ParticleSystem::toViewType("RANDOM"), ParticleSystem::VIEW_COUNT );
	// The trailing blank counts: names are compared whole, without trimming.
	EXPECT_EQ( ParticleSystem::toViewType("CAMERAUP "), ParticleSystem::VIEW_COUNT );
	EXPECT_EQ( ParticleSystem::toAnimationType("LIFE"), ParticleSystem::ANIM_LIFE );
	EXPECT_EQ( ParticleSystem::toAnimationType("RANDOM"), ParticleSystem::ANIM_RANDOM );
	EXPECT_EQ( ParticleSystem::toAnimationType("loop"), ParticleSystem::ANIM_COUNT );
	EXPECT_EQ( ParticleSystem::toAnimationType(""), ParticleSystem::ANIM_COUNT );
}

// --- reading ------------------------------------------------------------------------

TEST(ParticleSystemDescription, ReadsEveryKeyOfAValidFile)
{
	lang::Ptr<Description> d = new Description;
	// Stops the test on failure, because a failed read leaves the later fields unset and the
	// checks below would only add noise.
	ASSERT_EQ( readText(*d, descriptionText()), "" );
	EXPECT_EQ( d->m_systemMaxEmissions, 4 );
	expectDomainEq( d->m_systemRate, constant(10.f), "systemRate" );
	expectDomainEq( d->m_emissionRate, range(20.f, 30.f), "emissionRate" );
	expectDomainEq( d->m_particleStartPosition, domain(Domain::SPHERE, {0, 0, 0, 0, 1}), "start position" );
	EXPECT_EQ( d->m_emissionMaxParticles, 50 );
	EXPECT_EQ( d->m_particleUserNormal, float3(0.f, 0.f, 1.f) );
	EXPECT_EQ( d->m_gravity, -9.8f );
	EXPECT_EQ( d->m_textureFrameRate, 10.f );
	EXPECT_EQ( d->m_textureFrames, 4 );
	EXPECT_EQ( d->m_textureAnimation, ParticleSystem::ANIM_LOOP );
	EXPECT_EQ( d->m_textureView, ParticleSystem::VIEW_CAMERAUP );
	EXPECT_EQ( d->m_emissionLimitKill, ParticleSystem::KILL_OLDEST );
	EXPECT_EQ( d->m_systemLimitKill, ParticleSystem::KILL_NONE );
	EXPECT_STREQ( d->m_textureName.c_str(), "fire.png" );
	EXPECT_STREQ( d->m_shaderName.c_str(), "particles.fx" );
	EXPECT_NO_THROW( d->check("fire.prs") );
}

TEST(ParticleSystemDescription, ReadCases)
{
	// Keys in any case; values: domain words in any case, enums exact.
	const struct
	{
		const char*							what;
		// Replaced maps a key of the valid text to its new value, and removed names the keys to
		// leave out. Each row thus differs from a valid file in one place, and the message can be
		// traced to it.
		std::map<std::string, std::string>	replaced;
		std::set<std::string>				removed;
		// The full expected message, or "" when the read must succeed. Keys appear in lower case
		// here (systemRate as systemrate), while a rejected enum value keeps the spelling it had
		// in the file.
		std::string							message;
		// Looks at the description after the read, even after a failed one: an enum field already
		// holds its COUNT value when the exception leaves. It is null in the rows that have
		// nothing to look at. A domain reads only as many numbers as its type has, so "Range 1 2 3
		// x" succeeds with 1 and 2, while a letter inside those numbers fails.
		std::function<void(const Description&)>	check;
	} cases[] = {
		{"sphere in lower case, five numbers", {{"emissionPosition", "sphere 1 2 3 4 5"}}, {}, "",
			[]( const Description& d ) { expectDomainEq( d.m_emissionPosition, domain(Domain::SPHERE, {1, 2, 3, 4, 5}), "" ); }},
		{"SPHERE with four numbers reads the fifth as 0", {{"emissionPosition", "SPHERE 1 2 3 4"}}, {}, "",
			[]( const Description& d ) { expectDomainEq( d.m_emissionPosition, domain(Domain::SPHERE, {1, 2, 3, 4, 0}), "" ); }},
		{"numbers past the last parameter are ignored", {{"systemRate", "Range 1 2 3 x"}}, {}, "",
			[]( const Description& d ) { expectDomainEq( d.m_systemRate, range(1.f, 2.f), "" ); }},
		{"a letter among the numbers", {{"emissionPosition", "SPHERE 1 2 x 4 5"}}, {},
			"Failed to parse value domain emissionposition in file fire.prs", nullptr},
		{"a word that names no domain", {{"systemRate", "CONSTANTLY 10"}}, {},
			"Invalid value domain type string in variable systemrate in file fire.prs", nullptr},
		{"an empty domain (';' ends a value)", {{"systemRate", ";"}}, {},
			"Failed to value domain type string from variable systemrate in file fire.prs", nullptr},
		{"a missing domain", {}, {"emissionRate"},
			"Failed to value domain type string from variable emissionrate in file fire.prs", nullptr},
		{"RANDOM as view", {{"textureView", "RANDOM"}}, {}, "Failed to read ViewType RANDOM from fire.prs",
			[]( const Description& d ) { EXPECT_EQ( d.m_textureView, ParticleSystem::VIEW_COUNT ); }},
		{"loop in lower case", {{"textureAnimation", "loop"}}, {}, "Failed to read AnimationType loop from fire.prs",
			[]( const Description& d ) { EXPECT_EQ( d.m_textureAnimation, ParticleSystem::ANIM_COUNT ); }},
		{"a missing kill type", {}, {"systemLimitKill"}, "Failed to read KillType  from fire.prs",
			[]( const Description& d ) { EXPECT_EQ( d.m_systemLimitKill, ParticleSystem::KILL_COUNT ); }},
		{"no user normal", {}, {"particleUserNormal"}, "",
			[]( const Description& d ) { EXPECT_EQ( d.m_particleUserNormal, float3(0.f, 1.f, 0.f) ); }},
		{"no alignment", {}, {"particleAlignedToUserNormal"}, "",
			[]( const Description& d ) { EXPECT_FALSE( d.m_particleAlignedToUserNormal ); }},
		{"a user normal of two numbers", {{"particleUserNormal", " 1 2"}}, {}, "",
			[]( const Description& d ) { EXPECT_EQ( d.m_particleUserNormal, float3(1.f, 2.f, 0.f) ); }},
		{"a letter in a 3-vector", {{"wind", "1 x 2"}}, {}, "Failed to parse 3-vector wind in file fire.prs", nullptr},
		// Numbers beyond the float range would read as infinite and could not be written back.
		{"a domain number beyond the float range", {{"systemRate", "CONSTANT 1e39"}}, {},
			"Failed to parse value domain systemrate in file fire.prs", nullptr},
		{"a 3-vector number beyond the float range", {{"wind", "1 -1e39 2"}}, {},
			"Failed to parse 3-vector wind in file fire.prs", nullptr},
		{"a number beyond the float range", {{"gravity", "1e39"}}, {},
			"Failed to parse number gravity from \"fire.prs\"", nullptr},
		{"a missing 3-vector", {}, {"wind"}, "Failed to parse 3-vector wind in file fire.prs", nullptr},
		{"no texture name", {}, {"textureName"}, "Failed to parse string, no key texturename in \"fire.prs\"", nullptr},
		{"no shader name", {}, {"shaderName"}, "Failed to parse string, no key shadername in \"fire.prs\"", nullptr},
		{"a fraction as integer", {{"emissionMaxParticles", "1.5"}}, {},
			"Failed to parse integer emissionmaxparticles from \"fire.prs\" (number is not integer)", nullptr},
		{"a missing boolean", {}, {"particleUpdateAlways"},
			"Failed to parse boolean, no key particleupdatealways in \"fire.prs\"", nullptr},
	};
	for (const auto& c : cases)
	{
		// A new description for each row, so that no value read earlier can hide a field that was
		// left unset.
		lang::Ptr<Description> d = new Description;
		EXPECT_EQ( readText(*d, descriptionText(c.replaced, c.removed)), c.message ) << c.what;
		if (c.check)
			c.check( *d );
	}
}

TEST(ParticleSystemDescription, KeysBeforeAFailureStayRead)
{
	lang::Ptr<Description> d = new Description;
	// Fields are filled one by one in a fixed order, and nothing is rolled back. After a failure
	// the description is a mix of read values and defaults: the sprite rotation speed comes before
	// gravity and is set, while the frame count comes later and is still 0, not the 4 of the text.
	EXPECT_EQ( readText(*d, descriptionText({{"gravity", "down"}})),
		"Failed to parse number gravity from \"fire.prs\"" );
	EXPECT_EQ( d->m_systemMaxEmissions, 4 );
	expectDomainEq( d->m_particleSpriteEndRotationSpeed, constant(0.f), "read before gravity" );
	EXPECT_EQ( d->m_textureFrames, 0 );
}

TEST(ParticleSystemDescription, ReadTakesTheWholeStream)
{
	const std::string text = descriptionText();

	// A stream that gives fewer bytes than it announced.
	{
		lang::Ptr<Description> d = new Description;
		// The stream announces ten bytes more than it holds. The read must report this under the
		// stream's own name instead of parsing a buffer that was only partly filled.
		TextStream in( text, "short.prs", int(text.size()) + 10 );
		EXPECT_EQ( messageOf([&] { d->read(&in); }), "Failed to read particle system short.prs" );
	}
	// A stream that hands out its bytes in small pieces.
	{
		lang::Ptr<Description> d = new Description;
		// With at most 7 bytes per call, a single call cannot deliver the text. The reader has to
		// go on asking until it has all of it.
		TextStream in( text, "pieces.prs", -2, 7 );
		EXPECT_NO_THROW( d->read(&in) );
		EXPECT_EQ( d->m_emissionMaxParticles, 50 );
	}
	// A stream that does not know its size is read to its end (past any
	// scratch block size).
	{
		lang::Ptr<Description> d = new Description;
		// The blank lines push the keys beyond the first 70000 bytes. Finding the shader name
		// therefore proves that reading went on past that point.
		const std::string padded = std::string( 70000, '\n' ) + text;
		TextStream in( padded, "unknown.prs", -1, 1000 );
		EXPECT_NO_THROW( d->read(&in) );
		EXPECT_STREQ( d->m_shaderName.c_str(), "particles.fx" );
	}
	// The text ends at a zero byte.
	{
		lang::Ptr<Description> d = new Description;
		std::string cut = text;
		// Puts one zero byte directly before the key. The keys ahead of it still read, and the
		// first one behind it is reported as missing, just as if the text had ended there.
		cut.insert( cut.find("shaderName"), 1, '\0' );
		TextStream in( cut );
		EXPECT_EQ( messageOf([&] { d->read(&in); }), "Failed to parse string, no key shadername in \"fire.prs\"" );
	}
}

// --- checking ---------------------------------------------------------------------

TEST(ParticleSystemDescription, CheckCases)
{
	const struct
	{
		// Limits are tested on both sides: 10922 passes and 10923 fails, a frame rate of 100
		// passes and 101 fails. Frame counts must be positive squares, so 16 and 25 pass, while 8,
		// 0 and -4 do not.
		const char*							what;
		// Rows that turn on elasticity also set rotation and start rotation speed, so their result
		// does not depend on the default text. The row for the aligned normal sets both to zero,
		// or the rotation conflict could be reported in its place.
		std::map<std::string, std::string>	replaced;
		std::string							message;
	} cases[] = {
		{"valid", {}, ""},
		{"max emissions 10922", {{"systemMaxEmissions", "10922"}}, ""},
		{"max emissions 10923", {{"systemMaxEmissions", "10923"}},
			"Invalid value in \"fire.prs\": SystemMaxEmissions=10923 (out-of-range, max is 10922)"},
		{"max emissions 0", {{"systemMaxEmissions", "0"}},
			"Invalid value in \"fire.prs\": SystemMaxEmissions=0 (out-of-range, max is 10922)"},
		{"max particles 10922", {{"emissionMaxParticles", "10922"}}, ""},
		{"max particles 10923", {{"emissionMaxParticles", "10923"}},
			"Invalid value in \"fire.prs\": MaxParticles=10923 (out-of-range, max is 10922)"},
		{"max particles 0", {{"emissionMaxParticles", "0"}},
			"Invalid value in \"fire.prs\": MaxParticles=0 (out-of-range, max is 10922)"},
		{"frames 16", {{"textureFrames", "16"}}, ""},
		{"frames 25", {{"textureFrames", "25"}}, ""},
		{"frames 8", {{"textureFrames", "8"}}, "Invalid value in \"fire.prs\": TextureFrames=8 (not square of integer)"},
		{"frames 0", {{"textureFrames", "0"}}, "Invalid value in \"fire.prs\": TextureFrames=0 (not square of integer)"},
		{"frames -4", {{"textureFrames", "-4"}}, "Invalid value in \"fire.prs\": TextureFrames=-4 (not square of integer)"},
		{"elasticity without rotation",
			{{"particleSpriteElasticity", "CONSTANT 0.1"}, {"particleSpriteRotation", "CONSTANT 0"},
				{"particleSpriteStartRotationSpeed", "CONSTANT 0"}}, ""},
		{"elasticity with rotation",
			{{"particleSpriteElasticity", "CONSTANT 0.1"}, {"particleSpriteRotation", "RANGE 0 90"},
				{"particleSpriteStartRotationSpeed", "CONSTANT 0"}},
			"Invalid combination in \"fire.prs\": Sprite rotation and elasticity are mutually exclusive"},
		{"elasticity with rotation speed",
			{{"particleSpriteElasticity", "RANGE 0 1"}, {"particleSpriteRotation", "CONSTANT 0"},
				{"particleSpriteStartRotationSpeed", "CONSTANT 5"}},
			"Invalid combination in \"fire.prs\": Sprite rotation and elasticity are mutually exclusive"},
		{"aligned normal with elasticity",
			{{"particleSpriteElasticity", "CONSTANT 0.1"}, {"particleSpriteRotation", "CONSTANT 0"},
				{"particleSpriteStartRotationSpeed", "CONSTANT 0"}, {"particleAlignedToUserNormal", "true"}},
			"Invalid combination in \"fire.prs\": particleAlignedToUserNormal and elasticity are mutually exclusive"},
		{"aligned normal with rotation", {{"particleAlignedToUserNormal", "true"}}, ""},
		{"frame rate 100", {{"textureFrameRate", "100"}}, ""},
		{"frame rate 101", {{"textureFrameRate", "101"}},
			"Invalid value in \"fire.prs\": textureFrameRate=101 (out-of-range 0-100)"},
		{"frame rate -0.5", {{"textureFrameRate", "-0.5"}},
			"Invalid value in \"fire.prs\": textureFrameRate=-0.5 (out-of-range 0-100)"},
	};
	for (const auto& c : cases)
	{
		lang::Ptr<Description> d = new Description;
		// Reading must accept all of these values. Ranges and combinations are the business of
		// check() alone, so a caller that needs a valid description has to call both.
		ASSERT_EQ( readText(*d, descriptionText(c.replaced)), "" ) << c.what;
		const std::string m = messageOf( [&] { d->check("fire.prs"); } );
		EXPECT_EQ( m == "no exception" ? "" : m, c.message ) << c.what;
	}
}

TEST(ParticleSystemDescription, CheckFindsInvalidKillAndEnumFieldsWithTwoBlanks)
{
	const struct
	{
		// Breaks a single field in code, because a file cannot produce these states: read() throws
		// on an unknown enum name. Both directions are covered, with COUNT above the valid values
		// and -1 below them.
		std::function<void(Description&)>	spoil;
		// The two blanks after "value" are part of the message and must be kept. The view's
		// message says particleView although the field is m_textureView.
		const char*							message;
	} cases[] = {
		{[]( Description& d ) { d.m_systemLimitKill = ParticleSystem::KILL_COUNT; },
			"Invalid value  in \"x\": systemLimitKill invalid"},
		{[]( Description& d ) { d.m_emissionLimitKill = ParticleSystem::KillType(-1); },
			"Invalid value  in \"x\": emissionLimitKill invalid"},
		{[]( Description& d ) { d.m_textureAnimation = ParticleSystem::ANIM_COUNT; },
			"Invalid value  in \"x\": textureAnimation invalid"},
		{[]( Description& d ) { d.m_textureView = ParticleSystem::VIEW_COUNT; },
			"Invalid value  in \"x\": particleView invalid"},
	};
	for (const auto& c : cases)
	{
		lang::Ptr<Description> d = particletest::simpleDescription();
		// Shows that the description is valid before it is spoiled, so the message that follows
		// can only come from the changed field.
		EXPECT_NO_THROW( d->check("x") );
		c.spoil( *d );
		EXPECT_EQ( messageOf([&] { d->check("x"); }), c.message );
	}
	// A new description fails first on its limit.
	lang::Ptr<Description> fresh = new Description;
	// A new description also has an invalid animation and view. Only the emission limit is
	// reported, since check() throws at the first problem it meets.
	EXPECT_EQ( messageOf([&] { fresh->check("new"); }),
		"Invalid value in \"new\": SystemMaxEmissions=0 (out-of-range, max is 10922)" );
}

// --- writing --------------------------------------------------------------------------

TEST(ParticleSystemDescription, TypedWritersPutTheCommentThenTheLine)
{
	// The type of the second argument selects the writer. A domain puts a blank after its type
	// word and after each number, which explains the blank before the line end; with NONE, only
	// the word and its blank remain.
	EXPECT_EQ( written([]( io::OutputStream* out ) { Description::write( out, constant(10.f), "systemRate", "c" ); }),
		"\n-- c\nsystemRate = CONSTANT 10 \n" );
	EXPECT_EQ( written([]( io::OutputStream* out ) { Description::write( out, Domain(), "none", "c" ); }),
		"\n-- c\nnone = NONE \n" );
	EXPECT_EQ( written([]( io::OutputStream* out ) {
		Description::write( out, domain(Domain::TRIANGLE_2D, {1, 2, 3, 4, 5, 6.5f}), "t", "c" ); }),
		"\n-- c\nt = TRIANGLE_2D 1 2 3 4 5 6.5 \n" );
	EXPECT_EQ( written([]( io::OutputStream* out ) { Description::write( out, -12, "n", "an int" ); }),
		"\n-- an int\nn = -12\n" );
	EXPECT_EQ( written([]( io::OutputStream* out ) { Description::write( out, true, "b", "yes" ); }),
		"\n-- yes\nb = true\n" );
	EXPECT_EQ( written([]( io::OutputStream* out ) { Description::write( out, false, "b", "no" ); }),
		"\n-- no\nb = false\n" );
	// Floats are written with six significant digits, so 1234567 comes out as 1.23457e+06 and
	// would not read back as the same number. The round-trip test has to choose its values
	// accordingly.
	EXPECT_EQ( written([]( io::OutputStream* out ) { Description::write( out, 1234567.f, "f", "six digits" ); }),
		"\n-- six digits\nf = 1.23457e+06\n" );
	EXPECT_EQ( written([]( io::OutputStream* out ) { Description::write( out, float3(1.f, -.5f, 1e-7f), "v", "vec" ); }),
		"\n-- vec\nv = 1 -0.5 1e-07\n" );
	// In C++ a string literal converts to bool more readily than to a class type. Getting "a b"
	// here and not "true" shows that the call reached the text writer.
	EXPECT_EQ( written([]( io::OutputStream* out ) { Description::write( out, "a b", "s", "text" ); }),
		"\n-- text\ns = a b\n" );
	EXPECT_EQ( written([]( io::OutputStream* out ) { Description::writeDescription( out, "only" ); }),
		"\n-- only\n" );
	// The form with two arguments writes the text as it is: no comment, no line end, and the
	// percent sign is not taken as a format.
	EXPECT_EQ( written([]( io::OutputStream* out ) { Description::write( out, "raw%s" ); }), "raw%s" );
}

TEST(ParticleSystemDescription, TemplateMatchesTheGoldenText)
{
	// Compares the whole text, so a change to a comment, the order of the keys or the number
	// format in the writer needs the golden header updated with it.
	EXPECT_EQ( templateOf(*goldenDescription()), std::string(PARTICLE_TEMPLATE_GOLDEN) );
}

TEST(ParticleSystemDescription, WrittenTemplateReadsBackEqual)
{
	lang::Ptr<Description> source = goldenDescription();
	lang::Ptr<Description> back = new Description;
	// The template's comment lines and blank lines go through the parser as well, so this also
	// shows that they do not disturb the values.
	ASSERT_EQ( readText(*back, templateOf(*source)), "" );
	expectDescriptionEq( *back, *source );
	EXPECT_NO_THROW( back->check("back.prs") );

	// Every domain type, with values of at most six digits.
	srand( 7 );
	for (int type = Domain::NONE; type < Domain::DOMAINTYPE_COUNT; ++type)
	{
		lang::Ptr<Description> d = goldenDescription();
		Domain dom;
		dom.setType( Domain::DomainType(type) );
		// The numerator runs from -39999 to 39999, so the values go from -9999.75 to 9999.75 in
		// quarter steps. That is at most four digits before the point and two after it, which
		// six-digit output keeps exactly.
		for (int i = 0; i < Domain::getParameterCount( type ); ++i)
			dom.setParameter( i, float(rand() % 79999 - 39999) / 4.f );
		// The same domain goes into a position and a colour, since a field accepts the full set of
		// domain types and not just the ones the golden text uses.
		d->m_emissionPosition = dom;
		d->m_particleEndColor = dom;
		// Eighths below 125 need at most six digits as well, for example 124.875.
		d->m_wind = float3( float(rand() % 1000) / 8.f, -123.5f, 1e-3f );
		d->m_gravity = float(rand() % 40000) / -4.f;
		lang::Ptr<Description> r = new Description;
		ASSERT_EQ( readText(*r, templateOf(*d)), "" ) << Domain::toString(type);
		expectDescriptionEq( *r, *d );
	}
}

TEST(ParticleSystemDescription, InvalidEnumsAreWrittenEmptyAndLongLinesWhole)
{
	lang::Ptr<Description> fresh = new Description;
	const std::string text = templateOf( *fresh );
	// The line breaks on both sides make the search match a complete line, so a stray value after
	// the equals sign would be noticed.
	EXPECT_NE( text.find("\ntextureAnimation = \n"), std::string::npos );
	EXPECT_NE( text.find("\ntextureView = \n"), std::string::npos );
	EXPECT_NE( text.find("\nsystemLimitKill = NONE\n"), std::string::npos );
	EXPECT_NE( text.find("\nsystemRate = NONE \n"), std::string::npos );
	EXPECT_NE( text.find("\nparticleUserNormal = 0 1 0\n"), std::string::npos );

	lang::Ptr<Description> d = goldenDescription();
	// A value far outside the enum must give an empty name. Using it as an index would read beyond
	// the three entries of KILL_NAMES.
	d->m_systemLimitKill = ParticleSystem::KillType( 77 );
	// The name is 9 + 3000 + 4 = 3013 characters long, so a writer or reader that cut lines at a
	// smaller fixed size would lose its end.
	const std::string name = "textures/" + std::string( 3000, 'a' ) + ".png";
	d->m_textureName = name.c_str();
	const std::string t = templateOf( *d );
	EXPECT_NE( t.find("\nsystemLimitKill = \n"), std::string::npos );
	EXPECT_NE( t.find("\ntextureName = " + name + "\n"), std::string::npos );
	// and such a name reads back
	lang::Ptr<Description> back = new Description;
	// Has to be made valid again first: an empty kill type is written without complaint but is
	// refused on reading.
	d->m_systemLimitKill = ParticleSystem::KILL_NONE;
	ASSERT_EQ( readText(*back, templateOf(*d)), "" );
	EXPECT_EQ( std::string(back->m_textureName.c_str()), name );
}
