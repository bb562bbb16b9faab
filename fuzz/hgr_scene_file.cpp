// Whole scene loading (hgr::Scene's loading constructor) from arbitrary bytes on
// the recording fake context, whose platform is taken from the bytes' header so
// that inputs get past the platform check. The load must give a scene or fail
// with the library's exceptions (lang::Exception and below: damaged data, short
// files, missing particle descriptions); never a crash or an allocation sized
// by a count the file cannot back.
#include <hgr/DefaultResourceManager.h>
#include <hgr/Scene.h>
#include <hgr/SceneInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include "gr/FakeContext.h"

#include "InputFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path;
  if (!fuzzsupport::writeInputFile("scene", data, size, &path))
    return 0;

  // The resource manager holds a reference to the context.
  lang::Ptr<testgr::FakeContext> context = new testgr::FakeContext;
  context->m_logging = false;
  try {
    io::ByteArrayInputStream bytes(data, int(size));
    hgr::SceneInputStream header(&bytes);
    if (header.platform() != gr::Context::PLATFORM_COUNT)
      context->m_platform = header.platform();
  } catch (const lang::Exception&) {
  }

  lang::Ptr<hgr::DefaultResourceManager> resources = new hgr::DefaultResourceManager(context);
  try {
    lang::Ptr<hgr::Scene> scene = new hgr::Scene(context, path.c_str(), resources, "", "", "");
    // A loaded scene is usable: bounds, animations, the camera.
    math::float3 mn, mx;
    scene->getBoundBox(&mn, &mx);
    scene->applyAnimations(0.5f, 0.1f);
    if (!scene->transformAnimations())
      std::abort();
    scene->camera();
  } catch (const lang::Exception&) {
  }
  return 0;
}
