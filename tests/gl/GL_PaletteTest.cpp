// Palettes: A8R8G8B8 entries converted from and to other formats, with checked ranges.
#include <gr/gl/GL_Palette.h>
#include <gr/GraphicsException.h>
#include <lang/Ptr.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using gr::SurfaceFormat;

// Each source entry is three bytes without alpha, so the conversion has to supply 0xFF as the top
// byte. Entry 0 holds blue 0, green 255 and red 0x40, which gives 0xFF40FF00.
TEST(GL_Palette, SetEntriesConvertsToA8R8G8B8) {
  lang::Ptr<gr::GL_Palette> p = new gr::GL_Palette(256);
  EXPECT_EQ(256, p->entries());
  EXPECT_EQ(SurfaceFormat::A8R8G8B8, p->format().type());
  std::vector<uint8_t> rgb(256 * 3);
  for (int i = 0; i < 256; ++i) {
    rgb[i * 3] = uint8_t(i);          // blue (lowest byte of R8G8B8)
    rgb[i * 3 + 1] = uint8_t(255 - i);  // green
    rgb[i * 3 + 2] = 0x40;            // red
  }
  p->setEntries(0, rgb.data(), SurfaceFormat(SurfaceFormat::R8G8B8), 256);
  EXPECT_EQ(0xFF40FF00u, p->data()[0]);
  EXPECT_EQ(0xFF4000FFu, p->data()[255]);
}

// The first argument of getEntries offsets the destination, not the palette: with 2 and a count of
// 3, palette entries 0..2 land in out[2..4]. The zeros around them show that nothing else is
// written.
TEST(GL_Palette, GetEntriesReadsFromTheStartAndWritesFromFirst) {
  lang::Ptr<gr::GL_Palette> p = new gr::GL_Palette(8);
  const uint32_t values[8] = {10, 11, 12, 13, 14, 15, 16, 17};
  p->setEntries(0, values, SurfaceFormat(SurfaceFormat::A8R8G8B8), 8);
  uint32_t out[6] = {0, 0, 0, 0, 0, 0};
  p->getEntries(2, out, SurfaceFormat(SurfaceFormat::A8R8G8B8), 3);
  const uint32_t expected[6] = {0, 0, 10, 11, 12, 0};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(expected[i], out[i]) << i;
}

TEST(GL_Palette, EntryRangesAreChecked) {
  lang::Ptr<gr::GL_Palette> p = new gr::GL_Palette(4);
  const uint32_t values[8] = {};
  uint32_t out[8] = {};
  const SurfaceFormat f(SurfaceFormat::A8R8G8B8);
  p->setEntries(1, values, f, 3);
  // Entries 1..3 end exactly at the last one, and an empty range may start one past it.
  p->setEntries(4, values, f, 0);
  EXPECT_THROW(p->setEntries(2, values, f, 3), gr::GraphicsException);
  EXPECT_THROW(p->setEntries(-1, values, f, 1), gr::GraphicsException);
  EXPECT_THROW(p->setEntries(0, values, f, -1), gr::GraphicsException);
  // Here first + count exceeds the int range, so a wrapped sum must not pass the check.
  EXPECT_THROW(p->setEntries(0x7fffffff, values, f, 2), gr::GraphicsException);
  // Only the count is limited by the palette size; the writes go to out[4..7], hence eight
  // elements.
  p->getEntries(4, out, f, 4);
  EXPECT_THROW(p->getEntries(0, out, f, 5), gr::GraphicsException);
  EXPECT_THROW(p->getEntries(-1, out, f, 1), gr::GraphicsException);
  try {
    // Entry 2 with a count of 3 covers 2..4, and the message names both ranges inclusively.
    p->setEntries(2, values, f, 3);
  } catch (const gr::GraphicsException& e) {
    EXPECT_STREQ("Palette entries 2..4 are outside 0..3", e.getMessage().format().c_str());
  }
  EXPECT_THROW(gr::GL_Palette(-1), gr::GraphicsException);
  lang::Ptr<gr::GL_Palette> empty = new gr::GL_Palette(0);
  EXPECT_EQ(0, empty->entries());
}

}  // namespace
