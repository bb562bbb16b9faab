#ifndef GAME_LUARESOURCES_H
#define GAME_LUARESOURCES_H

#include <game/Resources.h>
#include <lang/String.h>
#include <lua/LuaObject.h>

namespace gr {class Context;}
namespace lua {class LuaState;}

namespace game
{

/**
 * The scripts' resource library: the Lua global `res`, a native object that
 * owns the resource cache and publishes it in 45 functions (load and release
 * sheets, composite sprites, fonts, text sets and sounds; draw sprites and
 * localised strings; measure them; play sounds; set the clip rectangle; open
 * URLs).
 *
 * Typed functions take their arguments from position 1 and are called with a
 * dot. drawSprite and drawCompoSprite also take a colon call: when the
 * second argument is a number (or a numeric string) the arguments start at
 * position 1, otherwise one later:
 *
 *   res.createSpriteSheet("images/menu_sheet.dat")
 *   res.drawSprite("BUTTON_PLAY", 100, 200)                          -- at the pivot
 *   res:drawSprite("BUTTON_PLAY", 100, 200, "TOP", "LEFT", 64, 32)  -- stretched
 *   res.drawString("texts", "TITLE", 10, 10, "VCENTER")             -- from TOP, LEFT
 *   local handle = res.playAudio("click")                            -- volume 1, no loop, track 0
 *
 * Optional arguments are taken by count, so a nil given in their place
 * counts as given (and fails the type check). Numbers are returned as
 * floats. Failures of the cache pass through unchanged.
 *
 * The functions hold the object's address: it must outlive every script
 * call of them, and be destroyed before its lua::LuaState.
 */
class LuaResources : public lua::LuaObject
{
public:
	/**
	 * Builds the table, creates the cache on the context, registers the
	 * functions and stores the table as the global "res" (a raw set).
	 */
	LuaResources( lua::LuaState* state, gr::Context* context );

	/** Destroys the cache, then drops the table reference. */
	~LuaResources() override;

	/** The cache. */
	Resources*			getResources()							{return &m_resources;}

	/** Sets the cache's base path. */
	void				setPath( lang::String path );

	/** The cache's master volume: the output's (-1 until first started or set), 0 without an output. */
	float				getMasterVolume() const;

private:
	Resources			m_resources;

	// raw functions
	int					createSpriteSheet( lua::LuaState* state );
	int					createCompoSpriteSet( lua::LuaState* state );
	int					createBitmapFont( lua::LuaState* state );
	int					createSystemFont( lua::LuaState* state );
	int					createTextGroupSet( lua::LuaState* state );
	int					createAudio( lua::LuaState* state );
	int					drawSprite( lua::LuaState* state );
	int					drawString( lua::LuaState* state );
	int					playAudio( lua::LuaState* state );
	int					isAudioPlaying( lua::LuaState* state );
	int					getSpriteBounds( lua::LuaState* state );
	int					getSpritePivot( lua::LuaState* state );
	int					getCompoSpriteBounds( lua::LuaState* state );
	int					getCompoSpriteData( lua::LuaState* state );

	// typed functions
	void				createAudioOutput( int channels, int bitsPerSample, int samplesPerSecond );
	void				createAudioInput( int channels, int bitsPerSample, int samplesPerSecond );
	void				captureSprite( lang::String name );
	void				releaseSpriteSheet( lang::String fileName );
	void				releaseCompoSpriteSet( lang::String fileName );
	void				releaseFont( lang::String fileName );
	void				releaseTextGroupSet( lang::String fileName );
	void				loadLocale( lang::String setKey, lang::String locale );
	void				useLocale( lang::String locale );
	void				useFont( lang::String key );
	void				setClipRect( float x, float y, float width, float height );
	lang::String		getString( lang::String setKey, lang::String id );
	void				stopAudio( lang::String clipName );
	void				stopAllAudio();
	float				getStringWidth( lang::String text );
	float				getFontMaxAscending();
	float				getFontMaxDescending();
	float				getFontLeading();
	float				getFontTracking();
	float				getFontHeight();
	lang::String		getLocale();
	void				startAudioOutput();
	void				stopAudioOutput();
	void				startAudioInput();
	void				stopAudioInput();
	void				setMasterVolume( float volume );
	void				setTrackVolume( float volume, int track );
	float				getTrackVolume( int track );
	bool				openURL( lang::String url );

	/** The file name at position 1 and the reload flag: position 2 when it is a boolean, else false. */
	static void			readCreateArguments( lua::LuaState* state, lang::String* fileName, bool* reload );

	/** Applies the anchor keywords at first .. first + count - 1 (strings; "" changes nothing). */
	static void			readAnchor( lua::LuaState* state, int first, int count, Anchor* anchor );

	/** The position of the name of getSpriteBounds and its kin: 1 with one argument, else 2. */
	static int			namePosition( lua::LuaState* state );

	LuaResources( const LuaResources& );
	LuaResources& operator=( const LuaResources& );
};

} // game

#endif
