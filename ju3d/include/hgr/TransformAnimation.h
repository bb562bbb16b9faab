#ifndef HGR_TRANSFORMANIMATION_H
#define HGR_TRANSFORMANIMATION_H

#include <hgr/KeyframeSequence.h>
#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/InterpolationUtil.h>
#include <math/float3.h>
#include <math/float3x3.h>
#include <math/float3x4.h>
#include <math/float4.h>
#include <math/quaternion.h>

#include <stdint.h>

namespace hgr
{

/**
 * Animation of one node's local transform: a position track, a rotation
 * track and an optional scale track, sampled at a time in seconds.
 *
 * Position and scale tracks are either a KeyframeSequence (keys at a fixed
 * rate, interpolated with Catmull-Rom splines) or a Float3Anim (keys at
 * arbitrary times, interpolated linearly), the form that optimize() and
 * newer scene files produce. The rotation track is always a sequence of
 * quaternions (x, y, z, w), interpolated along the shorter arc.
 *
 * Key rates are bytes and may be 0: such a track plays its first key and
 * lasts 0 seconds.
 */
class TransformAnimation : public lang::Object
{
public:
	/** What the animation does past its end; the values of math::InterpolationUtil::BehaviourType. */
	enum BehaviourType
	{
		/** Starts over. */
		REPEAT		= math::InterpolationUtil::REPEAT,
		/** Runs forwards, then backwards (keyframe tracks; timed lists wrap like REPEAT). */
		OSCILLATE	= math::InterpolationUtil::OSCILLATE,
		/** Returns to the first key (keyframe tracks; timed lists wrap like REPEAT). */
		RESET		= math::InterpolationUtil::RESET,
		/** Holds the last key. */
		STOP		= math::InterpolationUtil::STOP
	};

	/** Keys (x, y, z, t) of a track at arbitrary times t (seconds), in ascending t. */
	class Float3Anim : public lang::Object
	{
	public:
		lang::Array<math::float4>	m_keys;

		Float3Anim()													{}
		explicit Float3Anim( const lang::Array<math::float4>& keys )	: m_keys(keys) {}

		/** Number of keys. */
		int						keys() const							{return m_keys.size();}
	};

	/**
	 * positionKeys V3_32 keys (0, 0, 0), rotationKeys V4_32 keys (0, 0, 0, 1)
	 * and, when scaleKeys is above 0, scaleKeys V3_32 keys (1, 1, 1); end time
	 * positionKeys / positionKeyRate (0 for a rate of 0).
	 */
	TransformAnimation( BehaviourType endBehaviour, int positionKeys, int rotationKeys, int scaleKeys,
		int positionKeyRate, int rotationKeyRate, int scaleKeyRate );

	/** Timed position and scale lists and a rotation sequence (any may be null); the given end time. */
	TransformAnimation( BehaviourType endBehaviour, Float3Anim* positions, KeyframeSequence* rotations, Float3Anim* scales,
		int positionKeyRate, int rotationKeyRate, int scaleKeyRate, float endTime );

	/**
	 * Three keyframe sequences (any may be null), as older scene files store
	 * them; end time position keys / position key rate (0 for a rate of 0 or
	 * without positions).
	 */
	TransformAnimation( BehaviourType endBehaviour, KeyframeSequence* positions, KeyframeSequence* rotations, KeyframeSequence* scales,
		int positionKeyRate, int rotationKeyRate, int scaleKeyRate );

	// --- keys ------------------------------------------------------------------

	/**
	 * Stores key i so that it decodes to p: (p - bias) / scale of the position
	 * sequence, held to what its format can store (a sequence of scale 0, a
	 * packed constant track, keeps decoding to its bias; see
	 * KeyframeSequence::setDecodedKeyframe); on a timed list, the (x, y, z) of
	 * key i (its time is kept).
	 */
	void				setPositionKey( int i, const math::float3& p );

	/** Stores rotation key i so that it decodes to q: (q - bias) / scale of the rotation sequence, held as above. */
	void				setRotationKey( int i, const math::quaternion& q );

	/** As setPositionKey, for the scale track. */
	void				setScaleKey( int i, const math::float3& s );

	/** Key count of the position sequence, else of the timed list, else 0. */
	int					positionKeys() const;
	/** Key count of the rotation sequence, or 0. */
	int					rotationKeys() const;
	/** Key count of the scale sequence, else of the timed list, else 0. */
	int					scaleKeys() const;

	/** Decoded position key i (the (x, y, z) of a timed key); (0, 0, 0) without a track. */
	math::float3		getPositionKey( int i ) const;
	/** Decoded rotation key i; the identity without a rotation sequence. */
	math::quaternion	getRotationKey( int i ) const;
	/** Decoded scale key i (the (x, y, z) of a timed key); (1, 1, 1) without a track. */
	math::float3		getScaleKey( int i ) const;

	int					positionKeyRate() const						{return m_positionKeyRate;}
	int					rotationKeyRate() const						{return m_rotationKeyRate;}
	int					scaleKeyRate() const						{return m_scaleKeyRate;}

	BehaviourType		endBehaviour() const						{return BehaviourType(m_endBehaviour);}
	void				setEndBehaviour( BehaviourType behaviour )	{m_endBehaviour = uint8_t(behaviour);}

	/** Length of the animation in seconds. */
	float				endTime() const								{return m_endTime;}

	/**
	 * Sets the length; each sequence with more than (int)(rate * t + 0.5) + 1
	 * keys (its own rate) is cut to that many. Sequences are never lengthened.
	 * The conversion saturates (NaN counts as 0) and the count is never below 0.
	 */
	void				setEndTime( float t );

	/** The tracks: a sequence or a timed list (or null). */
	KeyframeSequence*	positionSequence() const					{return m_positionSequence;}
	KeyframeSequence*	rotationSequence() const					{return m_rotationSequence;}
	KeyframeSequence*	scaleSequence() const						{return m_scaleSequence;}
	Float3Anim*			positionAnim() const						{return m_positionAnim;}
	Float3Anim*			scaleAnim() const							{return m_scaleAnim;}

	// --- sampling --------------------------------------------------------------

	/**
	 * Samples the three tracks at time (seconds). A track without keys gives
	 * position (0, 0, 0), the identity rotation and scale (1, 1, 1).
	 */
	void				eval( float time, math::float3* position, math::quaternion* rotation, math::float3* scale ) const;

	/**
	 * The transform of the three parts (rotation, columns multiplied by the
	 * scale, translation = position); a transform that is not finite becomes
	 * the all-zero matrix.
	 */
	void				eval( float time, math::float3x4* transform ) const;

	/**
	 * Velocity of the position track at t (0 or more), in units per second:
	 * the difference of the key pair around t times the rate (the previous
	 * pair at the last key), or on a timed list the forward difference over
	 * one key period. (0, 0, 0) with at most one key or a rate of 0.
	 */
	math::float3		getLinearVelocity( float t ) const;

	// --- editing ---------------------------------------------------------------

	/** removeRedundantKeys() on each sequence. */
	void				removeRedundantKeys();

	/**
	 * Replaces the position and scale sequences with timed lists of the keys
	 * that matter: per axis, the keys where velocity or acceleration change
	 * sign or start or stop, plus the end; then at most
	 * (int)(keys * tolerance) refinement passes that each add the worst
	 * approximated key. The tolerance thus bounds the number of passes as a
	 * fraction of the key count; it is not an error threshold. Rotations and
	 * the end time stay as they are; tracks without keys or with a rate of 0
	 * are left alone.
	 */
	void				optimize( float tolerance );

	/**
	 * Every rotation key becomes r * its rotation, every position key r * p
	 * (timed keys keep their time; sequences store as setRotationKey and
	 * setPositionKey do).
	 */
	void				rotate( const math::float3x3& r );

	/** Multiplies every position and scale key by s (sequences through their scale and bias). */
	void				scale( float s );

	/**
	 * The behaviour named (in any case) "REPEAT", "OSCILLATE", "RESET" or "STOP".
	 * @exception gr::GraphicsException "Invalid animation end behavior: {0}" (the name as given)
	 */
	static BehaviourType	toBehaviour( const lang::String& name );

	/** True when every key of the list is finite (a null list has none). */
	static bool			isFinite( const Float3Anim* anim );

	/** Seconds that keys take at rate keys per second; 0 for a rate of 0 or below. */
	static float		keysToSeconds( int keys, int rate );

private:
	float							m_endTime;
	lang::Ptr<KeyframeSequence>		m_positionSequence;
	lang::Ptr<KeyframeSequence>		m_rotationSequence;
	lang::Ptr<KeyframeSequence>		m_scaleSequence;
	uint8_t							m_positionKeyRate;
	uint8_t							m_rotationKeyRate;
	uint8_t							m_scaleKeyRate;
	uint8_t							m_endBehaviour;
	lang::Ptr<Float3Anim>			m_positionAnim;
	lang::Ptr<Float3Anim>			m_scaleAnim;

	TransformAnimation( const TransformAnimation& );
	TransformAnimation& operator=( const TransformAnimation& );
};

} // hgr

#endif
