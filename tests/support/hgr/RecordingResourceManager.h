#ifndef TESTS_SUPPORT_HGR_RECORDINGRESOURCEMANAGER_H
#define TESTS_SUPPORT_HGR_RECORDINGRESOURCEMANAGER_H

// A resource manager for scene tests: shaders, textures and cube textures
// come from the context uncached; every request is recorded. Particle systems
// are new systems of one description (or of the one registered under the
// path asked for); a path listed in failing throws io::IOException as a
// missing description file would.

#include <gr/Context.h>
#include <gr/CubeTexture.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <hgr/ParticleSystem.h>
#include <hgr/ResourceManager.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/Ptr.h>
#include <lang/throwError.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace hgrtest {

class RecordingResourceManager : public hgr::ResourceManager {
 public:
  struct ParticleRequest {
    std::string path;
    std::string texturePath;
    std::string shaderPath;
  };

  gr::Context* context;
  std::vector<std::string> shaders;
  std::vector<int> shaderFlags;
  std::vector<std::string> textures;
  std::vector<std::string> cubeTextures;
  std::vector<ParticleRequest> particleSystems;
  std::set<std::string> failing;
  // The systems handed out, in order.
  std::vector<lang::Ptr<hgr::ParticleSystem>> made;
  lang::Ptr<hgr::ParticleSystem::Description> description;

  RecordingResourceManager(gr::Context* c, hgr::ParticleSystem::Description* d) : context(c), description(d) {}

  gr::Shader* getShader(const lang::String& name, int flags) override {
    shaders.push_back(name.c_str());
    shaderFlags.push_back(flags);
    return context->createShader(name, flags);
  }
  gr::Texture* getTexture(const lang::String& name) override {
    textures.push_back(name.c_str());
    return context->createTexture(name);
  }
  gr::CubeTexture* getCubeTexture(const lang::String& name) override {
    cubeTextures.push_back(name.c_str());
    return context->createCubeTexture(name);
  }
  hgr::ParticleSystem* getParticleSystem(const lang::String& path, const lang::String& texturePath,
                                         const lang::String& shaderPath) override {
    particleSystems.push_back({path.c_str(), texturePath.c_str(), shaderPath.c_str()});
    if (failing.count(path.c_str()))
      lang::throwError(io::IOException(lang::Format("Failed to open {0} with errno {1}", path, 2)));
    hgr::ParticleSystem* system = new hgr::ParticleSystem(description);
    // Named after its description file, as loaded systems are.
    system->setName(path);
    made.push_back(system);
    return system;
  }
};

}  // namespace hgrtest

#endif
