#ifndef GAMELUA_H
#define GAMELUA_H

#include "MaskedImage.h"
#include "SaveFolderLock.h"

#include <game/Anchor.h>
#include <game/SpriteSheet.h>
#include <io/FileFormat.h>
#include <lang/Array.h>
#include <lang/Hashtable.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <lang/Thread.h>
#include <lua/LuaObject.h>
#include <lua/LuaTable.h>
#include <lua/WebViewLuaInterface.h>
#include <math/float2.h>
#include <pf/AppSettings.h>
#include <pf/LocalNotifications.h>
#include <pf/LocalNotificationsListener.h>
#include <pf/VideoPlayer.h>
#include <pf/VideoPlayerObserver.h>

#include <box2d/box2d.h>

#include <atomic>
#include <exception>
#include <memory>
#include <stdint.h>

namespace framework
{
class App;
}
namespace game
{
class Resources;
class Sprite;
class SpriteSheet;
}
namespace gr
{
class Context;
class Image;
}
namespace io
{
class InputStream;
class IOException;
}
namespace lua
{
class LuaState;
}
class DynamicHandler;
class GameAppState;
class InstalledGamesReply;
class Particles;
class ScriptFilePath;

/**
 * The host of the game scripts. Towards the scripts it is a lua::LuaObject:
 * its table, the game table, is the environment of the main script, so every
 * global the scripts use is a key of it; it holds the natives, the fields
 * the host publishes and the script functions the host calls back. Towards
 * the program it owns the physics world with its object and joint records,
 * the theme layers, trajectories and particle lists, and it is the world's
 * contact listener and contact filter.
 *
 * Script functions are called unprotected in the sense that their errors are
 * not caught here: a lua::LuaException leaves the calling operation. Only
 * the file loaders catch and report their failures (to the host's log,
 * HostLog, naming the file and the reason), saves to the save folder report
 * theirs (saveLuaFile, to the same log), and the destructor, which must not
 * throw, prints what the final script call throws and goes on. A main
 * script that does not load leaves compile() as an exception naming the
 * file and the reason.
 *
 * One object per application, made by the game application during its
 * construction. Every operation runs under the shell's update lock on one
 * thread at a time; the installed-games worker is the only other thread.
 *
 * The class is split by topic over several sources (GameLua*.cpp); each
 * topic keeps its operations and members in its own section below and its
 * natives in its own registration function.
 */
class GameLua :
	public lua::LuaObject,
	private b2ContactListener,
	private b2ContactFilter,
	private pf::VideoPlayerObserver,
	private pf::LocalNotificationsListener
{
public:
	/** One physics object: its body, its drawn pose and its script table. */
	struct RenderObjectData
	{
		/** A pose of the body in physics units and radians. */
		struct Pose
		{
			float	x;
			float	y;
			float	angle;
		};

		/** The two pose buffers that the physics steps fill alternately. */
		Pose				pose[2];
		/** Sound played while the object rolls; "" for none. */
		lang::String		rollingSound;
		/** The object's table, objects.world[name]. */
		lua::LuaTable		table;
		/** Velocity imposed after the next physics step. */
		math::float2		velocityOverride;
		/** Key in the host's object table. */
		lang::String		name;
		lang::String		spriteName;
		/** Owned by the physics world. */
		b2Body*				body;
		/** Null when the sprite name is empty or unknown. */
		game::Sprite*		sprite;
		/** The image shown through the sprite's shape (setTexture); null for none. */
		gr::Image*			texture;
		/** Holds the sheet of sprite, so that a sheet the scripts release stays drawable here. */
		lang::Ptr<game::SpriteSheet>	spriteSheet;
		/** Holds the sheet whose image is texture. */
		lang::Ptr<game::SpriteSheet>	textureSheet;
		/** Circle radius; -1 for boxes and polygons. */
		float				radius;
		/** Interpolated pose for drawing. */
		float				drawX;
		float				drawY;
		float				drawAngle;
		float				zOrder;
		bool				velocityOverridePending;
		/** The body was awake at the end of the previous frame. */
		bool				wasAwake;
		bool				collide;
		bool				isBird;
		bool				isRound;
		/** Drawn in the birds' pass. */
		bool				birdPass;
		/** Never collides with immovable material; drawn at twice its size. */
		bool				isBackdrop;
		bool				destroyTimerActive;
		float				destroyTimer;
		/** Draw with scaleX, scaleY. */
		bool				customScale;
		float				scaleX;
		float				scaleY;

		/** Zero poses, no body, sprite or texture, radius -1, flags false, scale 1. */
		RenderObjectData();

		/** Sets sprite (null for none) and holds its sheet. */
		void				assignSprite( game::Sprite* s )		{sprite = s; spriteSheet = s ? s->getSheet() : nullptr;}
	};

	/** One joint between two objects, named by their names. */
	struct jointData
	{
		lang::String		name;
		lang::String		end1;
		lang::String		end2;
		/** Owned by the physics world; null for joints of type 5, which have none. */
		b2Joint*			joint;
		int					coordType;

		jointData() : joint(nullptr), coordType(0) {}
	};

	/**
	 * Builds the host on the state: the game table with its natives and
	 * published fields, the keys of the persistent files, the physics world
	 * (gravity (0, 20), sleeping allowed), the settings and high scores read
	 * from the save folder, and the platform facades. app, resources and
	 * context are not owned and must outlive the host; app and context must
	 * not be null.
	 */
	GameLua( framework::App* app, game::Resources* resources, lua::LuaState* state, gr::Context* context );

	/**
	 * Calls the scripts' calculatePlaytime (not after a main script that did
	 * not load), saves the settings encrypted to "settings.lua" of the save
	 * folder (saveLuaFile: a save that fails is reported there), and frees the
	 * records, the world and everything else. Never throws: a failure of the
	 * script call is printed as "EXCEPTION: %s\n" and the remaining steps run.
	 */
	~GameLua() override;

	// Lifecycle (GameLua.cpp) ---------------------------------------------

	/**
	 * Runs the main script: reads the file at path, decrypts it with the
	 * static key and runs it with the game table as its environment, then
	 * calls the scripts' updateValues and marks the host compiled.
	 * @exception lang::Exception "Unable to load the main script {path}:
	 *            {reason}" for a file that cannot be read, does not decrypt,
	 *            or whose text or updateValues fails; the host stays not
	 *            compiled for good (nothing retries).
	 */
	void			compile( const lang::String& path );

	/**
	 * Start-up assets: loads "blocks.lua" of the scripts folder into
	 * blockTable, binds it, calls the scripts' createStartUpAssets, then
	 * limits the voices of the audio output's tracks 1 to 5 to 4, 6, 3, 3
	 * and 3 (skipped when the scripts created no audio output).
	 */
	void			createAssets();

	/** Once compiled: calls gameResumed or gamePaused (nothing before). */
	void			activate( bool active );

	/** Restarts the play timer (also the native resetTimer). */
	void			resetTimer();
	/** Starts a pause of the play timer unless one is running. */
	void			startTimerPause();
	/** Ends a running pause of the play timer. */
	void			stopTimerPause();
	/** Milliseconds played since resetTimer, without the pauses that ended. */
	int64_t			playTimeMs() const;

	/** The clear colour 0xRRGGBB (0xFFFFFFFF until a colour is set). */
	unsigned int	getBGColor() const								{return m_bgColor;}

	/** Calls the scripts' notifyEventManager with name and table. */
	void			notify( const lang::String& name, const lua::LuaTable& table );

	/** Native requestExit: asks the application to quit with code 0. */
	void			requestExit();

	// Script, level and save files (GameLuaFiles.cpp) ----------------------

	/**
	 * Reads the encrypted Lua-table file at the data path: key "" merges it
	 * into the game table (what ran before an error stays), another key
	 * stores it, once the whole text ran, as a new table under that key. A
	 * failure goes to the host's log ("Unable to load lua file %s: %s\n",
	 * the data path and the reason) and is printed ("EXCEPTION: %s\n");
	 * the call returns normally.
	 */
	void			loadLuaFile( lang::String path, lang::String key );

	/**
	 * Raw native loadLuaFileToObject(path, table, key): as loadLuaFile, into
	 * table; a keyed entry is a fresh table holding _G, this and gamelua
	 * (the game table) while its text runs.
	 */
	int				loadLuaFileToObject( lua::LuaState* state );

	/** Loads scriptPath + "/particles.lua" into particleTable. */
	void			loadParticleFile();

	/**
	 * Writes the level of the objects table as plain Lua-table text to the
	 * data path name + ".lua". Stream errors pass to the caller; the file is
	 * replaced only once every byte was written.
	 */
	void			saveLevel( lang::String name );

	/**
	 * When the game table's key holds a table, saveLuaTable(file, it,
	 * encrypted); else nothing. A save to the save folder (encrypted) that
	 * fails does not reach the caller, and the file keeps what it had: the
	 * player is told on standard error, "Could not save in {folder}:
	 * {message}", and by the game table's saveError, the short line "Could
	 * not save in {folder}: {reason}" (the system's words for the error)
	 * that the scripts show. A failure of the same reason in the same folder
	 * is told once: neither the same file failing again nor another file
	 * failing that way prints again while a failure is told. A save of a
	 * file that goes through forgets its failure; once none is left,
	 * saveError is removed. A refused name and plain saves (the data
	 * folder) throw as saveLuaTable does.
	 */
	void			saveLuaFile( lang::String file, lang::String key, bool encrypted );

	/** Does nothing. */
	void			createDirectory( lang::String name );

	/** Does nothing; false. */
	bool			checkDirectory( lang::String name );

	/**
	 * A new table with what the persistent file name of the save folder
	 * holds (readPersistentData, then the types of the values the game
	 * reads, see data/game/README.md). Empty, in silence, when there is no
	 * such file, also when the save folder was out of reach as the host
	 * started (SaveFolderLock: nothing is read there; the first save says
	 * why). The file is found below the save folder's descriptor that its
	 * lock holds, so the file's whole path may be longer than the system
	 * takes. A file that is wrong
	 * in itself (not a regular file or a link to one, larger than
	 * MAX_SAVE_FILE_BYTES, does not decrypt, its text fails or holds a
	 * value of another type) is kept: renamed to a name beside it that no
	 * later run takes,
	 * "<name>.unreadable-<YYYYMMDD-HHMMSS>" (with "-2", "-3", ... when taken),
	 * one line on standard error names both files, and the result is empty
	 * (the defaults); what is no regular file, also behind a link, is kept
	 * so without being opened. A file that the system cannot open or read at the
	 * moment (no access, no descriptor left, an error of the disk) says
	 * nothing of its bytes: it stays where it is, untouched, one line on
	 * standard error says why, and the result is empty. Such a file, and one
	 * that cannot be renamed, is never replaced for the host's life:
	 * saveLuaTable refuses to. Never throws.
	 */
	lua::LuaTable	loadPersistentFile( const lang::String& name );

	/**
	 * Writes table as Lua-table text: encrypted with the current persistent
	 * key to name in the save folder (below its descriptor that the save
	 * folder's lock holds: never where the folder was out of reach as the
	 * host started), or plain to the data path name. The old file is
	 * replaced only once the new one was written whole.
	 * @exception io::IOException when the text cannot be encrypted (naming
	 *            the file) or the file cannot be written (also in a save
	 *            folder out of reach, with the error number why); "{0} is not
	 *            replaced: it could not be read" (the system could not read
	 *            it) or "...: it could not be read nor kept aside" for a file
	 *            that loadPersistentFile left in place.
	 */
	void			saveLuaTable( const lang::String& name, lua::LuaTable& table, bool encrypted );

	/**
	 * The legacy key of the persistent files: 32 bytes, byte i the XOR of
	 * byte i of uniqueID and of staticKey while both have one, else 0.
	 */
	static lang::Array<unsigned char>	makeLegacyKey( const lang::String& uniqueID,
											const lang::Array<unsigned char>& staticKey );

	/**
	 * Reads persistent-file bytes as loadPersistentFile does: decrypted with
	 * key and, when that fails or its text fails, with legacyKey; each text
	 * runs into a new table of result's state, and result is set to the
	 * table of the text that ran whole. Returns "" then; else the reason in
	 * words ("it does not decrypt", "its text fails: {error}"), result
	 * unchanged. Throws nothing but allocation failures.
	 */
	static lang::String	readPersistentData( lua::LuaTable& result, const lang::Array<unsigned char>& data,
						const lang::Array<unsigned char>& key, const lang::Array<unsigned char>& legacyKey );

	// Game application (GameLuaApplication.cpp) -----------------------------

	/**
	 * The application values the frame reads and writes (zoom, audio
	 * activation); not owned. Without one the frame nudges no zoom level,
	 * restarts no audio, and setWorldScale sets no application zoom.
	 */
	void			setAppState( GameAppState* state )				{m_appState = state;}

	/**
	 * Native setWorldScale: the world zoom, the minimum world scale from
	 * the game table's minWorldScale (1 when it is not a number), and the
	 * application's zoom and zoom before the last wheel step.
	 * @exception lang::Exception for a scale that is not finite or not above 0.
	 */
	void			setWorldScale( float scale );

	/** Native captureScreen: a capture of the screen at the end of the frame. */
	void			captureScreen( lang::String name );

	/** A capture is requested (the application captures after presenting). */
	bool			captureRequested() const						{return m_captureRequested;}
	/** The file name of the requested capture. */
	const lang::String&	captureFileName() const						{return m_captureFileName;}
	/** Clears the capture request. */
	void			clearCaptureRequest()							{m_captureRequested = false;}

	/** The input tables the application fills (published under these names). */
	lua::LuaTable&	keyPressedTable()								{return m_keyPressed;}
	lua::LuaTable&	keyReleasedTable()								{return m_keyReleased;}
	lua::LuaTable&	keyHoldTable()									{return m_keyHold;}
	lua::LuaTable&	cursorTable()									{return m_cursor;}
	lua::LuaTable&	multitouchSweepTable()							{return m_multitouchSweep;}
	lua::LuaTable&	multitouchZoomTable()							{return m_multitouchZoom;}

	// Frame update and physics stepping (GameLuaFrame.cpp) -----------------

	/**
	 * One frame of dt seconds: steps the world in fixed steps of 1/30 s
	 * from the accumulated time with the scripts' callbacks around each
	 * step, interpolates the drawn poses, publishes the motion summary,
	 * plays the rolling sounds, delivers pending results, calls the scripts'
	 * update(dt, dt), advances the particles and, in a window, draws the
	 * resize handle. Script errors leave it as lua::LuaException.
	 */
	void			update( float dt );

	/** Natives: the simulation scale of the theme drawing and the sprite wrap. */
	void			setPhysicsSimulationScale( float scale );
	/** Natives: the fixed-step simulation on or off. */
	void			setPhysicsEnabled( bool enabled );
	bool			isPhysicsEnabled();
	/** Native: stored; nothing reads it. */
	void			setEditing( bool editing );

	// Level loading (GameLuaLevel.cpp) --------------------------------------

	/**
	 * Native loadLevel: removes the current level (objects, joints,
	 * particles, trajectories), reloads the block and particle tables and
	 * loads the encrypted level file name + ".lua" into loadedObjects when
	 * its filename entry names that very file. A level file that fails goes
	 * to the host's log ("Unable to load level %s: %s\n", the data path and
	 * the reason) and keeps the previous loadedObjects; the old level is
	 * gone all the same. Contacts do no damage while it runs.
	 * @exception lang::Exception while the world steps (from a collision
	 *            callback); for a level that reads but whose scale
	 *            (physicsToWorld, finite and above 0), gravity, water
	 *            level, camera tables or object and joint entries hold a
	 *            number that is not finite, naming the level and the field
	 *            (the old level is gone, loadedObjects stays);
	 *            lua::LuaException when objects.world is not a table.
	 *            Contacts do damage again after each.
	 */
	void			loadLevel( lang::String name );

	// Physics objects and joints (GameLuaPhysics.cpp) ---------------------
	//
	// Natives of the scripts. Numbers must be finite, and a joint's maxTorque
	// and dampingRatio not negative (a negative maximum drives the motor for
	// good, a negative damping feeds the spring: the world would never
	// settle); while the world steps (inside a collision callback) the
	// natives that create, move, retype or remove bodies or joints raise a
	// script error. An unknown object name makes the changes do nothing and
	// the queries give zeros.

	/**
	 * Natives createBox, createCircle, createPolygon: a new object (body,
	 * record, objects.world[name]). A name in use first removes the old
	 * object as removeObject does. A polygon is the hull of the vertex list,
	 * which stays as it is.
	 * @exception lang::Exception for a bad argument (naming the native) or a
	 *            stepping world; lua::LuaException when objects.world is not
	 *            a table. Nothing is created or removed then.
	 */
	void			createBoxLua( const lang::String& name, const lang::String& sprite, float x, float y,
						float width, float height, float density, float friction, float restitution, bool collide,
						bool isBird, float zOrder );
	void			createCircleLua( const lang::String& name, const lang::String& sprite, float x, float y,
						float radius, float density, float friction, float restitution, bool isBird, float zOrder );
	void			createPolygonLua( const lang::String& name, const lang::String& sprite, float x, float y,
						float width, float height, float density, float friction, float restitution, bool collide,
						bool isBird, float zOrder );

	/** The body and fixture of an object (arguments already checked); returns the body. */
	b2Body*			createBox( RenderObjectData* record, const lang::String& name, float x, float y, float width,
						float height, float density, float friction, float restitution );
	b2Body*			createCircle( RenderObjectData* record, const lang::String& name, float x, float y, float radius,
						float density, float friction, float restitution );
	b2Body*			createPolygon( RenderObjectData* record, const lang::String& name, float x, float y,
						float density, float friction, float restitution );

	/** Raw native createJoint: a joint from the table on top of the stack. */
	int				createJointLua( lua::LuaState* state );
	/** Raw native setJointParameters: changes a joint from the table on top of the stack. */
	int				setJointParameters( lua::LuaState* state );
	/** Reverses the motors of the joints of that name that reached a limit. */
	void			checkJointLimits( const lang::String& name );
	/** Native destroyJoint: removes the first joint of that name. */
	void			destroyJointLua( const lang::String& name );

	void			clearVertices();
	void			addVertex( float x, float y );

	void			applyImpulse( const lang::String& name, float ix, float iy, float px, float py );
	/** Native applyForceNative. */
	void			applyForce( const lang::String& name, float fx, float fy, float px, float py );
	void			setPosition( const lang::String& name, float x, float y );
	/** Turns the body to angle wrapped into 0..2 pi. */
	void			setRotation( const lang::String& name, float angle );
	void			setVelocity( const lang::String& name, float vx, float vy );
	void			setAngularVelocity( const lang::String& name, float w );
	void			setLinearDamping( const lang::String& name, float damping );
	/**
	 * Removes the object (its body, with the joints on it, and its record;
	 * objects.world[name] stays) and the joints that name it; a type-5
	 * joint whose first end it was arms its second end's destroy timer.
	 */
	void			removeObject( const lang::String& name );
	void			setSleeping( const lang::String& name, bool sleep );
	void			setObjectParameter( const lang::String& name, float index, float value );
	void			setWorldGravity( float gx, float gy );
	/** The drawn angle of the object (0 for an unknown name). */
	float			getAngle( const lang::String& name );
	/** Raw native getWorldPoint(name, x, y): the world point of a body-local point. */
	int				getWorldPoint( lua::LuaState* state );
	/** Raw native getLocalPoint(name, x, y): the body-local point of a world point. */
	int				getLocalPoint( lua::LuaState* state );
	/** Sets the largest distance a body moves per step (process-wide; above 0). */
	void			setMaxTranslation( float translation );

	/** The body of the object of that name, or null. */
	b2Body*			getBody( const lang::String& name );
	/** The name of the object whose body it is, or "". */
	lang::String	getBodyName( b2Body* body );

	// Contact damage model and collision filter (GameLuaContacts.cpp) -------
	//
	// The host is the world's contact listener and filter (private below);
	// the frame steps the world through stepWorld.

	// Scene and theme drawing (GameLuaScene.cpp) ---------------------------
	//
	// World drawing: the theme (sky and ground colours, background and
	// foreground layers with their sprite instances) and the physics objects.
	// Every native edits the context's 2D state in place and leaves it as its
	// last step set it. Sprites are drawn with their pivot on the point.

	/** One sprite instance placed on a theme layer. */
	struct ThemeSpriteData
	{
		/** Null for composite or unknown names. */
		game::Sprite*					sprite;
		/** Holds the sprite's sheet. */
		lang::Ptr<game::SpriteSheet>	sheet;
		/** Position, drawn times the physics simulation scale. */
		float							x;
		float							y;
		/** Horizontal speed; the frame update moves instances of background layers by it. */
		float							speed;
		float							scaleX;
		float							scaleY;
		/** Radians. */
		float							angle;
		lang::String					name;

		ThemeSpriteData();
	};

	/** One theme layer: a sprite repeated across the screen, or (background only) a colour band. */
	struct ThemeLayerData
	{
		lang::String					name;
		/** Name of the layer sprite in the resource registry. */
		lang::String					sprite;
		float							height;
		/** Width of the layer sprite: the tiling step. */
		float							width;
		float							pivotX;
		float							pivotY;
		/** How far the layer scrolls per unit of view movement. */
		float							parallax;
		/** The layer is drawn at the zoom times this. */
		float							scale;
		/** Horizontal scroll offset. */
		float							offset;
		bool							tiled;
		bool							water;
		/** A flat colour band (background layers). */
		bool							isRect;
		/** Colour r, g, b, a of a band; for a sprite layer a is the layer's alpha. */
		unsigned char					colour[4];
		/** Scroll speed in layer units per second of level time. */
		float							speed;
		/** Amplitude of the vertical scale wobble of a water layer. */
		float							scaleWobbleY;
		/** Position of the sprite of an untiled layer. */
		float							x;
		lang::Array<ThemeSpriteData>	sprites;

		/** Empty strings, colour 255 255 255 255, no sprites, flags and numbers 0. */
		ThemeLayerData();
	};

	/**
	 * Native setTheme: builds the colours and both layer lists from
	 * blockTable.themes[name] (blocks.lua is loaded first when blockTable is
	 * not a table). A missing theme, color, groundColor, bgLayers or fgLayers
	 * table raises the table-access error; what was set before stays.
	 */
	void			setTheme( const lang::String& name );

	/** Native drawBackgroundNative: the clear colour from the sky, every background layer with its sprites. */
	void			drawBackgroundNative();

	/**
	 * Native drawLayer: one layer of the combined index (background layers
	 * first, then foreground layers); an index out of range or NaN does nothing.
	 */
	void			drawLayer( float index );

	/** Native drawForegroundNative: the ground fill, every foreground layer, the water tint. */
	void			drawForegroundNative();

	/** Native drawGameNative: the objects in four passes, the masked batch, the trajectories, the in-game particles. */
	void			drawGame();

	/** Native createThemeSprite: appends a sprite instance to a layer (combined index). */
	void			createThemeSprite( const lang::String& name, const lang::String& sprite, float x, float y,
						float speed, float scaleX, float scaleY, float angle, float layer );

	/** Native removeThemeSprite: removes the first instance of that name from the layer. */
	void			removeThemeSprite( const lang::String& name, float layer );

	/** Native modifyThemeSprite: sets position, scale and angle of the first instance of that name. */
	void			modifyThemeSprite( const lang::String& name, float x, float y, float scaleX, float scaleY,
						float angle, float layer );

	/** Native setThemeRectColour: the colour of background layer index (0-based); out of range does nothing. */
	void			setThemeRectColour( int index, unsigned char r, unsigned char g, unsigned char b, unsigned char a );

	/** Native setBGColor: the clear colour 0xRRGGBB from components clamped to 0..255. */
	void			setBGColor( float r, float g, float b );

	/**
	 * Native setTopLeft: the view origin.
	 * @exception lang::Exception for a coordinate that is not finite.
	 */
	void			setTopLeft( float x, float y );

	/** Native setSprite: the object's sprite (sheet sprites only; otherwise none, and it is not drawn). */
	void			setSprite( const lang::String& object, const lang::String& sprite );

	/** Native setTexture: the object's masked image, the image of a loaded sheet (otherwise unchanged). */
	void			setTexture( const lang::String& object, const lang::String& sheet );

	/** Native setRollingSound: the sound the object plays while it rolls. */
	void			setRollingSound( const lang::String& object, const lang::String& sound );

	// On-screen display (GameLuaDisplay.cpp) -------------------------------
	//
	// Screen-space text, boxes, primitives, the 2D state, the sling scope
	// and the trajectories. The 2D state changes persist until the next
	// native changes them.

	/**
	 * Raw native drawUITextNative(text, offsetX, offsetY [, scaleX, scaleY
	 * [, angle [, scale]]]): a localised text block, whole or line by line.
	 */
	int				drawUIText( lua::LuaState* state );

	/**
	 * Raw native drawBoxNative(style, x, y, w, h, hanchor, vanchor [, colour]):
	 * a box framed by up to nine sprites, or filled with a colour.
	 */
	int				drawBox( lua::LuaState* state );

	/** Raw native setRenderState(tx, ty [, sx, sy [, angle [, pivotX, pivotY [, alpha]]]]). */
	int				setRenderState( lua::LuaState* state );

	/**
	 * Native clipText: word wraps the text of (group, id) to width pixels in
	 * the current font into clippedText.lines, with clippedText.widestLine.
	 * Every line takes at least one character.
	 */
	void			clipText( const lang::String& group, const lang::String& id, float width );

	/** Native drawRect: fills x0, y0 .. x1, y1 with the colour (components 0..1), resetting the 2D state unless keepState. */
	void			drawRect( float r, float g, float b, float a, float x0, float y0, float x1, float y1,
						bool keepState );

	/**
	 * Native drawTexturedRect: resets the 2D state, then fills the rectangle
	 * with the image of the sprite's sheet laid out in world position. The
	 * last argument has no effect.
	 */
	void			drawTexturedRect( const lang::String& sprite, float x0, float y0, float x1, float y1, bool flag );

	/** Native drawLine2D: a line with the colour (components 0..255). */
	void			drawLine2D( float x0, float y0, float x1, float y1, float width, float r, float g, float b,
						float a );

	/** Native drawRectLines: the four sides of the rectangle as lines. */
	void			drawRectLines( float x0, float y0, float x1, float y1, float width, float r, float g, float b,
						float a );

	/** Native setAlpha: the 2D alpha. */
	void			setAlpha( float alpha );

	/** Native drawSlingScopeNative: the predicted flight of a bird launched at (vx, vy), as shrinking dots. */
	void			drawSlingScope( float vx, float vy, float force );

	/** Native startNewTrajectory: starts the other trajectory slot (3, 0, 3, ...). */
	void			startNewTrajectory();

	/** Native addToTrajectory: appends a world point to list 1..3 of the current trajectory (others do nothing). */
	void			addToTrajectory( float list, float x, float y );

	/** Native addPuffToTrajectory: appends a puff to list 1..3 of the current trajectory (others do nothing). */
	void			addPuffToTrajectory( float list, float x, float y );

	/** Native setLevelLimits: the left (a) and right (c) level limits. */
	void			setLevelLimits( float a, float b, float c, float d );

	/**
	 * Whether the text drawn at (x, y) with the scale and the vertical
	 * anchor in the current font reaches the screen (the horizontal anchor
	 * is not used).
	 */
	bool			isStringOnScreen( const lang::String& text, float x, float y, float scaleX, float scaleY,
						game::Anchor anchor ) const;

	/** Whether the loaded sheet `sheet` holds a sprite named `sprite`. */
	bool			hasSpriteImage( const lang::String& sprite, const lang::String& sheet ) const;

	/**
	 * Makes a sheet `sheet` with one sprite `sprite` from encoded image
	 * bytes (format 0 reads PNG) and registers it in the resource cache. A
	 * failure is logged ("Failed to create image %s for sheet %s!\n") and
	 * gives false.
	 */
	bool			createSpriteImage( const void* data, int size, io::FileFormat format, const lang::String& sprite,
						const lang::String& sheet, float pivotX, float pivotY );

	// Particles (GameLuaParticles.cpp) -------------------------------------

	/** Native clearParticles: empties the three particle lists. */
	void			clearParticles();

	/** Native drawLevelParticlesNative: the level particles of a layer (0: all). */
	void			drawLevelParticles( float layer );

	/** Native drawMenuParticlesInAdvance: draws the menu particles now, not at the end of the frame. */
	void			drawMenuParticlesInAdvance();

	/** Native drawParticlesNative: the in-game particles. */
	void			drawParticles();

	// Platform services (GameLuaPlatform.cpp) ------------------------------

	/** A score as a leaderboard service delivers it (ignored on this platform). */
	struct ScoreData
	{
		lang::String	playerId;
		lang::String	alias;
		lang::String	category;
		int64_t			value;
		int				rank;

		ScoreData() : value(0), rank(0) {}
	};

	/** An achievement as an achievement service delivers it (ignored on this platform). */
	struct AchievementData
	{
		lang::String	id;
		lang::String	title;
		lang::String	description;
		float			percentComplete;
		int				points;
		bool			completed;
		bool			hidden;

		AchievementData() : percentComplete(0.f), points(0), completed(false), hidden(false) {}
	};

	/** Native getCurrentTime: a new table {year, month, day, hour, minutes, seconds} of the local time now. */
	lua::LuaTable	getCurrentTime();

	/**
	 * Raw native getTimeDifference(a, b) of two time tables: a new table
	 * {days, hours, minutes, seconds} of the absolute difference. A time
	 * table counts as standard time; year, month and day are truncated to
	 * integers (saturating; a missing one reads as 0), hour, minutes and
	 * seconds are read only when they are numbers.
	 */
	int				getTimeDifference( lua::LuaState* state );

	/** Raw native getTimeDifferenceInSeconds(a, b): a minus b in seconds. */
	int				getTimeDifferenceInSeconds( lua::LuaState* state );

	/**
	 * a minus b in seconds, the two time tables read as getTimeDifference
	 * reads them (the values of mktime differ by up to 64 bits' worth).
	 */
	static double	timeDifference( const lua::LuaTable& a, const lua::LuaTable& b );

	/** Native print: the text as it is to the host's log (HostLog: standard error). */
	void			print( lang::String text );

	/** Native printGlobals: the names of the game table's entries that are not functions, to the debug log. */
	void			printGlobals();

	/** Native logFlurryTimerEvent: the event name and the play time to the debug log; sends nothing. */
	void			logFlurryTimerEvent( lang::String name );

	/** Native unlockAchievement: to the debug log only. */
	void			unlockAchievement( lang::String id, lang::String second );

	/** Native checkMainMenuAd: to the debug log only. */
	void			checkMainMenuAd( lang::String name );

	/** Natives over the host's local-notifications facade (which schedules nothing here). */
	bool			addNotificationAfter( lang::String id, float seconds, lang::String text );
	bool			removeNotification( lang::String id );
	void			removeAllNotifications();

	/** Native setNotificationCallback: the game-table function a notification calls; "" for none. */
	void			setNotificationCallback( lang::String name );

	/**
	 * Native playVideo: plays the data file full screen; while it plays the
	 * frame loop and the audio stop (on this platform nothing plays, so
	 * nothing stops).
	 */
	void			playVideo( lang::String file );

	/** Natives over a pf::Launcher made for the call (false here). */
	bool			openProgram( lang::String programId );
	bool			canOpenProgram( lang::String programId );

	/** Natives over a pf::DeviceInfo made for the call ("Unknown" here). */
	lang::String	getOSName();
	lang::String	getOSVersion();
	lang::String	getModel();
	lang::String	getManufacturer();

	/** Natives over the application's framework::OSInterface. */
	void			captureMouse( bool on );
	bool			isMouseCaptured();
	void			setFullScreenMode( bool on );
	bool			isInFullScreenMode();
	/** Each size truncated to an integer (saturating). */
	void			setResolution( float width, float height );
	bool			setMousePosition( int x, int y );
	/** While a game is on the system may not sleep. */
	void			setGameOn( bool on );

	/** Native checkForLuaFile: true when the data path opens for reading. */
	bool			checkForLuaFile( lang::String path );

	/** Native setChannelCountLimit: the voice limit of a track of the scripts' audio output; nothing without one. */
	void			setChannelCountLimit( int track, int limit );

	/**
	 * Native getCurrentLocale: the first preferred language that the text
	 * group set "TEXTS_BASIC" lists, else "en_EN", loaded into that set and
	 * made current. Without that set it only makes "en_EN" current; without
	 * a resource cache it does nothing.
	 */
	void			getCurrentLocale();

	/** Natives for services this platform lacks: they take their arguments and answer nothing, "" or false. */
	void			importJSONToLuaTable( lang::String json, lang::String key );
	lang::String	exportLuaTableAsJSON( lang::String key );
	lang::String	getJSONHash( lang::String json );
	lang::String	GetJSONDiff( lang::String a, lang::String b );
	lang::String	decodeBase64( lang::String text );
	lang::String	getClipboardText();
	void			logFlurryEvent( lang::String name );
	void			logFlurryEventWithParam( lang::String name, lang::String key, lang::String value );
	void			logFlurryEventWithParams( lang::String name, lang::String params );
	void			postHighscore( lang::String category, float score, bool showPopup );
	void			initGameCenter();
	void			getLeaderboardScoresForPlayers();
	void			getLeaderboardScoresForRange( lang::String category, float first, float count );
	void			showLeaderboards();
	void			showAchievements();
	void			showAdvertisement();
	void			hideAdvertisement();
	void			showVideoAdvertisement();
	void			requestVideoAd();
	void			requestAndShowVideo();
	void			requestAd();
	void			stopAds();
	void			showExpandableAd();
	void			requestExpandableAd();
	void			checkForUpdates();
	void			callVersionUpdater();
	void			enableMotion( bool on );
	bool			isMotionEnabled();
	void			goToTaskSwitcherLua();

	// Entry points of platform services that this platform never calls;
	// they ignore what they are given.
	void			prepareGameCenter();
	void			removeGameCenter();
	void			removeSupport();
	void			getFriends();
	void			setFriends( const lang::Array<lang::String>& friends );
	void			getLeaderboardCategories();
	void			setLeaderboardCategories( const lang::Array<lang::String>& categories, const lang::Array<lang::String>& titles );
	void			getLeaderboardScoresForFriends( const lang::String& category );
	void			setLeaderboardScores( const lang::String& category, const lang::Array<ScoreData>& scores );
	void			getAchievements();
	void			setAchievements( const lang::Array<AchievementData>& achievements );
	void			setAchievementMetaData( const lang::Array<AchievementData>& achievements );
	void			getLeaderboardScoreForLocalPlayer( const lang::String& category );
	void			showAchievementPopUp( const lang::String& id );
	void			highScoresPosted( bool success );
	void			stopMainMenuAnimation();
	void			hideLoadingInitGameCenter();
	void			setAchievementsLoading( bool loading );
	void			prepareAdMob();
	void			requestAdCallback( bool received );
	void			startAdTimer();
	void			setVideoReady( bool ready );
	void			hidingFinished();
	void			fullScreenAdDisappeared();
	void			updateCheckProc();

	/** Call the game-table function of the same name, without arguments. */
	void			onExpandableAdReady();
	void			onExpandableAdRequestFailed();
	void			onExpandableAdWillExpand();
	void			onExpandableAdWasHidden();

	// Installed-games check (GameLuaInstalledApps.cpp) ---------------------

	/**
	 * Native checkInstalledAppsOnline: starts a worker thread that fetches
	 * the list at url (HTTP GET on port 80, no user agent). The reply
	 * reaches the scripts' setInstalledApps(names, ttl, reply) from the
	 * first frame that collects it (collectInstalledApps). Each check has
	 * its own reply record and takes at most InstalledGamesReply::TIME_LIMIT
	 * in all. One worker runs at a time: while the last check has neither
	 * replied nor failed, a new one is not started and the debug log gets
	 * "Installed games check already running.\n". A worker that outlives
	 * the host runs on into its own record only. A thread that cannot be
	 * started is logged and nothing else happens.
	 */
	void			checkInstalledApps( lang::String url );

	/** Native checkInstalledAppsOffline: evaluates the list and calls setInstalledAppsOffline(names) in every case. */
	void			checkInstalledAppsOffline( lang::String json );

	/**
	 * The names of the listed games that the launcher can open (program id:
	 * the game's name), joined by ","; "" when none can or the list is
	 * malformed. Stores the list's ttl whenever the text parses as JSON.
	 * Never throws.
	 */
	lang::String	determineInstalledApps( lang::String json );

	/**
	 * Called by every frame update: when the latest online check's reply has
	 * arrived, hands it to the scripts' setInstalledApps(names, ttl, reply)
	 * and forgets it. A reply that is not JSON, and any failure of this step
	 * (the script call's included), is logged and dropped; it is collected
	 * once either way. Nothing happens while no reply is ready.
	 */
	void			collectInstalledApps();

	// Dynamic asset loading (GameLuaDynamicAssets.cpp) ---------------------

	/**
	 * Native createDynamicHandler: makes the host's one dynamic asset handler
	 * over its resource cache, with the game table's imagePath as its image
	 * folder, and stores the handler's table in the game table under name.
	 * The host holds the handler until its destruction, whose release
	 * releases the handler's files through the resource cache: the cache
	 * must outlive the host.
	 * @exception lang::Exception "Dynamic asset handler already initialized"
	 *            (the first handler stays).
	 */
	void			createDynamicHandler( lang::String name );

private:
	// Native registration: one function per topic, each defined beside its
	// topic's natives; the constructor calls them all.
	void			registerApplicationNatives();
	void			registerHostNatives();
	void			registerFrameNatives();
	void			registerPhysicsNatives();
	void			registerFileNatives();
	void			registerSceneNatives();
	void			registerDisplayNatives();
	void			registerParticleNatives();
	void			registerPlatformNatives();
	void			registerInstalledAppsNatives();
	void			registerDynamicAssetNatives();

	// Lifecycle.

	/** The voice limits of the scripts' audio output, when there is one. */
	void			limitVoices();

	// Script, level and save files.

	/**
	 * The largest file of the data folder that is read: the main script, a
	 * data table or a level, 16 MiB (the game's own have some kilobytes).
	 */
	static const int	MAX_DATA_FILE_BYTES = 16 << 20;
	/**
	 * The largest settings or high-score file that is read, and so the
	 * largest encrypted save that is written: 4 MiB (the game's own have
	 * some hundred bytes).
	 */
	static const int	MAX_SAVE_FILE_BYTES = 4 << 20;

	/**
	 * The next size bytes of a stream.
	 * @exception io::IOException "Read {1} of {2} bytes from {0}: the file
	 *            ended early" when the stream ends before; the stream's own.
	 */
	static lang::Array<unsigned char>	readAll( io::InputStream& in, int size );

	/** Reports a save to path that failed with e (see saveLuaFile). */
	void			saveFailed( const lang::String& path, const io::IOException& e );
	/** Forgets the failure of path; removes saveError once none is left. */
	void			saveSucceeded( const lang::String& path );
	/**
	 * Renames the unreadable file relative, below the save folder open as
	 * folderFd (path: its full path), aside and says so (see loadPersistentFile).
	 */
	void			keepAside( int folderFd, const char* relative, const lang::String& path, const lang::String& reason );
	/** Leaves the file at path, which the system could not read, as it is and says so (see loadPersistentFile). */
	void			leaveInPlace( const lang::String& path, const lang::String& reason );
	/**
	 * "" when the values of the persistent file name that the game reads
	 * have their types; else what is wrong ("{key} is a {type}, not a {type}").
	 */
	lang::String	persistentValueProblem( const lang::String& name, const lua::LuaTable& table );

	/**
	 * The plain text of the encrypted data file at path (a full path),
	 * decrypted with the static key.
	 * @exception lang::Exception "{path} does not decrypt with the data key".
	 * @exception io::IOException when it cannot be read, is no regular file
	 *            or is larger than MAX_DATA_FILE_BYTES.
	 */
	static lang::Array<unsigned char>	readDataFile( const lang::String& path );
	/** The same for a file that a script named, opened through its checked resolution (ScriptFilePath). */
	static lang::Array<unsigned char>	readDataFile( const ScriptFilePath& file );

	/** The message of the exception being handled ("" for one that has none); only inside a catch. */
	static lang::String	currentExceptionText();

	/** Writes table as Lua-table text into a new byte array. */
	static lang::Array<unsigned char>	tableText( const lua::LuaTable& table );

	// pf::VideoPlayerObserver and pf::LocalNotificationsListener.
	void			videoPlayEnded() override;
	void			notificationReceived( const lang::String& id ) override;

	// Members, in the order of the host's construction.
	gr::Context*									m_context;
	framework::App*									m_app;
	game::Resources*								m_resources;
	/** Owned. */
	Particles*										m_particles;
	lua::LuaTable									m_keyPressed;
	lua::LuaTable									m_keyReleased;
	lua::LuaTable									m_keyHold;
	lua::LuaTable									m_cursor;
	lua::LuaTable									m_multitouchSweep;
	lua::LuaTable									m_multitouchZoom;
	bool											m_captureRequested;
	lang::String									m_captureFileName;
	unsigned int									m_bgColor;
	int												m_poseIndex;
	/** Theme colours, 0..255 per component; zero until a theme sets them. */
	float											m_skyColor[3];
	float											m_groundColor[3];
	/** Vertices of the next polygon, body-local. */
	lang::Array<math::float2>						m_vertices;
	/**
	 * The reply record of the latest online check, shared with its worker
	 * (which fills it and sets its ready flag); null when there is none or
	 * it was collected.
	 */
	std::shared_ptr<InstalledGamesReply>			m_installedAppsReply;
	lang::Ptr<lang::Thread>							m_installedAppsThread;
	int												m_installedAppsTtl;
	/** Owned. */
	std::unique_ptr<b2World>						m_world;
	float											m_levelTime;
	lang::Hashtable<lang::String, float>			m_rollingVolumes;
	/** Owns the records. */
	lang::Hashtable<lang::String, RenderObjectData*>	m_objects;
	/** Circle objects made as birds, in creation order; also in m_objects. */
	lang::Array<RenderObjectData*>					m_birdObjects;
	/** Joints of types 1 to 4, which own a physics joint. */
	lang::Array<jointData>							m_joints;
	/** Joints of type 5, which own none. */
	lang::Array<jointData>							m_plainJoints;
	lua::LuaTable									m_objectsTable;
	lua::LuaTable									m_worldTable;
	lua::LuaTable									m_deadBlocksTable;
	lua::LuaTable									m_blockTable;
	lua::LuaTable									m_clippedText;
	float											m_physicsSimulationScale;
	bool											m_physicsEnabled;
	bool											m_loadingLevel;
	bool											m_editing;
	bool											m_compiled;
	/** compile() failed: the scripts never ran. */
	bool											m_compileFailed;
	float											m_topLeftX;
	float											m_topLeftY;
	float											m_stepAccumulator;
	float											m_worldScale;
	float											m_minWorldScale;
	bool											m_menuParticlesDrawn;
	/** Lists 0-2 form one trajectory, 3-5 the other. */
	lang::Array<math::float2>						m_trajectoryPoints[6];
	lang::Array<math::float2>						m_trajectoryPuffs[6];
	int												m_trajectoryOffset;
	/** Trail sprite names of the two trajectories. */
	lang::Array<lang::String>						m_trailSprites[2];
	int												m_levelLimitLeft;
	int												m_levelLimitRight;
	/** The encrypted saves that failed and are told: path to the line told (saveError's text). */
	lang::Hashtable<lang::String, lang::String>		m_saveFailures;
	/**
	 * Unreadable persistent files left where they are (the system could not
	 * read them, or they could not be kept aside): never replaced. Path to
	 * why, as the refusal says it.
	 */
	lang::Hashtable<lang::String, lang::String>		m_keptInPlace;
	/** Fallback key of the persistent files. */
	lang::Array<unsigned char>						m_legacyKey;
	/** Key of the persistent files. */
	lang::Array<unsigned char>						m_persistentKey;
	/**
	 * What the save folder is for the host's life, and its lock, taken
	 * before the persistent files are read and released after the settings
	 * are saved: one copy of the game at a time. The persistent files are
	 * read and written only below the descriptor it holds.
	 */
	std::unique_ptr<SaveFolderLock>					m_saveFolderLock;
	lang::Ptr<pf::VideoPlayer>						m_videoPlayer;
	lang::Ptr<pf::AppSettings>						m_appSettings;
	lang::Ptr<pf::LocalNotifications>				m_localNotifications;
	lang::String									m_notificationCallback;
	/** The scripts' web-view library (installed only where web views exist). */
	lua::WebViewLuaInterface						m_webViewInterface;
	bool											m_latestVersionPending;
	bool											m_updateAvailablePending;
	bool											m_updateAvailable;
	lang::String									m_latestVersion;
	lang::String									m_latestVersionExtra;
	int64_t											m_playStartMs;
	int64_t											m_pauseStartMs;
	int64_t											m_pausedMs;

	// Members of the topics above, each topic in its own block.

	// Physics objects and joints.

	/** The object of that name, or null. */
	RenderObjectData*	findObject( const lang::String& name ) const;
	/** The sprite of that name from the resource cache; null for "" or an unknown name. */
	game::Sprite*		findSprite( const lang::String& name ) const;
	/** objects.world (lua::LuaException when it is not a table). */
	lua::LuaTable		worldTableOf() const;
	/** objects.joints (lua::LuaException when it is not a table). */
	lua::LuaTable		jointsTableOf() const;
	/** The shared body of an object: creates it with one fixture of shape and the record. */
	b2Body*				createObjectBody( RenderObjectData* record, const b2Shape& shape, float x, float y,
							float density, float friction, float restitution );
	/** Enters a record whose body exists: its table, its fields, m_objects (and m_birdObjects). */
	void				addObject( RenderObjectData* record, lua::LuaTable& table, const lang::String& name,
							const lang::String& sprite, float x, float y, float zOrder );

	// Contact damage model and collision filter.

	/**
	 * Steps the world. An exception out of a contact callback (a script
	 * error, a missing table) is kept while the step goes on without further
	 * damage, and thrown here once the step ended and the world is unlocked.
	 */
	void				stepWorld( float timeStep, int velocityIterations, int positionIterations );

	/** The damage model: bird on bird, block on block, bird and block. */
	void				BeginContact( b2Contact* contact ) override;
	/** Nothing. */
	void				EndContact( b2Contact* contact ) override;
	/** Nothing. */
	void				PreSolve( b2Contact* contact, const b2Manifold* oldManifold ) override;
	/** Backdrops pass immovable material; otherwise both collide flags decide. */
	bool				ShouldCollide( b2Fixture* fixtureA, b2Fixture* fixtureB ) override;
	/** False: nothing casts rays (the library's filter has no such operation). */
	bool				RayCollide( void* userData, b2Fixture* fixture );

	/** The record of the fixture, or null. */
	static RenderObjectData*	recordOf( const b2Fixture* fixture );
	void				beginContact( b2Contact* contact );
	void				blockOnBlock( RenderObjectData* a, RenderObjectData* b );
	void				birdOnBlock( RenderObjectData* bird, RenderObjectData* block, b2Contact* contact );
	/**
	 * Takes damage off a block's strength; true when it counts as damaged.
	 * Adds to total what the score counts.
	 */
	bool				damageBlock( RenderObjectData* block, float damage, float& total );
	/** Lists a broken block in deadBlocks. */
	void				markDead( RenderObjectData* block );

	/** The first exception out of a contact callback of the running step (rethrown after it). */
	std::exception_ptr	m_contactError;
	// Dynamic asset loading.
	/** Made by createDynamicHandler; null before. */
	lang::Ptr<DynamicHandler>						m_dynamicHandler;

	// Scene and theme drawing.
	lang::Array<ThemeLayerData>						m_backgroundLayers;
	lang::Array<ThemeLayerData>						m_foregroundLayers;
	/** Static objects with a texture, drawn together after the first pass. */
	lang::Ptr<MaskedImage>							m_maskedImage;

	/** The layer of a combined index, null when out of range or NaN. */
	ThemeLayerData*	themeLayer( float index );
	/** The world y of the top of the ground: foreground layer 0's, 0 without one. */
	float			groundLine() const;
	/** Fills the screen below the ground line in the ground colour; returns the fill's top. */
	float			drawGroundFill();
	/** Draws a layer's sprite instances; translationX gives their horizontal translation times scaleX. */
	void			drawThemeSprites( const ThemeLayerData& layer, float translationX );
	/** Draws the sprite of a layer at x, x + step, ... while below right (nothing for a bad step or edge). */
	void			drawTiles( const lang::String& sprite, double first, double step, float right );
	/** Sets angle, rotation and pivot for the object and draws its sprite at (x, y). */
	void			drawObject( const RenderObjectData& object, float x, float y );

	// On-screen display.

	/** Appends a point to list 1..3 of the current trajectory's points or puffs. */
	void			addTrajectoryPoint( lang::Array<math::float2>* lists, float list, float x, float y );

	// Particles.

	/** Reads the view (m_topLeftX, m_topLeftY, m_worldScale) and the context. */
	friend class Particles;

	// Game application.

	/** Not owned; may be null. */
	GameAppState*		m_appState;

	// Frame update and physics stepping.

	/** Steps 8.1 to 8.6 of the frame: stepping, poses, timers, motion summary, joints. */
	void				stepPhysics( float dt );
	/** Writes the pose of every object after a step (into its table or its pose buffer). */
	void				storePoses( bool moreSteps );
	/** The drawn poses between the two newest steps. */
	void				interpolatePoses();
	/** Counts down the destroy timers; a timer that runs out breaks its object. */
	void				runDestroyTimers( float dt );
	/** The motion flags of the game table and the rolling volumes. */
	void				summariseMotion();
	/** The world anchors of the joints into objects.joints. */
	void				writeJointAnchors();
	/** Plays, changes or stops the rolling sounds, then empties the volumes. */
	void				playRollingSounds();
	/** The touches table of the game table. */
	void				publishTouches();
	/** Moves the sprite instances of the background layers by their speed; off one side, they come back on the other. */
	void				wrapThemeSprites( float dt );
	/** Whether the application shows a window (not full screen). */
	bool				windowed() const;

	/** Read access for the tests (tests/support/gamehost). */
	friend struct GameLuaInspector;

	GameLua( const GameLua& );
	GameLua& operator=( const GameLua& );
};

#endif
