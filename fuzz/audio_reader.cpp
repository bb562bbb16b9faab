// audio::AudioReader on arbitrary bytes: WAV headers (chunk walking with any
// sizes), MP3 decoding through libmpg123's feed interface (with one decoder
// per play position read in turn), and raw data.
// The first byte chooses the format; header errors are exceptions of the
// engine, reads stay within the buffers and end.
#include <audio/AudioReader.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Ptr.h>
#include <lang/Throwable.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20))
    return 0;
  const int selector = data[0] % 3;
  const io::FileFormat format =
      selector == 0 ? io::FILEFORMAT_WAV : (selector == 1 ? io::FILEFORMAT_MP3 : io::FileFormat(0));
  lang::Ptr<io::ByteArrayInputStream> in = new io::ByteArrayInputStream(data + 1, static_cast<int>(size - 1));
  try {
    lang::Ptr<audio::AudioReader> reader = new audio::AudioReader(in, format);
    if (reader->dataSize() < -1 || reader->dataSize() > static_cast<int>(size))
      std::abort();
    static unsigned char buffer[4096];
    // More play positions than an MP3 reader keeps decoders for, some of
    // them continued, so that decoders are made, continued and sought.
    const int offsets[] = {0, 4096, 64, 0, 1 << 20, 8192, 4096, 12288, 8192, 131072, 12288, 4100};
    for (int offset : offsets) {
      const int n = reader->readData(buffer, offset, sizeof(buffer));
      if (n < 0 || n > static_cast<int>(sizeof(buffer)))
        std::abort();
    }
  } catch (const lang::Throwable&) {
  }
  return 0;
}
