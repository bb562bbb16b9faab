#ifndef GAME_RESOURCES_H
#define GAME_RESOURCES_H

#include <audio/AudioConfiguration.h>
#include <game/Anchor.h>
#include <game/SpriteProvider.h>
#include <gr/Rect.h>
#include <io/PathName.h>
#include <lang/Array.h>
#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

#include <functional>

namespace audio {class AudioClip; class AudioInput; class AudioOutput;}
namespace gr {class Context;}

namespace game
{

class CompoSprite;
class CompoSpriteSet;
class IFont;
class Sprite;
class SpriteSheet;
class TextGroupSet;

/**
 * The one cache of the game's 2D content and sounds: sprite sheets,
 * composite-sprite sets, bitmap fonts, localised text-group sets and audio
 * clips, each kept under a key, and one registry of every drawable name
 * (sheet sprites and composite sprites alike) so that sprites are drawn,
 * measured and looked up by name. It also holds the current font, the
 * current locale, the 2D clip rectangle, the audio output and input, and a
 * queue of loads worked off a few at a time.
 *
 * Keys: a load is given a file name relative to the base path; its key is
 * the file name's base name (images/menu_sheet.dat gives menu_sheet), so
 * files of the same name in two folders share one key. The file opened is
 * the base path joined with the file name. Releases take a file name and
 * derive the key the same way; useFont, getSpriteSheet, getTextGroupSet,
 * loadLocale, getString and drawString take the key itself. Audio clips are
 * kept under the clip name the caller gives.
 *
 * The registry holds plain pointers: no reference count changes while
 * drawing. Releasing or replacing a sheet or set removes the registry
 * entries of all its names, whichever object they point to at that moment,
 * so releasing one of two sheets that share a sprite name leaves the name
 * unregistered.
 *
 * Unknown names are not failures: nothing is drawn, sizes are 0, playAudio
 * returns -1, getString returns the id. Every other failure is thrown, and
 * a failed load leaves the cache as it was (except a text-group set whose
 * locale codes cannot be read, which stays cached without them).
 *
 * Not thread-safe: every call comes from the thread that runs the scripts.
 * Audio clips are shared with the output's refill thread, which the audio
 * engine guards; the cache takes and drops clip references on its own
 * thread only.
 */
class Resources : public lang::Object, public SpriteProvider
{
public:
	/** What a registry entry names. */
	enum EntryKind
	{
		/** No entry (what a lookup of an unknown name yields). */
		ENTRY_NONE			= 0,
		/** A sprite of a sprite sheet. */
		ENTRY_SPRITE		= 1,
		/** A composite sprite. */
		ENTRY_COMPOSPRITE	= 2
	};

	/** What a queued load loads. */
	enum LoadKind
	{
		LOAD_SPRITESHEET	= 0,
		LOAD_COMPOSPRITESET	= 1,
		LOAD_BITMAPFONT		= 2,
		LOAD_SYSTEMFONT		= 3,
		LOAD_TEXTGROUPSET	= 4,
		LOAD_AUDIO			= 5
	};

	/** One registry entry; the sheet or set that registered it owns the drawable. */
	class SpriteEntry
	{
	public:
		/** EntryKind. */
		int				m_kind;
		/** Cache key of the sheet (kind 1) or set (kind 2) that registered the name. */
		lang::String	m_owner;
		/** The Sprite (kind 1) or CompoSprite (kind 2); not owned. */
		void*			m_pointer;

		SpriteEntry() : m_kind(ENTRY_NONE), m_pointer(nullptr) {}
		SpriteEntry( int kind, const lang::String& owner, void* pointer ) : m_kind(kind), m_owner(owner), m_pointer(pointer) {}

		/** The sprite of a kind-1 entry, else null. */
		Sprite*			sprite() const			{return m_kind == ENTRY_SPRITE ? static_cast<Sprite*>(m_pointer) : nullptr;}
		/** The composite sprite of a kind-2 entry, else null. */
		CompoSprite*	compoSprite() const		{return m_kind == ENTRY_COMPOSPRITE ? static_cast<CompoSprite*>(m_pointer) : nullptr;}
	};

	/** One pending load. */
	class QueueEntry
	{
	public:
		/** The file name to load. */
		lang::String	m_name;
		/** The clip name of an audio load, else "". */
		lang::String	m_secondName;
		/** LoadKind. */
		int				m_kind;

		QueueEntry() : m_kind(LOAD_SPRITESHEET) {}
		QueueEntry( const lang::String& name, const lang::String& secondName, int kind ) : m_name(name), m_secondName(secondName), m_kind(kind) {}
	};

	/**
	 * Reads bytes bytes of PCM data at a byte offset into the buffer and
	 * returns the count delivered (0 at the end); see readBlocks.
	 */
	typedef std::function<int( void* buffer, int offset, int bytes )>	BlockReader;

	/** Size of the blocks that readBlocks reads. */
	static const int	BLOCK_SIZE = 4096;

	/** An empty cache drawing with the context (not owned). */
	explicit Resources( gr::Context* context );

	/** Releases the queue, the caches (the drawables with them), the audio input and then the audio output. */
	~Resources() override;

	/** Sets the base path prepended to every file name given to a load. */
	void				setPath( const lang::String& path );

	// --- loading: each returns the cached or new object (the cache holds the reference) ---

	/**
	 * The sheet cached under the file name's key, or, when there is none or
	 * reload is true, a new one read from the file; a new sheet takes over
	 * the registry entries of its sprite names (the replaced sheet's names
	 * are removed first).
	 * @exception io::IOException and the sheet reader's errors; the cache is unchanged then.
	 */
	SpriteSheet*		createSpriteSheet( const lang::String& fileName, bool reload );

	/**
	 * As createSpriteSheet for a composite-sprite set; its parts are looked
	 * up through getSprite, so the sheets it uses must be loaded first.
	 */
	CompoSpriteSet*		createCompoSpriteSet( const lang::String& fileName, bool reload );

	/** A bitmap font cached under the file name's key (fonts have no registry entries); the current font stays. */
	IFont*				createBitmapFont( const lang::String& fileName, bool reload );

	/** Null; system fonts are not offered. */
	IFont*				createSystemFont( const lang::String& fileName, bool reload );

	/**
	 * A text-group set cached under the file name's key. A new set reads its
	 * locale codes (no locale is loaded); when that fails, the set stays
	 * cached without codes and the exception propagates.
	 */
	TextGroupSet*		createTextGroupSet( const lang::String& fileName, bool reload );

	/**
	 * A clip of the file stored under the clip name: streamed (read from the
	 * file while it plays) or read whole into memory. A clip cached under the
	 * name is stopped and replaced.
	 * @exception lang::Exception "Trying to create audio but no audio output has been created".
	 * @exception io::IOException and the audio reader's errors.
	 */
	audio::AudioClip*	createAudio( const lang::String& fileName, const lang::String& clipName, bool stream );

	/**
	 * A clip of raw sample bytes in memory, stored and replaced as above.
	 * @exception lang::Exception "Trying to create audio but no audio output has been created".
	 */
	audio::AudioClip*	createAudio( const lang::String& clipName, const void* data, int size,
							const audio::AudioConfiguration& format );

	/**
	 * A clip that plays the clips back to back, stored and replaced as above;
	 * it works without an output (a composite never uses it).
	 * @exception lang::Exception for an empty list or a null clip.
	 */
	audio::AudioClip*	createCompositeAudio( const lang::String& clipName, lang::Array<lang::Ptr<audio::AudioClip> > clips );

	/** Drops the current output, then opens a new one (not started). */
	audio::AudioOutput*	createAudioOutput( const audio::AudioConfiguration& format );

	/** Drops the current input, then creates a new one. */
	audio::AudioInput*	createAudioInput( const audio::AudioConfiguration& format );

	/**
	 * Stores a sheet made elsewhere under a key (taking a reference) and
	 * registers its sprites; the registry entries of a sheet cached under the
	 * key are removed first.
	 */
	void				addSpriteSheet( const lang::String& key, SpriteSheet* sheet );

	/**
	 * Stores a set under a key after removing the registry entries of the set
	 * it replaces; registers nothing.
	 */
	void				addCompoSpriteSet( const lang::String& key, CompoSpriteSet* set );

	/**
	 * Captures the screen into a sheet cached under the name (the name is the
	 * key). When the cached sheet's image has the screen's size, the picture
	 * goes into that image and its sprites keep their rectangles; otherwise
	 * (no such sheet, or another size) a new image of the screen becomes a
	 * sheet with one sprite called name covering it (pivot 0, 0), stored
	 * with addSpriteSheet.
	 */
	void				captureSprite( const lang::String& name );

	// --- queue ---

	/** Appends a load unless the file name is queued already (whatever its kind). */
	void				queueCreateSpriteSheet( const lang::String& fileName );
	void				queueCreateCompoSpriteSet( const lang::String& fileName );
	void				queueCreateBitmapFont( const lang::String& fileName );
	void				queueCreateSystemFont( const lang::String& fileName );
	void				queueCreateTextGroupSet( const lang::String& fileName );
	/** Appends an audio load unless an entry's second name equals the clip name. */
	void				queueCreateAudio( const lang::String& fileName, const lang::String& clipName );

	/** Number of pending loads. */
	int					queueSize() const						{return m_queue.size();}

	/**
	 * Removes the oldest entry, then loads it (audio always streamed, system
	 * fonts not at all); a failing load has left the queue already.
	 */
	void				loadQueued();

	/** loadQueued until the queue is empty. */
	void				loadAllQueued();

	// --- releasing: nothing when the key is not cached ---

	/** Removes the registry entries of the sheet's names, then drops it. */
	void				releaseSpriteSheet( const lang::String& fileName );
	/** Removes the registry entries of the set's names, then drops it. */
	void				releaseCompoSpriteSet( const lang::String& fileName );
	/** Drops the font from the cache; when it is the current font, strings are still drawn with it until the next useFont. */
	void				releaseFont( const lang::String& fileName );
	void				releaseTextGroupSet( const lang::String& fileName );
	/** Stops the clip on the output (if there is one) and drops it. */
	void				releaseAudio( const lang::String& clipName );
	void				releaseAudioOutput();
	void				releaseAudioInput();

	// --- lookups ---

	/** The sprite of a kind-1 registry entry, else null (also for composite sprites). */
	Sprite*				getSprite( const lang::String& name ) override;
	/** The composite sprite of a kind-2 registry entry, else null. */
	CompoSprite*		getCompoSprite( const lang::String& name ) const;
	/** The registry entry of a name; kind 0 for an unknown name. */
	SpriteEntry			getSpriteEntry( const lang::String& name ) const;
	/** The sheet that registered the name (kind 1), else null. */
	SpriteSheet*		findSpriteSheet( const lang::String& name ) const;
	/** The set that registered the name (kind 2), else null. */
	CompoSpriteSet*		findCompoSpriteSet( const lang::String& name ) const;

	SpriteSheet*		getSpriteSheet( const lang::String& key ) const;
	CompoSpriteSet*		getCompoSpriteSet( const lang::String& key ) const;
	TextGroupSet*		getTextGroupSet( const lang::String& key ) const;
	audio::AudioClip*	getAudioClip( const lang::String& clipName ) const;

	/** Size and pivot of the named sprite or composite sprite; 0 for an unknown name. */
	int					getSpriteWidth( const lang::String& name ) const;
	int					getSpriteHeight( const lang::String& name ) const;
	int					getSpritePivotX( const lang::String& name ) const;
	int					getSpritePivotY( const lang::String& name ) const;

	IFont*				getFont() const							{return m_font;}
	const lang::String&	getFontName() const						{return m_fontName;}
	const lang::String&	getLocale() const						{return m_locale;}
	const gr::Rect&		getClipRect() const						{return m_clipRect;}
	audio::AudioOutput*	getAudioOutput() const;
	audio::AudioInput*	getAudioInput() const;

	// --- fonts, locale and text ---

	/** Makes the font cached under the key current; nothing changes for an unknown key. */
	void				useFont( const lang::String& key );
	/** Stores the locale code; nothing is loaded. */
	void				useLocale( const lang::String& locale );

	/**
	 * Releases every group of the set cached under the key and loads the
	 * locale's; nothing when the set is not cached.
	 */
	void				loadLocale( const lang::String& setKey, const lang::String& locale );

	/**
	 * The text of the id in the current locale's group of the set; the id
	 * itself when no set is cached under the key or the group lacks the id.
	 * @exception lang::Exception when the current locale is not loaded in the set.
	 */
	lang::String		getString( const lang::String& setKey, const lang::String& id ) const;

	/** The current font's values. @exception lang::Exception "No font is set while trying to ..." without a font. */
	int					getStringWidth( const lang::String& text, int begin, int count ) const;
	int					getFontMaxAscending() const;
	int					getFontMaxDescending() const;
	int					getFontLeading() const;
	int					getFontTracking() const;
	/** Maximum ascent plus maximum descent. */
	int					getFontHeight() const;

	// --- drawing, with the context's current 2D state ---

	/** Draws the sprite or composite sprite at its own size; an unknown name draws nothing. */
	void				drawSprite( const lang::String& name, float x, float y, Anchor anchor ) const;
	/** Draws a sprite stretched to the size; a composite sprite at its own size. */
	void				drawSprite( const lang::String& name, float x, float y, float width, float height,
							Anchor anchor ) const;

	/**
	 * Draws getString(setKey, id) with the current font.
	 * @exception lang::Exception "No font is set while trying to draw string".
	 */
	void				drawString( const lang::String& setKey, const lang::String& id, float x, float y,
							Anchor anchor ) const;
	/** Draws the code units begin .. begin + count - 1 of getString(setKey, id). */
	void				drawString( const lang::String& setKey, const lang::String& id, int begin, int count,
							float x, float y, Anchor anchor ) const;

	/**
	 * Draws the number with the current font: with 1 to 9 decimals in fixed
	 * notation, otherwise the value truncated toward zero as an integer; the
	 * text is looked up under the empty set key, so that it is drawn as it is.
	 * @exception lang::Exception "drawNumber supports only digits up to 9, trying to use {0}".
	 */
	void				drawNumber( float value, int decimals, float x, float y, Anchor anchor ) const;

	/** The text drawNumber draws. */
	static lang::String	formatNumber( float value, int decimals );

	// --- audio, through the output ---

	/**
	 * Plays the cached clip and returns the voice handle; -1 for an unknown
	 * clip (also without an output).
	 * @exception lang::Exception "Trying to play audio clip but no audio output has been created".
	 */
	int					playAudio( const lang::String& clipName, float volume, bool loop, int track ) const;
	/** Stops the cached clip; nothing for an unknown clip. */
	void				stopAudio( const lang::String& clipName ) const;
	void				stopAllAudio() const;
	void				pauseAllAudio() const;
	void				resumeAllAudio() const;
	/** False without an output or for an unknown clip. */
	bool				isAudioPlaying( const lang::String& clipName ) const;
	bool				isAudioPlaying( int voiceHandle ) const;
	/** Ignored without an output. */
	void				setMasterVolume( float volume );
	/** The output's master volume (-1 until it is first started or set); 0 without an output. */
	float				getMasterVolume() const;
	/** @exception lang::Exception "Trying to start audio output but no audio output has been created". */
	bool				startAudioOutput();
	void				stopAudioOutput();
	/** @exception lang::Exception "Trying to start audio input but no audio input has been created". */
	bool				startAudioInput();
	void				stopAudioInput();

	// --- clip rectangle ---

	/** Stores the rectangle and puts it into the context's 2D state at once. */
	void				setClipRect( const gr::Rect& rect );

	/**
	 * Reads PCM data of unknown size in blocks of BLOCK_SIZE bytes into
	 * buffer: before each block the buffer (its size) grows, when it holds
	 * fewer than the bytes read plus a block, to twice its size or its size
	 * plus a block, whichever is larger; reading stops after the first block
	 * that delivers fewer bytes; the buffer is then cut to the bytes read,
	 * which are returned.
	 * @exception lang::OutOfMemoryException beyond 2 GB; the reader's exceptions.
	 */
	static int			readBlocks( const BlockReader& read, lang::Array<unsigned char>& buffer );

private:
	typedef lang::Hashtable<lang::String, lang::Ptr<TextGroupSet> >		TextGroupSetTable;
	typedef lang::Hashtable<lang::String, lang::Ptr<SpriteSheet> >		SpriteSheetTable;
	typedef lang::Hashtable<lang::String, lang::Ptr<CompoSpriteSet> >	CompoSpriteSetTable;
	typedef lang::Hashtable<lang::String, lang::Ptr<IFont> >			FontTable;
	typedef lang::Hashtable<lang::String, lang::Ptr<audio::AudioClip> >	AudioClipTable;
	typedef lang::Hashtable<lang::String, SpriteEntry>					SpriteRegistry;

	gr::Context*						m_context;
	gr::Rect							m_clipRect;
	lang::Ptr<audio::AudioOutput>		m_audioOutput;
	lang::Ptr<audio::AudioInput>		m_audioInput;
	lang::Ptr<IFont>					m_font;
	lang::String						m_fontName;
	io::PathName						m_path;
	lang::String						m_locale;
	TextGroupSetTable					m_textGroupSets;
	SpriteSheetTable					m_spriteSheets;
	CompoSpriteSetTable					m_compoSpriteSets;
	FontTable							m_fonts;
	AudioClipTable						m_audioClips;
	SpriteRegistry						m_sprites;
	lang::Array<QueueEntry>				m_queue;

	/** The registry entry of the name, or null. */
	const SpriteEntry*	findEntry( const lang::String& name ) const;

	void				registerSprites( const lang::String& key, const SpriteSheet* sheet );
	void				registerCompoSprites( const lang::String& key, const CompoSpriteSet* set );
	void				unregisterSprites( const SpriteSheet* sheet );
	void				unregisterCompoSprites( const CompoSpriteSet* set );

	/** The file's path below the base path. */
	lang::String		pathOf( const lang::String& fileName ) const;

	/** Stops a clip cached under the name (when there is an output), then stores the clip. */
	void				storeClip( const lang::String& clipName, audio::AudioClip* clip );

	/** A memory clip of the whole file. */
	audio::AudioClip*	readWholeClip( const lang::String& fileName, const lang::String& path );

	void				queue( const lang::String& fileName, const lang::String& clipName, int kind );

	/** The current font. @exception lang::Exception with the message when there is none. */
	const IFont&		font( const char* message ) const;

	Resources( const Resources& );
	Resources& operator=( const Resources& );
};

} // game

#endif
