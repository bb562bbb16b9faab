/*
 * Writes a file below a root folder shared by all streams of this class. The root is joined to the
 * name at construction, so it must be set beforehand. Data passes through the C library's buffer,
 * which the destructor flushes by closing the file.
 */
#include "io/AppDataOutputStream.h"

#include "io/IOException.h"
#include "io/pathInFolder.h"
#include "lang/Format.h"
#include "lang/printable.h"
#include "lang/throwError.h"

#include <cerrno>

namespace io {

lang::String AppDataOutputStream::m_rootPath;

void AppDataOutputStream::setRootPath(const lang::String& path) { m_rootPath = path; }

AppDataOutputStream::AppDataOutputStream(const lang::String& name) : m_file(nullptr) {
  m_path = pathInFolder(m_rootPath, name);
  // The mode empties an existing file.
  m_file = std::fopen(m_path.c_str(), "wbe");
  if (!m_file) {
    // Saved first, as building the message could change errno.
    int err = errno;
    lang::throwError(IOException(lang::Format("Failed to open {0} for writing, with errno {1}", lang::printable(m_path), err)));
  }
}

AppDataOutputStream::~AppDataOutputStream() {
  if (m_file)
    std::fclose(m_file);
}

void AppDataOutputStream::write(const void* data, int size) {
  if (size <= 0)
    return;
  size_t put = std::fwrite(data, 1, static_cast<size_t>(size), m_file);
  if (put < static_cast<size_t>(size) && std::ferror(m_file))
    lang::throwError(IOException(lang::Format("Failed to write {1} bytes to {0}", lang::printable(m_path), size)));
}

lang::String AppDataOutputStream::toString() const { return m_path; }

} // namespace io
