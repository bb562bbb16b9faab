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
