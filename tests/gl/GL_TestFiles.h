#pragma once
// A scratch folder of small files written by a test and removed with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gltest {

class TempDir {
public:
  TempDir() {
    char pattern[] = "/tmp/ju-gl-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir)
      m_path = dir;
  }
  ~TempDir() { removeAll(m_path); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

  // Writes text to name below the folder (sub-folders are created) and returns the full path.
  std::string write(const std::string& name, const std::string& text) const {
    const std::string full = file(name);
    for (size_t i = m_path.size() + 1; i < full.size(); ++i)
      if (full[i] == '/')
        mkdir(full.substr(0, i).c_str(), 0700);
    std::ofstream out(full, std::ios::binary);
    out << text;
    return full;
  }

private:
  std::string m_path;

  static void removeAll(const std::string& path) {
    if (path.empty())
      return;
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
          continue;
        const std::string child = path + "/" + name;
        struct stat st;
        if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
          removeAll(child);
        else
          unlink(child.c_str());
      }
      closedir(d);
    }
    rmdir(path.c_str());
  }
};

// Minimal GLSL 1.20 sources for test effects: position and colour in, colour out.
inline const char* plainVertexShader() {
  return "uniform mat4 PROJTM;\n"
         "attribute vec4 DT_POSITION;\n"
         "attribute vec4 DT_DIFFUSE;\n"
         "varying vec4 v_color;\n"
         "void main() { gl_Position = PROJTM * vec4(DT_POSITION.xyz, 1.0); v_color = DT_DIFFUSE; }\n";
}

inline const char* plainPixelShader() {
  return "uniform float ALPHA_FACTOR;\n"
         "varying vec4 v_color;\n"
         "void main() { gl_FragColor = vec4(v_color.rgb, v_color.a * ALPHA_FACTOR); }\n";
}

}  // namespace gltest
