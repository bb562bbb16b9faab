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

// AddressSanitizer's own defaults, under the options of the environment
// (ASAN_OPTIONS, then LSAN_OPTIONS, override them flag by flag).
//
// intercept_tls_get_addr=0: the runtime's watch over __tls_get_addr, which
// records the threads' dynamic TLS blocks (those of libraries loaded with
// dlopen, such as the OpenGL drivers) for the leak check, guesses the C
// library's layout from a block's address, and guesses wrong when a block
// starts 16 bytes into a page: the leak check at exit then scans a range
// that is not there and crashes after every test passed. Without it, the
// leak check no longer scans those blocks as roots of their own; it still
// reaches them, and what they point to, through the C library's block
// list, as any other heap block.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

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
