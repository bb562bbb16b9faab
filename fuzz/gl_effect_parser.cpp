// Effect-file parser: preprocessing, tokens and the parse of one effect file.
// The input becomes an effect file in a scratch folder whose only other entry,
// "zero.h", is a link to an endless device (an include of it must end at the
// size cap); its GLSL files never exist, so nothing reaches OpenGL.
#include <gr/gl/GL_Shader.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

const std::string& folder() {
  static std::string s_folder;
  if (s_folder.empty()) {
    char pattern[] = "/tmp/ju-fuzz-effect-XXXXXX";
    const char* dir = mkdtemp(pattern);
    s_folder = dir ? dir : "/tmp";
    if (dir) {
      if (symlink("/dev/zero", (s_folder + "/zero.h").c_str()) != 0)
        std::abort();
      std::atexit([] {
        std::remove((s_folder + "/effect.fx").c_str());
        std::remove((s_folder + "/zero.h").c_str());
        rmdir(s_folder.c_str());
      });
    }
  }
  return s_folder;
}

bool contains(const uint8_t* data, size_t size, const char* text) {
  const size_t n = std::strlen(text);
  for (size_t i = 0; i + n <= size; ++i)
    if (std::memcmp(data + i, text, n) == 0)
      return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Names with a folder could reach files outside the scratch folder, and the
  // effect naming itself as GLSL source would need OpenGL.
  if (size > 1 << 16 || contains(data, size, "/") || contains(data, size, "effect"))
    return 0;
  const std::string path = folder() + "/effect.fx";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  try {
    lang::Ptr<gr::GL_Shader> shader = new gr::GL_Shader(nullptr, "effect", path.c_str(), 0);
    shader->begin();
    shader->setTechnique("Default");
  } catch (const lang::Exception&) {
  }
  return 0;
}
