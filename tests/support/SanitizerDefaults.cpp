// Built into every test program: leak reports from system libraries that the
// tests load (desktop bus, X11, Mesa, SDL, OpenAL Soft) are not ours to fix.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libX11.so\n"
         "leak:libxcb.so\n"
         "leak:libGLX_mesa.so\n"
         "leak:swrast_dri.so\n"
         "leak:libLLVM\n"
         "leak:libSDL2\n"
         "leak:libopenal.so\n";
}

extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

#include "SanitizerDefaults.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace testsupport
{

void keepOpenGLDriversLoaded()
{
  std::vector<std::string> drivers;
  dl_iterate_phdr([](dl_phdr_info* info, size_t, void* found) -> int {
    const char* name = info->dlpi_name;
    const size_t length = name ? std::strlen(name) : 0;
    if (length > 7 && std::strcmp(name + length - 7, "_dri.so") == 0)
      static_cast<std::vector<std::string>*>(found)->push_back(name);
    return 0;
  }, &drivers);
  // Loaded already: a reference that is never given back, outside the
  // iteration, which holds the loader's lock.
  for (const std::string& driver : drivers)
    dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // testsupport
