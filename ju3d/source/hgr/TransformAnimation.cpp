/*
 * Holds and samples keyframed position, rotation and scale. A position or scale track takes one of
 * two forms: a sequence with evenly spaced keys at a key rate, or a timed track whose keys carry
 * their own time in w. Rotations stay a sequence. The accessors look for a sequence first and then
 * for a timed track. optimize() converts position and scale sequences to timed tracks, and eval()
 * samples sequences with Catmull-Rom, timed tracks linearly and rotations with slerp.
 */
#include <hgr/TransformAnimation.h>

#include <gr/GraphicsException.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <assert.h>
#include <limits.h>
#include <math.h>

namespace hgr
{

namespace
{

// The index of a name is cast directly to BehaviourType in toBehaviour(), so the order must match
// the enum.
const char* const BEHAVIOUR_NAMES[] = {"REPEAT", "OSCILLATE", "RESET", "STOP"};

/** Truncation toward zero that saturates at the int range; NaN gives 0. */
int toIntSaturated( float v )
{
	// NaN is the only float unequal to itself. It would fail both range tests and reach the cast,
	// which is undefined for it.
	if (!(v == v))
		return 0;
	// INT_MAX has no exact float, so the limit is 2^31, the first float above it; from there the
	// cast would be undefined.
	if (v >= 2147483648.f)
		return INT_MAX;
	if (v <= -2147483648.f)
		return INT_MIN;
	return int(v);
}

/** Time of key i of a track at rate keys per second. */
float keyTime( int i, int rate )
{
	return float(i) / float(rate);
}

/** Sign for the key selection: below 0 is negative, 0 (and NaN) positive. */
bool negative( float v )
{
	return v < 0.f;
}

/**
 * Linear sample of timed keys (x, y, z, t) at t: one key gives its value;
 * past the last time STOP holds the last key and the other behaviours wrap
 * with fmodf; between the keys whose times enclose t the values are
 * interpolated; a time before the first key gives the last key.
 */
math::float3 sampleLinear( const math::float4* keys, int n, float t, int behaviour )
{
	assert( n > 0 );
	if (n == 1)
		return keys[0].xyz();
	const float end = keys[n-1].w;
	if (t >= end)
	{
		if (behaviour == TransformAnimation::STOP)
			return keys[n-1].xyz();
		// With an end at 2, a time of 5 becomes 1 and exactly 2 becomes 0. If the end is 0, fmodf
		// gives NaN, no interval matches and the last key is returned.
		t = fmodf( t, end );
	}
	for (int i = 1; i < n; ++i)
	{
		const math::float4& a = keys[i-1];
		const math::float4& b = keys[i];
		// The half-open test passes only if b.w is greater than a.w, so the division is never by
		// zero and keys with equal times are skipped.
		if (a.w <= t && t < b.w)
		{
			const float f = (t - a.w) / (b.w - a.w);
			return math::float3( a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f );
		}
	}
	return keys[n-1].xyz();
}

/**
 * Linear sample of values at times: the pair with t0 <= t < t1
 * interpolated, else the last value (no wrapping).
 */
float sampleLinear( const float* times, const float* values, int n, float t )
{
	for (int i = 1; i < n; ++i)
	{
		if (times[i-1] <= t && t < times[i])
		{
			const float f = (t - times[i-1]) / (times[i] - times[i-1]);
			return values[i-1] + (values[i] - values[i-1]) * f;
		}
	}
	return values[n-1];
}

/** Inserts (t, v) before the first time greater than t, or at the end. */
void insertSorted( lang::Array<float>& times, lang::Array<float>& values, float t, float v )
{
	int at = 0;
	while (at < times.size() && !(times[at] > t))
		++at;
	times.add( at, t );
	values.add( at, v );
}

/**
 * Chooses the key times of one axis with values v[0..n-1] at rate
 * keys per second (n at least 2): the keys where velocity or acceleration
 * change sign, start or stop, the end time, then at most extra refinement
 * passes, each adding the source key approximated worst.
 */
void optimizeAxis( const float* v, const float* sourceTimes, int n, int rate, int extra,
	lang::Array<float>& times, lang::Array<float>& values )
{
	const float VEL_EPS = .001f;
	const float ACC_EPS = .0001f;

	lang::Array<float> vel( n );
	lang::Array<float> acc( n );
	vel[0] = 0.f;
	acc[0] = 0.f;
	for (int j = 1; j < n; ++j)
	{
		vel[j] = v[j] - v[j-1];
		acc[j] = vel[j] - vel[j-1];
	}

	times.clear();
	values.clear();
	times.add( 0.f );
	values.add( v[0] );

	for (int i = 1; i < n; ++i)
	{
		// The last key wraps round to key 0, whose velocity and acceleration are 0. For values 0 1
		// 2 3 4, key 1 is taken because the acceleration ends there and key 4 because the velocity
		// drops to 0 at the wrap, while keys 2 and 3 are left out.
		const int k = (i + 1) % n;
		const float vi = fabsf( vel[i] ), vk = fabsf( vel[k] );
		const float ai = fabsf( acc[i] ), ak = fabsf( acc[k] );
		if (negative(vel[k]) != negative(vel[i]) ||
			(vi < VEL_EPS && vk > VEL_EPS) ||
			(vi > VEL_EPS && vk < VEL_EPS) ||
			negative(acc[k]) != negative(acc[i]) ||
			(ai < ACC_EPS && ak > ACC_EPS) ||
			(ai > ACC_EPS && ak < ACC_EPS))
		{
			times.add( sourceTimes[i] );
			values.add( v[i] );
		}
	}

	times.add( keyTime(n, rate) );
	// If the step from the last key back to the first is no larger than the last step, the track
	// closes on its first value: for 0 1 2 1 both steps are 1, so the end value is 0. It only
	// steers the refinement below, as optimizeSequence() resamples the source for its output.
	values.add( fabsf(v[n-1] - v[0]) > fabsf(v[n-1] - v[n-2]) ? v[n-1] : v[0] );

	for (int pass = 0; pass < extra; ++pass)
	{
		int worst = -1;
		float worstError = 0.f;
		for (int j = 0; j < n; ++j)
		{
			// A source key already in the list is reproduced with error 0, so a pass picks one not
			// yet listed. With no error left the loop ends early.
			const float error = fabsf( sampleLinear(times.m_a, values.m_a, times.size(), sourceTimes[j]) - v[j] );
			if (error > worstError)
			{
				worstError = error;
				worst = j;
			}
		}
		if (worst < 0)
			break;
		insertSorted( times, values, sourceTimes[worst], v[worst] );
	}
}

/**
 * Timed keys of a sequence with n keys (at least 1) at rate (above 0): key
 * times chosen per axis, then the points sampled from the source keys at
 * every chosen time, once per distinct time, in ascending time.
 */
lang::Ptr<TransformAnimation::Float3Anim> optimizeSequence( const KeyframeSequence* seq, int rate, float tolerance )
{
	const int n = seq->keys();
	lang::Array<float> source[3];
	lang::Array<float> sourceTimes( n );
	for (int a = 0; a < 3; ++a)
		source[a].resize( n, 0.f );
	for (int j = 0; j < n; ++j)
	{
		const math::float4 key = seq->getKeyframe( j );
		for (int a = 0; a < 3; ++a)
			source[a][j] = key[a];
		sourceTimes[j] = keyTime( j, rate );
	}

	lang::Array<float> times[3];
	lang::Array<float> values[3];
	if (n == 1)
	{
		for (int a = 0; a < 3; ++a)
		{
			times[a].add( 0.f );
			values[a].add( source[a][0] );
		}
	}
	else
	{
		float passes = float(n) * tolerance;
		// tolerance is a share of the key count, not a distance: 30 keys at .05 give 1.5, so at
		// most one extra key per axis. A larger tolerance can keep more keys; a negative or NaN
		// product adds none.
		const int extra = toIntSaturated( passes );
		for (int a = 0; a < 3; ++a)
			optimizeAxis( source[a].m_a, sourceTimes.m_a, n, rate, extra, times[a], values[a] );
	}

	lang::Ptr<TransformAnimation::Float3Anim> anim = new TransformAnimation::Float3Anim;
	lang::Array<math::float4>& keys = anim->m_keys;
	// Each axis chose its times separately, but a key holds one time for all three, so the lists
	// are merged into one in ascending order.
	for (int a = 0; a < 3; ++a)
	{
		for (int c = 0; c < times[a].size(); ++c)
		{
			const float t = times[a][c];
			int at = 0;
			while (at < keys.size() && keys[at].w < t)
				++at;
			// Exact comparison is enough, because equal times on different axes come from the same
			// keyTime() results.
			if (at < keys.size() && keys[at].w == t)
				continue;
			// All three axes are sampled here, even those that did not choose this time. The
			// closing time n / rate lies past the last source key and so gets that key's values.
			const math::float4 key(
				sampleLinear(sourceTimes.m_a, source[0].m_a, n, t),
				sampleLinear(sourceTimes.m_a, source[1].m_a, n, t),
				sampleLinear(sourceTimes.m_a, source[2].m_a, n, t),
				t );
			keys.add( at, key );
		}
	}
	return anim;
}

/** Catmull-Rom sample of a sequence of at least one key. */
math::float3 sampleSequence( const KeyframeSequence* seq, int rate, int behaviour, float time )
{
	int frames[4] = {0, 0, 0, 0};
	float frac = 0.f;
	// getFrame() turns the time into four key indices and a fraction, applying the end behaviour;
	// the curve runs between the middle two.
	math::InterpolationUtil::getFrame( time, math::InterpolationUtil::BehaviourType(behaviour), seq->keys(), float(rate), frames, &frac );
	float k[4][3];
	for (int j = 0; j < 4; ++j)
		seq->getKeyframe( frames[j], k[j], sizeof(k[j]), gr::VertexFormat::V3_32, 1 );
	math::float3 out;
	math::InterpolationUtil::interpolateVectorCatmullRom( 3, frac, k[0], k[1], k[2], k[3], &out.x );
	return out;
}

/**
 * Stores value in key i of seq so that it decodes to value, as near as the
 * sequence's format allows (a packed constant track, scale 0, keeps its bias).
 */
void setDecoded( KeyframeSequence* seq, int i, const math::float4& value )
{
	seq->setDecodedKeyframe( i, value );
}

/** Cuts seq to the keys that an end time of t takes at rate; never lengthens it. */
void cutSequence( KeyframeSequence* seq, int rate, float t )
{
	if (!seq)
		return;
	// Rounds to the nearest key and adds one for the key at the end itself: t = 1 at 30 keys per
	// second allows 31. The sum is a long long because INT_MAX + 1 would overflow an int. A
	// negative t can cut the sequence to no keys.
	const long long keys = (long long)toIntSaturated( float(rate) * t + .5f ) + 1;
	if (seq->keys() > keys)
		seq->setKeys( keys > 0 ? int(keys) : 0 );
}

} // namespace

// Rotation keys start as identity and scale keys as 1. With scaleKeys 0 there is no scale track,
// and scale reads as 1. Key rates are stored in 8 bits, so they must lie within 0 to 255.
TransformAnimation::TransformAnimation( BehaviourType endBehaviour, int positionKeys, int rotationKeys, int scaleKeys,
	int positionKeyRate, int rotationKeyRate, int scaleKeyRate ) :
	m_endTime( 0.f ),
	m_positionKeyRate( uint8_t(positionKeyRate) ),
	m_rotationKeyRate( uint8_t(rotationKeyRate) ),
	m_scaleKeyRate( uint8_t(scaleKeyRate) ),
	m_endBehaviour( uint8_t(endBehaviour) )
{
	m_endTime = keysToSeconds( positionKeys, m_positionKeyRate );

	m_positionSequence = new KeyframeSequence( positionKeys, gr::VertexFormat::V3_32 );

	m_rotationSequence = new KeyframeSequence( rotationKeys, gr::VertexFormat::V4_32 );
	for (int i = 0; i < m_rotationSequence->keys(); ++i)
		m_rotationSequence->setKeyframe( i, math::float4(0.f, 0.f, 0.f, 1.f) );

	if (scaleKeys > 0)
	{
		m_scaleSequence = new KeyframeSequence( scaleKeys, gr::VertexFormat::V3_32 );
		for (int i = 0; i < scaleKeys; ++i)
			m_scaleSequence->setKeyframe( i, math::float4(1.f, 1.f, 1.f, 0.f) );
	}
}

// The end time is passed in, since the number of timed keys does not tell their duration.
TransformAnimation::TransformAnimation( BehaviourType endBehaviour, Float3Anim* positions, KeyframeSequence* rotations, Float3Anim* scales,
	int positionKeyRate, int rotationKeyRate, int scaleKeyRate, float endTime ) :
	m_endTime( endTime ),
	m_rotationSequence( rotations ),
	m_positionKeyRate( uint8_t(positionKeyRate) ),
	m_rotationKeyRate( uint8_t(rotationKeyRate) ),
	m_scaleKeyRate( uint8_t(scaleKeyRate) ),
	m_endBehaviour( uint8_t(endBehaviour) ),
	m_positionAnim( positions ),
	m_scaleAnim( scales )
{
}

TransformAnimation::TransformAnimation( BehaviourType endBehaviour, KeyframeSequence* positions, KeyframeSequence* rotations, KeyframeSequence* scales,
	int positionKeyRate, int rotationKeyRate, int scaleKeyRate ) :
	m_endTime( 0.f ),
	m_positionSequence( positions ),
	m_rotationSequence( rotations ),
	m_scaleSequence( scales ),
	m_positionKeyRate( uint8_t(positionKeyRate) ),
	m_rotationKeyRate( uint8_t(rotationKeyRate) ),
	m_scaleKeyRate( uint8_t(scaleKeyRate) ),
	m_endBehaviour( uint8_t(endBehaviour) )
{
	m_endTime = keysToSeconds( positions ? positions->keys() : 0, m_positionKeyRate );
}

float TransformAnimation::keysToSeconds( int keys, int rate )
{
	// The last key counts as an interval too: 30 keys at 30 per second last 1 s, though the last
	// key lies at 29/30 s.
	return rate > 0 ? float(keys) / float(rate) : 0.f;
}

// --- keys ---------------------------------------------------------------------

void TransformAnimation::setPositionKey( int i, const math::float3& p )
{
	// In a timed key only x, y and z are replaced; w holds the time, and sampling relies on the
	// times ascending. Without a track nothing is stored.
	if (m_positionSequence)
		setDecoded( m_positionSequence, i, math::float4(p, 0.f) );
	else if (m_positionAnim)
		m_positionAnim->m_keys[i].xyz() = p;
}

void TransformAnimation::setRotationKey( int i, const math::quaternion& q )
{
	if (m_rotationSequence)
		setDecoded( m_rotationSequence, i, math::float4(q.x, q.y, q.z, q.w) );
}

void TransformAnimation::setScaleKey( int i, const math::float3& s )
{
	if (m_scaleSequence)
		setDecoded( m_scaleSequence, i, math::float4(s, 0.f) );
	else if (m_scaleAnim)
		m_scaleAnim->m_keys[i].xyz() = s;
}

int TransformAnimation::positionKeys() const
{
	if (m_positionSequence)
		return m_positionSequence->keys();
	if (m_positionAnim)
		return m_positionAnim->keys();
	return 0;
}

int TransformAnimation::rotationKeys() const
{
	return m_rotationSequence ? m_rotationSequence->keys() : 0;
}

int TransformAnimation::scaleKeys() const
{
	if (m_scaleSequence)
		return m_scaleSequence->keys();
	if (m_scaleAnim)
		return m_scaleAnim->keys();
	return 0;
}

math::float3 TransformAnimation::getPositionKey( int i ) const
{
	if (m_positionSequence)
		return m_positionSequence->getKeyframe(i).xyz();
	if (m_positionAnim)
		return m_positionAnim->m_keys[i].xyz();
	return math::float3( 0.f, 0.f, 0.f );
}

math::quaternion TransformAnimation::getRotationKey( int i ) const
{
	if (!m_rotationSequence)
		return math::quaternion();
	const math::float4 v = m_rotationSequence->getKeyframe( i );
	return math::quaternion( v.x, v.y, v.z, v.w );
}

math::float3 TransformAnimation::getScaleKey( int i ) const
{
	if (m_scaleSequence)
		return m_scaleSequence->getKeyframe(i).xyz();
	if (m_scaleAnim)
		return m_scaleAnim->m_keys[i].xyz();
	return math::float3( 1.f, 1.f, 1.f );
}

void TransformAnimation::setEndTime( float t )
{
	m_endTime = t;
	// Sequences are shortened to the new end but never lengthened; timed tracks keep their keys.
	cutSequence( m_positionSequence, m_positionKeyRate, t );
	cutSequence( m_rotationSequence, m_rotationKeyRate, t );
	cutSequence( m_scaleSequence, m_scaleKeyRate, t );
}

// --- sampling -------------------------------------------------------------------

void TransformAnimation::eval( float time, math::float3* position, math::quaternion* rotation, math::float3* scale ) const
{
	// position
	if (m_positionSequence)
	{
		// sampleSequence() needs at least one key, and setEndTime() can leave a sequence with
		// none, so that case gives the origin.
		if (m_positionSequence->keys() > 0)
			*position = sampleSequence( m_positionSequence, m_positionKeyRate, m_endBehaviour, time );
		else
			*position = math::float3( 0.f, 0.f, 0.f );
	}
	else if (m_positionAnim && m_positionAnim->keys() > 0)
	{
		*position = sampleLinear( m_positionAnim->m_keys.m_a, m_positionAnim->keys(), time, m_endBehaviour );
	}
	else
	{
		*position = math::float3( 0.f, 0.f, 0.f );
	}

	// rotation
	const int rotationCount = rotationKeys();
	if (rotationCount > 0)
	{
		int frames[4] = {0, 0, 0, 0};
		float frac = 0.f;
		math::InterpolationUtil::getFrame( time, math::InterpolationUtil::BehaviourType(m_endBehaviour), rotationCount,
			float(m_rotationKeyRate), frames, &frac );
		const math::quaternion qa = getRotationKey( frames[1] );
		// q and -q are the same rotation. On a negative dot product qb is negated, so that slerp
		// takes the shorter arc.
		math::quaternion qb = getRotationKey( frames[2] );
		if (qa.x*qb.x + qa.y*qb.y + qa.z*qb.z + qa.w*qb.w < 0.f)
			qb = -qb;
		*rotation = qa.slerp( frac, qb ).normalize();
	}
	else
	{
		*rotation = math::quaternion();
	}

	// scale
	if (m_scaleSequence)
	{
		if (m_scaleSequence->keys() > 0)
			*scale = sampleSequence( m_scaleSequence, m_scaleKeyRate, m_endBehaviour, time );
		else
			*scale = math::float3( 1.f, 1.f, 1.f );
	}
	else if (m_scaleAnim && m_scaleAnim->keys() > 0)
	{
		*scale = sampleLinear( m_scaleAnim->m_keys.m_a, m_scaleAnim->keys(), time, m_endBehaviour );
	}
	else
	{
		*scale = math::float3( 1.f, 1.f, 1.f );
	}
}

void TransformAnimation::eval( float time, math::float3x4* transform ) const
{
	math::float3 position;
	math::quaternion rotation;
	math::float3 scale;
	eval( time, &position, &rotation, &scale );
	*transform = math::float3x4( rotation, position, scale );
	// A NaN or infinity from the keys stops here: the matrix is replaced with float3x4(0.f)
	// instead of being handed to the caller.
	if (!transform->finite())
		*transform = math::float3x4( 0.f );
}

math::float3 TransformAnimation::getLinearVelocity( float t ) const
{
	const int n = positionKeys();
	const int rate = m_positionKeyRate;
	// Fewer than two keys have no slope. This also covers a missing track, so m_positionAnim is
	// set when the timed part is reached.
	if (n <= 1 || rate <= 0)
		return math::float3( 0.f, 0.f, 0.f );

	if (m_positionSequence)
	{
		// % keeps the sign, so negative frames are moved up by n: with 10 keys at 30 per second, t
		// = -0.1 gives -3, then 7.
		int k = toIntSaturated( float(rate) * t ) % n;
		if (k < 0)
			k += n;
		int a = k;
		int b = k + 1;
		// The last key has no successor, so the step leading up to it is used; a step to key 0
		// would measure the jump of a loop.
		if (k + 1 >= n)
		{
			a = k - 1;
			b = k;
		}
		return (m_positionSequence->getKeyframe(b).xyz() - m_positionSequence->getKeyframe(a).xyz()) * float(rate);
	}

	const math::float4* keys = m_positionAnim->m_keys.m_a;
	const math::float3 p0 = sampleLinear( keys, n, t, m_endBehaviour );
	// Timed keys are unevenly spaced, so the slope is measured over a fixed time of 1 / rate
	// instead of between keys.
	const math::float3 p1 = sampleLinear( keys, n, t + 1.f / float(rate), m_endBehaviour );
	return (p1 - p0) * float(rate);
}

// --- editing --------------------------------------------------------------------

void TransformAnimation::removeRedundantKeys()
{
	if (m_positionSequence)
		m_positionSequence->removeRedundantKeys();
	if (m_rotationSequence)
		m_rotationSequence->removeRedundantKeys();
	if (m_scaleSequence)
		m_scaleSequence->removeRedundantKeys();
}

void TransformAnimation::optimize( float tolerance )
{
	removeRedundantKeys();

	if (m_positionSequence && m_positionSequence->keys() > 0 && m_positionKeyRate > 0)
	{
		m_positionAnim = optimizeSequence( m_positionSequence, m_positionKeyRate, tolerance );
		// The sequence must be dropped, because the accessors and eval() prefer it and would
		// ignore the new timed track. A later call then leaves the converted track as it is.
		m_positionSequence = 0;
	}
	if (m_scaleSequence && m_scaleSequence->keys() > 0 && m_scaleKeyRate > 0)
	{
		m_scaleAnim = optimizeSequence( m_scaleSequence, m_scaleKeyRate, tolerance );
		m_scaleSequence = 0;
	}
}

void TransformAnimation::rotate( const math::float3x3& r )
{
	// r multiplies each key from the left, by way of a matrix and back to a quaternion, and turns
	// the positions too. The scale track is not touched.
	for (int i = 0; i < rotationKeys(); ++i)
		setRotationKey( i, math::quaternion(r * math::float3x3(getRotationKey(i))) );
	for (int i = 0; i < positionKeys(); ++i)
		setPositionKey( i, r.rotate(getPositionKey(i)) );
}

void TransformAnimation::scale( float s )
{
	if (m_positionSequence)
	{
		// The stored keys stay as they are: s * (v * scale + bias) equals v * (s * scale) + s *
		// bias, so both must change together.
		m_positionSequence->setScale( m_positionSequence->scale() * s );
		m_positionSequence->setBias( m_positionSequence->bias() * s );
	}
	else if (m_positionAnim)
	{
		// w is left out, since scaling it would change the key times.
		for (int i = 0; i < m_positionAnim->keys(); ++i)
			m_positionAnim->m_keys[i].xyz() *= s;
	}

	if (m_scaleSequence)
	{
		m_scaleSequence->setScale( m_scaleSequence->scale() * s );
		m_scaleSequence->setBias( m_scaleSequence->bias() * s );
	}
	else if (m_scaleAnim)
	{
		for (int i = 0; i < m_scaleAnim->keys(); ++i)
			m_scaleAnim->m_keys[i].xyz() *= s;
	}
}

TransformAnimation::BehaviourType TransformAnimation::toBehaviour( const lang::String& name )
{
	// Names match in any letter case, so "stop" gives index 3; an unknown name throws.
	const lang::String upper = name.toUpperCase();
	for (int i = 0; i < int(sizeof(BEHAVIOUR_NAMES) / sizeof(BEHAVIOUR_NAMES[0])); ++i)
	{
		if (upper == lang::String(BEHAVIOUR_NAMES[i]))
			return BehaviourType(i);
	}
	lang::throwError( gr::GraphicsException(lang::Format("Invalid animation end behavior: {0}", name)) );
	return REPEAT;
}

bool TransformAnimation::isFinite( const Float3Anim* anim )
{
	// A missing track holds nothing that could be non-finite. In a present one the key times in w
	// are tested too.
	if (!anim)
		return true;
	for (int i = 0; i < anim->keys(); ++i)
	{
		if (!anim->m_keys[i].finite())
			return false;
	}
	return true;
}

} // hgr
