/*
 * Loads textures, cube textures and particle systems on demand and keeps them in tables for later
 * requests. Textures can be indexed beforehand by base name, from a file search, a bundle or a
 * list file; getTexture tries the exact name first and falls back on that index. One manager is
 * kept in Globals and shared by all callers of the static get. The returned pointers are also held
 * by the tables, which releaseUnusedTextures takes into account.
 */
#include <hgr/DefaultResourceManager.h>

#include <gr/Context.h>
#include <gr/CubeTexture.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <hgr/Globals.h>
#include <hgr/ParticleSystem.h>
#include <io/FileBundle.h>
#include <io/FileFormat.h>
#include <io/FileInputStream.h>
#include <io/FindFile.h>
#include <io/PathName.h>
#include <lang/Array.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <limits.h>
#include <stdint.h>

namespace hgr
{

DefaultResourceManager::DefaultResourceManager( gr::Context* context ) :
	m_context(context)
{
}

DefaultResourceManager::~DefaultResourceManager()
{
	// The tables go before the context (members are destroyed in reverse
	// order): the cached resources belong to it.
	m_textures.clear();
}

void DefaultResourceManager::set( ResourceManager* manager )
{
	if (!Globals::get())
		Globals::init();
	Globals::get()->m_resourceManager = manager;
}

// The context matters only on the call that creates the manager. Later calls return the stored
// one, whatever context they pass.
ResourceManager* DefaultResourceManager::get( gr::Context* context )
{
	if (!Globals::get())
		Globals::init();
	Globals* globals = Globals::get();
	if (!globals->m_resourceManager)
		globals->m_resourceManager = new DefaultResourceManager( context );
	return globals->m_resourceManager;
}

gr::Shader* DefaultResourceManager::getShader( const lang::String& name, int flags )
{
	return m_context->createShader( name, flags );
}

gr::Texture* DefaultResourceManager::getTexture( const lang::String& name )
{
	if (gr::Texture* cached = m_textures[name].texture)
		return cached;

	bool loaded = false;
	// A failure here is not final, because the name may be findable only through the index. An
	// exception from the second attempt further down does reach the caller.
	try
	{
		lang::Ptr<gr::Texture> texture = m_context->createTexture( getTextureSystemFilename(name) );
		m_textures[name].texture = texture;
		loaded = true;
	}
	catch ( ... )
	{
	}
	if (loaded)
		return m_textures[name].texture;

	// The fallback: the file indexed under the base name, or the name itself
	// again through that entry.
	const lang::String key = io::PathName( name ).basename();
	lang::String path;
	{
		TextureResource& entry = m_textures[key];
		if (entry.texture)
			return entry.texture;
		// A name that was never indexed becomes its own path, so the second attempt always has
		// something to load.
		if (entry.path.empty())
			entry.path = name;
		// Copied out so that no reference into the table is held while the texture is created; the
		// entry is looked up afresh afterwards.
		path = entry.path;
	}
	lang::Ptr<gr::Texture> texture = m_context->createTexture( getTextureSystemFilename(path) );
	m_textures[key].texture = texture;
	return texture;
}

// There is no index for cube textures: the name is used as given, and a failed load throws.
gr::CubeTexture* DefaultResourceManager::getCubeTexture( const lang::String& name )
{
	if (gr::CubeTexture* cached = m_cubeTextures[name])
		return cached;
	lang::Ptr<gr::CubeTexture> texture = m_context->createCubeTexture( name );
	m_cubeTextures[name] = texture;
	return texture;
}

ParticleSystem* DefaultResourceManager::getParticleSystem( const lang::String& path, const lang::String& texturePath,
	const lang::String& shaderPath )
{
	// The key comes from path alone, so when a system is already cached, texturePath and
	// shaderPath play no part.
	const lang::String key = io::PathName( path ).basename();
	if (ParticleSystem* cached = m_particleSystems.get( key ))
		return new ParticleSystem( *cached );
	lang::Ptr<ParticleSystem> system = new ParticleSystem( m_context, path, this, texturePath, shaderPath );
	m_particleSystems.put( key, system );
	return system;
}

// An entry that holds just an indexed path counts as well as one with a loaded texture.
bool DefaultResourceManager::isTextureCached( const lang::String& name ) const
{
	return m_textures.containsKey( name ) || m_textures.containsKey( io::PathName(name).basename() );
}

void DefaultResourceManager::replaceTextureExtension( const lang::String& extension )
{
	m_textureExtension = extension;
}

// Swaps the last four characters, whatever they are, so the new extension must bring its own dot:
// "wall.png" with ".dds" becomes "wall.dds". Names of four characters or fewer are returned
// unchanged.
lang::String DefaultResourceManager::getTextureSystemFilename( const lang::String& name ) const
{
	if (!m_textureExtension.empty() && name.length() > 4)
		return name.substring( 0, name.length() - 4 ) + m_textureExtension;
	return name;
}

// The first path indexed under a base name wins, and later ones only cause a warning. Files of an
// unrecognised format are left out.
void DefaultResourceManager::indexFirst( const lang::String& path )
{
	if (io::guessFileFormat( path ) == 0)
		return;
	TextureResource& entry = m_textures[io::PathName( path ).basename()];
	if (entry.path.empty())
		entry.path = path;
	else
		lang::Debug::printf( "Warning: Ambiguous texture files? \"%s\" (cached) and \"%s\" (ignored)\n",
			entry.path.c_str(), path.c_str() );
}

void DefaultResourceManager::findTextureResources( const lang::String& pattern )
{
	for (io::FindFile find( pattern, 3 ); find.more(); find.next())
		indexFirst( find.data().path.toString() );
}

void DefaultResourceManager::getTextureResourcesFromBundleIndex( const lang::String& path, io::FileBundle* bundle )
{
	if (!bundle)
		return;
	const lang::String folder = io::PathName( path ).parent().toString();
	// The folder may occur anywhere in a key, not just at its start.
	for (io::FileBundle::Iterator it = bundle->begin(); it != bundle->end(); ++it)
		if (it.key().indexOf( folder ) >= 0)
			indexFirst( it.key() );
}

void DefaultResourceManager::getTextureResources( const lang::String& folder, const lang::String& listFile )
{
	// The whole list in memory first; lines may have any length.
	lang::Array<char> text;
	{
		io::FileInputStream in( listFile );
		char buffer[4096];
		for (int n; (n = in.read( buffer, int(sizeof(buffer)) )) > 0;)
			text.add( text.size(), text.size(), buffer, n );
	}

	lang::String line;
	const int size = text.size();
	// Runs one step past the end and treats that step as a newline, so a last line without a line
	// break is still indexed.
	for (int i = 0; i <= size; ++i)
	{
		const char c = i < size ? text[i] : '\n';
		// Dropping carriage returns lets lists with Windows line ends work.
		if (c == '\r')
			continue;
		if (c != '\n')
		{
			line.append( c );
			continue;
		}
		if (!line.empty())
		{
			const io::PathName file( folder, line );
			// A listed file replaces an earlier path under the same base name, unlike in
			// indexFirst.
			m_textures[file.basename()].path = file.toString();
			line = lang::String();
		}
	}
}

int DefaultResourceManager::releaseUnusedTextures()
{
	int64_t total = 0;
	for (TextureTable::Iterator it = m_textures.begin(); it; ++it)
	{
		lang::Ptr<gr::Texture>& texture = it.value().texture;
		// A count of 1 means that the table holds the only reference, so nobody else is using the
		// texture.
		if (!texture || texture->references() != 1)
			continue;
		// Summed in 64 bits: a 1024 by 1024 texture of 32 bits per pixel adds 4194304 bytes.
		total += int64_t(texture->width()) * texture->height() * (texture->format().bitsPerPixel() / 8);
		// Only the texture is dropped. The entry and its path stay, so a later request can load it
		// again.
		texture = nullptr;
	}
	return total > INT_MAX ? INT_MAX : int(total);
}

} // hgr
