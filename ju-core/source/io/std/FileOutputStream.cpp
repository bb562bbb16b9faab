/*
 * Writes bytes to a named file through a C stdio stream that the object owns from construction to
 * destruction.
 */
#include "io/FileOutputStream.h"

#include "io/FileNotFoundException.h"
#include "io/IOException.h"
#include "lang/Format.h"
#include "lang/printable.h"
#include "lang/throwError.h"

namespace io {

FileOutputStream::FileOutputStream(const lang::String& name) : m_file(nullptr), m_name(name) {
  // The "w" empties an existing file at once.
  m_file = std::fopen(name.c_str(), "wbe");
  if (!m_file)
    lang::throwError(FileNotFoundException(lang::Format("Failed to open {0} for writing", lang::printable(name))));
}

FileOutputStream::~FileOutputStream() {
  if (m_file)
    std::fclose(m_file);
}

void FileOutputStream::write(const void* data, int size) {
  // Returning here keeps a negative size from becoming a huge size_t in the cast below.
  if (size <= 0)
    return;
  size_t put = std::fwrite(data, 1, static_cast<size_t>(size), m_file);
  if (put < static_cast<size_t>(size) && std::ferror(m_file))
    lang::throwError(IOException(lang::Format("Failed to write {1} bytes to {0}", lang::printable(m_name), size)));
}

lang::String FileOutputStream::toString() const { return m_name; }

} // namespace io
