#ifndef HGR_RESOURCEMANAGER_H
#define HGR_RESOURCEMANAGER_H

#include <lang/Object.h>
#include <lang/String.h>

namespace gr
{
class CubeTexture;
class Shader;
class Texture;
}

namespace hgr
{

class ParticleSystem;

/**
 * Where the scene library gets its shaders, textures, cube textures and
 * particle systems, so that a file named by several scenes is loaded once.
 * Returned objects stay owned by the manager (except new particle-system
 * copies); a caller that keeps one takes its own lang::Ptr.
 */
class ResourceManager : public lang::Object
{
public:
	ResourceManager();
	~ResourceManager() override;

	/** The shader of that file name. */
	virtual gr::Shader*			getShader( const lang::String& name, int flags ) = 0;

	/** The texture of that file name. */
	virtual gr::Texture*		getTexture( const lang::String& name ) = 0;

	/** The cube texture of that file name. */
	virtual gr::CubeTexture*	getCubeTexture( const lang::String& name ) = 0;

	/** A particle system of the description file at path, with its texture and shader folders. */
	virtual ParticleSystem*		getParticleSystem( const lang::String& path, const lang::String& texturePath,
									const lang::String& shaderPath ) = 0;

private:
	ResourceManager( const ResourceManager& );
	ResourceManager& operator=( const ResourceManager& );
};

} // hgr

#endif
