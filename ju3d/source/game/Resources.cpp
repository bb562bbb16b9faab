/*
 * Loads game assets on request, keeps them in tables by key, and looks them up by name for
 * drawing, text and playback. Load calls return the cached object unless a reload is asked for;
 * audio clips are the exception and are replaced by each new load. Sheet sprites and composite
 * sprites share one name registry of plain pointers into the cached sets, so entries must leave it
 * before their set does. Queued loads wait in a list and run one per call through the same load
 * methods. Text drawing needs a current font, and playback needs a created audio output.
 */
#include <game/Resources.h>

#include <audio/AudioClip.h>
#include <audio/AudioInput.h>
#include <audio/AudioReader.h>
#include <audio/CompositeAudioClip.h>
#include <audio/common/AudioOutput.h>
#include <game/BitmapFont.h>
#include <game/CompoSprite.h>
#include <game/CompoSpriteSet.h>
#include <game/IFont.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <game/TextGroup.h>
#include <game/TextGroupSet.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/OutOfMemoryException.h>
#include <lang/throwError.h>

#include <climits>
#include <cmath>
#include <cstdio>

namespace game
{

namespace
{

/** The cache key of a file name: its base name. */
lang::String keyOf( const lang::String& fileName )
{
	// Directories are dropped, so two files with the same base name in different directories share
	// one cache slot: loading the second without reload returns the first.
	return io::PathName( fileName ).basename();
}

/** The object stored under the key, or null; the table is left as it is. */
template <class T>
T* lookup( const lang::Hashtable<lang::String, lang::Ptr<T> >& table, const lang::String& key )
{
	// The iterator converts to false when the key is absent, so it is tested before its value is
	// read. The result is a borrowed pointer; the table's reference keeps the object alive, so it
	// must not be used after the entry is replaced or removed unless the caller holds a reference
	// of its own.
	typename lang::Hashtable<lang::String, lang::Ptr<T> >::Iterator it = table.getIterator( key );
	return it ? it.value().ptr() : nullptr;
}

[[noreturn]] void fail( const char* message )
{
	lang::throwError( lang::Exception(lang::Format(message)) );
}

/**
 * A measure of the entry's sheet sprite or composite sprite (both have the
 * same getters, which measure takes either of), 0 without an entry.
 */
template <class Measure>
int measureEntry( const Resources::SpriteEntry* entry, Measure measure )
{
	// The kind is checked before the matching getter is called, because measure is instantiated
	// once for each of the two sprite types. An entry of neither kind also measures 0.
	if (entry && entry->m_kind == Resources::ENTRY_SPRITE)
		return measure( entry->sprite() );
	if (entry && entry->m_kind == Resources::ENTRY_COMPOSPRITE)
		return measure( entry->compoSprite() );
	return 0;
}

} // namespace

// The wide clip rectangle is only stored here; the context's render state is first written by
// setClipRect. The locale selects a text group but loads none.
Resources::Resources( gr::Context* context ) :
	m_context(context),
	m_clipRect(-10000, -10000, 10000, 10000),
	m_locale("en_EN")
{
}

Resources::~Resources()
{
	// Members go in reverse order: the queue, the registry (plain pointers),
	// the caches with their drawables and clips, the current font, the
	// audio input and, last, the audio output, whose mixer drops the clip
	// references its voices still hold.
}

void Resources::setPath( const lang::String& path )
{
	// Only later loads see the new path. Cached objects keep their keys, which do not contain the
	// path.
	m_path = io::PathName( path );
}

lang::String Resources::pathOf( const lang::String& fileName ) const
{
	return io::PathName( m_path.toString(), fileName ).toString();
}

// --- registry -----------------------------------------------------------

const Resources::SpriteEntry* Resources::findEntry( const lang::String& name ) const
{
	// The pointer refers to the value inside the registry, so use it at once and do not hold it
	// across a load or a release.
	SpriteRegistry::Iterator it = m_sprites.getIterator( name );
	return it ? &it.value() : nullptr;
}

// The owner key is stored next to each sprite pointer so that findSpriteSheet can get from a
// sprite name back to its sheet. The key must be the one the sheet is cached under.
void Resources::registerSprites( const lang::String& key, const SpriteSheet* sheet )
{
	for (SpriteSheet::SpriteTable::Iterator it = sheet->getSprites().begin(); it; ++it)
		m_sprites.put( it.key(), SpriteEntry(ENTRY_SPRITE, key, it.value().ptr()) );
}

void Resources::registerCompoSprites( const lang::String& key, const CompoSpriteSet* set )
{
	for (CompoSpriteSet::CompoSpriteTable::Iterator it = set->getCompoSprites().begin(); it; ++it)
		m_sprites.put( it.key(), SpriteEntry(ENTRY_COMPOSPRITE, key, it.value().ptr()) );
}

// Walks the sheet's own table to find the names to remove, so it has to run while the sheet is
// still alive.
void Resources::unregisterSprites( const SpriteSheet* sheet )
{
	for (SpriteSheet::SpriteTable::Iterator it = sheet->getSprites().begin(); it; ++it)
		m_sprites.remove( it.key() );
}

void Resources::unregisterCompoSprites( const CompoSpriteSet* set )
{
	for (CompoSpriteSet::CompoSpriteTable::Iterator it = set->getCompoSprites().begin(); it; ++it)
		m_sprites.remove( it.key() );
}

// --- loading ------------------------------------------------------------

SpriteSheet* Resources::createSpriteSheet( const lang::String& fileName, bool reload )
{
	const lang::String key = keyOf( fileName );
	SpriteSheet* cached = lookup( m_spriteSheets, key );
	if (cached && !reload)
		return cached;

	// The new sheet is built before anything is changed, so a constructor that throws leaves the
	// cached sheet and its entries in place.
	lang::Ptr<SpriteSheet> sheet = new SpriteSheet( m_context, pathOf(fileName) );
	if (cached)
		unregisterSprites( cached );
	// Registering comes after the old names are removed; the other way round, names present in
	// both versions would be deleted again. The put comes last because it drops the cache's
	// reference to the old sheet, which the unregistering still reads.
	registerSprites( key, sheet );
	m_spriteSheets.put( key, sheet );
	return sheet;
}

CompoSpriteSet* Resources::createCompoSpriteSet( const lang::String& fileName, bool reload )
{
	const lang::String key = keyOf( fileName );
	CompoSpriteSet* cached = lookup( m_compoSpriteSets, key );
	if (cached && !reload)
		return cached;

	// Same order as for sprite sheets: build, unregister the old names, register the new ones,
	// then replace the cached set. The set is given this object, so its constructor can look up
	// resources that are already loaded.
	lang::Ptr<CompoSpriteSet> set = new CompoSpriteSet( pathOf(fileName), this );
	if (cached)
		unregisterCompoSprites( cached );
	registerCompoSprites( key, set );
	m_compoSpriteSets.put( key, set );
	return set;
}

IFont* Resources::createBitmapFont( const lang::String& fileName, bool reload )
{
	const lang::String key = keyOf( fileName );
	IFont* cached = lookup( m_fonts, key );
	if (cached && !reload)
		return cached;

	lang::Ptr<IFont> font = new BitmapFont( m_context, pathOf(fileName) );
	// A reload replaces the cached font but leaves m_font alone; useFont has to be called again to
	// switch to the new one.
	m_fonts.put( key, font );
	return font;
}

// Ignores both arguments and gives null, so a caller has to be ready for no font.
IFont* Resources::createSystemFont( const lang::String&, bool )
{
	return nullptr;
}

TextGroupSet* Resources::createTextGroupSet( const lang::String& fileName, bool reload )
{
	const lang::String key = keyOf( fileName );
	TextGroupSet* cached = lookup( m_textGroupSets, key );
	if (cached && !reload)
		return cached;

	lang::Ptr<TextGroupSet> set = new TextGroupSet( pathOf(fileName) );
	m_textGroupSets.put( key, set );
	// Explicitly loads the locale codes only; loadLocale is the call that brings in a text group
	// by locale.
	set->loadLocaleCodes();
	return set;
}

// The clip name is used as the key unchanged, not reduced to a base name, so one file can be
// loaded under several clip names. The output must exist first because the clip is constructed
// with it.
audio::AudioClip* Resources::createAudio( const lang::String& fileName, const lang::String& clipName, bool stream )
{
	if (!m_audioOutput)
		fail( "Trying to create audio but no audio output has been created" );

	const lang::String path = pathOf( fileName );
	lang::Ptr<audio::AudioClip> clip;
	// A streamed clip is given the path; otherwise the data is read here in full and handed over
	// as a memory block.
	if (stream)
		clip = new audio::AudioClip( m_audioOutput, path );
	else
		clip = readWholeClip( fileName, path );
	storeClip( clipName, clip );
	return clip;
}

// Returns a new clip that is not yet in the cache; the caller has to take it into a Ptr and store
// it.
audio::AudioClip* Resources::readWholeClip( const lang::String& fileName, const lang::String& path )
{
	lang::Ptr<io::FileInputStream> file = new io::FileInputStream( path );
	lang::Ptr<audio::AudioReader> reader = new audio::AudioReader( file, io::guessFileFormat(fileName) );

	lang::Array<unsigned char> buffer;
	int bytes = 0;
	const int size = reader->dataSize();
	// A negative size means the reader cannot tell the length in advance, and the data is then
	// read block by block. Size 0 is a known length and gives an empty clip without a read.
	if (size >= 0)
	{
		buffer.resize( size, 0 );
		if (size > 0)
			bytes = reader->readData( buffer.begin(), 0, size );
		// Only the bytes the reader delivered.
		if (bytes < 0)
			bytes = 0;
		else if (bytes > size)
			bytes = size;
	}
	else
	{
		// The lambda captures a plain pointer, which is enough because the local Ptr keeps the
		// reader alive until readBlocks returns.
		audio::AudioReader* r = reader;
		bytes = readBlocks( [r](void* data, int offset, int count) {return r->readData( data, offset, count );},
			buffer );
	}

	const audio::AudioConfiguration format( reader->channels(), reader->bitsPerSample(), reader->sampleRate() );
	return new audio::AudioClip( m_audioOutput, buffer.begin(), bytes, format );
}

// Appends blocks until one comes back short, then trims the buffer to the bytes received. The
// buffer's earlier content is discarded. With block size B and reads of B, B and B/2, the buffer
// grows to B, 2B and 4B and ends at 2.5B.
int Resources::readBlocks( const BlockReader& read, lang::Array<unsigned char>& buffer )
{
	buffer.clear();
	int total = 0;
	for (;;)
	{
		// Checked before the addition below, so that total + BLOCK_SIZE cannot overflow an int.
		if (total > INT_MAX - BLOCK_SIZE)
			lang::throw_OutOfMemoryException();
		if (buffer.size() < total + BLOCK_SIZE)
		{
			// Computed in 64 bits because doubling a large int size would overflow. Doubling keeps
			// the number of reallocations low; adding one block covers the start, where twice 0 is
			// still 0.
			const long long doubled = 2LL * buffer.size();
			const long long added = (long long)buffer.size() + BLOCK_SIZE;
			long long size = doubled > added ? doubled : added;
			// The cap still leaves room for a full block, since the check at the top of the loop
			// ensures total + BLOCK_SIZE is at most INT_MAX.
			if (size > INT_MAX)
				size = INT_MAX;
			buffer.resize( int(size), 0 );
		}
		// The destination is worked out anew each round because resize may have moved the storage.
		// The reader also gets total as its offset in the data.
		int n = read( buffer.begin() + total, total, BLOCK_SIZE );
		// A negative result counts as no data and so ends the loop. The upper limit keeps total
		// within the buffer whatever the reader reports.
		if (n < 0)
			n = 0;
		else if (n > BLOCK_SIZE)
			n = BLOCK_SIZE;
		total += n;
		// Only a short block marks the end, so data whose length is an exact multiple of the block
		// size takes one more read, which delivers 0 bytes.
		if (n < BLOCK_SIZE)
			break;
	}
	buffer.resize( total, 0 );
	return total;
}

audio::AudioClip* Resources::createAudio( const lang::String& clipName, const void* data, int size,
	const audio::AudioConfiguration& format )
{
	if (!m_audioOutput)
		fail( "Trying to create audio but no audio output has been created" );

	lang::Ptr<audio::AudioClip> clip = new audio::AudioClip( m_audioOutput, data, size, format );
	storeClip( clipName, clip );
	return clip;
}

// The composite is cached as an ordinary clip, so playing, stopping and releasing by name work on
// it as on a single one.
audio::AudioClip* Resources::createCompositeAudio( const lang::String& clipName,
	lang::Array<lang::Ptr<audio::AudioClip> > clips )
{
	lang::Ptr<audio::AudioClip> clip = new audio::CompositeAudioClip( m_audioOutput, clips );
	storeClip( clipName, clip );
	return clip;
}

void Resources::storeClip( const lang::String& clipName, audio::AudioClip* clip )
{
	// The old clip is stopped before put drops the cache's reference to it; afterwards its name
	// leads to the new clip and could no longer be used to stop it.
	audio::AudioClip* cached = lookup( m_audioClips, clipName );
	if (cached && m_audioOutput)
		m_audioOutput->stopClip( cached );
	m_audioClips.put( clipName, clip );
}

audio::AudioOutput* Resources::createAudioOutput( const audio::AudioConfiguration& format )
{
	// Clearing first gives up the old output before the new one is constructed; a single
	// assignment would have both existing at once. If the constructor throws, the member stays
	// null and the checks elsewhere see no output.
	m_audioOutput = nullptr;
	m_audioOutput = new audio::AudioOutput( format );
	return m_audioOutput;
}

audio::AudioInput* Resources::createAudioInput( const audio::AudioConfiguration& format )
{
	// The old input is let go before the new one opens, as with the output.
	m_audioInput = nullptr;
	m_audioInput = new audio::AudioInput( format );
	return m_audioInput;
}

// The key is stored as given, without reduction to a base name, and later lookups have to use the
// same text.
void Resources::addSpriteSheet( const lang::String& key, SpriteSheet* sheet )
{
	// Keep the sheet alive while the entries of the one it replaces go.
	lang::Ptr<SpriteSheet> added = sheet;
	SpriteSheet* cached = lookup( m_spriteSheets, key );
	if (cached)
		unregisterSprites( cached );
	registerSprites( key, sheet );
	m_spriteSheets.put( key, added );
}

void Resources::addCompoSpriteSet( const lang::String& key, CompoSpriteSet* set )
{
	lang::Ptr<CompoSpriteSet> added = set;
	CompoSpriteSet* cached = lookup( m_compoSpriteSets, key );
	if (cached)
		unregisterCompoSprites( cached );
	m_compoSpriteSets.put( key, added );
}

// The name serves both as the sheet's key and as the name of the one sprite created in it, so
// drawSprite can show the captured screen under that name.
void Resources::captureSprite( const lang::String& name )
{
	SpriteSheet* cached = lookup( m_spriteSheets, name );
	gr::Image* image = cached ? cached->getImage() : nullptr;
	// With a matching size the capture goes into the existing image. The sheet, its sprite and the
	// registry entry stay as they are, so pointers to them remain valid and repeated captures
	// create no new sheet.
	if (image && image->width() == m_context->width() && image->height() == m_context->height())
	{
		m_context->capture( image );
		return;
	}

	// A new name, or a sheet whose image does not fit the screen: a new image.
	lang::Ptr<gr::Image> captured = m_context->capture( static_cast<gr::Image*>(nullptr) );
	lang::Ptr<SpriteSheet> sheet = new SpriteSheet( captured );
	sheet->createSprite( name, 0, 0, captured->width(), captured->height(), 0, 0 );
	addSpriteSheet( name, sheet );
}

// --- queue --------------------------------------------------------------

void Resources::queue( const lang::String& fileName, const lang::String& clipName, int kind )
{
	// Audio is compared by clip name, so one file may be queued under two clip names; the other
	// kinds are compared by file name. A repeated request is dropped and the first keeps its
	// place.
	for (int i = 0; i < m_queue.size(); ++i)
	{
		const QueueEntry& entry = m_queue[i];
		if (kind == LOAD_AUDIO ? entry.m_secondName == clipName : entry.m_name == fileName)
			return;
	}
	m_queue.add( QueueEntry(fileName, clipName, kind) );
}

void Resources::queueCreateSpriteSheet( const lang::String& fileName )		{queue( fileName, lang::String(), LOAD_SPRITESHEET );}
void Resources::queueCreateCompoSpriteSet( const lang::String& fileName )	{queue( fileName, lang::String(), LOAD_COMPOSPRITESET );}
void Resources::queueCreateBitmapFont( const lang::String& fileName )		{queue( fileName, lang::String(), LOAD_BITMAPFONT );}
void Resources::queueCreateSystemFont( const lang::String& fileName )		{queue( fileName, lang::String(), LOAD_SYSTEMFONT );}
void Resources::queueCreateTextGroupSet( const lang::String& fileName )		{queue( fileName, lang::String(), LOAD_TEXTGROUPSET );}

void Resources::queueCreateAudio( const lang::String& fileName, const lang::String& clipName )
{
	queue( fileName, clipName, LOAD_AUDIO );
}

void Resources::loadQueued()
{
	if (m_queue.size() == 0)
		return;
	// Copied, not referenced, because the element is removed on the next line. Removing it before
	// loading means that a load that throws is not tried again by the next call.
	const QueueEntry entry = m_queue[0];
	m_queue.remove( 0 );
	// Loads go through with reload off, so an asset cached in the meantime costs only a lookup.
	// Queued audio is streamed. A system font has no case here, and its entry is simply taken off
	// the queue.
	switch (entry.m_kind)
	{
	case LOAD_SPRITESHEET:		createSpriteSheet( entry.m_name, false ); break;
	case LOAD_COMPOSPRITESET:	createCompoSpriteSet( entry.m_name, false ); break;
	case LOAD_BITMAPFONT:		createBitmapFont( entry.m_name, false ); break;
	case LOAD_TEXTGROUPSET:		createTextGroupSet( entry.m_name, false ); break;
	case LOAD_AUDIO:			createAudio( entry.m_name, entry.m_secondName, true ); break;
	default:					break;
	}
}

void Resources::loadAllQueued()
{
	// Ends because each call removes one entry before loading it. An exception leaves the
	// remaining entries queued.
	while (m_queue.size() > 0)
		loadQueued();
}

// --- releasing ----------------------------------------------------------

void Resources::releaseSpriteSheet( const lang::String& fileName )
{
	const lang::String key = keyOf( fileName );
	SpriteSheet* sheet = lookup( m_spriteSheets, key );
	if (!sheet)
		return;
	lang::Debug::printf( "Releasing spritesheet %s\n", fileName.c_str() );
	// The names go first: removing the sheet from the cache may destroy it, and the registry's
	// plain pointers would then dangle.
	unregisterSprites( sheet );
	m_spriteSheets.remove( key );
}

void Resources::releaseCompoSpriteSet( const lang::String& fileName )
{
	const lang::String key = keyOf( fileName );
	CompoSpriteSet* set = lookup( m_compoSpriteSets, key );
	if (!set)
		return;
	lang::Debug::printf( "Releasing spritesheet %s\n", fileName.c_str() );
	// Done while the cache still holds the set, for the same reason as with sprite sheets.
	unregisterCompoSprites( set );
	m_compoSpriteSets.remove( key );
}

// Removes the font from the cache only; m_font and m_fontName are not changed.
void Resources::releaseFont( const lang::String& fileName )
{
	const lang::String key = keyOf( fileName );
	if (!lookup(m_fonts, key))
		return;
	lang::Debug::printf( "Releasing font %s\n", fileName.c_str() );
	m_fonts.remove( key );
}

void Resources::releaseTextGroupSet( const lang::String& fileName )
{
	const lang::String key = keyOf( fileName );
	if (!lookup(m_textGroupSets, key))
		return;
	lang::Debug::printf( "Releasing textgroupset %s\n", fileName.c_str() );
	m_textGroupSets.remove( key );
}

void Resources::releaseAudio( const lang::String& clipName )
{
	audio::AudioClip* clip = lookup( m_audioClips, clipName );
	if (!clip)
		return;
	// Playback is stopped while the clip is still referenced by the cache. Without an output there
	// is nothing to stop and the clip is just removed.
	if (m_audioOutput)
		m_audioOutput->stopClip( clip );
	m_audioClips.remove( clipName );
}

void Resources::releaseAudioOutput()
{
	m_audioOutput = nullptr;
}

void Resources::releaseAudioInput()
{
	m_audioInput = nullptr;
}

// --- lookups ------------------------------------------------------------

Sprite* Resources::getSprite( const lang::String& name )
{
	const SpriteEntry* entry = findEntry( name );
	return entry ? entry->sprite() : nullptr;
}

CompoSprite* Resources::getCompoSprite( const lang::String& name ) const
{
	const SpriteEntry* entry = findEntry( name );
	return entry ? entry->compoSprite() : nullptr;
}

// Returns a copy, which does not follow later registry changes; the sprite pointer in it is valid
// only as long as the owning sheet or set. An unknown name gives a default entry.
Resources::SpriteEntry Resources::getSpriteEntry( const lang::String& name ) const
{
	const SpriteEntry* entry = findEntry( name );
	return entry ? *entry : SpriteEntry();
}

// Takes the name of a sprite and goes through its owner key to the sheet that contains it.
// getSpriteSheet, in contrast, takes the sheet's own key.
SpriteSheet* Resources::findSpriteSheet( const lang::String& name ) const
{
	const SpriteEntry* entry = findEntry( name );
	return entry && entry->m_kind == ENTRY_SPRITE ? lookup( m_spriteSheets, entry->m_owner ) : nullptr;
}

CompoSpriteSet* Resources::findCompoSpriteSet( const lang::String& name ) const
{
	const SpriteEntry* entry = findEntry( name );
	return entry && entry->m_kind == ENTRY_COMPOSPRITE ? lookup( m_compoSpriteSets, entry->m_owner ) : nullptr;
}

// The key is not reduced to a base name here: for a sheet loaded from a file, pass the base name,
// not the path.
SpriteSheet* Resources::getSpriteSheet( const lang::String& key ) const
{
	return lookup( m_spriteSheets, key );
}

CompoSpriteSet* Resources::getCompoSpriteSet( const lang::String& key ) const
{
	return lookup( m_compoSpriteSets, key );
}

TextGroupSet* Resources::getTextGroupSet( const lang::String& key ) const
{
	return lookup( m_textGroupSets, key );
}

audio::AudioClip* Resources::getAudioClip( const lang::String& clipName ) const
{
	return lookup( m_audioClips, clipName );
}

int Resources::getSpriteWidth( const lang::String& name ) const
{
	// The lambda is generic because it is compiled for both sprite types. A result of 0 can mean
	// an unknown name as well as a zero width.
	return measureEntry( findEntry(name), []( const auto* sprite ) {return sprite->getWidth();} );
}

int Resources::getSpriteHeight( const lang::String& name ) const
{
	return measureEntry( findEntry(name), []( const auto* sprite ) {return sprite->getHeight();} );
}

int Resources::getSpritePivotX( const lang::String& name ) const
{
	return measureEntry( findEntry(name), []( const auto* sprite ) {return sprite->getPivotX();} );
}

int Resources::getSpritePivotY( const lang::String& name ) const
{
	return measureEntry( findEntry(name), []( const auto* sprite ) {return sprite->getPivotY();} );
}

audio::AudioOutput* Resources::getAudioOutput() const
{
	return m_audioOutput;
}

audio::AudioInput* Resources::getAudioInput() const
{
	return m_audioInput;
}

// --- fonts, locale and text ---------------------------------------------

void Resources::useFont( const lang::String& key )
{
	IFont* font = lookup( m_fonts, key );
	// An unknown key leaves the previous font selected.
	if (!font)
		return;
	m_font = font;
	m_fontName = key;
}

// Only selects which text group getString reads. The group has to be loaded through loadLocale,
// which in turn does not change the selection.
void Resources::useLocale( const lang::String& locale )
{
	m_locale = locale;
}

void Resources::loadLocale( const lang::String& setKey, const lang::String& locale )
{
	TextGroupSet* set = lookup( m_textGroupSets, setKey );
	if (!set)
		return;
	// The release comes before the load so that it cannot affect the group loaded here.
	set->releaseTextGroup( "ALL" );
	set->loadTextGroup( locale );
}

// Without a set under the key the id itself is the result. drawNumber uses this to send finished
// text through drawString.
lang::String Resources::getString( const lang::String& setKey, const lang::String& id ) const
{
	const TextGroupSet* set = lookup( m_textGroupSets, setKey );
	if (!set)
		return id;
	return set->getTextGroup( m_locale )->get( id );
}

// Shared check for the methods that need a current font: it throws with the caller's message, so
// the returned reference is always to a real font.
const IFont& Resources::font( const char* message ) const
{
	if (!m_font)
		fail( message );
	return *m_font;
}

int Resources::getStringWidth( const lang::String& text, int begin, int count ) const
{
	return font( "No font is set while trying to get string width" ).getStringWidth( text, begin, count );
}

int Resources::getFontMaxAscending() const
{
	return font( "No font is set while trying to get font max ascending" ).getMaxAscending();
}

int Resources::getFontMaxDescending() const
{
	return font( "No font is set while trying to get font max descending" ).getMaxDescending();
}

int Resources::getFontLeading() const
{
	return font( "No font is set while trying to get font leading" ).getLeading();
}

int Resources::getFontTracking() const
{
	return font( "No font is set while trying to get font tracking" ).getTracking();
}

int Resources::getFontHeight() const
{
	// Leading is not included: ascending 12 and descending 4 give 16.
	const IFont& f = font( "No font is set while trying to get font height!" );
	return f.getMaxAscending() + f.getMaxDescending();
}

// --- drawing ------------------------------------------------------------

void Resources::drawSprite( const lang::String& name, float x, float y, Anchor anchor ) const
{
	const SpriteEntry* entry = findEntry( name );
	if (!entry)
		return;
	// An entry of neither kind draws nothing, just like an unknown name.
	if (entry->m_kind == ENTRY_COMPOSPRITE)
		entry->compoSprite()->draw( m_context, x, y, anchor );
	else if (entry->m_kind == ENTRY_SPRITE)
		entry->sprite()->draw( m_context, x, y, anchor );
}

void Resources::drawSprite( const lang::String& name, float x, float y, float width, float height,
	Anchor anchor ) const
{
	const SpriteEntry* entry = findEntry( name );
	if (!entry)
		return;
	// Width and height are passed on for sheet sprites only; a composite sprite is drawn as in the
	// overload without a size.
	if (entry->m_kind == ENTRY_COMPOSPRITE)
		entry->compoSprite()->draw( m_context, x, y, anchor );
	else if (entry->m_kind == ENTRY_SPRITE)
		entry->sprite()->draw( m_context, x, y, width, height, anchor );
}

void Resources::drawString( const lang::String& setKey, const lang::String& id, float x, float y,
	Anchor anchor ) const
{
	const IFont& f = font( "No font is set while trying to draw string" );
	f.drawString( m_context, getString(setKey, id), x, y, anchor );
}

void Resources::drawString( const lang::String& setKey, const lang::String& id, int begin, int count,
	float x, float y, Anchor anchor ) const
{
	const IFont& f = font( "No font is set while trying to draw string" );
	// The range begin and count applies to the text found for the id, not to the id.
	f.drawString( m_context, getString(setKey, id), begin, count, x, y, anchor );
}

// With one or more decimals the value is rounded, with zero or fewer it is cut: 2.678 gives "2.68"
// for 2 decimals but "2" for 0. More than 9 decimals throws, which keeps the text within the
// buffer.
lang::String Resources::formatNumber( float value, int decimals )
{
	if (decimals > 9)
		lang::throwError( lang::Exception(lang::Format("drawNumber supports only digits up to 9, trying to use {0}",
			decimals)) );

	// Room for any float: 39 integer digits, a sign, a point and 9 decimals.
	char text[64];
	if (decimals >= 1)
	{
		std::snprintf( text, sizeof(text), "%.*f", decimals, double(value) );
	}
	else
	{
		// Truncated toward zero in floating point: no int conversion to overflow.
		double whole = std::trunc( double(value) );
		// Truncating -0.5 gives negative zero, which compares equal to 0.0 but would print as
		// "-0". Assigning 0.0 removes the sign.
		if (whole == 0.0)
			whole = 0.0;
		std::snprintf( text, sizeof(text), "%.0f", whole );
	}
	return lang::String( text );
}

void Resources::drawNumber( float value, int decimals, float x, float y, Anchor anchor ) const
{
	const lang::String text = formatNumber( value, decimals );
	// The number's text is passed as the id under a default-constructed set key. It is drawn
	// unchanged as long as no text group set is stored under that key.
	drawString( lang::String(), text, 0, text.length(), x, y, anchor );
}

// --- audio --------------------------------------------------------------

int Resources::playAudio( const lang::String& clipName, float volume, bool loop, int track ) const
{
	// The clip is looked up before the output is checked, so an unknown name gives -1 even without
	// an output, while a known clip without an output throws.
	audio::AudioClip* clip = lookup( m_audioClips, clipName );
	if (!clip)
		return -1;
	if (!m_audioOutput)
		fail( "Trying to play audio clip but no audio output has been created" );
	return m_audioOutput->playClip( clip, volume, loop, track );
}

void Resources::stopAudio( const lang::String& clipName ) const
{
	audio::AudioClip* clip = lookup( m_audioClips, clipName );
	// An unknown clip is ignored before the output check, in the same order as in playAudio.
	if (!clip)
		return;
	if (!m_audioOutput)
		fail( "Trying to stop audio clip but no audio output has been created" );
	m_audioOutput->stopClip( clip );
}

void Resources::stopAllAudio() const
{
	if (!m_audioOutput)
		fail( "Trying to stop all audio clips but no audio output has been created" );
	m_audioOutput->stopClips();
}

void Resources::pauseAllAudio() const
{
	if (!m_audioOutput)
		fail( "Trying to pause all audio clips but no audio output has been created" );
	m_audioOutput->pauseClips();
}

void Resources::resumeAllAudio() const
{
	if (!m_audioOutput)
		fail( "Trying to resume all audio clips but no audio output has been created" );
	m_audioOutput->resumeClips();
}

bool Resources::isAudioPlaying( const lang::String& clipName ) const
{
	// A query, so a missing output means "not playing" and does not throw as the play and stop
	// calls do.
	if (!m_audioOutput)
		return false;
	audio::AudioClip* clip = lookup( m_audioClips, clipName );
	return clip && m_audioOutput->isClipPlaying( clip );
}

bool Resources::isAudioPlaying( int voiceHandle ) const
{
	return m_audioOutput && m_audioOutput->isClipPlaying( voiceHandle );
}

void Resources::setMasterVolume( float volume )
{
	// Without an output the volume is dropped, not remembered for one created later, so set it
	// after createAudioOutput.
	if (m_audioOutput)
		m_audioOutput->setMasterVolume( volume );
}

float Resources::getMasterVolume() const
{
	// 0 is also the answer without an output, so it does not prove that the volume was turned
	// down.
	return m_audioOutput ? m_audioOutput->getMasterVolume() : 0.f;
}

bool Resources::startAudioOutput()
{
	// Starting requires an output and throws without one; stopping without one does nothing, so it
	// can be called during shutdown in any state.
	if (!m_audioOutput)
		fail( "Trying to start audio output but no audio output has been created" );
	return m_audioOutput->startOutput();
}

void Resources::stopAudioOutput()
{
	if (m_audioOutput)
		m_audioOutput->stopOutput();
}

bool Resources::startAudioInput()
{
	// Follows the output's rule: starting needs an existing input, stopping does not.
	if (!m_audioInput)
		fail( "Trying to start audio input but no audio input has been created" );
	return m_audioInput->startInput();
}

void Resources::stopAudioInput()
{
	if (m_audioInput)
		m_audioInput->stopInput();
}

// --- clip rectangle -----------------------------------------------------

void Resources::setClipRect( const gr::Rect& rect )
{
	// The rectangle is kept in two places, here and in the context's render state, and both are
	// written together so that they agree. A change made directly to the render state does not
	// reach m_clipRect.
	m_clipRect = rect;
	m_context->getRenderState2D().m_clipRect = rect;
}

} // game
