#ifndef HGR_DEFAULTRESOURCEMANAGER_H
#define HGR_DEFAULTRESOURCEMANAGER_H

#include <hgr/ResourceManager.h>
#include <lang/Hashtable.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace gr
{
class Context;
class CubeTexture;
class Texture;
}

namespace io
{
class FileBundle;
}

namespace hgr
{

class ParticleSystem;

/**
 * The caching resource manager on a rendering context. Textures and cube
 * textures are cached by the name they were asked for; the texture table is
 * also a file index: the indexing operations record, under a file's base
 * name (no folder, no suffix: stone.png and stone.pvr share an entry), the
 * path to load when a texture cannot be loaded by the name asked for.
 * Shaders are not cached. Particle systems are cached by the base name of
 * their description file: the first request returns the cached system
 * itself, every later one a new copy of it. Looking a name up inserts an
 * empty entry.
 */
class DefaultResourceManager : public ResourceManager
{
public:
	/** A texture-table entry. */
	class TextureResource
	{
	public:
		/** Null until loaded. */
		lang::Ptr<gr::Texture>	texture;
		/** The file the indexing found for this key; "" when none. */
		lang::String			path;
	};

	typedef lang::Hashtable<lang::String, TextureResource, lang::Hash<lang::String> >				TextureTable;
	typedef lang::Hashtable<lang::String, lang::Ptr<gr::CubeTexture>, lang::Hash<lang::String> >	CubeTextureTable;
	typedef lang::Hashtable<lang::String, lang::Ptr<ParticleSystem>, lang::Hash<lang::String> >	ParticleSystemTable;

	/** Empty caches and no texture extension; holds a reference to the context. */
	explicit DefaultResourceManager( gr::Context* context );

	/**
	 * Empties the texture table, then releases the caches (particle systems,
	 * cube textures, textures) and last the context.
	 */
	~DefaultResourceManager() override;

	/**
	 * Initialises the library globals when needed, then makes manager the
	 * current one (the previous one is released; null is allowed).
	 */
	static void					set( ResourceManager* manager );

	/**
	 * Initialises the library globals when needed; when no manager is
	 * current, makes a new DefaultResourceManager on context the current one.
	 * Returns the current manager.
	 */
	static ResourceManager*		get( gr::Context* context );

	/** The context's createShader( name, flags ); not cached. */
	gr::Shader*					getShader( const lang::String& name, int flags ) override;

	/**
	 * The texture cached under name, else the context's texture of
	 * getTextureSystemFilename(name), cached under name. When that creation
	 * throws: the texture of the entry under name's base name; an entry
	 * without a texture first gets name as its path when it has none, then
	 * the texture of getTextureSystemFilename(path). The entry under name
	 * stays empty then, so a later request tries the name first again. An
	 * exception of this second creation propagates.
	 */
	gr::Texture*				getTexture( const lang::String& name ) override;

	/** The cube texture cached under name, else the context's, cached. Failures propagate. */
	gr::CubeTexture*			getCubeTexture( const lang::String& name ) override;

	/**
	 * The particle system cached under the base name of path: the first
	 * request loads it (ParticleSystem( context, path, this, texturePath,
	 * shaderPath )), caches it and returns the cached system itself; every
	 * later request returns a new copy of the cached one (sharing its
	 * description), which the caller owns.
	 * @exception io::IOException from loading the description
	 */
	ParticleSystem*				getParticleSystem( const lang::String& path, const lang::String& texturePath,
									const lang::String& shaderPath ) override;

	/** True when the texture table has an entry under name or its base name (loaded or not). */
	bool						isTextureCached( const lang::String& name ) const;

	/** Sets the replacement extension for texture file names ("" for none). */
	void						replaceTextureExtension( const lang::String& extension );

	/**
	 * name with its last 4 characters replaced by the texture extension, when
	 * an extension is set and name is longer than 4 characters; else name.
	 */
	lang::String				getTextureSystemFilename( const lang::String& name ) const;

	/**
	 * Indexes every file that io::FindFile( pattern, 3 ) yields and whose
	 * format io::guessFileFormat knows, under its base name. An entry that
	 * has a path keeps it; the debug log then gets "Warning: Ambiguous texture
	 * files? \"%s\" (cached) and \"%s\" (ignored)\n".
	 */
	void						findTextureResources( const lang::String& pattern );

	/**
	 * Indexes, as findTextureResources, every entry of bundle whose name
	 * contains the parent folder of path.
	 */
	void						getTextureResourcesFromBundleIndex( const lang::String& path, io::FileBundle* bundle );

	/**
	 * Reads the list file (one path relative to folder per line; line feeds
	 * end lines, carriage returns are skipped, the last line needs no line
	 * feed, empty lines are skipped) and indexes folder/line under its base
	 * name, replacing any earlier path.
	 * @exception io::IOException when the list cannot be read, or a line is
	 *   too long for a path (io::PathName); the lines before it stay indexed.
	 */
	void						getTextureResources( const lang::String& folder, const lang::String& listFile );

	/**
	 * Releases every cached texture that nothing else holds (entries and paths
	 * stay) and returns width x height x (bits per pixel / 8) summed over
	 * them, at most the int maximum.
	 */
	int							releaseUnusedTextures();

	gr::Context*				context() const					{return m_context;}
	/** The texture table: cache and file index. */
	const TextureTable&			textures() const				{return m_textures;}
	const CubeTextureTable&		cubeTextures() const			{return m_cubeTextures;}
	const ParticleSystemTable&	particleSystems() const			{return m_particleSystems;}

private:
	lang::String				m_textureExtension;
	lang::Ptr<gr::Context>		m_context;
	TextureTable				m_textures;
	CubeTextureTable			m_cubeTextures;
	ParticleSystemTable			m_particleSystems;

	/** Records path under its base name unless the entry has one (then warns). */
	void						indexFirst( const lang::String& path );
};

} // hgr

#endif
