#ifndef HGR_PARTICLESYSTEM_H
#define HGR_PARTICLESYSTEM_H

#include <gr/Shader.h>
#include <gr/Texture.h>
#include <hgr/Visual.h>
#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/Domain.h>
#include <math/float3.h>
#include <math/float3x3.h>
#include <math/float3x4.h>

#include <stdint.h>

namespace gr
{
class Context;
class Primitive;
}

namespace io
{
class InputStream;
class OutputStream;
class PropertyParser;
}

namespace hgr
{

class ResourceManager;

/**
 * A visual of sprite effects in two levels: the system launches emissions
 * (emitters with a position, a stop time and a life time) and every emission
 * launches particles (sprites with a life time, size, rotation or velocity
 * stretch, animation frame, velocity and position). Everything random is
 * drawn from the domains of a shared Description, read from a property-set
 * file (".prs"), and from the C library's rand(), so one seed reproduces a
 * run.
 *
 * update(dt) advances the simulation; a system that no camera has drawn for
 * more than a second keeps its particles frozen (unless the description
 * says particleUpdateAlways) until it is drawn again. The live particles'
 * world-space box becomes the visual's bound box (NODE_BOUNDWORLD); the bound
 * radius is left to the owner.
 *
 * Drawing depends on the context's platform: "gles2" writes clip-space
 * sprites into a pooled dynamic primitive, "dx" screen-space sprites and
 * "n3d" indexed view-space sprites with 16-bit coordinates into a primitive
 * of their own. Every other platform ("gl1" and "gl2" among them) draws no
 * particles and says so in the debug log on every call, but still counts the
 * system as drawn, so it keeps simulating.
 *
 * Pools: the emission list is reserved when the description is taken in
 * (refreshCachedValues) and an emission slot's particle storage when that
 * slot is first used; both stay, so the steady state allocates nothing.
 * Expired elements are removed by moving the last one into their place.
 *
 * A drawing buffer holds at most MAX_BATCH_SPRITES sprites; more live
 * particles are drawn in several batches through it.
 *
 * Particle systems run on the thread that owns the rendering context.
 */
class ParticleSystem : public Visual
{
public:
	/** How a full pool makes room: no new element, the oldest one reused, or a random one reused. */
	enum KillType : int32_t
	{
		KILL_NONE		= 0,
		KILL_OLDEST		= 1,
		KILL_RANDOM		= 2,
		/** Unset or invalid. */
		KILL_COUNT		= 3
	};

	/** Which way a sprite's up points: the camera's y axis or the world's y axis projected on the view. */
	enum ViewType : int32_t
	{
		VIEW_CAMERAUP	= 0,
		VIEW_WORLDUP	= 1,
		/** Unset or invalid. */
		VIEW_COUNT		= 2
	};

	/** How a particle picks its texture frame. */
	enum AnimationType : int32_t
	{
		/** Next frame at textureFrameRate frames per second. */
		ANIM_LOOP		= 0,
		/** From the first frame at birth to the last at the end of life. */
		ANIM_LIFE		= 1,
		/** A random frame at birth and at every frame tick. */
		ANIM_RANDOM		= 2,
		/** Unset or invalid. */
		ANIM_COUNT		= 3
	};

	/** Upper limit of systemMaxEmissions and emissionMaxParticles that check() allows. */
	static constexpr int	MAX_LIMIT = 10922;

	/**
	 * Most sprites one drawing buffer holds: six 16-bit indices per sprite
	 * must fit the primitive's 16-bit index count.
	 */
	static constexpr int	MAX_BATCH_SPRITES = 10922;

	/** Most frames the frame table lists; later frames compute their offset the same way. */
	static constexpr int	MAX_FRAME_TABLE = 1024 * 1024;

	/**
	 * One particle-system description: rates, limits, the random domains of
	 * new emissions and particles, forces, the sprite texture with its
	 * animation frames, and the shader. Members are named after the keys of
	 * the property-set file (m_ plus the key). A description is shared by
	 * every system made from it; the systems fill in the texture, the shader
	 * and the frame table.
	 */
	class Description : public lang::Object
	{
	public:
		int						m_systemMaxEmissions;
		math::Domain			m_systemRate;
		math::Domain			m_systemStopTime;
		math::Domain			m_systemLifeTime;
		int						m_emissionMaxParticles;
		math::Domain			m_emissionRate;
		math::Domain			m_emissionStopTime;
		math::Domain			m_emissionLifeTime;
		math::Domain			m_emissionPosition;
		math::Domain			m_particleLifeTime;
		math::Domain			m_particleStartVelocity;
		math::Domain			m_particleStartPosition;
		math::Domain			m_particleStartSize;
		math::Domain			m_particleEndSize;
		/** Read and written, never sampled: particles keep opacity 0. */
		math::Domain			m_particleStartAlpha;
		math::Domain			m_particleEndAlpha;
		/** Read and written, never sampled: particles keep colour 0. */
		math::Domain			m_particleStartColor;
		math::Domain			m_particleEndColor;
		math::Domain			m_particleSpriteElasticity;
		/** Degrees. */
		math::Domain			m_particleSpriteRotation;
		/** Degrees per second. */
		math::Domain			m_particleSpriteStartRotationSpeed;
		math::Domain			m_particleSpriteEndRotationSpeed;
		float					m_gravity;
		math::float3			m_wind;
		float					m_textureFrameRate;
		int						m_textureFrames;
		lang::String			m_textureName;
		lang::String			m_shaderName;
		/** Loaded by ParticleSystem::load from m_textureName. */
		lang::Ptr<gr::Texture>	m_texture;
		/** Loaded by ParticleSystem::load from m_shaderName. */
		lang::Ptr<gr::Shader>	m_shader;
		AnimationType			m_textureAnimation;
		ViewType				m_textureView;
		KillType				m_emissionLimitKill;
		KillType				m_systemLimitKill;
		bool					m_particleUpdateAlways;
		bool					m_particleAlignedToUserNormal;
		math::float3			m_particleUserNormal;
		/** Side of one frame in texture coordinates (1 / frames per row). */
		float					m_frameSize;
		/** (u, v) of each frame's top-left corner, row after row. */
		lang::Array<float>		m_frameOffsets;

		/**
		 * Every domain NONE, numbers 0, names empty, no texture or shader,
		 * booleans false, textureAnimation ANIM_COUNT and textureView
		 * VIEW_COUNT (both invalid until set), both kill types KILL_NONE,
		 * user normal (0, 1, 0).
		 */
		Description();
		~Description() override;

		/**
		 * Reads a whole description: the stream's bytes (to its end when it
		 * does not know its size) up to the first zero byte are parsed as a
		 * property set named by the stream's toString(), and every key is
		 * read. On failure the keys before the failing one stay read.
		 * @exception io::IOException "Failed to read particle system {0}" when
		 *   fewer bytes arrive than the stream said, or the message of the
		 *   failing key
		 */
		void					read( io::InputStream* in );

		/**
		 * Validates the limits, kill types, the rotation/elasticity and
		 * alignment/elasticity combinations, the frame rate, the frame count
		 * and the enums; name is quoted in the messages.
		 * @exception io::IOException on the first violation
		 */
		void					check( const lang::String& name ) const;

		/**
		 * Writes the complete commented template with the current values.
		 * An invalid enum is written with an empty value.
		 */
		void					write( io::OutputStream* out ) const;

		// --- typed readers: the parser and the lower-case key ------------------

		/** @exception io::IOException the parser's message for a missing or malformed value */
		static void				read( const io::PropertyParser& parser, const char* key, int& value );
		static void				read( const io::PropertyParser& parser, const char* key, bool& value );
		static void				read( const io::PropertyParser& parser, const char* key, float& value );
		/** @exception io::IOException "Failed to parse string, no key {0} in \"{1}\"" */
		static void				read( const io::PropertyParser& parser, const char* key, lang::String& value );
		/**
		 * Three numbers; missing ones at the end read as 0.
		 * @exception io::IOException "Failed to parse 3-vector {0} in file {1}"
		 *   for a malformed number or a missing key
		 */
		static void				read( const io::PropertyParser& parser, const char* key, math::float3& value );
		/**
		 * A type word (any case) and its parameters; missing ones at the end
		 * read as 0, extra ones are ignored.
		 * @exception io::IOException "Failed to value domain type string from
		 *   variable {0} in file {1}", "Invalid value domain type string in
		 *   variable {0} in file {1}", "Failed to parse value domain {0} in file {1}"
		 */
		static void				read( const io::PropertyParser& parser, const char* key, math::Domain& value );
		/**
		 * The value must equal a name exactly; otherwise the field becomes
		 * the invalid marker.
		 * @exception io::IOException "Failed to read KillType {0} from {1}" (the value, the set's name)
		 */
		static void				read( const io::PropertyParser& parser, const char* key, KillType& value );
		/** @exception io::IOException "Failed to read ViewType {0} from {1}" */
		static void				read( const io::PropertyParser& parser, const char* key, ViewType& value );
		/** @exception io::IOException "Failed to read AnimationType {0} from {1}" */
		static void				read( const io::PropertyParser& parser, const char* key, AnimationType& value );
		/** The parser's boolean when the key is there, else defaultValue. */
		static void				readOpt( const io::PropertyParser& parser, const char* key, bool& value,
									bool defaultValue );
		/** Three numbers when the key is there, else defaultValue. */
		static void				readOpt( const io::PropertyParser& parser, const char* key, math::float3& value,
									const math::float3& defaultValue );

		// --- typed writers: the comment, then the line --------------------------

		/** "%s = %d\n". */
		static void				write( io::OutputStream* out, int value, const char* key, const char* comment );
		/** "%s = %s\n" with true or false. */
		static void				write( io::OutputStream* out, bool value, const char* key, const char* comment );
		/** "%s = %g\n". */
		static void				write( io::OutputStream* out, float value, const char* key, const char* comment );
		/** "%s = %s\n" (text and enum names). */
		static void				write( io::OutputStream* out, const char* value, const char* key, const char* comment );
		/** "%s = %g %g %g\n". */
		static void				write( io::OutputStream* out, const math::float3& value, const char* key,
									const char* comment );
		/** "%s = %s " with the type name, "%g " per parameter, "\n". */
		static void				write( io::OutputStream* out, const math::Domain& value, const char* key,
									const char* comment );
		/** "\n-- ", the comment, "\n". */
		static void				writeDescription( io::OutputStream* out, const lang::String& comment );
		/** The text's bytes. */
		static void				write( io::OutputStream* out, const char* text );

	private:
		Description( const Description& );
		Description& operator=( const Description& );
	};

	/** A sprite. A new slot is all zeros. */
	class Particle
	{
	public:
		float				m_age = 0.f;
		float				m_lifeTime = 0.f;
		/** Radians. */
		float				m_angle = 0.f;
		float				m_elasticity = 0.f;
		float				m_size = 0.f;
		/** Size change per second. */
		float				m_sizeRate = 0.f;
		/** Red, green, blue in 0..1. */
		math::float3		m_color;
		/** 0..1. */
		float				m_opacity = 0.f;
		/** Radians per second. */
		float				m_rotationSpeed = 0.f;
		/** Radians per second squared. */
		float				m_rotationAcceleration = 0.f;
		int					m_frame = 0;
		/** World space. */
		math::float3		m_velocity;
		/** World space. */
		math::float3		m_position;
		/** Rotation whose z axis is the user normal. */
		math::float3x3		m_userNormalBasis;
	};

	/**
	 * An emitter with its particles. Assigning one keeps the target's own
	 * particle storage (the particles are copied into it), so a pool slot
	 * keeps its storage when the list shortens; swap() exchanges two
	 * emissions with their storage.
	 */
	class Emission
	{
	public:
		float						m_age = 0.f;
		float						m_stopTime = 0.f;
		float						m_lifeTime = 0.f;
		/** Particles owed; the fraction carries over. */
		float						m_particleDebt = 0.f;
		/** In the node's space. */
		math::float3				m_position;
		lang::Array<Particle>		m_particles;

		Emission() = default;
		Emission( const Emission& other ) = default;
		Emission( Emission&& other ) = default;
		Emission&					operator=( const Emission& other );
		/** As the copy: the particles are copied into this emission's storage. */
		Emission&					operator=( Emission&& other );
		void						swap( Emission& other );
	};

	/** A new description read from fileName, class id NODE_PARTICLESYSTEM; then load( the same arguments ). */
	ParticleSystem( gr::Context* context, const lang::String& fileName, ResourceManager* resourceManager,
		const lang::String& texturePath, const lang::String& shaderPath );

	/**
	 * Shares description; the user-normal basis from its particleUserNormal;
	 * refreshCachedValues() and restart().
	 * @exception lang::Exception when description is null
	 */
	explicit ParticleSystem( Description* description );

	/**
	 * Shares the description; copies the visual part (with the subtree), the
	 * delay, the parent velocity and the user-normal basis; no drawing
	 * buffer. The copy starts from the beginning (refreshCachedValues() and
	 * restart()) with the source's user-normal basis.
	 */
	ParticleSystem( const ParticleSystem& other );

	~ParticleSystem() override;

	Node*					clone() const override;

	/**
	 * Names the node after fileName, reads and checks the description file,
	 * loads its texture from the texture folder (texturePath, or the file's
	 * folder when that is empty) and its shader from the shader folder
	 * (likewise) through resourceManager (the process-wide one for context
	 * when null), binds the texture to the shader's "BASEMAP", then
	 * refreshCachedValues() and restart().
	 * The folders are used whole: one too long for io::PathName fails with its
	 * message ("Too long path name: ...").
	 * @exception io::IOException from opening, reading or checking the file,
	 *   or io::PathName's exception for a folder or joined name too long for a path
	 */
	void					load( gr::Context* context, const lang::String& fileName, ResourceManager* resourceManager,
								const lang::String& texturePath, const lang::String& shaderPath );

	/** refreshCachedValues() then restart(). */
	void					reset();

	/**
	 * Time 0, never drawn (m_timeSinceRender = -lang::Float::MAX_VALUE), no
	 * emission debt, a new stop time and life time drawn from the
	 * description, the user-normal basis rebuilt from the description, no
	 * emissions.
	 */
	void					restart();

	/** Rebuilds the user-normal basis (z axis = normal, up (0, 1, 0)). */
	void					setUserNormal( const math::float3& normal );

	/** Seconds before anything happens after a restart. */
	void					setDelay( float delay )								{m_delay = delay;}
	/** Added to the velocity of every new particle. */
	void					setParentVelocity( const math::float3& velocity )	{m_parentVelocity = velocity;}

	/**
	 * Advances the simulation by dt seconds. Nothing but the time changes
	 * until the delay has passed (a step that ends at the delay or before it)
	 * and while the system is frozen.
	 */
	void					update( float dt );

	/** The number of live particles of all emissions. */
	int						particles() const;

	/**
	 * Draws the particles when priority is the description shader's and
	 * there is at least one emission; the system then counts as drawn.
	 */
	void					render( gr::Context* context, Camera* camera, int priority ) override;

	/** Appends the description's shader (when it has one). */
	void					getShaders( lang::Array<gr::Shader*>& shaders ) override;

	/** Nothing: update() maintains the bound box. */
	void					computeBound() override;

	/**
	 * Reserves the emission list for systemMaxEmissions emissions (at most
	 * MAX_LIMIT; a description built in code with more grows the list as
	 * needed), empties it keeping its storage, and rebuilds the
	 * description's frame table.
	 */
	void					refreshCachedValues();

	/** How often n can be halved (integer shift) while it is above 1; 0 for 1 and below. */
	static int				log2i( int n );

	/**
	 * Removes every element whose life time is above 0 and not above its
	 * age, moving the last element into its place (and examining it next).
	 */
	static void				killOld( lang::Array<Emission>& emissions );
	static void				killOld( lang::Array<Particle>& particles );

	/**
	 * A slot for a new element: a new zeroed one while the list holds fewer
	 * than max; otherwise by kill: RANDOM a random element, OLDEST the oldest
	 * (first of equals) when its age is above 0, else none (null).
	 */
	static Emission*		getNew( lang::Array<Emission>& emissions, int max, KillType kill );
	static Particle*		getNew( lang::Array<Particle>& particles, int max, KillType kill );

	/** The index of name in the kill names, or KILL_COUNT. */
	static KillType			toKillType( const char* name );
	/** The index of name in the view names, or VIEW_COUNT. */
	static ViewType			toViewType( const char* name );
	/** The index of name in the animation names, or ANIM_COUNT. */
	static AnimationType	toAnimationType( const char* name );

	Description*			description() const									{return m_description;}
	const lang::Array<Emission>&	emissions() const							{return m_emissions;}
	/** The live emissions, for callers that look at or set particles directly. */
	lang::Array<Emission>&	emissions()											{return m_emissions;}
	float					time() const										{return m_time;}
	float					timeSinceRender() const								{return m_timeSinceRender;}
	float					emissionDebt() const								{return m_emissionDebt;}
	float					stopTime() const									{return m_stopTime;}
	float					lifeTime() const									{return m_lifeTime;}
	float					delay() const										{return m_delay;}
	const math::float3&		parentVelocity() const								{return m_parentVelocity;}
	const math::float3x3&	userNormalBasis() const								{return m_userNormalBasis;}
	/** The drawing buffer, null until the first draw. */
	gr::Primitive*			primitive() const									{return m_primitive;}

private:
	lang::Ptr<Description>		m_description;
	lang::Array<Emission>		m_emissions;
	float						m_time;
	float						m_timeSinceRender;
	float						m_emissionDebt;
	float						m_stopTime;
	/** Drawn at restart; nothing reads it. */
	float						m_lifeTime;
	float						m_delay;
	math::float3				m_parentVelocity;
	math::float3x3				m_userNormalBasis;
	lang::Ptr<gr::Primitive>	m_primitive;

	void					renderGLES2( gr::Context* context, Camera* camera );
	void					renderDX( gr::Context* context, Camera* camera );
	void					renderN3D( gr::Context* context, Camera* camera );

	ParticleSystem& operator=( const ParticleSystem& );
};

/** Names of ParticleSystem::KillType: "NONE", "OLDEST", "RANDOM". */
extern const char* const	KILL_NAMES[ParticleSystem::KILL_COUNT];
/** Names of ParticleSystem::ViewType: "CAMERAUP", "WORLDUP". */
extern const char* const	VIEW_NAMES[ParticleSystem::VIEW_COUNT];
/** Names of ParticleSystem::AnimationType: "LOOP", "LIFE", "RANDOM". */
extern const char* const	ANIM_NAMES[ParticleSystem::ANIM_COUNT];

} // hgr

#endif
