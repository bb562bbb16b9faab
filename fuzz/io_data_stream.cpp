// io::DataInputStream on arbitrary bytes: the first byte chooses a sequence of
// typed reads, the rest is the data. Every failure must be an io::IOException.
#include "io/ByteArrayInputStream.h"
#include "io/DataInputStream.h"
#include "io/IOException.h"

#include <cstdint>
#include <cstdlib>

// Draws typed reads and skips from a generator seeded by the first byte, over one stream, then
// checks that the bytes counted as read do not exceed those supplied.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  unsigned seed = data[0];
  io::ByteArrayInputStream in(data + 1, static_cast<int>(size - 1));
  io::DataInputStream d(&in);
  try {
    // A drawn skip can be of 0 bytes, so the step cap, not only the data running out, bounds the
    // loop.
    for (int step = 0; step < 4096 && d.available() > 0; ++step) {
      seed = seed * 1103515245u + 12345u;
      switch ((seed >> 16) % 12) {
      case 0: d.readBoolean(); break;
      case 1: d.readByte(); break;
      case 2: d.readChar(); break;
      case 3: d.readShort(); break;
      case 4: d.readInt(); break;
      case 5: d.readFloat(); break;
      case 6: d.readDouble(); break;
      case 7: d.readUTF(); break;
      case 8: {
        char buf[64];
        d.readUTF(buf, static_cast<int>(seed % 64));
        break;
      }
      case 9: {
        lang::Array<char> out;
        d.readUTF(out);
        // The array's size must count the terminating zero, so even an empty string needs a size
        // of 1; 0 would index element -1.
        if (out.m_a[out.m_size - 1] != 0)
          std::abort();
        break;
      }
      case 10: d.readChars(static_cast<int>(seed % 300)); break;
      default: d.skip(static_cast<int>(seed % 16)); break;
      }
    }
  } catch (const io::IOException&) {
  }
  if (d.bytesRead() > static_cast<int>(size - 1))
    std::abort();
  return 0;
}
