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

// System libraries stay loaded for the process's life: dlclose of a library
// from the system's library folders keeps its reference and succeeds. The
// leak check at exit runs after the tests' libraries unloaded what they
// loaded; a library gone by then leaves its own blocks unreferenced (what it
// kept in its globals) and its frames unnamed, so that no suppression above
// matches them. Mesa's drivers are such libraries: a driver keeps a block of
// its one-time set-up, and the GLX library unloads the driver when SDL ends
// its video or a context fails. Defined in the program (and exported from it,
// see tests/CMakeLists.txt), this dlclose comes before the C library's for
// every caller: SDL, the GLX library, the drivers. Libraries of our own (the
// build folder's modules) are unloaded as before.
#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace
{

bool inSystemLibraryFolder(const char* path)
{
  static const char* const folders[] = {"/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/"};
  for (const char* folder : folders)
    if (std::strncmp(path, folder, std::strlen(folder)) == 0)
      return true;
  return false;
}

} // namespace

extern "C" int dlclose(void* handle)
{
  link_map* library = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &library) == 0 && library && library->l_name &&
      inSystemLibraryFolder(library->l_name))
    return 0;
  using Close = int (*)(void*);
  static const Close next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
  return next(handle);
}
