// Whether a texture's uploads have made every texel of every level opaque.
#include <gr/AlphaCoverage.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using gr::AlphaCoverage;
using gr::SurfaceFormat;

TEST(AlphaCoverage, PixelsByFormat) {
  struct Case {
    SurfaceFormat::SurfaceFormatType format;
    std::vector<uint8_t> pixel;  // one pixel, little-endian bytes
    bool opaque;
  };
  const Case cases[] = {
      {SurfaceFormat::A8R8G8B8, {1, 2, 3, 255}, true},
      {SurfaceFormat::A8R8G8B8, {255, 255, 255, 254}, false},
      {SurfaceFormat::A8B8G8R8, {0, 0, 0, 255}, true},
      {SurfaceFormat::A8L8, {7, 255}, true},
      {SurfaceFormat::A8L8, {255, 128}, false},
      {SurfaceFormat::R4G4B4A4, {0x0F, 0x00}, true},  // alpha in the low four bits
      {SurfaceFormat::R4G4B4A4, {0xFE, 0xFF}, false},
      {SurfaceFormat::R5G5B5A1, {0x01, 0x00}, true},
      {SurfaceFormat::R5G5B5A1, {0xFE, 0xFF}, false},
      {SurfaceFormat::R8G8B8, {0, 0, 0}, true},  // no alpha channel: OpenGL makes it 1
      {SurfaceFormat::L8, {0}, true},
      {SurfaceFormat::DXT5, {0xFF, 0xFF, 0xFF, 0xFF}, false},  // compressed: not known
  };
  for (const Case& c : cases) {
    const SurfaceFormat f(c.format);
    EXPECT_EQ(c.opaque, AlphaCoverage::isOpaque(c.pixel.data(), 0, 1, 1, f)) << f.toString();
  }
}

TEST(AlphaCoverage, RowsArePitchBytesApartAndPaddingIsNotRead) {
  // 3x2 pixels in rows of 16 bytes; the padding holds alpha 0.
  std::vector<uint8_t> rows(32, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      rows[y * 16 + x * 4 + 3] = 255;
  const SurfaceFormat f(SurfaceFormat::A8R8G8B8);
  EXPECT_TRUE(AlphaCoverage::isOpaque(rows.data(), 16, 3, 2, f));
  rows[16 + 2 * 4 + 3] = 0;  // last pixel of the second row
  EXPECT_FALSE(AlphaCoverage::isOpaque(rows.data(), 16, 3, 2, f));
  EXPECT_FALSE(AlphaCoverage::isOpaque(nullptr, 16, 3, 2, f));
}

TEST(AlphaCoverage, EveryLevelMustBeCoveredByOpaqueUploads) {
  const SurfaceFormat f(SurfaceFormat::A8B8G8R8);
  const std::vector<uint8_t> opaque(8 * 4 * 4, 255);
  std::vector<uint8_t> translucent = opaque;
  translucent[3] = 0;

  AlphaCoverage c;
  EXPECT_FALSE(c.opaque());
  c.reset(8, 4, 3, true);  // levels 8x4, 4x2, 2x1, 1x1
  EXPECT_FALSE(c.opaque());
  c.upload(0, 0, opaque.data(), 32, 0, 8, 4, f, true);
  c.upload(0, 0, opaque.data(), 16, 1, 4, 2, f, true);
  c.upload(0, 0, opaque.data(), 8, 2, 2, 1, f, true);
  EXPECT_FALSE(c.opaque()) << "level 3 has undefined texels";
  c.upload(0, 0, opaque.data(), 4, 3, 1, 1, f, true);
  EXPECT_TRUE(c.opaque());

  c.upload(1, 1, translucent.data(), 4, 1, 1, 1, f, true);
  EXPECT_FALSE(c.opaque()) << "one translucent texel in level 1";
  c.upload(0, 0, opaque.data(), 16, 1, 3, 2, f, true);
  EXPECT_FALSE(c.opaque()) << "a part of the level covered again";
  c.upload(0, 0, opaque.data(), 16, 1, 4, 2, f, true);
  EXPECT_TRUE(c.opaque());

  // Uploads the back end refuses or cannot read leave the level unknown.
  struct Bad {
    int x, y, w, h;
    const void* data;
    bool accepted;
  };
  const Bad bad[] = {
      {0, 0, 8, 4, opaque.data(), false},
      {0, 0, 8, 4, nullptr, true},
      {1, 0, 8, 4, opaque.data(), true},
      {0, -1, 8, 4, opaque.data(), true},
  };
  for (const Bad& b : bad) {
    c.upload(0, 0, opaque.data(), 32, 0, 8, 4, f, true);
    ASSERT_TRUE(c.opaque());
    c.upload(b.x, b.y, b.data, 32, 0, b.w, b.h, f, b.accepted);
    EXPECT_FALSE(c.opaque()) << b.x << "," << b.y << " accepted " << b.accepted;
  }
  // A level the storage does not have changes nothing; an empty rectangle neither.
  c.upload(0, 0, opaque.data(), 32, 0, 8, 4, f, true);
  c.upload(0, 0, translucent.data(), 4, 4, 1, 1, f, true);
  c.upload(0, 0, translucent.data(), 4, 0, 0, 0, f, true);
  EXPECT_TRUE(c.opaque());

  // New storage forgets everything; untracked storage is never opaque.
  c.reset(8, 4, 0, true);
  EXPECT_FALSE(c.opaque());
  c.upload(0, 0, opaque.data(), 32, 0, 8, 4, f, true);
  EXPECT_TRUE(c.opaque());
  c.reset(8, 4, 0, false);
  c.upload(0, 0, opaque.data(), 32, 0, 8, 4, f, true);
  EXPECT_FALSE(c.opaque());
}

}  // namespace
