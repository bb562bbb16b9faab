// io::FileBundle::parseIndex on arbitrary index text: it must either fill the
// table or throw io::DataCorruptedException / io::IOException, and every
// entry it keeps must have a non-negative offset and size.
#include "io/DataCorruptedException.h"
#include "io/FileBundle.h"
#include "io/IOException.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& indexPath() {
  static std::string path;
  if (path.empty()) {
    char tmpl[] = "/tmp/ju-fuzz-index-XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0)
      std::abort();
    close(fd);
    path = tmpl;
    std::atexit([] { unlink(path.c_str()); });
  }
  return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = indexPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  io::FileBundle bundle;
  try {
    bundle.parseIndex(path.c_str(), "root");
  } catch (const io::IOException&) {
  }
  for (io::FileBundle::Iterator it = bundle.begin(); it != bundle.end(); ++it) {
    if (it.value().offset < 0 || it.value().size < 0)
      std::abort();
    if (!bundle.containsFile(it.key()))
      std::abort();
  }
  return 0;
}
