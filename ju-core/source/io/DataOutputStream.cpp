/*
 * Writes numbers as fixed-width bytes, high byte first, and strings as their raw bytes. Each
 * method packs its value into a local array and passes it to write, which FilterOutputStream
 * forwards to the wrapped stream while counting the bytes. The output therefore does not depend on
 * the byte order of the machine.
 */
#include "io/DataOutputStream.h"

#include "io/IOException.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <cstdint>
#include <cstring>

namespace io {

DataOutputStream::DataOutputStream(OutputStream* out) : FilterOutputStream(out) {}

DataOutputStream::~DataOutputStream() {}

void DataOutputStream::writeBoolean(bool v) {
  unsigned char b = v ? 1 : 0;
  write(&b, 1);
}

void DataOutputStream::writeByte(int v) {
  unsigned char b = static_cast<unsigned char>(v & 0xFF);
  write(&b, 1);
}

void DataOutputStream::writeChar(char v) { write(&v, 1); }

void DataOutputStream::writeChars(const lang::String& s) {
  const char* p = s.c_str();
  for (int i = 0; i < s.length(); ++i)
    writeChar(p[i]);
}

void DataOutputStream::writeDouble(double v) {
  uint64_t bits;
  // The bit pattern is copied, not converted, so NaN payloads and the sign of zero survive.
  std::memcpy(&bits, &v, sizeof(bits));
  unsigned char b[8];
  // Filled from the last byte down: the low byte lands in b[7], so the high byte is written first.
  for (int i = 7; i >= 0; --i) {
    b[i] = static_cast<unsigned char>(bits & 0xFF);
    bits >>= 8;
  }
  write(b, 8);
}

void DataOutputStream::writeFloat(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof(bits));
  unsigned char b[4] = {static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
                        static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
  write(b, 4);
}

void DataOutputStream::writeInt(int v) {
  uint32_t u = static_cast<uint32_t>(v);
  unsigned char b[4] = {static_cast<unsigned char>(u >> 24), static_cast<unsigned char>(u >> 16),
                        static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u)};
  write(b, 4);
}

// Only the low 16 bits are kept: 0x12345 is written as 0x23 0x45.
void DataOutputStream::writeShort(int v) {
  uint32_t u = static_cast<uint32_t>(v);
  unsigned char b[2] = {static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u)};
  write(b, 2);
}

// The length goes first as two bytes, so an overlong string is refused before anything is written.
// The bytes follow in pieces of at most 1024: 2500 bytes go out as 1024, 1024 and 452.
void DataOutputStream::writeUTF(const lang::String& s) {
  int n = s.length();
  if (n > MAX_UTF_LENGTH)
    lang::throwError(IOException(lang::Format("Too long UTF-8 string to write to {0}", toString())));
  writeShort(n);
  char buf[1024];
  const char* p = s.c_str();
  for (int done = 0; done < n;) {
    int piece = n - done;
    if (piece > static_cast<int>(sizeof(buf)))
      piece = static_cast<int>(sizeof(buf));
    std::memcpy(buf, p + done, static_cast<size_t>(piece));
    write(buf, piece);
    done += piece;
  }
}

} // namespace io
