// io::FileBundle::parseIndex on arbitrary index text: it must either fill the
// table or throw io::DataCorruptedException / io::IOException, and every
// entry it keeps must have a non-negative offset and size.
#include "io/DataCorruptedException.h"
#include "io/FileBundle.h"
#include "io/IOException.h"

#include "InputFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path;
  if (!fuzzsupport::writeInputFile("index", data, size, &path))
    return 0;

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
