/*
 * Simulates and draws sprite particles kept in two levels: a list of emissions, each holding its
 * own list of particles. update() removes what has expired, turns rates into new emissions and
 * particles, moves the particles in world space and sets the world bounding box. render() picks
 * one of three platform paths, which turn particles into quads and write them through a
 * SpriteBatch that locks, fills and draws one buffer as often as needed. refreshCachedValues()
 * derives the frame table and list storage from the description and restart() clears the clocks,
 * so load() and reset() run both in that order. Drawing and simulation share m_timeSinceRender,
 * through which a system that is no longer drawn stops being simulated unless its description
 * demands it.
 */
#include <hgr/ParticleSystem.h>

#include <gr/Context.h>
#include <gr/ContextObject.h>
#include <gr/Primitive.h>
#include <gr/Rect.h>
#include <gr/Shader.h>
#include <gr/VertexFormat.h>
#include <hgr/Camera.h>
#include <hgr/DefaultResourceManager.h>
#include <hgr/ResourceManager.h>
#include <io/FileInputStream.h>
#include <io/PathName.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Float.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <math/float2.h>
#include <math/float4.h>
#include <math/float4x4.h>

#include <limits.h>
#include <stddef.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <utility>

namespace hgr
{

namespace
{

/** Degrees to radians as the simulation uses it. */
const float DEG_TO_RAD = 0.017453292f;

/** Distance in front of the camera's front plane below which a sprite is not drawn. */
const float FRONT_EPSILON = 1e-5f;

/** The frame count the simulation works with: textureFrames, at least 1. */
int frameCount( const ParticleSystem::Description& d )
{
	// The count is later used as a divisor (rand() % frames) and as the basis of 1 / row, so 0 and
	// negative values must not get through.
	return d.m_textureFrames > 1 ? d.m_textureFrames : 1;
}

/** Frames per row of the frame grid: the rounded square root of the frame count, at least 1. */
int framesPerRow( int frames )
{
	// Adding .5 before the cut rounds to nearest: 16 frames give 4 per row, 8 give 3 (2.83 + .5 =
	// 3.33) and 6 give 2 (2.45 + .5 = 2.95).
	const int d = int( sqrt(double(frames)) + .5 );
	return d > 1 ? d : 1;
}

/** A limit of the description for reserving storage: 0 to MAX_LIMIT. */
int reserveCount( int limit )
{
	if (limit < 0)
		return 0;
	return limit < ParticleSystem::MAX_LIMIT ? limit : ParticleSystem::MAX_LIMIT;
}

/** Whole elements owed by a debt of at least 1 (the debt is capped, so it fits). */
long long wholeCount( float debt )
{
	return (long long)debt;
}

/** v * 255 cut to an integer and held to 0..255 (NaN gives 0). */
uint32_t colorByte( float v )
{
	const float x = v * 255.f;
	// The negated test also catches NaN, for which x > 0 is false. Converting NaN or an
	// out-of-range float to an integer is undefined, so both ends are handled before the cast. An
	// input of .5 becomes 127.5 and is cut to 127.
	if (!(x > 0.f))
		return 0;
	if (x >= 255.f)
		return 255;
	return uint32_t( x );
}

/** The packed ARGB of a particle's opacity and colour. */
uint32_t colorWord( const ParticleSystem::Particle& p )
{
	// Opacity takes the top byte, then x, y and z of the colour. Opacity .5 with colour (1, 1, 1)
	// packs to 0x7FFFFFFF.
	return colorByte( p.m_opacity ) << 24 | colorByte( p.m_color.x ) << 16 | colorByte( p.m_color.y ) << 8 |
		colorByte( p.m_color.z );
}

/** v cut toward zero to a 16-bit integer, held to the 16-bit range (NaN gives 0). */
int16_t toShort( float v )
{
	if (!(v == v))
		return 0;
	if (v >= 32767.f)
		return 32767;
	if (v <= -32768.f)
		return -32768;
	return int16_t( v );
}

/** The frame's top-left texture coordinate: from the frame table, or computed the same way past it. */
math::float2 frameOffset( const ParticleSystem::Description& d, int frame )
{
	if (frame < 0)
		frame = 0;
	const int index = 2 * (long long)frame + 1 < d.m_frameOffsets.size() ? 2 * frame : -1;
	if (index >= 0)
		return math::float2( d.m_frameOffsets[index], d.m_frameOffsets[index + 1] );
	const int row = framesPerRow( frameCount(d) );
	return math::float2( float(frame % row) * d.m_frameSize, float(frame / row) * d.m_frameSize );
}

/**
 * The roll of sprites about the view axis: for WORLDUP the angle from the
 * camera's y axis to the world's up axis projected on the view plane
 * (negative towards -x), else 0.
 */
float rollAngle( const ParticleSystem::Description& d, const Camera* camera )
{
	if (d.m_textureView != ParticleSystem::VIEW_WORLDUP)
		return 0.f;
	const math::float3x4& world = camera->cachedWorldTransform();
	const math::float3 x = world.getColumn( 0 );
	const math::float3 y = world.getColumn( 1 );
	const math::float3 z = world.getColumn( 2 );
	const math::float3 up( 0.f, 1.f, 0.f );
	math::float3 u = math::normalize0( up - z * math::dot(up, z) );
	// Nothing is left of the up axis when the camera looks straight up or down. Taking the
	// camera's own y axis then makes the cosine 1 and the angle 0.
	if (u.length() < lang::Float::MIN_VALUE)
		u = y;
	// Rounding can push the dot product of two unit vectors slightly outside -1..1, where acosf
	// returns NaN and would spoil the sprite axes.
	float c = math::dot( u, y );
	if (c < -1.f)
		c = -1.f;
	else if (c > 1.f)
		c = 1.f;
	float angle = acosf( c );
	if (math::dot( u, x ) < 0.f)
		angle = -angle;
	return angle;
}

/** The sprite count of one drawing buffer: all particles the description allows, at most MAX_BATCH_SPRITES, at least 1. */
int batchSprites( const ParticleSystem::Description& d )
{
	// Multiplied in 64 bits because two int limits can overflow an int: 100000 emissions of 100000
	// particles make 10^10. A negative limit counts as 0, so two negative ones cannot yield a
	// positive product.
	const long long total = (long long)(d.m_systemMaxEmissions > 0 ? d.m_systemMaxEmissions : 0) *
		(long long)(d.m_emissionMaxParticles > 0 ? d.m_emissionMaxParticles : 0);
	if (total < 1)
		return 1;
	return total < ParticleSystem::MAX_BATCH_SPRITES ? int(total) : ParticleSystem::MAX_BATCH_SPRITES;
}

/** A pointer to element i of a stream. */
inline unsigned char* element( unsigned char* stream, int pitch, int i )
{
	return stream + (ptrdiff_t)pitch * i;
}

// The put functions go through memcpy because a stream is a raw byte pointer with a pitch, so an
// element need not be aligned for its type.
inline void putFloats( unsigned char* dst, float a, float b )
{
	const float v[2] = {a, b};
	memcpy( dst, v, sizeof(v) );
}

inline void putFloats( unsigned char* dst, float a, float b, float c, float d )
{
	const float v[4] = {a, b, c, d};
	memcpy( dst, v, sizeof(v) );
}

inline void putShorts( unsigned char* dst, int16_t a, int16_t b )
{
	const int16_t v[2] = {a, b};
	memcpy( dst, v, sizeof(v) );
}

inline void putShorts( unsigned char* dst, int16_t a, int16_t b, int16_t c )
{
	const int16_t v[3] = {a, b, c};
	memcpy( dst, v, sizeof(v) );
}

/**
 * The device streams of a locked drawing buffer, the number of sprites it
 * holds and how many are written. Full buffers are drawn and refilled.
 */
class SpriteBatch
{
public:
	// Locks at once, so the stream pointers are usable as soon as the batch exists. The primitive
	// must have room for capacity sprites, since next() checks against capacity and not against
	// the buffer itself.
	SpriteBatch( gr::Primitive* primitive, gr::Shader* shader, gr::Context::PlatformType platform, int capacity ) :
		m_primitive(primitive), m_shader(shader), m_platform(platform), m_capacity(capacity), m_count(0),
		m_locked(false)
	{
		lock();
	}

	~SpriteBatch()
	{
		// Still locked here only when the batch is left without a final flush(), for example by an
		// exception while sprites are being written.
		if (m_locked)
			m_primitive->unlock();
	}

	/** The index of the next sprite; a full buffer is drawn first. */
	int next()
	{
		// Drawing and relocking here can change the stream pointers. Callers must therefore read
		// m_position, m_texture and the others after next() has returned; writeSixVertices() takes
		// the batch by reference and reads them inside for that reason.
		if (m_count == m_capacity)
		{
			flush();
			lock();
		}
		return m_count++;
	}

	/** Sets the draw range, unlocks and draws what was written. */
	void flush()
	{
		// N3D shares four vertices per sprite through six indices, while the others repeat corners
		// and use six vertices. Ten sprites are 40 vertices with 60 indices, or 60 vertices
		// without any.
		const bool indexed = m_platform == gr::Context::PLATFORM_N3D;
		const int vertices = indexed ? 4 * m_count : 6 * m_count;
		m_primitive->setVertexRangeBegin( 0 );
		if (indexed)
		{
			m_primitive->setIndexRangeBegin( 0 );
			m_primitive->setIndexRangeEnd( 6 * m_count );
		}
		m_primitive->setVertexRangeEnd( vertices );
		// Cleared before the call, so that the destructor does not unlock a second time should
		// unlock() throw.
		m_locked = false;
		m_primitive->unlock();
		// The final flush of a renderer can find the batch empty, when no particle passed the
		// depth tests; then the buffer is only unlocked.
		if (vertices > 0)
			draw();
		m_count = 0;
	}

	unsigned char*		m_position = nullptr;
	int					m_positionPitch = 0;
	// Stays null on N3D, whose vertex format has no colour, so writeSixVertices() must not be used
	// there. m_indices in turn stays null on the other platforms.
	unsigned char*		m_diffuse = nullptr;
	int					m_diffusePitch = 0;
	unsigned char*		m_texture = nullptr;
	int					m_texturePitch = 0;
	unsigned short*		m_indices = nullptr;

private:
	gr::Primitive*				m_primitive;
	gr::Shader*					m_shader;
	gr::Context::PlatformType	m_platform;
	int							m_capacity;
	int							m_count;
	bool						m_locked;

	void lock()
	{
		m_primitive->lock( gr::ContextObject::LOCK_WRITE );
		m_locked = true;
		const gr::VertexFormat::DataType positionType = m_platform == gr::Context::PLATFORM_DX ?
			gr::VertexFormat::DT_POSITIONT : gr::VertexFormat::DT_POSITION;
		// The pointers are fetched again after each lock, because they belong to that lock and may
		// differ from the previous ones.
		m_primitive->getVertexDataPtr( positionType, &m_position, &m_positionPitch );
		m_primitive->getVertexDataPtr( gr::VertexFormat::DT_TEX0, &m_texture, &m_texturePitch );
		if (m_platform == gr::Context::PLATFORM_N3D)
		{
			int pitch = 0;
			m_primitive->getIndexDataPtr( &m_indices, &pitch );
		}
		else
		{
			m_primitive->getVertexDataPtr( gr::VertexFormat::DT_DIFFUSE, &m_diffuse, &m_diffusePitch );
		}
	}

	void draw()
	{
		m_primitive->setShader( m_shader );
		const int passes = m_shader->begin();
		if (passes > 0)
		{
			// The vertices arrive already transformed, so the matrices that would repeat the work
			// are replaced by identity. GLES2 positions are projected on the CPU, which makes
			// PROJTM identity. N3D positions are in view space, so just WORLDTM and VIEWTM are,
			// and the projection still applies.
			const math::float4x4 identity( 1.f );
			if (m_platform == gr::Context::PLATFORM_GLES2)
			{
				m_shader->setMatrix( gr::Shader::PROJTM, identity );
			}
			else if (m_platform == gr::Context::PLATFORM_N3D)
			{
				m_shader->setMatrix( gr::Shader::WORLDTM, identity );
				m_shader->setMatrix( gr::Shader::VIEWTM, identity );
			}
			for (int p = 0; p < passes; ++p)
			{
				m_shader->beginPass( p );
				m_primitive->render();
				m_shader->endPass();
			}
		}
		m_shader->end();
	}
};

/**
 * Writes the six vertices (two triangles C0 C1 C2 and C0 C2 C3) of sprite i
 * with positions (x, y, depth, k), texture coordinates and one colour.
 */
void writeSixVertices( SpriteBatch& batch, int i, const math::float2* corners, float depth, float k,
	const math::float2& uv, float s, uint32_t color )
{
	const int order[6] = {0, 1, 2, 0, 2, 3};
	const math::float2 tex[4] = {uv, math::float2(uv.x + s, uv.y), math::float2(uv.x + s, uv.y + s),
		math::float2(uv.x, uv.y + s)};
	for (int j = 0; j < 6; ++j)
	{
		const int c = order[j];
		const int vertex = 6 * i + j;
		putFloats( element(batch.m_position, batch.m_positionPitch, vertex), corners[c].x, corners[c].y, depth, k );
		putFloats( element(batch.m_texture, batch.m_texturePitch, vertex), tex[c].x, tex[c].y );
		memcpy( element(batch.m_diffuse, batch.m_diffusePitch, vertex), &color, sizeof(color) );
	}
}

/** Turns the half axes (e, 0) and (0, e) of an unstretched sprite by the angle a (nothing when a is 0). */
void turnAxes( float e, float a, math::float2& axisP, math::float2& axisQ )
{
	if (a != 0.f)
	{
		const float ca = cosf( a );
		const float sa = sinf( a );
		axisP = math::float2( e * ca, e * sa );
		axisQ = math::float2( -e * sa, e * ca );
	}
}

/**
 * The centre and half axes of a sprite stretched along the particle's
 * velocity: its four view-space corners around v (the particle in view
 * space, r half its size) projected, divided by their w and mapped by
 * toScreen(x, y). False, and the particle is not drawn, when a corner lies
 * nearer than nearest or its w is not above the smallest normal float.
 */
template <class ToScreen>
bool stretchSprite( const ParticleSystem::Particle& p, const math::float3& v, float r, const math::float3x4& view,
	const math::float4x4& projection, float nearest, ToScreen toScreen, math::float2& centre, math::float2& axisP,
	math::float2& axisQ )
{
	// w is half the length of the sprite and n, at right angles to it in the view plane, half its
	// width. A particle moving across the view at speed 3 with elasticity .5 and size 2 has w of
	// length 1.5 and n of length 1, so it is 3 long and 2 wide.
	const math::float3 w = view.rotate( p.m_velocity ) * p.m_elasticity;
	const math::float3 n = math::normalize0( math::float3(-w.y, w.x, 0.f) ) * r;
	const math::float3 corners[4] = {v - w + n, v + w + n, v + w - n, v - w - n};
	math::float2 screen[4];
	for (int i = 0; i < 4; ++i)
	{
		const math::float4 h = projection * math::float4( corners[i], 1.f );
		// One bad corner drops the whole sprite, since dividing by a w at or below zero would
		// throw the corner to the wrong side of the screen. The negated comparison rejects a NaN w
		// as well.
		if (corners[i].z < nearest || !(h.w > lang::Float::MIN_VALUE))
			return false;
		screen[i] = toScreen( h.x / h.w, h.y / h.w );
	}
	// Corners 0 and 2 are opposite, so their midpoint is the centre. axisP becomes half the step
	// from corner 1 to 2 (across the motion, -n) and axisQ half the step from 0 to 1 (along it,
	// +w). Corner 3 matters just for the test above, as the caller rebuilds the quad from centre
	// and axes.
	centre = (screen[0] + screen[2]) * .5f;
	axisP = (screen[2] - screen[1]) * .5f;
	axisQ = (screen[1] - screen[0]) * .5f;
	return true;
}

} // namespace

// --- Emission -----------------------------------------------------------------------

ParticleSystem::Emission& ParticleSystem::Emission::operator=( const Emission& other )
{
	if (this != &other)
	{
		m_age = other.m_age;
		m_stopTime = other.m_stopTime;
		m_lifeTime = other.m_lifeTime;
		m_particleDebt = other.m_particleDebt;
		m_position = other.m_position;
		m_particles = other.m_particles;
	}
	return *this;
}

ParticleSystem::Emission& ParticleSystem::Emission::operator=( Emission&& other )
{
	// Deliberately copies instead of taking over the other's particle array: assigning a temporary
	// to a list slot should leave the slot with its reserved storage, not with the temporary's
	// empty array.
	return *this = static_cast<const Emission&>( other );
}

void ParticleSystem::Emission::swap( Emission& other )
{
	Emission& a = *this;
	std::swap( a.m_age, other.m_age );
	std::swap( a.m_stopTime, other.m_stopTime );
	std::swap( a.m_lifeTime, other.m_lifeTime );
	std::swap( a.m_particleDebt, other.m_particleDebt );
	std::swap( a.m_position, other.m_position );
	std::swap( a.m_particles, other.m_particles );
}

// --- construction -------------------------------------------------------------------

ParticleSystem::ParticleSystem( gr::Context* context, const lang::String& fileName, ResourceManager* resourceManager,
	const lang::String& texturePath, const lang::String& shaderPath ) :
	m_description(new Description),
	m_time(0.f),
	m_timeSinceRender(0.f),
	m_emissionDebt(0.f),
	m_stopTime(0.f),
	m_lifeTime(0.f),
	m_delay(0.f)
{
	setClassId( NODE_PARTICLESYSTEM );
	load( context, fileName, resourceManager, texturePath, shaderPath );
}

ParticleSystem::ParticleSystem( Description* description ) :
	m_description(description),
	m_time(0.f),
	m_timeSinceRender(0.f),
	m_emissionDebt(0.f),
	m_stopTime(0.f),
	m_lifeTime(0.f),
	m_delay(0.f)
{
	if (!description)
		lang::throwError( lang::Exception(lang::Format("A particle system needs a description")) );
	setClassId( NODE_PARTICLESYSTEM );
	setUserNormal( description->m_particleUserNormal );
	refreshCachedValues();
	restart();
}

// Copies the set-up but not the running state: the new system starts without emissions and at time
// 0, and restart() draws its own random stop and life times. The delay and the parent velocity
// carry over.
ParticleSystem::ParticleSystem( const ParticleSystem& other ) :
	Visual(other),
	m_description(other.m_description),
	m_time(0.f),
	m_timeSinceRender(0.f),
	m_emissionDebt(0.f),
	m_stopTime(0.f),
	m_lifeTime(0.f),
	m_delay(other.m_delay),
	m_parentVelocity(other.m_parentVelocity),
	m_userNormalBasis(other.m_userNormalBasis)
{
	refreshCachedValues();
	restart();
	// restart() rebuilt the basis from the description; a copy keeps the source's.
	m_userNormalBasis = other.m_userNormalBasis;
}

ParticleSystem::~ParticleSystem()
{
}

Node* ParticleSystem::clone() const
{
	return new ParticleSystem( *this );
}

void ParticleSystem::load( gr::Context* context, const lang::String& fileName, ResourceManager* resourceManager,
	const lang::String& texturePath, const lang::String& shaderPath )
{
	setName( fileName );

	// Without an explicit path, textures and shaders are looked up in the folder of the particle
	// file itself.
	const lang::String textureFolder = texturePath.empty() ? io::PathName( fileName ).parent().toString() : texturePath;
	const lang::String shaderFolder = shaderPath.empty() ? io::PathName( fileName ).parent().toString() : shaderPath;

	{
		// The inner block ends the stream's life, and with it the open file, before the
		// description is checked and any resources are loaded.
		io::FileInputStream in( fileName );
		m_description->read( &in );
	}
	m_description->check( fileName );

	if (!resourceManager)
		resourceManager = DefaultResourceManager::get( context );
	m_description->m_texture = resourceManager->getTexture(
		io::PathName( textureFolder, m_description->m_textureName ).toString() );
	m_description->m_shader = resourceManager->getShader(
		io::PathName( shaderFolder, m_description->m_shaderName ).toString(), 0 );
	if (m_description->m_shader)
		m_description->m_shader->setTexture( "BASEMAP", m_description->m_texture );

	refreshCachedValues();
	restart();
}

void ParticleSystem::reset()
{
	// restart() alone does not rebuild the frame table or the list capacity, so this is the call
	// to use after the description has been edited.
	refreshCachedValues();
	restart();
}

// Returns to time 0 with no emissions. m_delay is left as it is and so runs again in full. The
// stop and life times are drawn once here and then hold until the next restart.
void ParticleSystem::restart()
{
	const Description& d = *m_description;
	m_time = 0.f;
	// Adding a time step to a number this large and negative leaves it practically unchanged, so
	// update()'s test for more than one second cannot succeed before the first render() sets it to
	// 0. A system that has not been drawn yet therefore keeps simulating.
	m_timeSinceRender = -lang::Float::MAX_VALUE;
	m_emissionDebt = 0.f;
	m_stopTime = d.m_systemStopTime.getRandomFloat();
	m_lifeTime = d.m_systemLifeTime.getRandomFloat();
	setUserNormal( d.m_particleUserNormal );
	m_emissions.clear();
}

void ParticleSystem::setUserNormal( const math::float3& normal )
{
	// The normal becomes column 2 of the basis; columns 0 and 1 span the plane in which
	// renderN3D() lays aligned sprites. Particles take a copy at birth, so a change affects new
	// ones only.
	m_userNormalBasis.generateOrthonormalBasisFromZ( normal, math::float3(0.f, 1.f, 0.f) );
}

// Drops the running emissions, reserves list storage and rebuilds the frame table. The table and
// frame size are written into the description, not into this object.
void ParticleSystem::refreshCachedValues()
{
	Description& d = *m_description;

	// Emission slots for the whole limit; a slot's particles get their
	// storage when the slot is first used (update), and both stay.
	const int emissions = reserveCount( d.m_systemMaxEmissions );
	m_emissions.clear();
	if (m_emissions.capacity() < emissions)
		m_emissions.setNewCapacity( emissions );

	const int frames = frameCount( d );
	const int row = framesPerRow( frames );
	const float size = 1.f / float(row);
	// The table is capped to bound its memory; frameOffset() computes frames beyond it. With 16
	// frames the row is 4 and the size .25, so entry 6 is (.5, .25).
	const int listed = frames < MAX_FRAME_TABLE ? frames : MAX_FRAME_TABLE;
	d.m_frameSize = size;
	d.m_frameOffsets.resize( 2 * listed, 0.f );
	for (int k = 0; k < listed; ++k)
	{
		d.m_frameOffsets[2 * k] = float(k % row) * size;
		d.m_frameOffsets[2 * k + 1] = float(k / row) * size;
	}
}

int ParticleSystem::log2i( int n )
{
	// Rounds down: 8 and 9 both give 3. For 1, 0 and negative numbers the loop does not run and
	// the result is 0.
	int count = 0;
	while (n > 1)
	{
		n >>= 1;
		++count;
	}
	return count;
}

// --- pools -----------------------------------------------------------------------------

void ParticleSystem::killOld( lang::Array<Emission>& emissions )
{
	// A dead emission is exchanged with the last one and cut off, taking its particles with it. i
	// stays put after a removal because the element moved into the slot is still untested. A life
	// time of 0 or less means the emission does not expire.
	for (int i = 0; i < emissions.size();)
	{
		const Emission& e = emissions[i];
		if (e.m_lifeTime > 0.f && e.m_lifeTime <= e.m_age)
		{
			const int last = emissions.size() - 1;
			if (i != last)
				emissions[i].swap( emissions[last] );
			// The freed slot keeps its particle storage (Emission's assignment).
			emissions.resize( last );
		}
		else
		{
			++i;
		}
	}
}

void ParticleSystem::killOld( lang::Array<Particle>& particles )
{
	for (int i = 0; i < particles.size();)
	{
		const Particle& p = particles[i];
		if (p.m_lifeTime > 0.f && p.m_lifeTime <= p.m_age)
		{
			const int last = particles.size() - 1;
			// Filling the gap from the end avoids shifting the list, but it changes the order of
			// the particles, which is also the order in which they are drawn.
			if (i != last)
				particles[i] = particles[last];
			particles.resize( last );
		}
		else
		{
			++i;
		}
	}
}

namespace
{

/** The reused slot for a full list, by kill type; null for none. */
template <class T>
T* reuseSlot( lang::Array<T>& list, ParticleSystem::KillType kill )
{
	const int count = list.size();
	// An empty list can get here when the limit is 0 or less; without this test rand() % count
	// would divide by zero.
	if (count == 0)
		return nullptr;
	switch (kill)
	{
	case ParticleSystem::KILL_RANDOM:
		return &list[rand() % count];
	case ParticleSystem::KILL_OLDEST:
	{
		int oldest = -1;
		float age = 0.f;
		for (int i = 0; i < count; ++i)
		{
			// Starting from age 0 with a strict comparison passes over elements born in this step.
			// With ages 3, 5 and 0 the second is reused, a further call then takes the first, and
			// a third finds none and returns null.
			if (list[i].m_age > age)
			{
				age = list[i].m_age;
				oldest = i;
			}
		}
		return oldest >= 0 ? &list[oldest] : nullptr;
	}
	default:
		return nullptr;
	}
}

} // namespace

// Grows the list up to max and then falls back on the kill type. The pointer is good only until
// the list changes again. A reused slot still holds the old element's values, so the caller must
// set what it needs.
ParticleSystem::Emission* ParticleSystem::getNew( lang::Array<Emission>& emissions, int max, KillType kill )
{
	if (emissions.size() < max)
	{
		emissions.add( Emission() );
		return &emissions.last();
	}
	return reuseSlot( emissions, kill );
}

ParticleSystem::Particle* ParticleSystem::getNew( lang::Array<Particle>& particles, int max, KillType kill )
{
	if (particles.size() < max)
	{
		particles.add( Particle() );
		return &particles.last();
	}
	return reuseSlot( particles, kill );
}

int ParticleSystem::particles() const
{
	long long count = 0;
	for (int i = 0, n = m_emissions.size(); i < n; ++i)
		count += m_emissions[i].m_particles.size();
	return count < INT_MAX ? int(count) : INT_MAX;
}

// --- simulation --------------------------------------------------------------------------

void ParticleSystem::update( float dt )
{
	const Description& d = *m_description;

	// Nothing happens until the delay has passed: a step that ends at the
	// delay or before it changes nothing (four steps of 0.5 with a delay of 2,
	// the fifth one starts). The test is therefore m_time <= m_delay for a
	// positive delay, not m_time < m_delay, which would start on the fourth
	// step already; without a delay (0 or less) every step runs, dt 0 too.
	m_time += dt;
	if (m_time < m_delay || (m_delay > 0.f && m_time <= m_delay))
		return;
	// Pauses a system that was drawn once but not during the last second. With steps of .5 after a
	// render, three updates run (0, .5 and 1 pass the test) and the fourth stops at 1.5. m_time
	// has already advanced, so the stop time keeps running during the pause. particles() comes
	// last because it walks the whole list.
	if (!d.m_particleUpdateAlways && m_emissions.size() > 0 && m_timeSinceRender > 1.f && particles() > 0)
		return;
	m_timeSinceRender += dt;

	killOld( m_emissions );
	for (int i = 0, n = m_emissions.size(); i < n; ++i)
		killOld( m_emissions[i].m_particles );

	// New emissions.
	if (m_stopTime < 0.f || m_stopTime > m_time - m_delay)
	{
		// The debt carries fractions from step to step: a rate of 2.5 with steps of .1 adds .25,
		// so every fourth step yields an emission. The cap at the limit keeps a very long step
		// from owing more than the list can hold.
		m_emissionDebt += d.m_systemRate.getRandomFloat() * dt;
		if (m_emissionDebt < 0.f)
			m_emissionDebt = 0.f;
		else if (m_emissionDebt > float(d.m_systemMaxEmissions))
			m_emissionDebt = float(d.m_systemMaxEmissions);
		if (m_emissionDebt >= 1.f)
		{
			// Paid off whole at once: subtracting 1 at a time stops working
			// above 2^24, and the result is the same below it.
			const long long owed = wholeCount( m_emissionDebt );
			m_emissionDebt -= float(owed);
			const int particleStorage = reserveCount( d.m_emissionMaxParticles );
			for (long long k = 0; k < owed; ++k)
			{
				Emission* e = getNew( m_emissions, d.m_systemMaxEmissions, d.m_systemLimitKill );
				// The debt has already been paid, so an emission refused by a full list is lost
				// and not made up for later.
				if (!e)
					continue;
				e->m_age = 0.f;
				e->m_stopTime = d.m_emissionStopTime.getRandomFloat();
				e->m_lifeTime = d.m_emissionLifeTime.getRandomFloat();
				e->m_particleDebt = 0.f;
				e->m_position = d.m_emissionPosition.getRandomFloat3();
				e->m_particles.clear();
				if (e->m_particles.capacity() < particleStorage)
					e->m_particles.setNewCapacity( particleStorage );
			}
		}
	}

	const float gravityStep = d.m_gravity * dt;
	// A rate of zero or less gives a frame time so long that the animation step below does not
	// occur in practice, and it avoids the division by zero.
	const float frameTime = d.m_textureFrameRate > lang::Float::MIN_VALUE ? 1.f / d.m_textureFrameRate :
		lang::Float::MAX_VALUE;
	const int frames = frameCount( d );
	math::float3 boundMin( 1e10f, 1e10f, 1e10f );
	math::float3 boundMax( -1e10f, -1e10f, -1e10f );
	const math::float3x4 world = worldTransform();

	for (int ei = 0, emissionCount = m_emissions.size(); ei < emissionCount; ++ei)
	{
		Emission& e = m_emissions[ei];
		e.m_age += dt;

		// New particles.
		if (e.m_stopTime < 0.f || e.m_stopTime > e.m_age)
		{
			e.m_particleDebt += d.m_emissionRate.getRandomFloat() * dt;
			if (e.m_particleDebt < 0.f)
				e.m_particleDebt = 0.f;
			else if (e.m_particleDebt > float(d.m_emissionMaxParticles))
				e.m_particleDebt = float(d.m_emissionMaxParticles);
			if (e.m_particleDebt >= 1.f)
			{
				const long long owed = wholeCount( e.m_particleDebt );
				e.m_particleDebt -= float(owed);
				for (long long k = 0; k < owed; ++k)
				{
					Particle* p = getNew( e.m_particles, d.m_emissionMaxParticles, d.m_emissionLimitKill );
					if (!p)
						continue;
					p->m_lifeTime = d.m_particleLifeTime.getRandomFloat();
					p->m_age = 0.f;
					p->m_elasticity = d.m_particleSpriteElasticity.getRandomFloat();
					p->m_angle = d.m_particleSpriteRotation.getRandomFloat() * DEG_TO_RAD;
					p->m_size = d.m_particleStartSize.getRandomFloat();
					// The size changes linearly over the life: from 2 to 6 in 4 seconds is a rate
					// of 1 per second. The rotation acceleration works the same way, in degrees
					// first and then converted to radians.
					p->m_sizeRate = (d.m_particleEndSize.getRandomFloat() - p->m_size) / p->m_lifeTime;
					const float startSpeed = d.m_particleSpriteStartRotationSpeed.getRandomFloat();
					p->m_rotationSpeed = startSpeed * DEG_TO_RAD;
					p->m_rotationAcceleration = (d.m_particleSpriteEndRotationSpeed.getRandomFloat() - startSpeed) /
						p->m_lifeTime * DEG_TO_RAD;
					p->m_frame = d.m_textureAnimation == ANIM_RANDOM ? rand() % frames : 0;
					// Velocity and position are turned into world space at birth, so moving the
					// system later does not drag existing particles along. The wind is added
					// before the rotation and thus turns with the system, while the parent
					// velocity is already taken as a world vector.
					p->m_velocity = world.rotate( d.m_particleStartVelocity.getRandomFloat3() + d.m_wind ) +
						m_parentVelocity;
					p->m_position = world.transform( d.m_particleStartPosition.getRandomFloat3() + e.m_position );
					p->m_userNormalBasis = m_userNormalBasis;
				}
			}
		}

		for (int pi = 0, particleCount = e.m_particles.size(); pi < particleCount; ++pi)
		{
			Particle& p = e.m_particles[pi];

			// True when this step reaches the next frame boundary. At 10 frames per second with
			// steps of .04, age .25 gives .05 + .04 and stays, while age .29 gives .09 + .04 and
			// advances. A step longer than a frame time still moves ANIM_LOOP on by just one
			// frame.
			if (fmodf( p.m_age, frameTime ) + dt >= frameTime)
			{
				switch (d.m_textureAnimation)
				{
				case ANIM_LOOP:
					p.m_frame = p.m_frame >= 0 && p.m_frame < frames - 1 ? p.m_frame + 1 : 0;
					break;
				case ANIM_LIFE:
				{
					// Maps age to frame: with 8 frames, age 1 of a life of 4 gives frame 2. The
					// tests below hold the result to 0..frames - 1 before the cast and send NaN to
					// frame 0.
					const float t = p.m_age / p.m_lifeTime * float(frames);
					if (!(t > 0.f))
						p.m_frame = 0;
					else if (t >= float(frames - 1))
						p.m_frame = frames - 1;
					else
						p.m_frame = int( t );
					break;
				}
				case ANIM_RANDOM:
					p.m_frame = rand() % frames;
					break;
				default:
					break;
				}
			}

			p.m_age += dt;
			p.m_angle += p.m_rotationSpeed * dt;
			p.m_size += p.m_sizeRate * dt;
			p.m_rotationSpeed += p.m_rotationAcceleration * dt;

			// Gravity acts on world y, so a negative value pulls down. The velocity is updated
			// before the position, so the new speed already counts in this step. Particles born
			// above pass through this loop too and end their first step at age dt.
			p.m_velocity.y += gravityStep;
			p.m_position += p.m_velocity * dt;

			for (int k = 0; k < 3; ++k)
			{
				// Uses the whole size on each side although a sprite extends half of it, which
				// leaves room for rotation: the corner of a turned square lies about .71 sizes
				// from the centre. A negative size swaps a and b, hence the ordering into lo and
				// hi.
				const float a = p.m_position[k] - p.m_size;
				const float b = p.m_position[k] + p.m_size;
				const float lo = a < b ? a : b;
				const float hi = a < b ? b : a;
				if (lo < boundMin[k])
					boundMin[k] = lo;
				if (hi > boundMax[k])
					boundMax[k] = hi;
			}
		}
	}

	// Without particles the box is still the starting one, with its minimum above its maximum.
	setBoundBoxWorld( boundMin, boundMax );
}

// --- drawing --------------------------------------------------------------------------------

void ParticleSystem::render( gr::Context* context, Camera* camera, int priority )
{
	gr::Shader* shader = m_description->m_shader;
	// The caller draws in priority passes; a system takes part just in the pass that matches its
	// shader.
	if (!shader || shader->priority() != priority || m_emissions.size() == 0)
		return;

	// Reset after the early return, so a call for another priority does not count as drawing and
	// does not keep the simulation awake.
	m_timeSinceRender = 0.f;

	switch (context->platform())
	{
	case gr::Context::PLATFORM_GLES2:
		renderGLES2( context, camera );
		break;
	case gr::Context::PLATFORM_N3D:
		renderN3D( context, camera );
		break;
	case gr::Context::PLATFORM_DX:
		renderDX( context, camera );
		break;
	default:
		lang::Debug::printf( "Particle systems used but ParticleSystem::render() not implemented on this platform!\n" );
		break;
	}
}

void ParticleSystem::renderGLES2( gr::Context* context, Camera* camera )
{
	const Description& d = *m_description;
	const int capacity = batchSprites( d );

	gr::VertexFormat format;
	format.addPosition( gr::VertexFormat::V4_32 ).addDiffuse( gr::VertexFormat::V4_8 ).
		addTextureCoordinate( gr::VertexFormat::V2_32 );
	// The buffer is kept between frames and replaced when its format differs or it is too small
	// for the batch size the description now asks for.
	if (!m_primitive || !(m_primitive->vertexFormat() == format) || m_primitive->vertices() < 6 * capacity)
		m_primitive = context->getDynamicPrimitive( gr::Primitive::PRIM_TRI, format, 6 * capacity, 0 );

	const gr::Rect& viewport = context->viewport();
	float hx = float( ((long long)viewport.right() - viewport.left()) / 2 );
	float hy = float( ((long long)viewport.bottom() - viewport.top()) / 2 );
	const gr::Context::OrientationType orientation = context->orientation();
	// On a quarter-turned screen the half extents trade places: a 960 by 640 viewport gives hx 320
	// and hy 480 instead of 480 and 320.
	if (orientation == gr::Context::ORIENTATION_90 || orientation == gr::Context::ORIENTATION_270)
	{
		const float t = hx;
		hx = hy;
		hy = t;
	}

	const math::float3x4& view = camera->cachedViewTransform();
	const math::float4x4& projection = context->projectionTransform();
	const float nearest = camera->front() + FRONT_EPSILON;
	const float roll = rollAngle( d, camera );
	const float s = d.m_frameSize;

	SpriteBatch batch( m_primitive, d.m_shader, gr::Context::PLATFORM_GLES2, capacity );
	for (int ei = 0, emissionCount = m_emissions.size(); ei < emissionCount; ++ei)
	{
		const lang::Array<Particle>& list = m_emissions[ei].m_particles;
		for (int pi = 0, particleCount = list.size(); pi < particleCount; ++pi)
		{
			const Particle& p = list[pi];
			const math::float3 v = view.transform( p.m_position );
			if (v.z < nearest)
				continue;
			const float r = .5f * p.m_size;
			// Projects a point at the sprite's depth and half its size off the axis, which gives
			// the half extent on screen. With a perspective projection w depends on depth alone,
			// so the same k also serves the centre.
			const math::float4 q = projection * math::float4( r, r, v.z, 1.f );
			if (!(q.w > 1e-9f))
				continue;
			const float k = 1.f / q.w;
			const float e = q.x * k * hx;
			math::float2 axisP( e, 0.f );
			math::float2 axisQ( 0.f, e );
			const math::float4 c = projection * math::float4( v, 1.f ) * k;
			math::float2 centre( c.x, c.y );

			if (p.m_elasticity == 0.f)
				turnAxes( e, p.m_angle + roll, axisP, axisQ );
			else
			{
				if (!stretchSprite( p, v, r, view, projection, nearest,
					[]( float x, float y ) {return math::float2( x, y );}, centre, axisP, axisQ ))
					continue;
				axisP = math::float2( axisP.x * hx, axisP.y * hy );
				axisQ = math::float2( axisQ.x * hx, axisQ.y * hy );
			}
			// The axes are in pixels up to here, so that turning a sprite keeps it square; now
			// they go back to the -1..1 range. With hx 320, hy 480 and e 48 an unturned sprite
			// gets half axes of .15 and .1. The stretched axes were multiplied by the same extents
			// above to fit this step.
			axisP = math::float2( axisP.x / hx, axisP.y / hy );
			axisQ = math::float2( axisQ.x / hx, axisQ.y / hy );

			// y points up in this space, so the first corner, which gets the frame's top-left
			// texture coordinate, is the centre minus P plus Q.
			const math::float2 quad[4] = {centre - axisP + axisQ, centre + axisP + axisQ, centre + axisP - axisQ,
				centre - axisP - axisQ};
			writeSixVertices( batch, batch.next(), quad, c.z, k, frameOffset(d, p.m_frame), s, colorWord(p) );
		}
	}
	batch.flush();
}

void ParticleSystem::renderDX( gr::Context* context, Camera* camera )
{
	const Description& d = *m_description;
	const int capacity = batchSprites( d );

	gr::VertexFormat format;
	// Pre-transformed vertices bypass the device's transforms: x and y are in pixels, z is the
	// projected depth and the fourth value is 1 / w, which Direct3D uses for perspective-correct
	// texturing.
	format.addTransformedPosition( gr::VertexFormat::V4_32 ).addDiffuse( gr::VertexFormat::V4_8 ).
		addTextureCoordinate( gr::VertexFormat::V2_32 );
	if (!m_primitive || !(m_primitive->vertexFormat() == format) || m_primitive->vertices() < 6 * capacity)
		m_primitive = context->createPrimitive( gr::Primitive::PRIM_TRI, format, 6 * capacity, 0,
			gr::Context::USAGE_STATIC );

	const gr::Rect& viewport = context->viewport();
	const float hx = float( ((long long)viewport.right() - viewport.left()) / 2 );
	const float hy = float( ((long long)viewport.bottom() - viewport.top()) / 2 );
	const float cx = float( ((long long)viewport.left() + viewport.right()) / 2 );
	const float cy = float( ((long long)viewport.top() + viewport.bottom()) / 2 );

	const math::float3x4& view = camera->cachedViewTransform();
	const math::float4x4& projection = context->projectionTransform();
	const float nearest = camera->front() + FRONT_EPSILON;
	const float roll = rollAngle( d, camera );
	const float s = d.m_frameSize;

	SpriteBatch batch( m_primitive, d.m_shader, gr::Context::PLATFORM_DX, capacity );
	for (int ei = 0, emissionCount = m_emissions.size(); ei < emissionCount; ++ei)
	{
		const lang::Array<Particle>& list = m_emissions[ei].m_particles;
		for (int pi = 0, particleCount = list.size(); pi < particleCount; ++pi)
		{
			const Particle& p = list[pi];
			const math::float3 v = view.transform( p.m_position );
			if (v.z < nearest)
				continue;
			const float r = .5f * p.m_size;
			const math::float4 q = projection * math::float4( r, 0.f, v.z, 1.f );
			if (!(q.w > 1e-9f))
				continue;
			const float k = 1.f / q.w;
			const float e = q.x * k * hx;
			math::float2 axisP( e, 0.f );
			math::float2 axisQ( 0.f, e );
			const math::float4 c = projection * math::float4( v, 1.f ) * k;
			// Maps -1..1 to viewport pixels and flips y, as pixel rows count downwards. In an 800
			// by 600 viewport at the origin, (.5, .5) lands at (600, 150).
			math::float2 centre( c.x * hx + cx, cy - c.y * hy );

			if (p.m_elasticity == 0.f)
				turnAxes( e, p.m_angle + roll, axisP, axisQ );
			else if (!stretchSprite( p, v, r, view, projection, nearest,
				[&]( float x, float y ) {return math::float2( x * hx + cx, cy - y * hy );}, centre, axisP, axisQ ))
				continue;

			// With y pointing down the top-left corner is the centre minus both axes, unlike in
			// renderGLES2().
			const math::float2 quad[4] = {centre - axisP - axisQ, centre + axisP - axisQ, centre + axisP + axisQ,
				centre - axisP + axisQ};
			writeSixVertices( batch, batch.next(), quad, c.z, k, frameOffset(d, p.m_frame), s, colorWord(p) );
		}
	}
	batch.flush();
}

void ParticleSystem::renderN3D( gr::Context* context, Camera* camera )
{
	const Description& d = *m_description;
	const int capacity = batchSprites( d );

	gr::VertexFormat format;
	format.addPosition( gr::VertexFormat::V3_16 ).addTextureCoordinate( gr::VertexFormat::V2_16 );
	if (!m_primitive || !(m_primitive->vertexFormat() == format) || m_primitive->vertices() < 4 * capacity ||
		m_primitive->indices() < 6 * capacity)
	{
		m_primitive = context->createPrimitive( gr::Primitive::PRIM_TRI, format, 4 * capacity, 6 * capacity,
			gr::Context::USAGE_STATIC );
		// Texture coordinates are stored as 16-bit integers times 4096 and scaled back by this
		// factor: .25 is written as 1024. The factor must match the one used where the vertices
		// are written, and the format can hold values up to just under 8.
		m_primitive->setVertexTextureCoordinateScaleBias( math::float4(1.f / 4096.f, 0.f, 0.f, 0.f) );
	}

	const math::float3x4& view = camera->cachedViewTransform();
	const float nearest = camera->front() + FRONT_EPSILON;
	const float roll = rollAngle( d, camera );
	const float s = d.m_frameSize;
	const bool aligned = d.m_particleAlignedToUserNormal;

	SpriteBatch batch( m_primitive, d.m_shader, gr::Context::PLATFORM_N3D, capacity );
	for (int ei = 0, emissionCount = m_emissions.size(); ei < emissionCount; ++ei)
	{
		const lang::Array<Particle>& list = m_emissions[ei].m_particles;
		for (int pi = 0, particleCount = list.size(); pi < particleCount; ++pi)
		{
			const Particle& p = list[pi];
			const math::float3 v = view.transform( p.m_position );
			if (v.z < nearest)
				continue;
			const float r = .5f * p.m_size;

			math::float3 axisP( r, 0.f, 0.f );
			math::float3 axisQ( 0.f, r, 0.f );
			// Stretched sprites take this branch even when alignment to the user normal is on. The
			// axes stay in view space and are not projected here, since the device applies the
			// projection.
			if (p.m_elasticity != 0.f)
			{
				const math::float3 w = view.rotate( p.m_velocity ) * p.m_elasticity;
				axisP = w;
				axisQ = math::normalize0( math::float3(-w.y, w.x, 0.f) ) * r;
			}
			else
			{
				const float a = p.m_angle + roll;
				if (aligned)
				{
					// Turns the particle's basis about its own normal, so the sprite spins within
					// its plane; the view rotation then brings the two in-plane axes into view
					// space.
					math::float3x3 basis = p.m_userNormalBasis;
					if (a != 0.f)
						basis = math::float3x3( basis.getColumn(2), a ) * basis;
					axisP = view.rotate( basis.getColumn(0) ) * r;
					axisQ = view.rotate( basis.getColumn(1) ) * r;
				}
				else if (a != 0.f)
				{
					const float ca = cosf( a );
					const float sa = sinf( a );
					axisP = math::float3( r * ca, r * sa, 0.f );
					axisQ = math::float3( -r * sa, r * ca, 0.f );
				}
			}

			const math::float3 corners[4] = {v - axisP + axisQ, v + axisP + axisQ, v + axisP - axisQ,
				v - axisP - axisQ};
			const math::float2 uv = frameOffset( d, p.m_frame );
			const math::float2 tex[4] = {uv, math::float2(uv.x + s, uv.y), math::float2(uv.x + s, uv.y + s),
				math::float2(uv.x, uv.y + s)};
			const int sprite = batch.next();
			const int first = 4 * sprite;
			for (int j = 0; j < 4; ++j)
			{
				// Positions carry no scale, so they are cut to whole view-space units: 12.7 is
				// stored as 12, and values outside the 16-bit range are held at its ends.
				putShorts( element(batch.m_position, batch.m_positionPitch, first + j),
					toShort(corners[j].x), toShort(corners[j].y), toShort(corners[j].z) );
				putShorts( element(batch.m_texture, batch.m_texturePitch, first + j),
					toShort(tex[j].x * 4096.f), toShort(tex[j].y * 4096.f) );
			}
			unsigned short* index = batch.m_indices + 6 * sprite;
			// Indices are 16 bits wide, so the highest vertex, 4 * capacity - 1, must not exceed
			// 65535. That bounds MAX_BATCH_SPRITES to 16384.
			const unsigned short k = static_cast<unsigned short>( first );
			// The triangles are 0 2 1 and 0 3 2, the opposite winding to that of
			// writeSixVertices().
			index[0] = k;
			index[1] = static_cast<unsigned short>( k + 2 );
			index[2] = static_cast<unsigned short>( k + 1 );
			index[3] = k;
			index[4] = static_cast<unsigned short>( k + 3 );
			index[5] = static_cast<unsigned short>( k + 2 );
		}
	}
	batch.flush();
}

void ParticleSystem::getShaders( lang::Array<gr::Shader*>& shaders )
{
	// Appends to the caller's list without clearing it, and adds nothing when the description has
	// no shader.
	if (m_description->m_shader)
		shaders.add( m_description->m_shader );
}

// Empty because update() sets the bounding box from the particles as it moves them.
void ParticleSystem::computeBound()
{
}

} // hgr
