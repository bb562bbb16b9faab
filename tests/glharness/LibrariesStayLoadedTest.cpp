// The test programs keep the system's libraries loaded until the process ends
// (tests/support/SanitizerDefaults.cpp): a library unloaded before the leak
// check at exit leaves the blocks it kept unreferenced and unnamed. The
// OpenGL driver stays when SDL ends its video; a system library that a
// program loads and closes itself stays; a library of our own is unloaded.
#include <dlfcn.h>
#include <link.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gl/GLTestWindow.h"

namespace {

/** Whether a loaded module's path ends with the name. */
bool loaded(const std::string& name) {
  struct Search {
    const std::string* name;
    bool found;
  } search{&name, false};
  dl_iterate_phdr([](dl_phdr_info* info, size_t, void* data) -> int {
    Search& s = *static_cast<Search*>(data);
    const std::string path = info->dlpi_name ? info->dlpi_name : "";
    if (path.size() >= s.name->size() &&
        path.compare(path.size() - s.name->size(), s.name->size(), *s.name) == 0)
      s.found = true;
    return 0;
  }, &search);
  return search.found;
}

struct Case {
  const char* what;
  const char* path;      // dlopen's argument
  const char* name;      // the end of the loaded module's path
  bool stays;
};

void expectAfterClose(const Case& c) {
  SCOPED_TRACE(c.what);
  ASSERT_FALSE(loaded(c.name)) << "loaded before the test";
  void* handle = dlopen(c.path, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, handle) << dlerror();
  ASSERT_TRUE(loaded(c.name));
  EXPECT_EQ(0, dlclose(handle)) << dlerror();
  EXPECT_EQ(c.stays, loaded(c.name));
}

}  // namespace

TEST(LibrariesStayLoaded, SystemLibrariesStayAndOwnOnesGo) {
  // Neither is linked into this program.
  const Case cases[] = {
      {"a system library", "libXtst.so.6", "/libXtst.so.6", true},
      {"a library of the build folder", JU_TEST_OWN_LIBRARY, "/libju-test-own-library.so", false},
  };
  for (const Case& c : cases)
    expectAfterClose(c);
}

TEST(LibrariesStayLoaded, TheOpenGLDriverStaysWhenTheVideoEnds) {
  std::string error;
  ASSERT_TRUE(gltest::openWindow(16, 16, &error)) << error;
  ASSERT_TRUE(loaded("_dri.so")) << "no driver loaded";
  gltest::closeWindow();
  EXPECT_TRUE(loaded("_dri.so"));
}
