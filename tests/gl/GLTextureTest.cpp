/*
 * Checks textures and images of a GL_Context by uploading pixels and reading them back from
 * OpenGL. Most tests create a texture, fill it with blt and compare the bytes that readTexture
 * fetches, or compare the context's texture count and statistics. Others cover render targets,
 * hibernation with and without kept uploads, and files written to the temporary directory, some of
 * them cut short or compressed. The helpers bind textures behind the back of GL_State::sm_current
 * and therefore restore its bindings afterwards, or later uploads would work on wrong assumptions.
 */
#include <gr/GraphicsException.h>
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_Image.h>
#include <gr/gl/GL_Texture.h>
#include <io/IOException.h>
#include <lang/Exception.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "GLTestSupport.h"

using gr::Context;
using gr::GL_State;
using gr::GL_Texture;
using gr::SurfaceFormat;

namespace {

// Level of a texture as RGBA bytes, leaving the cache's binding in place.
std::vector<unsigned char> readTexture(gr::Texture* texture, int level = 0) {
  // The cast relies on every texture in these tests coming from a GL_Context.
  GL_Texture* t = static_cast<GL_Texture*>(texture);
  // Each level halves the size but never goes below 1: level 8 of 256x64 gives 1 and 0, and the 0
  // becomes 1.
  const int w = std::max(1, t->width() >> level);
  const int h = std::max(1, t->height() >> level);
  std::vector<unsigned char> data(size_t(w) * h * 4);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, t->textureObject());
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
  // The old binding goes back while unit 0 is still active; only then may the cached active unit
  // be restored, or the bind would hit the wrong unit.
  glBindTexture(GL_TEXTURE_2D, GL_State::sm_current.m_bindedTexture[0]);
  glActiveTexture(GL_State::sm_current.m_activeTexture);
  return data;
}

// Restores the binding cached for unit 0 on whichever unit is active, so unit 0 must be the active
// one when this is called.
GLint texParameter(gr::Texture* texture, GLenum name) {
  GLint value = 0;
  glBindTexture(GL_TEXTURE_2D, static_cast<GL_Texture*>(texture)->textureObject());
  glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
  glBindTexture(GL_TEXTURE_2D, GL_State::sm_current.m_bindedTexture[0]);
  return value;
}

// Byte i is i * 37 + seed * 11, cut to 8 bits: seed 1 gives 11, 48, 85, and byte 7 wraps from 270
// to 14. Because 37 is odd, no value repeats within 256 bytes, so shifted or swapped rows show up.
std::vector<unsigned char> pattern(int w, int h, int seed) {
  std::vector<unsigned char> p(size_t(w) * h * 4);
  for (size_t i = 0; i < p.size(); ++i)
    p[i] = static_cast<unsigned char>((i * 37 + size_t(seed) * 11) & 0xFF);
  return p;
}

// An uncompressed 24-bit TGA with the top row first, truncated to `keep` pixel bytes when given.
std::string writeTga(const std::string& name, int w, int h, int keep = -1) {
  std::string path = ::testing::TempDir() + name;
  std::ofstream out(path, std::ios::binary);
  // Width and height are stored low byte first: a width of 300 would become 44 and 1.
  unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8),
                              static_cast<unsigned char>(h), static_cast<unsigned char>(h >> 8), 24, 0x20};
  out.write(reinterpret_cast<char*>(header), 18);
  std::vector<unsigned char> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A pixel's colour encodes its position: pixel (2, 1) has blue 32, green 16 and red 200. The
      // values stay distinct for sizes up to 16.
      px.push_back(static_cast<unsigned char>(x * 16));  // blue
      px.push_back(static_cast<unsigned char>(y * 16));  // green
      px.push_back(200);                                // red
    }
  // The header keeps the full size, so a cut file promises more rows than it holds.
  if (keep >= 0)
    px.resize(size_t(keep));
  out.write(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
  return path;
}

// Returns the full path; the caller removes the file.
std::string writeFile(const std::string& name, const std::vector<unsigned char>& bytes) {
  std::string path = ::testing::TempDir() + name;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// An 8x8 run-length TGA of 24 bits: its first row is one literal packet, the
// second row's packet is cut short (40 bytes of rows, at least 32 by the header).
std::vector<unsigned char> rleTgaCutInTheSecondRow() {
  // The header announces 8x8 pixels, which need 24 bytes a row once unpacked.
  std::vector<unsigned char> f = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 24, 0x20};
  // A literal packet stores its length less one, so 0x07 announces 8 pixels, and the 24 bytes that
  // follow complete the row.
  f.push_back(0x07);
  f.resize(f.size() + 24, 0x40);
  // Announces another 24 bytes but only 14 follow. The packets add up to 25 + 15 = 40 bytes.
  f.push_back(0x07);
  f.resize(f.size() + 14, 0x80);
  return f;
}

}  // namespace

class GLTexture : public gltest::GLContextTest {};

TEST_F(GLTexture, UploadReadsBackByteForByte) {
  open(64, 32);
  lang::Ptr<gr::Texture> t = ctx->createTexture(16, 8, 0, SurfaceFormat::A8B8G8R8, nullptr, 0);
  EXPECT_EQ(1, ctx->m_statistics.textures);
  EXPECT_EQ(16 * 8 * 4, ctx->m_statistics.textureBytes);
  EXPECT_EQ(1, ctx->textures());
  const std::vector<unsigned char> p = pattern(16, 8, 1);
  // The pitch of 64 bytes equals 16 pixels of 4 bytes, so these rows are packed without gaps.
  t->blt(0, 0, p.data(), 16 * 4, 0, 16, 8, SurfaceFormat::A8B8G8R8, nullptr, SurfaceFormat());
  EXPECT_EQ(p, readTexture(t));
  // Uploads leave no texture bound on the active unit.
  EXPECT_EQ(0u, GL_State::sm_current.m_bindedTexture[0]);
  EXPECT_EQ(unsigned(GL_TEXTURE0), GL_State::sm_current.m_activeTexture);
  // Dropping the last reference destroys the texture, which must also leave the context's count.
  t = nullptr;
  EXPECT_EQ(0, ctx->textures());
}

TEST_F(GLTexture, CreationConvertsFormats) {
  open(64, 32);
  // Pairs the requested format with the one the texture reports. The 24 and 32 bit formats with
  // red named first change to their swapped order, the palette format becomes 32 bit colour, and
  // the others stay as they are.
  struct Case {
    SurfaceFormat::SurfaceFormatType asked, made;
  } cases[] = {
      {SurfaceFormat::R8G8B8, SurfaceFormat::B8G8R8},     {SurfaceFormat::A8R8G8B8, SurfaceFormat::A8B8G8R8},
      {SurfaceFormat::P8, SurfaceFormat::A8B8G8R8},       {SurfaceFormat::R5G6B5, SurfaceFormat::R5G6B5},
      {SurfaceFormat::L8, SurfaceFormat::L8},             {SurfaceFormat::R4G4B4A4, SurfaceFormat::R4G4B4A4},
  };
  for (const Case& c : cases) {
    lang::Ptr<gr::Texture> t = ctx->createTexture(4, 4, 0, c.asked, nullptr, 0);
    EXPECT_EQ(c.made, t->format().type()) << SurfaceFormat(c.asked).toString();
  }
}

TEST_F(GLTexture, RowsPitchBytesApartUploadTheirPixels) {
  open(64, 32);
  // Rows of 5 RGBA pixels stored 28 bytes apart, and RGB rows with a pitch that is no pixel multiple.
  lang::Ptr<gr::Texture> t = ctx->createTexture(8, 4, 0, SurfaceFormat::A8B8G8R8, nullptr, 0);
  std::vector<unsigned char> src(28 * 3, 0xEE);
  // Only 20 of every 28 bytes are pixels. The other 8 keep 0xEE, which would appear in the texture
  // if the pitch were ignored.
  for (int y = 0; y < 3; ++y)
    for (int i = 0; i < 20; ++i)
      src[size_t(y) * 28 + i] = static_cast<unsigned char>(y * 40 + i);
  t->blt(1, 1, src.data(), 28, 0, 5, 3, SurfaceFormat::A8B8G8R8, nullptr, SurfaceFormat());
  std::vector<unsigned char> back = readTexture(t);
  // The upload starts at (1, 1) of a texture 8 pixels wide, so the first source byte is expected
  // at (1 * 8 + 1) * 4 = 36.
  for (int y = 0; y < 3; ++y)
    for (int i = 0; i < 20; ++i)
      ASSERT_EQ(y * 40 + i, back[size_t((y + 1) * 8 + 1) * 4 + i]) << y << "," << i;

  lang::Ptr<gr::Texture> rgb = ctx->createTexture(4, 2, 0, SurfaceFormat::R8G8B8, nullptr, 0);  // B8G8R8
  // A row is 12 bytes of pixels and 1 of padding. OpenGL's row length counts whole pixels and
  // cannot express 13 bytes of RGB.
  std::vector<unsigned char> rows(13 * 2, 0x11);
  for (int i = 0; i < 12; ++i) {
    rows[size_t(i)] = static_cast<unsigned char>(i + 1);
    rows[size_t(13 + i)] = static_cast<unsigned char>(100 + i);
  }
  rgb->blt(0, 0, rows.data(), 13, 0, 4, 2, SurfaceFormat::B8G8R8, nullptr, SurfaceFormat());
  back = readTexture(rgb);
  // The readback has 4 bytes a pixel and the source 3, so alpha is left out. The last pixel's
  // third byte is 3 * 3 + 2 + 1 = 12.
  for (int p = 0; p < 4; ++p)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(p * 3 + c + 1, back[size_t(p) * 4 + c]);
      EXPECT_EQ(100 + p * 3 + c, back[size_t(4 + p) * 4 + c]);
    }
}

TEST_F(GLTexture, TooLargeIsRefusedAndLeavesNothing) {
  open(64, 32);
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  ASSERT_GE(max, 64);
  // Taken before the failing call, so the check after it does not depend on what the context
  // counted earlier.
  const int textures = ctx->m_statistics.textures;
  try {
    // One pixel past the limit in the width alone is enough to be refused.
    ctx->createTexture(max + 1, 16, 0, SurfaceFormat::A8R8G8B8, nullptr, 0);
    FAIL();
  } catch (const gr::GraphicsException& e) {
    const std::string m = std::to_string(max);
    EXPECT_EQ("Texture is too large: " + std::to_string(max + 1) + "x16, maximum supported size: " + m + "x" + m,
              std::string(e.getMessage().format().c_str()));
  }
  EXPECT_EQ(0, ctx->textures());
  EXPECT_EQ(textures, ctx->m_statistics.textures);
}

TEST_F(GLTexture, MinificationFilterFollowsTheLevelCount) {
  open(64, 32);
  // 256 needs 8 halvings to reach 1, so only 8 levels below the base make a complete chain. With 0
  // or 3 levels the filter must not use mipmaps, because OpenGL treats a texture with an
  // incomplete chain as unusable under such a filter.
  struct Case {
    int levels;
    GLint filter;
  } cases[] = {{8, GL_LINEAR_MIPMAP_NEAREST}, {0, GL_LINEAR}, {3, GL_LINEAR}};
  for (const Case& c : cases) {
    lang::Ptr<gr::Texture> t = ctx->createTexture(256, 64, c.levels, SurfaceFormat::A8B8G8R8, nullptr, 0);
    EXPECT_EQ(c.filter, texParameter(t, GL_TEXTURE_MIN_FILTER)) << c.levels;
    EXPECT_EQ(GL_LINEAR, texParameter(t, GL_TEXTURE_MAG_FILTER));
  }
  // Every level exists: level 8 of 256x64 is 1x1.
  lang::Ptr<gr::Texture> t = ctx->createTexture(256, 64, 8, SurfaceFormat::A8B8G8R8, nullptr, 0);
  const unsigned char one[4] = {1, 2, 3, 4};
  // The pitch is 4 bytes and the level is 8; the single pixel fills that level completely.
  t->blt(0, 0, one, 4, 8, 1, 1, SurfaceFormat::A8B8G8R8, nullptr, SurfaceFormat());
  std::vector<unsigned char> back = readTexture(t, 8);
  EXPECT_EQ(std::vector<unsigned char>(one, one + 4), back);
}

TEST_F(GLTexture, RenderTargets) {
  open(64, 32);
  // The last argument is the usage. 8 makes a render target that turns with the display.
  lang::Ptr<gr::Texture> rotated = ctx->createTexture(32, 16, 0, SurfaceFormat::A8R8G8B8, nullptr, 8);
  GL_Texture* r = static_cast<GL_Texture*>(rotated.ptr());
  EXPECT_NE(0u, r->frameBufferObject());
  EXPECT_NE(0u, r->renderBufferObject());
  EXPECT_TRUE(r->rotatedRenderTarget());
  // Creation cleared it to (1, 0, 1, 0) and left depth writes off.
  EXPECT_FALSE(GL_State::sm_current.m_depthMask);
  // Reads OpenGL's own value, since the cache and the driver have to agree about depth writes.
  GLboolean mask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(GL_FALSE, mask);
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(1.f, clear[0]);
  EXPECT_EQ(0.f, clear[1]);
  EXPECT_EQ(1.f, clear[2]);
  EXPECT_EQ(0.f, clear[3]);
  std::vector<unsigned char> px = readTexture(rotated);
  EXPECT_EQ(255, px[0]);
  EXPECT_EQ(0, px[1]);
  EXPECT_EQ(255, px[2]);
  EXPECT_EQ(GL_CLAMP_TO_EDGE, texParameter(rotated, GL_TEXTURE_WRAP_S));

  // 24 is 16 + 8, so when both bits are set, 16 wins and the target is not rotated.
  for (int usage : {16, 24}) {
    lang::Ptr<gr::Texture> flat = ctx->createTexture(8, 8, 0, SurfaceFormat::A8R8G8B8, nullptr, usage);
    EXPECT_FALSE(static_cast<GL_Texture*>(flat.ptr())->rotatedRenderTarget()) << usage;
  }
  // Usage 2 gives an ordinary texture without a frame buffer.
  lang::Ptr<gr::Texture> plain = ctx->createTexture(8, 8, 0, SurfaceFormat::A8R8G8B8, nullptr, 2);
  EXPECT_EQ(0u, static_cast<GL_Texture*>(plain.ptr())->frameBufferObject());

  // Drawing into the target: its frame buffer is bound and the viewport covers it.
  ctx->setOrientation(Context::ORIENTATION_90);
  ctx->setRenderTarget(rotated);
  GLint fbo = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
  EXPECT_EQ(GLint(r->frameBufferObject()), fbo);
  EXPECT_EQ(gr::Rect(0, 0, 32, 16), ctx->viewport());
  GLint v[4];
  glGetIntegerv(GL_VIEWPORT, v);
  EXPECT_EQ(32, v[2]);
  EXPECT_EQ(16, v[3]);
  ctx->getRenderState2D().m_clipRect = gr::Rect(0, 0, 32, 16);
  // Opaque green, read back as red 0 and green 255. It replaces the magenta left by creation, so
  // the clear did reach the texture.
  ctx->clear(0xFF00FF00u, true, false, false);
  px = readTexture(rotated);
  EXPECT_EQ(0, px[0]);
  EXPECT_EQ(255, px[1]);
  // Usage 8 turns the projection with the display; usage 16 does not.
  ctx->setOrthographicProjection();
  EXPECT_EQ(Context::orientationRotation(Context::ORIENTATION_90), ctx->projectionTransform());
  lang::Ptr<gr::Texture> flat = ctx->createTexture(8, 8, 0, SurfaceFormat::A8R8G8B8, nullptr, 16);
  ctx->setRenderTarget(flat);
  ctx->setOrthographicProjection();
  // The orientation is still 90 degrees, yet this target gets the identity.
  EXPECT_EQ(math::float4x4(1.f), ctx->projectionTransform());

  ctx->setRenderTarget(nullptr);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
  EXPECT_EQ(0, fbo);
  // Back on the window, the viewport is the 64x32 window with its sides swapped, because the
  // orientation is 90 degrees.
  EXPECT_EQ(gr::Rect(0, 0, 32, 64), ctx->viewport());
}

TEST_F(GLTexture, HibernateAndResumeKeepPixels) {
  open(64, 32);
  // Turned on before the texture exists. Without it no upload is recorded, as the next test shows.
  ctx->enableTextureShadowing(true);
  lang::Ptr<gr::Texture> t = ctx->createTexture(8, 8, 0, SurfaceFormat::A8B8G8R8, nullptr, 0);
  // Three different seeds tell the uploads apart. The second lies over the first, and the third
  // overlaps both, so resuming gives the same pixels only if the uploads are replayed in their
  // order.
  const std::vector<unsigned char> a = pattern(8, 8, 1), b = pattern(4, 4, 2), c = pattern(2, 3, 3);
  t->blt(0, 0, a.data(), 32, 0, 8, 8, SurfaceFormat::A8B8G8R8, nullptr, SurfaceFormat());
  t->blt(2, 2, b.data(), 16, 0, 4, 4, SurfaceFormat::A8B8G8R8, nullptr, SurfaceFormat());
  // A padded pitch is kept as its pixels.
  std::vector<unsigned char> padded(20 * 3, 0x55);
  // Each row has 8 bytes of pixels and 12 of filler, which must not come back after the resume.
  for (int y = 0; y < 3; ++y)
    std::copy(c.begin() + y * 8, c.begin() + y * 8 + 8, padded.begin() + y * 20);
  t->blt(5, 0, padded.data(), 20, 0, 2, 3, SurfaceFormat::A8B8G8R8, nullptr, SurfaceFormat());
  GL_Texture* g = static_cast<GL_Texture*>(t.ptr());
  // One record for each blt, even where a later one covers an earlier one.
  EXPECT_EQ(3, g->shadowRecords());
  const std::vector<unsigned char> before = readTexture(t);

  ctx->hibernateContext();
  EXPECT_EQ(0u, g->textureObject());
  g->deallocate();  // a second one does nothing
  EXPECT_EQ(0u, g->textureObject());
  // A deleted texture's number may be handed out again, so one left in the cache could make a
  // later bind look unnecessary.
  for (unsigned bound : GL_State::sm_current.m_bindedTexture)
    EXPECT_EQ(0u, bound);
  ctx->resumeContext();
  EXPECT_NE(0u, g->textureObject());
  // Replaying the uploads must not record them a second time, or the list would grow with every
  // resume.
  EXPECT_EQ(3, g->shadowRecords());
  EXPECT_EQ(before, readTexture(t));
}

TEST_F(GLTexture, WithoutShadowingNothingIsKept) {
  open(64, 32);
  lang::Ptr<gr::Texture> t = ctx->createTexture(4, 4, 0, SurfaceFormat::A8B8G8R8, nullptr, 0);
  const std::vector<unsigned char> a = pattern(4, 4, 1);
  t->blt(0, 0, a.data(), 16, 0, 4, 4, SurfaceFormat::A8B8G8R8, nullptr, SurfaceFormat());
  EXPECT_EQ(0, static_cast<GL_Texture*>(t.ptr())->shadowRecords());
  ctx->hibernateContext();
  // With no kept uploads to rebuild it from, the texture stays in OpenGL through the hibernation.
  EXPECT_NE(0u, static_cast<GL_Texture*>(t.ptr())->textureObject());
}

TEST_F(GLTexture, DeallocateClearsEveryUnit) {
  open(64, 32);
  lang::Ptr<gr::Texture> t = ctx->createTexture(4, 4, 0, SurfaceFormat::A8B8G8R8, nullptr, 0);
  // Cache and OpenGL are moved to unit 3 together, by hand, so that they agree when the texture is
  // destroyed.
  GL_State::sm_current.m_activeTexture = GL_TEXTURE3;
  glActiveTexture(GL_TEXTURE3);
  GL_State::sm_current.m_bindedTexture[3] = static_cast<GL_Texture*>(t.ptr())->textureObject();
  glBindTexture(GL_TEXTURE_2D, GL_State::sm_current.m_bindedTexture[3]);
  t = nullptr;
  EXPECT_EQ(0u, GL_State::sm_current.m_bindedTexture[3]);
  // Destruction also returns the active unit to 0, in the cache and, as the query below shows, in
  // OpenGL.
  EXPECT_EQ(unsigned(GL_TEXTURE0), GL_State::sm_current.m_activeTexture);
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(GL_TEXTURE0, active);
}

TEST_F(GLTexture, CompressedFormatsAreRefused) {
  open(64, 32);
  EXPECT_THROW(ctx->createTexture(8, 8, 0, SurfaceFormat::DXT1, nullptr, 0), gr::GraphicsException);
  EXPECT_EQ(0, ctx->textures());
  lang::Ptr<gr::Texture> t = ctx->createTexture(8, 8, 0, SurfaceFormat::A8B8G8R8, nullptr, 0);
  // 8 bytes are one DXT1 block of 4x4 pixels. The upload is refused although the texture itself is
  // uncompressed.
  unsigned char block[8] = {};
  EXPECT_THROW(t->blt(0, 0, block, 8, 0, 4, 4, SurfaceFormat::DXT1, nullptr, SurfaceFormat()), gr::GraphicsException);
}

TEST_F(GLTexture, FromAFile) {
  open(64, 32);
  const std::string path = writeTga("gl_texture_file.tga", 4, 2);
  lang::Ptr<gr::Texture> t = ctx->createTexture(lang::String(path.c_str()));
  EXPECT_STREQ(path.c_str(), t->getName().c_str());
  EXPECT_EQ(4, t->width());
  EXPECT_EQ(2, t->height());
  EXPECT_EQ(1, ctx->textures());
  std::vector<unsigned char> px = readTexture(t);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      // The file stores blue, green, red while the readback is red first, so the constant 200 is
      // expected at p[0].
      const unsigned char* p = &px[size_t(y * 4 + x) * 4];
      EXPECT_EQ(200, p[0]);
      EXPECT_EQ(y * 16, p[1]);
      EXPECT_EQ(x * 16, p[2]);
    }
  std::remove(path.c_str());
}

TEST_F(GLTexture, AFileThatFailsPartWayLeavesNoTexture) {
  open(64, 32);
  // Keeps 72 of the 192 pixel bytes, which is 3 of the 8 rows.
  const std::string path = writeTga("gl_texture_short.tga", 8, 8, 8 * 3 * 3);
  EXPECT_THROW(ctx->createTexture(lang::String(path.c_str())), lang::Exception);
  // A texture half filled when the read fails must not stay registered with the context.
  EXPECT_EQ(0, ctx->textures());
  EXPECT_THROW(ctx->createImage(lang::String(path.c_str())), lang::Exception);
  EXPECT_EQ(0, ctx->textures());
  EXPECT_THROW(ctx->createTexture(lang::String("/nonexistent/none.tga")), lang::Exception);
  std::remove(path.c_str());
  // run-length rows long enough for the header's check that run out in the second row
  const std::string rle = writeFile("gl_texture_short_rle.tga", rleTgaCutInTheSecondRow());
  // Here the exact type matters: running out of data has to surface as an IOException, not just as
  // some lang::Exception.
  EXPECT_THROW(ctx->createTexture(lang::String(rle.c_str())), io::IOException);
  EXPECT_EQ(0, ctx->textures());
  EXPECT_THROW(ctx->createImage(lang::String(rle.c_str())), io::IOException);
  EXPECT_EQ(0, ctx->textures());
  std::remove(rle.c_str());
}

TEST_F(GLTexture, CompressedFilesAreRefused) {
  // block-compressed NTX data cannot be uploaded here: refused, never read row by row
  open(64, 32);
  std::vector<unsigned char> etc1 = {4, 1, 8, 0, 8, 0, gr::SurfaceFormat::ETC1_RGB_4BPP, 0, 0, 0, 0, 0, 0, 0};
  // 14 bytes of header, then 8 * 8 pixels at 4 bits each, which is 32 bytes. The data is complete,
  // so the format is the only ground for the refusal.
  etc1.resize(14 + 32, 0x5A);
  const std::string path = writeFile("gl_texture_etc1.ntx", etc1);
  try {
    ctx->createTexture(lang::String(path.c_str()));
    ADD_FAILURE();
  } catch (const gr::GraphicsException& e) {
    EXPECT_STREQ("Compressed texture format not supported: ETC1_RGB_4BPP", e.getMessage().format().c_str());
  }
  EXPECT_THROW(ctx->createImage(lang::String(path.c_str())), gr::GraphicsException);
  EXPECT_EQ(0, ctx->textures());
  std::remove(path.c_str());
}

TEST_F(GLTexture, StatisticsPassTheIntRange) {
  open(64, 32);
  // 15 below the largest 32 bit int, so adding the 64 bytes of a 4x4 texture would overflow a
  // counter of that width.
  ctx->m_statistics.textureBytes = 0x7FFFFFF0;
  ctx->m_statistics.imageBytes = 0x7FFFFFF0;
  lang::Ptr<gr::Texture> t = ctx->createTexture(4, 4, 0, SurfaceFormat::A8B8G8R8, nullptr, 0);
  lang::Ptr<gr::Image> image = ctx->createImage(4, 4, 0, SurfaceFormat::A8B8G8R8, nullptr);
  // 64 bytes come from the texture and another 64 from the one behind the image.
  EXPECT_EQ(int64_t(0x7FFFFFF0) + 64 + 64, ctx->m_statistics.textureBytes);
  EXPECT_EQ(int64_t(0x7FFFFFF0) + 64, ctx->m_statistics.imageBytes);
}

TEST_F(GLTexture, ImagesArePowerOfTwoTextures) {
  open(64, 32);
  // 0 stays 0 and powers of two stay as they are; other sizes round up.
  EXPECT_EQ(0, gr::GL_Image::nextPowerOfTwo(0));
  EXPECT_EQ(1, gr::GL_Image::nextPowerOfTwo(1));
  EXPECT_EQ(128, gr::GL_Image::nextPowerOfTwo(100));
  EXPECT_EQ(32, gr::GL_Image::nextPowerOfTwo(32));
  lang::Ptr<gr::Image> image = ctx->createImage(100, 30, 0, SurfaceFormat::A8R8G8B8, nullptr);
  EXPECT_EQ(100, image->width());
  EXPECT_EQ(30, image->height());
  // 100 rounds up to 128 and 30 to 32, while the image keeps the size asked for.
  EXPECT_EQ(128, image->getTexture()->width());
  EXPECT_EQ(32, image->getTexture()->height());
  EXPECT_EQ(1, ctx->m_statistics.images);
  // Counts the requested 100x30 pixels, 12000 bytes, not the larger texture.
  EXPECT_EQ(100 * 30 * 4, ctx->m_statistics.imageBytes);

  const std::string path = writeTga("gl_image_file.tga", 3, 5);
  lang::Ptr<gr::Image> fromFile = ctx->createImage(lang::String(path.c_str()));
  EXPECT_EQ(3, fromFile->width());
  EXPECT_EQ(4, fromFile->getTexture()->width());
  EXPECT_EQ(8, fromFile->getTexture()->height());
  EXPECT_STREQ(path.c_str(), fromFile->getTexture()->getName().c_str());
  std::vector<unsigned char> px = readTexture(fromFile->getTexture());
  // Pixel (2, 4) is in the last row and column of the file. Rows are 4 pixels apart in the
  // texture, not 3, so its index is 4 * 4 + 2 = 18; its green is 4 * 16 = 64.
  EXPECT_EQ(200, px[(4 * 4 + 2) * 4]);
  EXPECT_EQ(4 * 16, px[(4 * 4 + 2) * 4 + 1]);
  std::remove(path.c_str());
}

TEST_F(GLTexture, TexturesOutlivingTheirContextDoNotReachBack) {
  open(64, 32);
  lang::Ptr<gr::Texture> t = ctx->createTexture(4, 4, 0, SurfaceFormat::A8B8G8R8, nullptr, 0);
  // The context goes first on purpose, so the texture's destructor runs with no context left to
  // notify.
  ctx = nullptr;
  t = nullptr;  // ASan would report a use after free here
}

TEST_F(GLTexture, AccessorsAndUploadsInAnotherLayout) {
  open(64, 32);
  lang::Ptr<gr::Texture> t = ctx->createTexture(8, 4, 0, SurfaceFormat::A8R8G8B8, nullptr, 0);
  EXPECT_EQ(gr::Rect(0, 0, 8, 4), t->rect());
  // 8 pixels of 4 bytes.
  EXPECT_EQ(32, static_cast<GL_Texture*>(t.ptr())->pitch());
  // Values that no real answer would contain, so finding them unchanged proves that nothing was
  // written.
  void* data = reinterpret_cast<void*>(0x1);
  int pitch = 7;
  t->getData(&data, &pitch);  // nothing kept on the CPU side: the outputs are left alone
  EXPECT_EQ(reinterpret_cast<void*>(0x1), data);
  EXPECT_EQ(7, pitch);
  t->setName("named");
  EXPECT_STREQ("named", t->getName().c_str());

  // RGB rows into an RGBA texture: OpenGL fills in an opaque alpha.
  const unsigned char rgb[2 * 3] = {10, 20, 30, 40, 50, 60};
  t->blt(0, 0, rgb, 6, 0, 2, 1, SurfaceFormat::B8G8R8, nullptr, SurfaceFormat());
  std::vector<unsigned char> back = readTexture(t);
  const unsigned char expect[8] = {10, 20, 30, 255, 40, 50, 60, 255};
  // Only the two uploaded pixels are compared; nothing has been written to the rest of the
  // texture.
  EXPECT_EQ(std::vector<unsigned char>(expect, expect + 8), std::vector<unsigned char>(back.begin(), back.begin() + 8));
}

TEST_F(GLTexture, ContextAccessorsStoreTheirArguments) {
  open(64, 32);
  ctx->setTime(2.5f);
  ctx->setNativeSize(1920, 1080);
  ctx->setShaderPath("shaders/GL2");
  ctx->setFovScaleBias(math::float2(2.f, 3.f));
  ctx->setCustomModelTransformEnabled(true);
  EXPECT_EQ(2.5f, ctx->time());
  EXPECT_EQ(1920, ctx->nativeWidth());
  EXPECT_EQ(1080, ctx->nativeHeight());
  EXPECT_STREQ("shaders/GL2", ctx->shaderPath().c_str());
  EXPECT_EQ(math::float2(2.f, 3.f), ctx->getFovScaleBias());
  EXPECT_TRUE(ctx->customModelTransformEnabled());
  gr::RenderState2D s;
  s.m_alpha = 0.5f;
  ctx->setRenderState2D(s);
  EXPECT_EQ(0.5f, ctx->getRenderState2D().m_alpha);
  // The same address twice means the getter hands out the stored state and not a copy, so callers
  // can change its fields in place.
  EXPECT_EQ(&ctx->getRenderState2D(), &ctx->getRenderState2D());
}
