/*
 * Offers loading, drawing, text, audio and size queries to Lua scripts through the global table
 * res. The constructor registers the functions under their script names; m_resources holds the
 * resources and does the work behind nearly all of this. Methods with plain parameters receive
 * converted arguments, while those taking a LuaState read the stack themselves, which allows
 * optional arguments and several results, and return the number of values they pushed.
 */
#include <game/LuaResources.h>

#include <audio/common/AudioOutput.h>
#include <game/CompoSprite.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <lua/ReturnValue.h>
#include <pf/Launcher.h>

namespace game
{

LuaResources::LuaResources( lua::LuaState* state, gr::Context* context ) :
	lua::LuaObject(state),
	m_resources(context)
{
	// The quoted names are what scripts call, so changing one breaks the scripts that use it.
	// registerMethod goes with typed parameters, registerLuaMethod with methods that take the
	// LuaState; a method that gains optional arguments has to move from the first to the second.
	registerMethod( "setPath", this, &LuaResources::setPath );
	registerLuaMethod( "createSpriteSheet", this, &LuaResources::createSpriteSheet );
	registerLuaMethod( "createCompoSpriteSet", this, &LuaResources::createCompoSpriteSet );
	registerLuaMethod( "createBitmapFont", this, &LuaResources::createBitmapFont );
	registerLuaMethod( "createSystemFont", this, &LuaResources::createSystemFont );
	registerLuaMethod( "createTextGroupSet", this, &LuaResources::createTextGroupSet );
	registerMethod( "createAudioOutput", this, &LuaResources::createAudioOutput );
	registerMethod( "createAudioInput", this, &LuaResources::createAudioInput );
	registerLuaMethod( "createAudio", this, &LuaResources::createAudio );
	registerMethod( "captureSprite", this, &LuaResources::captureSprite );
	registerMethod( "releaseSpriteSheet", this, &LuaResources::releaseSpriteSheet );
	registerMethod( "releaseCompoSpriteSet", this, &LuaResources::releaseCompoSpriteSet );
	registerMethod( "releaseFont", this, &LuaResources::releaseFont );
	registerMethod( "releaseTextGroupSet", this, &LuaResources::releaseTextGroupSet );
	registerMethod( "loadLocale", this, &LuaResources::loadLocale );
	registerMethod( "useLocale", this, &LuaResources::useLocale );
	registerMethod( "useFont", this, &LuaResources::useFont );
	registerLuaMethod( "drawSprite", this, &LuaResources::drawSprite );
	// Both script names lead to the same method, since it passes on just a name and leaves finding
	// the sprite to m_resources.
	registerLuaMethod( "drawCompoSprite", this, &LuaResources::drawSprite );
	registerLuaMethod( "drawString", this, &LuaResources::drawString );
	registerMethod( "setClipRect", this, &LuaResources::setClipRect );
	registerMethod( "getString", this, &LuaResources::getString );
	registerLuaMethod( "playAudio", this, &LuaResources::playAudio );
	registerMethod( "stopAudio", this, &LuaResources::stopAudio );
	registerMethod( "stopAllAudio", this, &LuaResources::stopAllAudio );
	registerLuaMethod( "isAudioPlaying", this, &LuaResources::isAudioPlaying );
	registerLuaMethod( "getSpriteBounds", this, &LuaResources::getSpriteBounds );
	registerLuaMethod( "getSpritePivot", this, &LuaResources::getSpritePivot );
	registerLuaMethod( "getCompoSpriteBounds", this, &LuaResources::getCompoSpriteBounds );
	registerLuaMethod( "getCompoSpriteData", this, &LuaResources::getCompoSpriteData );
	registerMethod( "getStringWidth", this, &LuaResources::getStringWidth );
	registerMethod( "getFontMaxAscending", this, &LuaResources::getFontMaxAscending );
	registerMethod( "getFontMaxDescending", this, &LuaResources::getFontMaxDescending );
	registerMethod( "getFontLeading", this, &LuaResources::getFontLeading );
	registerMethod( "getFontTracking", this, &LuaResources::getFontTracking );
	registerMethod( "getFontHeight", this, &LuaResources::getFontHeight );
	registerMethod( "getLocale", this, &LuaResources::getLocale );
	registerMethod( "startAudioOutput", this, &LuaResources::startAudioOutput );
	registerMethod( "stopAudioOutput", this, &LuaResources::stopAudioOutput );
	registerMethod( "startAudioInput", this, &LuaResources::startAudioInput );
	registerMethod( "stopAudioInput", this, &LuaResources::stopAudioInput );
	registerMethod( "setMasterVolume", this, &LuaResources::setMasterVolume );
	registerMethod( "setTrackVolume", this, &LuaResources::setTrackVolume );
	registerMethod( "getTrackVolume", this, &LuaResources::getTrackVolume );
	registerMethod( "openURL", this, &LuaResources::openURL );

	// Comes after the registrations, so the table is complete once scripts can reach it as res.
	state->globals()->setTable( "res", this );
}

LuaResources::~LuaResources()
{
}

void LuaResources::setPath( lang::String path )
{
	m_resources.setPath( path );
}

float LuaResources::getMasterVolume() const
{
	return m_resources.getMasterVolume();
}

// --- argument helpers -----------------------------------------------------

void LuaResources::readCreateArguments( lua::LuaState* state, lang::String* fileName, bool* reload )
{
	*fileName = state->toString( 1 );
	*reload = state->isBoolean( 2 ) && state->toBoolean( 2 );
}

// Applies count keywords from stack position first. A keyword sets just its own axis, so "LEFT",
// "TOP" and "TOP", "LEFT" give the same anchor, and an axis that is not named keeps the default
// the caller put into anchor. Of two keywords for one axis the later wins, and an unknown one
// throws from fromString.
void LuaResources::readAnchor( lua::LuaState* state, int first, int count, Anchor* anchor )
{
	for (int i = 0; i < count; ++i)
		anchor->fromString( state->toString(first + i) );
}

// Lets the size queries accept both call styles. In res.getSpriteBounds(name) the name is the
// single value on the stack, at 1; in res:getSpriteBounds(name) the table comes first and the name
// is at 2.
int LuaResources::namePosition( lua::LuaState* state )
{
	return state->top() == 1 ? 1 : 2;
}

// --- loading --------------------------------------------------------------

int LuaResources::createSpriteSheet( lua::LuaState* state )
{
	lang::String fileName;
	bool reload = false;
	// Argument 1 is the file name. The reload flag is set by a real boolean true as argument 2; a
	// missing value, nil or a number means no reload. The arguments count from 1, so scripts call
	// the create functions that read the stack with a dot, not a colon.
	readCreateArguments( state, &fileName, &reload );
	m_resources.createSpriteSheet( fileName, reload );
	return 0;
}

int LuaResources::createCompoSpriteSet( lua::LuaState* state )
{
	lang::String fileName;
	bool reload = false;
	readCreateArguments( state, &fileName, &reload );
	m_resources.createCompoSpriteSet( fileName, reload );
	return 0;
}

int LuaResources::createBitmapFont( lua::LuaState* state )
{
	lang::String fileName;
	bool reload = false;
	readCreateArguments( state, &fileName, &reload );
	m_resources.createBitmapFont( fileName, reload );
	return 0;
}

int LuaResources::createSystemFont( lua::LuaState* state )
{
	lang::String fileName;
	bool reload = false;
	readCreateArguments( state, &fileName, &reload );
	return 0;
}

int LuaResources::createTextGroupSet( lua::LuaState* state )
{
	lang::String fileName;
	bool reload = false;
	readCreateArguments( state, &fileName, &reload );
	m_resources.createTextGroupSet( fileName, reload );
	return 0;
}

int LuaResources::createAudio( lua::LuaState* state )
{
	const lang::String fileName = state->toString( 1 );
	const lang::String clipName = state->toString( 2 );
	// Leaving the third argument out means streaming. Passing nil is different: it counts towards
	// top, converts to false and turns streaming off.
	const bool stream = state->top() < 3 || state->toBoolean( 3 );
	m_resources.createAudio( fileName, clipName, stream );
	return 0;
}

void LuaResources::createAudioOutput( int channels, int bitsPerSample, int samplesPerSecond )
{
	m_resources.createAudioOutput( audio::AudioConfiguration(channels, bitsPerSample, samplesPerSecond) );
}

void LuaResources::createAudioInput( int channels, int bitsPerSample, int samplesPerSecond )
{
	m_resources.createAudioInput( audio::AudioConfiguration(channels, bitsPerSample, samplesPerSecond) );
}

void LuaResources::captureSprite( lang::String name )
{
	m_resources.captureSprite( name );
}

void LuaResources::releaseSpriteSheet( lang::String fileName )
{
	m_resources.releaseSpriteSheet( fileName );
}

void LuaResources::releaseCompoSpriteSet( lang::String fileName )
{
	m_resources.releaseCompoSpriteSet( fileName );
}

void LuaResources::releaseFont( lang::String fileName )
{
	m_resources.releaseFont( fileName );
}

void LuaResources::releaseTextGroupSet( lang::String fileName )
{
	m_resources.releaseTextGroupSet( fileName );
}

void LuaResources::loadLocale( lang::String setKey, lang::String locale )
{
	m_resources.loadLocale( setKey, locale );
}

void LuaResources::useLocale( lang::String locale )
{
	m_resources.useLocale( locale );
}

void LuaResources::useFont( lang::String key )
{
	m_resources.useFont( key );
}

// --- drawing --------------------------------------------------------------

int LuaResources::drawSprite( lua::LuaState* state )
{
	// A dot call has a number (or numeric string) second; a colon call has the table first.
	const int base = state->isNumber( 2 ) ? 1 : 2;
	const lang::String name = state->toString( base );
	const float x = state->toNumber( base + 1 );
	const float y = state->toNumber( base + 2 );
	// The number of arguments after y: up to two anchor keywords, then width and height. For
	// res.drawSprite("a", 10, 20, "TOP", "LEFT") base is 1, top is 5 and more is 2.
	const int more = state->top() - (base + 2);

	// Without keywords the sprite is placed by its pivot on both axes.
	Anchor anchor( Anchor::VPIVOT, Anchor::HPIVOT );
	// Limits the keyword count to 0 through 2. More is negative when coordinates are missing, and
	// from 3 up the further values are sizes, which fromString would reject as keywords.
	readAnchor( state, base + 3, more < 2 ? (more > 0 ? more : 0) : 2, &anchor );
	// Width and height count as a pair, so a lone width is ignored. They sit behind both keyword
	// places, which therefore have to be filled; an empty string fills one without changing the
	// anchor.
	if (more >= 4)
	{
		const float width = state->toNumber( base + 5 );
		const float height = state->toNumber( base + 6 );
		m_resources.drawSprite( name, x, y, width, height, anchor );
	}
	else
	{
		m_resources.drawSprite( name, x, y, anchor );
	}
	return 0;
}

int LuaResources::drawString( lua::LuaState* state )
{
	// The positions are fixed, so unlike drawSprite this works with a dot call alone: set key,
	// text id, x, y and up to two anchor keywords.
	const lang::String setKey = state->toString( 1 );
	const lang::String id = state->toString( 2 );
	const float x = state->toNumber( 3 );
	const float y = state->toNumber( 4 );
	const int more = state->top() - 4;

	// Text is placed by its top left corner unless keywords say otherwise, whereas sprites start
	// from their pivot.
	Anchor anchor( Anchor::TOP, Anchor::LEFT );
	readAnchor( state, 5, more < 2 ? (more > 0 ? more : 0) : 2, &anchor );
	m_resources.drawString( setKey, id, x, y, anchor );
	return 0;
}

void LuaResources::setClipRect( float x, float y, float width, float height )
{
	// The rectangle takes edges, not a size: x 10 with width 20 gives left 10 and right 30. Adding
	// before the conversion to int lets the fractions of both values count towards the far edge.
	const float right = x + width;
	const float bottom = y + height;
	m_resources.setClipRect( gr::Rect(lua::luaNumberToInt(x), lua::luaNumberToInt(y),
		lua::luaNumberToInt(right), lua::luaNumberToInt(bottom)) );
}

// --- text -------------------------------------------------------------------

lang::String LuaResources::getString( lang::String setKey, lang::String id )
{
	return m_resources.getString( setKey, id );
}

float LuaResources::getStringWidth( lang::String text )
{
	// The length is in bytes, which is at least the number of UTF-16 units, so the range covers
	// the whole text. BitmapFont::getStringWidth cuts such a count to the units that exist.
	return float( m_resources.getStringWidth(text, 0, text.length()) );
}

// The metrics are whole numbers, turned into float because that is how numbers are handed to Lua
// throughout this class.
float LuaResources::getFontMaxAscending()			{return float( m_resources.getFontMaxAscending() );}
float LuaResources::getFontMaxDescending()			{return float( m_resources.getFontMaxDescending() );}
float LuaResources::getFontLeading()				{return float( m_resources.getFontLeading() );}
float LuaResources::getFontTracking()				{return float( m_resources.getFontTracking() );}
float LuaResources::getFontHeight()					{return float( m_resources.getFontHeight() );}

lang::String LuaResources::getLocale()
{
	return m_resources.getLocale();
}

// --- audio ------------------------------------------------------------------

int LuaResources::playAudio( lua::LuaState* state )
{
	const lang::String clipName = state->toString( 1 );
	// The clip name alone is enough: volume is then 1, loop false and track 0. The defaults go by
	// the number of arguments, so a script that wants to choose the track has to pass volume and
	// loop as well.
	const int count = state->top();
	const float volume = count >= 2 ? state->toNumber( 2 ) : 1.f;
	const bool loop = count >= 3 ? state->toBoolean( 3 ) : false;
	const int track = count >= 4 ? lua::luaNumberToInt( state->toNumber(4) ) : 0;
	state->pushNumber( float(m_resources.playAudio(clipName, volume, loop, track)) );
	return 1;
}

void LuaResources::stopAudio( lang::String clipName )
{
	m_resources.stopAudio( clipName );
}

void LuaResources::stopAllAudio()
{
	m_resources.stopAllAudio();
}

int LuaResources::isAudioPlaying( lua::LuaState* state )
{
	bool playing = false;
	// The number test comes first and also accepts numeric strings, so "12" is looked up as the
	// number 12, not as a clip of that name. Any other type, or no argument, gives false.
	if (state->isNumber(1))
		playing = m_resources.isAudioPlaying( lua::luaNumberToInt(state->toNumber(1)) );
	else if (state->type(1) == lua::LuaState::TYPE_STRING)
		playing = m_resources.isAudioPlaying( lang::String(state->toString(1)) );
	state->pushBoolean( playing );
	return 1;
}

void LuaResources::startAudioOutput()
{
	m_resources.startAudioOutput();
}

void LuaResources::stopAudioOutput()
{
	m_resources.stopAudioOutput();
}

void LuaResources::startAudioInput()
{
	m_resources.startAudioInput();
}

void LuaResources::stopAudioInput()
{
	m_resources.stopAudioInput();
}

void LuaResources::setMasterVolume( float volume )
{
	m_resources.setMasterVolume( volume );
}

void LuaResources::setTrackVolume( float volume, int track )
{
	// Track volumes live in the audio output itself. While there is none, setting one has no
	// effect and getTrackVolume gives 0, so scripts create the output first.
	if (audio::AudioOutput* output = m_resources.getAudioOutput())
		output->setTrackVolume( volume, track );
}

float LuaResources::getTrackVolume( int track )
{
	audio::AudioOutput* output = m_resources.getAudioOutput();
	return output ? output->getTrackVolume( track ) : 0.f;
}

// --- sizes ------------------------------------------------------------------

int LuaResources::getSpriteBounds( lua::LuaState* state )
{
	const lang::String name = state->toString( namePosition(state) );
	// Two results, width then height, which a script takes as local w, h. The order of the pushes
	// is the order the script sees.
	state->pushNumber( float(m_resources.getSpriteWidth(name)) );
	state->pushNumber( float(m_resources.getSpriteHeight(name)) );
	return 2;
}

int LuaResources::getSpritePivot( lua::LuaState* state )
{
	const lang::String name = state->toString( namePosition(state) );
	state->pushNumber( float(m_resources.getSpritePivotX(name)) );
	state->pushNumber( float(m_resources.getSpritePivotY(name)) );
	return 2;
}

int LuaResources::getCompoSpriteBounds( lua::LuaState* state )
{
	const lang::String name = state->toString( namePosition(state) );
	const int width = m_resources.getSpriteWidth( name );
	const int height = m_resources.getSpriteHeight( name );
	const int pivotX = m_resources.getSpritePivotX( name );
	const int pivotY = m_resources.getSpritePivotY( name );
	// Gives left, top, right and bottom relative to the reference point, not a size as
	// getSpriteBounds does. Width 20 with pivot 5 gives left -5 and right 15.
	state->pushNumber( float(-pivotX) );
	state->pushNumber( float(-pivotY) );
	state->pushNumber( float(width - pivotX) );
	state->pushNumber( float(height - pivotY) );
	return 4;
}

int LuaResources::getCompoSpriteData( lua::LuaState* state )
{
	const lang::String name = state->toString( 1 );
	// Becomes a list of {name, x, y} entries in drawing order. An unknown name leaves it empty
	// instead of giving nil, so a script can loop over the result without a test.
	lua::LuaTable parts( state );
	if (const CompoSprite* compo = m_resources.getCompoSprite(name))
	{
		for (int i = 0; i < compo->getSpriteCount(); ++i)
		{
			const CompoSprite::Entry& entry = compo->getSpriteEntry( i );
			lua::LuaTable part( state );
			part.setString( 1, entry.m_name );
			part.setNumber( 2, entry.m_x );
			part.setNumber( 3, entry.m_y );
			// Lua lists count from 1, the parts from 0.
			parts.setTable( i + 1, part );
		}
	}
	lua::LuaState::pushTable( state->getState(), &parts );
	return 1;
}

// --- platform -----------------------------------------------------------------

bool LuaResources::openURL( lang::String url )
{
	// The launcher serves this one call; the pointer lets go of it on return.
	lang::Ptr<pf::Launcher> launcher = new pf::Launcher;
	return launcher->openURL( url );
}

} // game
