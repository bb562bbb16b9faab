/*
 * Turns the text form of a particle effect into a description and back, with a separate test of
 * its values. Reading loads the whole stream into one string, gives it to a property parser and
 * fetches each key through an overload picked by the field's type; text that an overload can't
 * accept ends in an IOException. Range and combination rules sit in check(), which read() doesn't
 * call, so a caller that needs them runs it after loading. Writing emits the same keys in titled
 * sections, in mixed case where the reader asks in lower case, so a round trip relies on how the
 * parser treats case.
 */
#include <hgr/ParticleSystem.h>

#include <io/IOException.h>
#include <io/InputStream.h>
#include <io/OutputStream.h>
#include <io/PropertyParser.h>
#include <lang/Array.h>
#include <lang/ByteTempBuffer.h>
#include <lang/Character.h>
#include <lang/Float.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace hgr
{

// The position of a name is its enum value, so the order here must follow the enum: "OLDEST" is
// found at 1 and becomes KillType 1. An enumerator added without a name would leave a null entry,
// which indexOf would hand to strcmp.
const char* const KILL_NAMES[ParticleSystem::KILL_COUNT] = {"NONE", "OLDEST", "RANDOM"};
// Serves both directions, nameOf for writing and indexOf for reading, so renaming an entry makes
// existing files with the old name unreadable.
const char* const VIEW_NAMES[ParticleSystem::VIEW_COUNT] = {"CAMERAUP", "WORLDUP"};
// "RANDOM" is also a kill name; each lookup gets its own table, so the two don't mix.
const char* const ANIM_NAMES[ParticleSystem::ANIM_COUNT] = {"LOOP", "LIFE", "RANDOM"};

namespace
{

/** The introductory comment block of the template. */
const char* const TEMPLATE_INTRO[] =
{
	"-- ",
	"-- Particle systems are heavily based on concept of 'domains'. ",
	"-- 'Domains' are source ranges for various random ",
	"-- values needed by particle systems. ",
	"-- Domains can be sources for scalar values,  ",
	"-- 2D and 3D vectors used in the simulation. ",
	"-- ",
	"-- For example by saying that some particle effect has ",
	"-- particle initial position domain set as 'Sphere with ",
	"-- radius 4' means that the initial positions of new  ",
	"-- particles are randomized inside sphere which has radius 4. ",
	"-- If in turn the particle initial velocity domain ",
	"-- is set as Point {-50,0,0} then all particles get ",
	"-- initial velocity of -50 along negative X-axis. ",
	"-- ",
	"-- With various domains it is easy to make pretty much ",
	"-- any kind of particle effect. For example rain ",
	"-- could be done by setting position box above sky, ",
	"-- and then velocity Point(0,-1,0) and Gravity=-9.8. ",
	"-- In addition, ParticleSpriteElasticity could be ",
	"-- set above 0 (say, 0.1) to stretch particle bitmap ",
	"-- along movement speed - the system is very flexible. ",
	"-- ",
	"-- CONSTANT x              -- CONSTANT -1 means infinity if only positive values are expected ",
	"-- RANGE begin end ",
	"-- POINT x y z ",
	"-- SPHERE x y z inradius outradius ",
	"-- LINE x1 y1 z1 x2 y2 z2 ",
	"-- BOX minx miny minz maxx maxy maxz ",
	"-- CYLINDER x1 y1 z1 x2 y2 z2 inradius outradius ",
	"-- DISK ox oy oz nx ny nz inradius outradius ",
	"-- RECTANGLE ox oy oz ux uy uz vx vy vz ",
	"-- TRIANGLE vx0 vy0 vz0 vx1 vy1 vz1 vx2 vy2 vz2 ",
	"-- ",
	"-- .. where: ",
	"-- inradius    = min radius in which particles are born ",
	"-- outradius   = max radius in which particles are born ",
	"-- x1 y1 z1    = start Point coordinates ",
	"-- x2 y2 z2    = end Point coordinates ",
	"-- ox oy oz    = origin coordinates ",
	"-- nx ny nz    = plane normal coordinates ",
	"-- ux uy uz    = vector from origin to 'horizontal' edge ",
	"-- vx vy vz    = vector from origin to 'vertical' edge ",
	"-- vx0 vy0 vz0 = first vertex of Triangle ",
	"-- vx1 vy1 vz1 = second vertex of Triangle ",
	"-- vx2 vy2 vz2 = third vertex of Triangle ",
	"--",
};

/** Lines up to this length are formatted on the stack; longer ones on the heap. */
const int LINE_BUFFER = 2048;

/** Writes the formatted text whole, however long. */
void writeFormatted( io::OutputStream* out, const char* format, ... )
{
	// Covers the usual short line without a heap allocation.
	char buffer[LINE_BUFFER];
	va_list args;
	va_start( args, format );
	// vsnprintf returns the length the whole text needs, not counting the terminator, even when it
	// had to cut the text. That number decides below whether the stack copy is complete.
	const int length = vsnprintf( buffer, sizeof(buffer), format, args );
	va_end( args );
	// Zero means there is nothing to write and a negative value means that formatting failed;
	// neither reaches the stream.
	if (length <= 0)
		return;
	// The comparison is strict because the terminator needs a place too: 2047 characters fit the
	// buffer, 2048 do not.
	if (length < LINE_BUFFER)
	{
		out->write( buffer, length );
		return;
	}
	lang::Array<char> big;
	// One more than the text, for the terminator that vsnprintf adds.
	big.resize( length + 1, 0 );
	// The first call used up the argument list, so it has to be started again before a second pass
	// over the same arguments.
	va_start( args, format );
	vsnprintf( big.data(), size_t(length) + 1, format, args );
	va_end( args );
	// The terminator stays out of the stream: length counts the text alone.
	out->write( big.data(), length );
}

/**
 * Parses the next number of a blank-separated list. The end of the text
 * gives 0; false for a malformed number (a letter where a digit belongs).
 */
bool parseNext( const char*& text, float* value )
{
	// Works on a copy so that text and value keep their old contents when the number turns out to
	// be malformed.
	const char* p = text;
	// The cast keeps bytes above 127 from turning into negative character codes where char is
	// signed.
	while (*p && lang::Character::isWhitespace( static_cast<unsigned char>(*p) ))
		++p;
	// A list that is too short is filled up with zeros instead of being refused: "1 2" read as
	// three numbers gives 1, 2, 0. Callers can't tell a missing number from a written 0.
	if (!*p)
	{
		*value = 0.f;
		text = p;
		return true;
	}
	const char* rest = p;
	int error = 0;
	const float v = lang::Float::parse( p, &rest, &error );
	// A number beyond the float range would be read as infinite, which the
	// description could never write back.
	if (error || rest == p || !isfinite(v))
		return false;
	*value = v;
	// Leaves the position right behind the number, where the next call goes on; a caller reads a
	// list by passing the same pointer again and again.
	text = rest;
	return true;
}

/** The name of an enum value, or "" for the invalid marker (or anything else outside the table). */
const char* nameOf( const char* const* names, int count, int value )
{
	// The test on both ends matters because a fresh description holds ANIM_COUNT and VIEW_COUNT,
	// which would index one past the end of their tables.
	return value >= 0 && value < count ? names[value] : "";
}

/** The index of value among names, or count. */
int indexOf( const char* const* names, int count, const char* value )
{
	// A null name, as from a key without text, counts as not found.
	if (value)
	{
		for (int i = 0; i < count; ++i)
		{
			// The match is exact and case matters: "OLDEST" is found, "oldest" is not.
			if (!strcmp( names[i], value ))
				return i;
		}
	}
	// The callers pass the COUNT enumerator as count, so a failed search converts straight into
	// the invalid marker of that enum.
	return count;
}

// Puts the title between two rules of dashes of the same length. Titles passed in start with "--",
// and so do the rules, so all three lines have the form of comments in the written text.
void writeBanner( io::OutputStream* out, const char* title, bool first )
{
	// The first banner goes without this blank line because write() has already put one after the
	// introduction.
	if (!first)
		ParticleSystem::Description::write( out, "\n" );
	lang::String dashes;
	// One dash for each character of the title: a title of 23 characters gets rules of 23 dashes.
	for (size_t i = 0, n = strlen( title ); i < n; ++i)
		dashes.append( "-" );
	ParticleSystem::Description::write( out, dashes.c_str() );
	ParticleSystem::Description::write( out, "\n" );
	ParticleSystem::Description::write( out, title );
	ParticleSystem::Description::write( out, "\n" );
	ParticleSystem::Description::write( out, dashes.c_str() );
	ParticleSystem::Description::write( out, "\n" );
}

} // namespace

// The starting values are no usable effect: zero emissions, zero particles, zero texture frames
// and the invalid markers for animation and view all fail check(). They have to be replaced by
// read() or by hand first. The kill modes do start valid, at NONE, and the user normal starts at
// the same +Y direction that read() falls back to.
ParticleSystem::Description::Description() :
	m_systemMaxEmissions(0),
	m_emissionMaxParticles(0),
	m_gravity(0.f),
	m_textureFrameRate(0.f),
	m_textureFrames(0),
	m_textureAnimation(ANIM_COUNT),
	m_textureView(VIEW_COUNT),
	m_emissionLimitKill(KILL_NONE),
	m_systemLimitKill(KILL_NONE),
	m_particleUpdateAlways(false),
	m_particleAlignedToUserNormal(false),
	m_particleUserNormal(0.f, 1.f, 0.f),
	m_frameSize(0.f)
{
}

ParticleSystem::Description::~Description()
{
}

// --- reading --------------------------------------------------------------------

void ParticleSystem::Description::read( io::InputStream* in )
{
	// Kept for messages: it tells the user which stream an error came from, here and in the
	// parser.
	const lang::String name = in->toString();
	lang::String text;
	// A negative result stands for an unknown size and selects the chunked branch; zero is a valid
	// size and gives an empty text.
	const int size = in->available();
	if (size >= 0)
	{
		// Leaves room below the int limit, so that size + 1 can't overflow.
		if (size > 0x7FFFFFF0 - 1)
			lang::throwError( io::IOException(lang::Format("Failed to read particle system {0}", name)) );
		lang::ByteTempBuffer buffer( size + 1 );
		char* data = buffer.buffer();
		int got = 0;
		// One call may deliver fewer bytes than asked for, so reading goes on behind what has
		// arrived until the announced size is complete.
		while (got < size)
		{
			const int n = in->read( data + got, size - got );
			if (n <= 0)
				break;
			got += n;
		}
		// A stream that ends before its announced size is an error; a half-read description is not
		// parsed.
		if (got < size)
			lang::throwError( io::IOException(lang::Format("Failed to read particle system {0}", name)) );
		// The string below is built from the pointer alone, without a length, so it depends on
		// this terminator.
		data[size] = 0;
		text = lang::String( data );
	}
	else
	{
		// A stream that does not know its size is read to its end.
		lang::Array<char> bytes;
		char chunk[1024];
		for (;;)
		{
			// Here the end of the stream is the normal way out, unlike in the sized branch, where
			// an early end is an error.
			const int n = in->read( chunk, int(sizeof(chunk)) );
			if (n <= 0)
				break;
			// Written as a subtraction because bytes.size() + n could itself overflow before being
			// compared.
			if (bytes.size() > 0x7FFFFFF0 - n)
				lang::throwError( io::IOException(lang::Format("Failed to read particle system {0}", name)) );
			bytes.add( bytes.size(), bytes.size(), chunk, n );
		}
		// The terminator for the string made from the collected bytes; it also gives an empty
		// stream one element to point at.
		bytes.add( 0 );
		text = lang::String( bytes.data() );
	}

	// Values go straight into the fields, one key after another. If a later key throws, the
	// earlier fields already hold the new values, so a description whose read() failed is a
	// mixture and should not be used further.
	io::PropertyParser parser( text, name );
	read( parser, "systemmaxemissions", m_systemMaxEmissions );
	read( parser, "systemrate", m_systemRate );
	read( parser, "systemstoptime", m_systemStopTime );
	read( parser, "systemlifetime", m_systemLifeTime );
	read( parser, "emissionmaxparticles", m_emissionMaxParticles );
	read( parser, "emissionrate", m_emissionRate );
	read( parser, "emissionstoptime", m_emissionStopTime );
	read( parser, "emissionlifetime", m_emissionLifeTime );
	read( parser, "emissionposition", m_emissionPosition );
	// This key and the next may be absent. Their defaults are assigned each time, so a description
	// that is read a second time does not keep the values of the first text.
	readOpt( parser, "particlealignedtousernormal", m_particleAlignedToUserNormal, false );
	readOpt( parser, "particleusernormal", m_particleUserNormal, math::float3(0.f, 1.f, 0.f) );
	read( parser, "particlelifetime", m_particleLifeTime );
	read( parser, "particlestartvelocity", m_particleStartVelocity );
	read( parser, "particlestartposition", m_particleStartPosition );
	read( parser, "particlestartsize", m_particleStartSize );
	read( parser, "particleendsize", m_particleEndSize );
	read( parser, "particlestartalpha", m_particleStartAlpha );
	read( parser, "particleendalpha", m_particleEndAlpha );
	read( parser, "particlestartcolor", m_particleStartColor );
	read( parser, "particleendcolor", m_particleEndColor );
	read( parser, "particlespriteelasticity", m_particleSpriteElasticity );
	read( parser, "particlespriterotation", m_particleSpriteRotation );
	read( parser, "particlespritestartrotationspeed", m_particleSpriteStartRotationSpeed );
	read( parser, "particlespriteendrotationspeed", m_particleSpriteEndRotationSpeed );
	read( parser, "gravity", m_gravity );
	read( parser, "wind", m_wind );
	read( parser, "textureframerate", m_textureFrameRate );
	read( parser, "textureframes", m_textureFrames );
	// This and the next three keys go through the enum overloads, which accept the names in the
	// tables at the top and no numbers.
	read( parser, "textureanimation", m_textureAnimation );
	read( parser, "textureview", m_textureView );
	read( parser, "emissionlimitkill", m_emissionLimitKill );
	read( parser, "systemlimitkill", m_systemLimitKill );
	read( parser, "particleupdatealways", m_particleUpdateAlways );
	read( parser, "texturename", m_textureName );
	read( parser, "shadername", m_shaderName );
}

// No range is tested here: a count of 0 or of a million is stored as it is and judged by check().
void ParticleSystem::Description::read( const io::PropertyParser& parser, const char* key, int& value )
{
	value = parser.getInt( key );
}

void ParticleSystem::Description::read( const io::PropertyParser& parser, const char* key, bool& value )
{
	value = parser.getBoolean( key );
}

void ParticleSystem::Description::read( const io::PropertyParser& parser, const char* key, float& value )
{
	// The parser itself fails only for a missing or malformed number and
	// reads one beyond the float range (1e39) as infinite. A description
	// could never write such a value back, so it is refused here, with the
	// parser's own message for a malformed number: there is no message of
	// its own for it.
	const float v = parser.getFloat( key );
	// NaN fails this test as well as infinity, so neither gets into a scalar field by way of the
	// text.
	if (!isfinite(v))
		lang::throwError( io::IOException(lang::Format("Failed to parse number {0} from \"{1}\"", key, parser.name())) );
	// Assigned after the test, so a refused number leaves the field as it was.
	value = v;
}

void ParticleSystem::Description::read( const io::PropertyParser& parser, const char* key, lang::String& value )
{
	const char* text = parser.getString( key );
	// A null text is refused, while an empty one is accepted and stored.
	if (!text)
		lang::throwError( io::IOException(lang::Format("Failed to parse string, no key {0} in \"{1}\"", key,
			parser.name())) );
	value = text;
}

// Takes three blank-separated numbers. Missing ones become 0, so "5" gives (5, 0, 0), and whatever
// follows the third is ignored.
void ParticleSystem::Description::read( const io::PropertyParser& parser, const char* key, math::float3& value )
{
	const char* text = parser.getString( key );
	if (!text)
		lang::throwError( io::IOException(lang::Format("Failed to parse 3-vector {0} in file {1}", key, parser.name())) );
	// Collected apart from value, which therefore stays unchanged if one of the three is
	// malformed.
	float v[3];
	for (int i = 0; i < 3; ++i)
	{
		if (!parseNext( text, &v[i] ))
			lang::throwError( io::IOException(lang::Format("Failed to parse 3-vector {0} in file {1}", key,
				parser.name())) );
	}
	value = math::float3( v[0], v[1], v[2] );
}

// Reads a type word followed by as many numbers as that type has parameters. "CONSTANT 3" sets the
// type CONSTANT and parameter 0 to 3; "CONSTANT" alone gives the parameter 0, since parseNext
// fills up missing numbers.
void ParticleSystem::Description::read( const io::PropertyParser& parser, const char* key, math::Domain& value )
{
	const char* text = parser.getString( key );
	// A missing key is treated as an empty text, so both end in the same error about the missing
	// type word.
	if (!text)
		text = "";
	char word[256];
	const char* rest = text;
	// Besides copying the word, the scan moves rest behind it, which is where the parameters
	// begin.
	if (lang::String::scanString( text, word, int(sizeof(word)), &rest ) == 0)
		lang::throwError( io::IOException(lang::Format("Failed to value domain type string from variable {0} in file {1}",
			key, parser.name())) );
	// Makes the type word independent of case, so "sphere" works like "SPHERE". The kill, view and
	// animation names get no such conversion.
	const lang::String upper = lang::String( word ).toUpperCase();
	const math::Domain::DomainType type = math::Domain::toDomainType( upper.c_str() );
	if (type == math::Domain::DOMAINTYPE_COUNT)
		lang::throwError( io::IOException(lang::Format("Invalid value domain type string in variable {0} in file {1}",
			key, parser.name())) );
	// The type comes first because it decides how many parameters follow. From here on value is
	// being changed in place, so a malformed parameter leaves it with the new type and only some
	// of its numbers.
	value.setType( type );
	for (int i = 0, count = math::Domain::getParameterCount( type ); i < count; ++i)
	{
		float v = 0.f;
		if (!parseNext( rest, &v ))
			lang::throwError( io::IOException(lang::Format("Failed to parse value domain {0} in file {1}", key,
				parser.name())) );
		value.setParameter( i, v );
	}
}

void ParticleSystem::Description::read( const io::PropertyParser& parser, const char* key, KillType& value )
{
	const char* text = parser.getString( key );
	// A null text and an unknown name both come back as KILL_COUNT. The field holds that marker
	// when the exception leaves, not its former value.
	value = toKillType( text );
	if (value == KILL_COUNT)
		lang::throwError( io::IOException(lang::Format("Failed to read KillType {0} from {1}", text ? text : "",
			parser.name())) );
}

void ParticleSystem::Description::read( const io::PropertyParser& parser, const char* key, ViewType& value )
{
	const char* text = parser.getString( key );
	value = toViewType( text );
	// The result must be tested before use, since VIEW_COUNT is a legal value of the type but has
	// no name in the table.
	if (value == VIEW_COUNT)
		lang::throwError( io::IOException(lang::Format("Failed to read ViewType {0} from {1}", text ? text : "",
			parser.name())) );
}

void ParticleSystem::Description::read( const io::PropertyParser& parser, const char* key, AnimationType& value )
{
	const char* text = parser.getString( key );
	value = toAnimationType( text );
	// Lower-case "loop" ends here too, because the lookup compares exactly.
	if (value == ANIM_COUNT)
		lang::throwError( io::IOException(lang::Format("Failed to read AnimationType {0} from {1}", text ? text : "",
			parser.name())) );
}

void ParticleSystem::Description::readOpt( const io::PropertyParser& parser, const char* key, bool& value,
	bool defaultValue )
{
	// The default stands in for an absent key and not for a bad value: a key that is present goes
	// to the parser whatever its text.
	value = parser.hasKey( key ) ? parser.getBoolean( key ) : defaultValue;
}

void ParticleSystem::Description::readOpt( const io::PropertyParser& parser, const char* key, math::float3& value,
	const math::float3& defaultValue )
{
	// A key that is present but malformed still throws; the default does not cover up a typing
	// error.
	if (parser.hasKey( key ))
		read( parser, key, value );
	else
		value = defaultValue;
}

// --- checking -------------------------------------------------------------------

void ParticleSystem::Description::check( const lang::String& name ) const
{
	// Each test throws at once, so a description with several mistakes reports the first in this
	// order. The limits are inclusive: 1 and MAX_LIMIT both pass.
	if (m_systemMaxEmissions < 1 || m_systemMaxEmissions > MAX_LIMIT)
		lang::throwError( io::IOException(lang::Format("Invalid value in \"{0}\": SystemMaxEmissions={1} (out-of-range, max is {2})",
			name, m_systemMaxEmissions, MAX_LIMIT)) );
	// Guards against values set by code, since read() has already refused names that aren't in the
	// table.
	if (m_systemLimitKill < 0 || m_systemLimitKill >= KILL_COUNT)
		lang::throwError( io::IOException(lang::Format("Invalid value  in \"{0}\": systemLimitKill invalid", name)) );
	if (m_emissionMaxParticles < 1 || m_emissionMaxParticles > MAX_LIMIT)
		lang::throwError( io::IOException(lang::Format("Invalid value in \"{0}\": MaxParticles={1} (out-of-range, max is {2})",
			name, m_emissionMaxParticles, MAX_LIMIT)) );
	if (m_emissionLimitKill < 0 || m_emissionLimitKill >= KILL_COUNT)
		lang::throwError( io::IOException(lang::Format("Invalid value  in \"{0}\": emissionLimitKill invalid", name)) );

	// Off means exactly the constant 0. A range from 0 to 0 would yield the same values but counts
	// as switched on, because its type is not CONSTANT.
	const bool elasticityOff = m_particleSpriteElasticity.type() == math::Domain::CONSTANT &&
		m_particleSpriteElasticity.getParameter(0) == 0.f;
	const bool rotationOff = m_particleSpriteRotation.type() == math::Domain::CONSTANT &&
		m_particleSpriteRotation.getParameter(0) == 0.f &&
		m_particleSpriteStartRotationSpeed.type() == math::Domain::CONSTANT &&
		m_particleSpriteStartRotationSpeed.getParameter(0) == 0.f;
	// At least one of the two has to be off; both off is the plain sprite and passes.
	if (!elasticityOff && !rotationOff)
		lang::throwError( io::IOException(lang::Format("Invalid combination in \"{0}\": Sprite rotation and elasticity are mutually exclusive",
			name)) );
	// Elasticity also excludes alignment to the user normal, whereas rotation may be combined with
	// it.
	if (!elasticityOff && m_particleAlignedToUserNormal)
		lang::throwError( io::IOException(lang::Format("Invalid combination in \"{0}\": particleAlignedToUserNormal and elasticity are mutually exclusive",
			name)) );

	// The condition is negated as a whole so that NaN fails: every comparison with NaN is false,
	// and a test for "below 0 or above 100" would let it through. Both 0 and 100 are allowed.
	if (!(m_textureFrameRate >= 0.f && m_textureFrameRate <= 100.f))
		lang::throwError( io::IOException(lang::Format("Invalid value in \"{0}\": textureFrameRate={1} (out-of-range 0-100)",
			name, m_textureFrameRate)) );

	// Zero and negative counts skip the root and stay "not square", so they get the same message
	// as 12.
	bool square = false;
	if (m_textureFrames > 0)
	{
		// Rounds the root to the nearest integer and squares it again. For 16 the root 4 gives 16
		// and passes; for 12 the root 3.46 becomes 3, gives 9 and fails. The wide type is needed
		// near the int limit, where the root rounds to 46341 and its square is larger than an int
		// can hold.
		const long long side = (long long)( sqrt(double(m_textureFrames)) + .5 );
		square = side * side == m_textureFrames;
	}
	if (!square)
		lang::throwError( io::IOException(lang::Format("Invalid value in \"{0}\": TextureFrames={1} (not square of integer)",
			name, m_textureFrames)) );

	// This test and the next catch a description whose animation or view was never set, as the
	// constructor leaves the markers there.
	if (m_textureAnimation < 0 || m_textureAnimation >= ANIM_COUNT)
		lang::throwError( io::IOException(lang::Format("Invalid value  in \"{0}\": textureAnimation invalid", name)) );
	if (m_textureView < 0 || m_textureView >= VIEW_COUNT)
		lang::throwError( io::IOException(lang::Format("Invalid value  in \"{0}\": particleView invalid", name)) );
}

// --- writing --------------------------------------------------------------------

void ParticleSystem::Description::write( io::OutputStream* out ) const
{
	// The introduction goes out with every description, so a written file explains the domain
	// syntax to whoever edits it by hand.
	for (const char* line : TEMPLATE_INTRO)
	{
		write( out, line );
		write( out, "\n" );
	}
	write( out, "\n" );

	writeBanner( out, "-- System properties --", true );
	write( out, m_systemMaxEmissions, "systemMaxEmissions", "Maximum number of simultaneous emissions" );
	// An invalid marker is written as an empty value, which read() then refuses. Running check()
	// before writing avoids such a file.
	write( out, nameOf(KILL_NAMES, KILL_COUNT, m_systemLimitKill), "systemLimitKill",
		"How emission limit is maintained, kill: NONE, OLDEST, RANDOM" );
	write( out, m_systemRate, "systemRate", "Number of new emissions / second" );
	write( out, m_systemStopTime, "systemStopTime", "Time after no more new emissions are launched" );
	write( out, m_systemLifeTime, "systemLifeTime", "Lifetime of the whole system" );

	writeBanner( out, "-- Particle emission properties --", false );
	write( out, m_emissionMaxParticles, "emissionMaxParticles", "Maximum number of particles simultanously" );
	write( out, nameOf(KILL_NAMES, KILL_COUNT, m_emissionLimitKill), "emissionLimitKill",
		"How max particle limit is maintained: kill NONE, OLDEST, RANDOM" );
	write( out, m_emissionRate, "emissionRate", "Number of new particles / second in one emission" );
	write( out, m_emissionStopTime, "emissionStopTime", "Time after no more new particles are emitted" );
	write( out, m_emissionLifeTime, "emissionLifeTime", "Lifetime of particle emitter" );
	write( out, m_emissionPosition, "emissionPosition", "Pivot point for the emissions" );

	writeBanner( out, "-- Particle properties --", false );
	write( out, m_particleLifeTime, "particleLifeTime", "Particle life time in seconds" );
	// read() treats this key and particleUserNormal as optional, but they are written regardless,
	// so the text doesn't depend on the reader's defaults.
	write( out, m_particleAlignedToUserNormal, "particleAlignedToUserNormal",
		"If true then particles are aligned by user normal specified by the application instead of the camera" );
	write( out, m_particleUserNormal, "particleUserNormal",
		"If particle is aligned to user normal, this is the default value if normal is not specified by the application" );
	write( out, m_particleUpdateAlways, "particleUpdateAlways",
		"If true then particles are updated even though they are not visible. Note: Normally this should be set to false" );
	write( out, m_particleStartPosition, "particleStartPosition", "Volume in which the particles are born" );
	// The adjacent literals are joined into one string without line breaks and so form a single
	// comment line.
	write( out, m_particleStartVelocity, "particleStartVelocity",
		"Domain for velocity vector values. This works the same way as with position, but instead of randomizing "
		"initial positions for the particles this time velocity vectors are randomized so that the length and "
		"direction of the velocity is randomized from the specified domain when the velocity vector is considered "
		"to start at origin." );
	write( out, m_particleStartSize, "particleStartSize", "Start size of particle" );
	write( out, m_particleEndSize, "particleEndSize", "Life time end size of particle" );
	write( out, m_particleStartAlpha, "particleStartAlpha", "Start opacity of particle" );
	write( out, m_particleEndAlpha, "particleEndAlpha", "End opacity of particle" );
	write( out, m_particleStartColor, "particleStartColor", "Start color (R,G,B in range 0-1) of particle" );
	write( out, m_particleEndColor, "particleEndColor", "End color (R,G,B in range 0-1) of particle" );
	write( out, m_particleSpriteElasticity, "particleSpriteElasticity",
		"Particle sprite elasticity wrt particle velocity, set Constant(0) to disable (note that elasticity and "
		"rotation are mutually exclusive)" );
	write( out, m_particleSpriteRotation, "particleSpriteRotation",
		"Particle sprite initial rotation (degrees) (note that elasticity and rotation are mutually exclusive)" );
	write( out, m_particleSpriteStartRotationSpeed, "particleSpriteStartRotationSpeed",
		"Particle sprite initial rotation speed (degrees/sec)" );
	write( out, m_particleSpriteEndRotationSpeed, "particleSpriteEndRotationSpeed",
		"Particle sprite end rotation speed (degrees/sec)" );

	writeBanner( out, "-- Particle bitmap animation --", false );
	// Enum fields pass through nameOf because the reader accepts names alone.
	write( out, nameOf(VIEW_NAMES, VIEW_COUNT, m_textureView), "textureView",
		"View mode: CAMERAUP, WORLDUP. View mode defines are particles rotated when camera rotates along Z-axis. "
		"If view mode is WORLDUP, then particle 'up' direction is the same as world Y-axis. If view mode is "
		"CAMERAUP, then particle 'up' direction is the same as camera Y-axis. Note: View mode does not affect if "
		"ParticleSpriteElasticity is set as it particle sprite elasticity defines the 'up' direction based on "
		"particle velocity" );
	write( out, m_textureName.c_str(), "textureName", "Texture bitmap file name" );
	write( out, nameOf(ANIM_NAMES, ANIM_COUNT, m_textureAnimation), "textureAnimation",
		"Method of selecting which frame to display: LOOP plays back animation in Constant frame rate "
		"(TextureFramerate). LIFE starts from first frame and gradually animates until end-of-life. RANDOM "
		"selects random frame in interval defined by TextureFramerate" );
	write( out, m_shaderName.c_str(), "shaderName", "Shader name used to render particles" );
	write( out, m_textureFrameRate, "textureFrameRate", "Playback rate if TextureAnimation is LOOP" );
	// The grid is n by n, which is why check() insists on a square: 16 frames make 4 by 4.
	write( out, m_textureFrames, "textureFrames", "Number of frames embedded to texture (nxn grid)" );

	writeBanner( out, "-- Forces affecting particles --", false );
	write( out, m_gravity, "gravity", "Gravity affecting particles (m/s^2)" );
	write( out, m_wind, "wind", "Wind affecting particles (m/s)" );
}

// An enum passed here directly would convert to int and come out as a number, which the reader
// refuses.
void ParticleSystem::Description::write( io::OutputStream* out, int value, const char* key, const char* comment )
{
	writeDescription( out, comment );
	writeFormatted( out, "%s = %d\n", key, value );
}

void ParticleSystem::Description::write( io::OutputStream* out, bool value, const char* key, const char* comment )
{
	writeDescription( out, comment );
	writeFormatted( out, "%s = %s\n", key, value ? "true" : "false" );
}

// %g keeps six significant digits: 0.5 comes out as 0.5, but 1234567 as 1.23457e+06. Values with
// more digits are therefore rounded when written.
void ParticleSystem::Description::write( io::OutputStream* out, float value, const char* key, const char* comment )
{
	writeDescription( out, comment );
	writeFormatted( out, "%s = %g\n", key, double(value) );
}

// A null value is written as an empty one, since %s needs a valid pointer.
void ParticleSystem::Description::write( io::OutputStream* out, const char* value, const char* key,
	const char* comment )
{
	writeDescription( out, comment );
	writeFormatted( out, "%s = %s\n", key, value ? value : "" );
}

// The blanks between the numbers are what parseNext splits on: (0, 1, 0) becomes "0 1 0".
void ParticleSystem::Description::write( io::OutputStream* out, const math::float3& value, const char* key,
	const char* comment )
{
	writeDescription( out, comment );
	writeFormatted( out, "%s = %g %g %g\n", key, double(value.x), double(value.y), double(value.z) );
}

void ParticleSystem::Description::write( io::OutputStream* out, const math::Domain& value, const char* key,
	const char* comment )
{
	writeDescription( out, comment );
	// toString() goes through variable arguments to %s, so it must give a plain C string and not a
	// string object.
	writeFormatted( out, "%s = %s ", key, value.toString() );
	// The count comes from the same function that read() uses, so writer and reader agree on how
	// many numbers belong to a type. The constant 3 is written as "CONSTANT 3 ", and the last
	// blank does no harm when read.
	for (int i = 0, count = math::Domain::getParameterCount( value.type() ); i < count; ++i)
		writeFormatted( out, "%g ", double(value.getParameter( i )) );
	write( out, "\n" );
}

// Starts with a line break, which sets each entry apart from the one before. The comment mark is
// put down once, so the comment has to be free of line breaks or its rest would be taken for data.
void ParticleSystem::Description::writeDescription( io::OutputStream* out, const lang::String& comment )
{
	write( out, "\n-- " );
	write( out, comment.c_str() );
	write( out, "\n" );
}

// Sends the text as it stands, so a percent sign in it has no special meaning. Null and empty text
// write nothing.
void ParticleSystem::Description::write( io::OutputStream* out, const char* text )
{
	const size_t length = text ? strlen( text ) : 0;
	if (length > 0)
		out->write( text, int(length) );
}

// --- enum names -----------------------------------------------------------------

ParticleSystem::KillType ParticleSystem::toKillType( const char* name )
{
	// The index is the enum value because the table follows the enum. Unknown and null names give
	// KILL_COUNT, which callers have to test for instead of expecting an exception.
	return KillType( indexOf(KILL_NAMES, KILL_COUNT, name) );
}

ParticleSystem::ViewType ParticleSystem::toViewType( const char* name )
{
	// VIEW_COUNT is the answer for a name that isn't found.
	return ViewType( indexOf(VIEW_NAMES, VIEW_COUNT, name) );
}

ParticleSystem::AnimationType ParticleSystem::toAnimationType( const char* name )
{
	// ANIM_COUNT is the answer for a name that isn't found.
	return AnimationType( indexOf(ANIM_NAMES, ANIM_COUNT, name) );
}

} // hgr
