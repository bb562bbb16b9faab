// hgr::ParticleSystem::Description::read, check and write over arbitrary bytes
// (read as a stream of known size and as one of unknown size): reading and
// checking fail only with io::IOException, and alike for both streams; any
// description, read in part or whole, writes a template; the template of a
// description that passed the check (and has names) reads back and passes
// again with the same counts, kinds and enums.
#include <hgr/ParticleSystem.h>
#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/Ptr.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

typedef hgr::ParticleSystem::Description Description;

/** A stream over bytes that does not know its size; hands out at most 7 bytes per read. */
class UnknownSizeStream : public io::InputStream {
public:
  UnknownSizeStream(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  int read(void* buffer, int size) override {
    size_t n = m_size - m_pos;
    if (n > 7)
      n = 7;
    if (size >= 0 && n > size_t(size))
      n = size_t(size);
    if (n > 0)
      std::memcpy(buffer, m_data + m_pos, n);
    m_pos += n;
    return int(n);
  }
  bool seek(int, SeekMode) override { return false; }
  int available() const override { return -1; }
  lang::String toString() const override { return "fuzz.prs"; }

private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

/** Reads; true when the description read whole. Anything but io::IOException escapes (and crashes the run). */
bool readFrom(Description& d, io::InputStream* in) {
  try {
    d.read(in);
    return true;
  } catch (const io::IOException&) {
    return false;
  }
}

bool passes(const Description& d) {
  try {
    d.check("fuzz.prs");
    return true;
  } catch (const io::IOException&) {
    return false;
  }
}

void same(bool ok) {
  if (!ok)
    std::abort();
}

bool sameKinds(const math::Domain& a, const math::Domain& b) { return a.type() == b.type(); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16))
    return 0;

  lang::Ptr<Description> d = new Description;
  io::ByteArrayInputStream known(data, int(size));
  const bool read = readFrom(*d, &known);
  const bool valid = read && passes(*d);

  lang::Ptr<Description> unknown = new Description;
  UnknownSizeStream stream(data, size);
  same(readFrom(*unknown, &stream) == read);

  io::ByteArrayOutputStream out;
  d->write(&out);
  // An empty name is written as an empty value, which the property-set
  // parser does not read as such (it takes the next line for it).
  if (!valid || d->m_textureName.empty() || d->m_shaderName.empty())
    return 0;

  lang::Ptr<Description> back = new Description;
  io::ByteArrayInputStream again(out.array().data(), out.size());
  same(readFrom(*back, &again));
  same(passes(*back));
  same(back->m_systemMaxEmissions == d->m_systemMaxEmissions);
  same(back->m_emissionMaxParticles == d->m_emissionMaxParticles);
  same(back->m_textureFrames == d->m_textureFrames);
  same(back->m_textureAnimation == d->m_textureAnimation);
  same(back->m_textureView == d->m_textureView);
  same(back->m_emissionLimitKill == d->m_emissionLimitKill);
  same(back->m_systemLimitKill == d->m_systemLimitKill);
  same(back->m_particleUpdateAlways == d->m_particleUpdateAlways);
  same(back->m_particleAlignedToUserNormal == d->m_particleAlignedToUserNormal);
  same(sameKinds(back->m_systemRate, d->m_systemRate));
  same(sameKinds(back->m_emissionPosition, d->m_emissionPosition));
  same(sameKinds(back->m_particleStartVelocity, d->m_particleStartVelocity));
  same(sameKinds(back->m_particleSpriteElasticity, d->m_particleSpriteElasticity));
  same(sameKinds(back->m_particleSpriteRotation, d->m_particleSpriteRotation));
  same(sameKinds(back->m_particleEndColor, d->m_particleEndColor));
  return 0;
}
