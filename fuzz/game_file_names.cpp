// The paths of the files that scripts name, over arbitrary names (zero bytes
// included), below data folders and save folders that are absolute, relative
// or the working directory. A name ends in a path or in an io::IOException;
// a path, resolved as the system resolves "." and "..", must lie strictly
// below its folder.
#include "ScriptFilePath.h"

#include <framework/App.h>
#include <io/AppDataOutputStream.h>
#include <io/IOException.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

/** The application whose data path the data files are joined onto (no OS interface: no default data path). */
class NamesApp : public framework::App {
public:
  NamesApp() : framework::App(nullptr) {}
  void update(float, gr::Context*, int) override {}
};

/** path resolved: "." and empty segments dropped, ".." taking one back; a ".." above the start stays as "..". */
std::vector<std::string> resolve(const std::string& path) {
  std::vector<std::string> segments;
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos)
      end = path.size();
    const std::string s = path.substr(at, end - at);
    if (s == "..") {
      if (!segments.empty() && segments.back() != "..")
        segments.pop_back();
      else if (path.empty() || path[0] != '/')
        segments.push_back("..");
    } else if (!s.empty() && s != ".") {
      segments.push_back(s);
    }
    at = end + 1;
  }
  return segments;
}

/** Aborts unless path lies strictly below folder ("" for the working directory). */
void checkBelow(const std::string& folder, const lang::String& result) {
  const std::string path(result.c_str());
  if (path.size() != static_cast<size_t>(result.length()))
    std::abort();
  const bool absolute = !folder.empty() && folder[0] == '/';
  if (path.empty() || (path[0] == '/') != absolute)
    std::abort();
  const std::vector<std::string> base = resolve(folder);
  const std::vector<std::string> full = resolve(path);
  if (full.size() <= base.size())
    std::abort();
  for (size_t i = 0; i < full.size(); ++i)
    if ((i < base.size() && full[i] != base[i]) || (i >= base.size() && full[i] == ".."))
      std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024)
    return 0;
  static NamesApp* app = new NamesApp;
  const lang::String name(reinterpret_cast<const char*>(data), static_cast<int>(size));

  for (const char* folder : {"/bundle/data", "bundle/data", ""}) {
    app->setDataPath(folder);
    try {
      checkBelow(folder, dataFilePath(*app, name, ".lua").path());
    } catch (const io::IOException&) {
    }
  }
  for (const char* root : {"/save/root", "save/root/", ""}) {
    io::AppDataOutputStream::setRootPath(root);
    try {
      // No save folder held: the paths alone.
      checkBelow(root, saveFilePath(name, -1, ENOENT).path());
    } catch (const io::IOException&) {
    }
  }
  io::AppDataOutputStream::setRootPath("");
  return 0;
}
