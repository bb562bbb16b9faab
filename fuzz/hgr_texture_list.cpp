// hgr::DefaultResourceManager::getTextureResources on arbitrary list-file bytes:
// it must index or throw io::IOException (a line too long for a path), and every
// indexed path must be one whole line without line ends.
#include "hgr/DefaultResourceManager.h"
#include "io/IOException.h"
#include "lang/Ptr.h"

#include "InputFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path;
  if (!fuzzsupport::writeInputFile("texlist", data, size, &path))
    return 0;

  // Indexing never touches the context.
  lang::Ptr<hgr::DefaultResourceManager> manager = new hgr::DefaultResourceManager(nullptr);
  try {
    manager->getTextureResources("textures", path.c_str());
  } catch (const io::IOException&) {
  }
  for (auto it = manager->textures().begin(); it; ++it) {
    const lang::String& p = it.value().path;
    // (The path may be empty: io::PathName folds some names down to nothing.)
    if (it.value().texture)
      std::abort();
    if (std::strchr(p.c_str(), '\n') || std::strchr(p.c_str(), '\r'))
      std::abort();
    if (!manager->isTextureCached(it.key()))
      std::abort();
  }
  return 0;
}
