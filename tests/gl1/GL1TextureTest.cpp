/*
 * Checks the textures, images and palettes of the fixed-function back end, from creation by size
 * or from a file to deletion and refusal. Results are read from GL by binding the texture and
 * querying it, and are compared with the shadow in GL1_State, the context's statistics and the
 * call counts. The query helpers bind with plain GL calls, which the shadow does not see, and
 * leave 0 bound on the active unit. Refusals are expected as exceptions, with the message compared
 * where it carries sizes or a format name.
 */
#include "GL1TestBase.h"

#include <gr/GraphicsException.h>
#include <gr/Image.h>
#include <gr/gl1/GL1_Image.h>
#include <gr/gl1/GL1_Palette.h>
#include <gr/gl1/GL1_Texture.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>

#include <cstdio>
#include <vector>

namespace {

// Works on the active unit and leaves no 2D texture bound there, whatever was bound before.
GLint texParam(const gr::Texture* t, GLenum pname) {
  glBindTexture(GL_TEXTURE_2D, static_cast<const gr::GL1_Texture*>(t)->glTexture());
  GLint v = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, pname, &v);
  glBindTexture(GL_TEXTURE_2D, 0);
  return v;
}

// GL reports width 0 for a level without storage, which is how a test sees where the mip chain
// ends.
GLint levelWidth(const gr::Texture* t, int level) {
  glBindTexture(GL_TEXTURE_2D, static_cast<const gr::GL1_Texture*>(t)->glTexture());
  GLint v = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &v);
  glBindTexture(GL_TEXTURE_2D, 0);
  return v;
}

// Reads level 0 in the row order of the upload. bytesPerTexel must fit the format, 3 for GL_RGB
// and 4 for GL_RGBA, because GL writes as much as the format needs, whatever the size of the
// buffer.
std::vector<unsigned char> texels(const gr::Texture* t, GLenum format, int bytesPerTexel) {
  std::vector<unsigned char> out(size_t(t->width()) * t->height() * bytesPerTexel);
  // With GL's default alignment of 4, a row of two RGB texels would take 8 bytes instead of 6, and
  // a 2x2 read would write 8 + 6 = 14 bytes into a buffer of 12. The setting stays in force after
  // the return.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glBindTexture(GL_TEXTURE_2D, static_cast<const gr::GL1_Texture*>(t)->glTexture());
  glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

// A 24-bit uncompressed TGA, top row first: red, green on the first row, blue, white on the second.
std::string writeTga() {
  const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0x20};
  const unsigned char bgr[12] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
  const std::string path = ::testing::TempDir() + "gl1_fixture.tga";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(header, 1, sizeof(header), f);
  std::fwrite(bgr, 1, sizeof(bgr), f);
  std::fclose(f);
  return path;
}

std::string messageOf(const lang::Exception& e) { return e.getMessage().format().c_str(); }

}  // namespace

// The image keeps the size asked for, while its texture is rounded up on each side: 100x60 becomes
// 128x64. A side that is a power of two already stays as it is.
TEST_F(GL1Test, ImagesArePaddedToPowersOfTwo) {
  lang::Ptr<gr::Image> a = ctx->createImage(100, 60, 0, gr::SurfaceFormat::A8R8G8B8, nullptr);
  EXPECT_EQ(100, a->width());
  EXPECT_EQ(60, a->height());
  EXPECT_EQ(128, a->getTexture()->width());
  EXPECT_EQ(64, a->getTexture()->height());
  // The image reports another channel order than the one requested; code that fills it must go by
  // format().
  EXPECT_EQ(gr::SurfaceFormat::A8B8G8R8, a->format().type());
  lang::Ptr<gr::Image> b = ctx->createImage(64, 64, 0, gr::SurfaceFormat::R5G6B5, nullptr);
  EXPECT_EQ(64, b->getTexture()->width());
  EXPECT_EQ(64, b->getTexture()->height());
  // An image counts twice, once as an image and once for the texture behind it.
  EXPECT_EQ(2, ctx->m_statistics.images);
  EXPECT_EQ(2, ctx->m_statistics.textures);
  // Image bytes are counted from the unpadded size: 24000 + 8192 = 32192. The padded 128x64
  // texture alone would take 32768.
  EXPECT_EQ(100 * 60 * 4 + 64 * 64 * 2, ctx->m_statistics.imageBytes);
  // Zero stays zero, a power of two is its own result, and 513 goes up to 1024.
  EXPECT_EQ(0, gr::GL1_Image::nextPowerOfTwo(0));
  EXPECT_EQ(1, gr::GL1_Image::nextPowerOfTwo(1));
  EXPECT_EQ(1024, gr::GL1_Image::nextPowerOfTwo(513));

  {  // get data leaves its outputs
    lang::Ptr<gr::Image> image = ctx->createImage(8, 8, 0, gr::SurfaceFormat::A8R8G8B8, nullptr);
    // Marker values that are never dereferenced: both getData calls must leave the pointer and the
    // pitch as they are.
    void* data = reinterpret_cast<void*>(0x1234);
    int pitch = 77;
    image->getData(&data, &pitch);
    image->getTexture()->getData(&data, &pitch);
    EXPECT_EQ(reinterpret_cast<void*>(0x1234), data);
    EXPECT_EQ(77, pitch);
    EXPECT_EQ(gr::Rect(0, 0, 8, 8), image->getTexture()->rect());
  }
}

// The minifying filter uses mipmaps only when the chain reaches down to 1x1. The third argument
// counts the levels below the base, so 8 is a full chain for a width of 256.
TEST_F(GL1Test, MipChainChoosesTheFilter) {
  lang::Ptr<gr::Texture> full = ctx->createTexture(256, 64, 8, gr::SurfaceFormat::A8R8G8B8, nullptr, 0);
  EXPECT_EQ(GL_LINEAR_MIPMAP_NEAREST, texParam(full, GL_TEXTURE_MIN_FILTER));
  EXPECT_EQ(GL_LINEAR, texParam(full, GL_TEXTURE_MAG_FILTER));
  // 256 halved eight times is 1.
  EXPECT_EQ(1, levelWidth(full, 8));
  lang::Ptr<gr::Texture> single = ctx->createTexture(256, 64, 0, gr::SurfaceFormat::A8R8G8B8, nullptr, 0);
  // With a mipmap filter GL would treat this texture as incomplete and draw as if texturing were
  // off, since level 1 does not exist.
  EXPECT_EQ(GL_LINEAR, texParam(single, GL_TEXTURE_MIN_FILTER));
  EXPECT_EQ(0, levelWidth(single, 1));
  // A 1x1 texture is a full chain with its base level alone, so it gets the mipmap filter even
  // with 0 further levels.
  lang::Ptr<gr::Texture> tiny = ctx->createTexture(1, 1, 0, gr::SurfaceFormat::A8R8G8B8, nullptr, 0);
  EXPECT_EQ(GL_LINEAR_MIPMAP_NEAREST, texParam(tiny, GL_TEXTURE_MIN_FILTER));
  // 256 texels of 4 bytes make a row of 1024 bytes.
  EXPECT_EQ(1024, static_cast<gr::GL1_Texture*>(single.ptr())->pitch());
}

// The limit is asked from the driver, so the test holds on any machine. One side over the limit is
// enough for the refusal.
TEST_F(GL1Test, TooLargeTextureFailsBeforeAnyGLObject) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  gltest::resetCallCounts();
  try {
    ctx->createTexture(maxSize * 2, 4, 0, gr::SurfaceFormat::A8R8G8B8, nullptr, 0);
    FAIL();
  } catch (const gr::GraphicsException& e) {
    const std::string m = std::to_string(maxSize);
    EXPECT_EQ("Texture is too large: " + std::to_string(maxSize * 2) + "x4, maximum supported size: " + m + "x" + m,
              messageOf(e));
  }
  // The size is checked before a GL name is made, so the exception leaves nothing to delete.
  EXPECT_EQ(0, gltest::callCount("glGenTextures"));
  EXPECT_EQ(0, ctx->liveTextures());
}

// Deleting a texture makes GL drop it from the units it is bound to, and GL may give its name to
// the next texture. If the shadow kept the old name for unit 1, the bind of the new texture would
// look redundant and be left out.
TEST_F(GL1Test, DeletedTextureIsForgottenOnEveryUnit) {
  lang::Ptr<gr::Texture> t0 = ctx->createTexture(4, 4, 0, gr::SurfaceFormat::A8R8G8B8, nullptr, 0);
  lang::Ptr<gr::Texture> t1 = ctx->createTexture(4, 4, 0, gr::SurfaceFormat::A8R8G8B8, nullptr, 0);
  lang::Ptr<gr::Shader> s = ctx->createShader("diff-tex", 0);
  s->setTexture("BASEMAP", t0);
  s->setTexture("BASEMAP1", t1);
  // This pass puts t0 on unit 0 and t1 on unit 1, in GL and in the shadow.
  s->begin();
  s->beginPass(0);
  s->end();
  gr::GL1_State& st = gr::GL1_State::sm_current;
  const unsigned name1 = static_cast<gr::GL1_Texture*>(t1.ptr())->glTexture();
  ASSERT_EQ(name1, st.m_bindedTexture[1]);

  // Unit 0 is made active by the deletion's own unbind; unit 1 still holds t1 in GL and cache.
  st.setActiveTexture(GL_TEXTURE0);
  t1 = nullptr;
  // The entry must be cleared although unit 0 was the active one during the deletion.
  EXPECT_EQ(0u, st.m_bindedTexture[1]);

  // A new texture that gets the freed name must really be bound on unit 1.
  lang::Ptr<gr::Texture> t2 = ctx->createTexture(4, 4, 0, gr::SurfaceFormat::A8R8G8B8, nullptr, 0);
  s->setTexture("BASEMAP1", t2);
  s->begin();
  s->beginPass(0);
  s->end();
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);  // unit 1 is active after a pass
  // GL is asked here, not the shadow: a bind that was left out would show as 0.
  EXPECT_EQ(GLint(static_cast<gr::GL1_Texture*>(t2.ptr())->glTexture()), bound);

  {  // deallocate twice deletes once
    // The count is taken relative to the textures of the first part, which are still alive.
    const int live = ctx->liveTextures();
    lang::Ptr<gr::Texture> t = ctx->createTexture(8, 8, 0, gr::SurfaceFormat::A8R8G8B8, nullptr, 0);
    EXPECT_EQ(live + 1, ctx->liveTextures());
    auto* gt = static_cast<gr::GL1_Texture*>(t.ptr());
    gltest::resetCallCounts();
    gt->deallocate();
    gt->deallocate();
    EXPECT_EQ(1, gltest::callCount("glDeleteTextures"));
    t = nullptr;
    // Two deallocate calls and the final release together lower the count by one, not by three.
    EXPECT_EQ(live, ctx->liveTextures());
  }
}

// With shadowing on, an upload also leaves a copy of its rectangle with the texture, and restore()
// repeats these copies. With it off, nothing is kept.
TEST_F(GL1Test, ShadowCopiesFollowTheSwitch) {
  lang::Ptr<gr::Texture> t = ctx->createTexture(2, 2, 0, gr::SurfaceFormat::A8R8G8B8, nullptr, 0);
  auto* gt = static_cast<gr::GL1_Texture*>(t.ptr());
  const unsigned char px[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  t->blt(0, 0, px, 8, 0, 2, 2, t->format(), nullptr, gr::SurfaceFormat::UNKNOWN);
  EXPECT_EQ(0, gt->surfaces().size());
  ctx->enableTextureShadowing(true);
  t->blt(0, 0, px, 8, 0, 2, 2, t->format(), nullptr, gr::SurfaceFormat::UNKNOWN);
  // One texel at (1, 1), taken from the start of px, so 1, 2, 3, 4 replaces 13, 14, 15, 16.
  t->blt(1, 1, px, 4, 0, 1, 1, t->format(), nullptr, gr::SurfaceFormat::UNKNOWN);
  ASSERT_EQ(2, gt->surfaces().size());
  // The copy holds the 2x2 rectangle at 4 bytes a texel.
  EXPECT_EQ(16, gt->surfaces()[0]->data.size());
  EXPECT_EQ(1, gt->surfaces()[1]->x);
  gt->restore();
  // The replay must not record its own uploads, or the list would grow with each restore.
  EXPECT_EQ(2, gt->surfaces().size());
  // The replay repeats both uploads in order: the last texel holds the 1x1 upload.
  const std::vector<unsigned char> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4};
  EXPECT_EQ(expected, texels(t, GL_RGBA, 4));
}

TEST_F(GL1Test, RenderTargetStartsMagentaAndTakesDrawing) {
  lang::Ptr<gr::Texture> t = ctx->createTexture(16, 16, 0, gr::SurfaceFormat::A8R8G8B8, nullptr, 8);
  auto* gt = static_cast<gr::GL1_Texture*>(t.ptr());
  ASSERT_NE(0u, gt->glFramebuffer());
  EXPECT_NE(0u, gt->glDepthBuffer());
  std::vector<unsigned char> px = texels(t, GL_RGBA, 4);
  EXPECT_EQ(255, px[0]);
  EXPECT_EQ(0, px[1]);
  EXPECT_EQ(255, px[2]);
  EXPECT_EQ(255, px[3]);
  // Creating the target leaves depth writes off in the shadow, so later drawing that needs them
  // has to turn them on.
  EXPECT_FALSE(gr::GL1_State::sm_current.m_depthMask);

  // Setting a target fits the viewport to it, 16 wide here, and setting null brings back the
  // window's width of 64.
  ctx->setRenderTarget(t);
  GLint v[4];
  glGetIntegerv(GL_VIEWPORT, v);
  EXPECT_EQ(16, v[2]);
  // Opaque green replaces the magenta, so red falls from 255 to 0 and green rises from 0 to 255 in
  // the texture.
  ctx->clear(0xFF00FF00u, true, false, false);
  ctx->setRenderTarget(nullptr);
  glGetIntegerv(GL_VIEWPORT, v);
  EXPECT_EQ(W, v[2]);
  px = texels(t, GL_RGBA, 4);
  EXPECT_EQ(0, px[0]);
  EXPECT_EQ(255, px[1]);
}

TEST_F(GL1Test, PaletteConvertsEntriesAndRefusesRangesOutside) {
  lang::Ptr<gr::Palette> p = ctx->createPalette(4);
  EXPECT_EQ(4, p->entries());
  const unsigned char rgb[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  // Fills entries 1 and 2; entry 0 is not written by this test.
  p->setEntries(1, rgb, gr::SurfaceFormat::R8G8B8, 2);
  uint32_t out[6] = {0, 0, 0, 0, 0, 0};
  p->getEntries(2, out, gr::SurfaceFormat::A8R8G8B8, 3);  // entries 0..2 into elements 2..4
  // The elements before the offset are left alone.
  EXPECT_EQ(0u, out[0]);
  // The source has no alpha channel, so the entry is made opaque.
  EXPECT_EQ(0xFF000000u, out[3] & 0xFF000000u);
  uint32_t direct[4];
  std::memcpy(direct, static_cast<gr::GL1_Palette*>(p.ptr())->data(), 16);
  // Entry 1 was read into element 3 and entry 2 into element 4. Both equal the palette's own
  // storage, so reading as A8R8G8B8 changes nothing.
  EXPECT_EQ(out[3], direct[1]);
  EXPECT_EQ(out[4], direct[2]);
  // Entries 3 and 4 are asked for, but the last one is 3. The next line asks for 5 of 4 entries;
  // out has room for 6, so it is the palette's range that is refused.
  EXPECT_THROW(p->setEntries(3, rgb, gr::SurfaceFormat::R8G8B8, 2), gr::GraphicsException);
  EXPECT_THROW(p->getEntries(0, out, gr::SurfaceFormat::A8R8G8B8, 5), gr::GraphicsException);
}

TEST_F(GL1Test, TextureAndImageFromAFile) {
  const std::string path = writeTga();
  lang::Ptr<gr::Texture> t = ctx->createTexture(lang::String(path.c_str()));
  EXPECT_EQ(path, t->getName().c_str());
  EXPECT_EQ(2, t->width());
  EXPECT_EQ(gr::SurfaceFormat::B8G8R8, t->format().type());
  const std::vector<unsigned char> rgb = texels(t, GL_RGB, 3);
  // The file stores blue first and GL_RGB returns red first, so the file's first pixel 0, 0, 255
  // comes back as 255, 0, 0.
  const std::vector<unsigned char> expected = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  EXPECT_EQ(expected, rgb);

  io::FileInputStream in(lang::String(path.c_str()));
  // A stream has no name of its own, so the name is passed along and ends up on the image's
  // texture.
  lang::Ptr<gr::Image> image = ctx->createImage(in, lang::String(path.c_str()));
  EXPECT_EQ(2, image->width());
  EXPECT_EQ(path, image->getTexture()->getName().c_str());

  // A missing file is reported as an IOException, not as a GraphicsException.
  EXPECT_THROW(ctx->createTexture(lang::String("/nonexistent/none.tga")), io::IOException);
}

namespace {

// An NTX file (version 260, uncompressed) of the given surface format number and pixel bytes.
std::string writeNtx(const std::string& name, int width, int height, int format, const std::vector<unsigned char>& data) {
  // Numbers are stored low byte first: 4, 1 is 4 + 1 * 256 = 260. The format takes one byte, so
  // its number must be below 256.
  const unsigned char header[14] = {4, 1, static_cast<unsigned char>(width), static_cast<unsigned char>(width >> 8),
                                    static_cast<unsigned char>(height), static_cast<unsigned char>(height >> 8),
                                    static_cast<unsigned char>(format), 0, 0, 0, 0, 0, 0, 0};
  const std::string path = ::testing::TempDir() + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(header, 1, sizeof(header), f);
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
  return path;
}

}  // namespace

TEST_F(GL1Test, BlockCompressedFilesAreRefusedWithoutOverflow) {
  // No compressed format has an upload format here: textures and images of them
  // are refused before any GL object, whether from sizes or from PVRTC and ETC1 files.
  gltest::resetCallCounts();
  EXPECT_THROW(ctx->createTexture(8, 8, 0, gr::SurfaceFormat::ETC1_RGB_4BPP, nullptr, 0), gr::GraphicsException);
  EXPECT_THROW(ctx->createImage(8, 8, 0, gr::SurfaceFormat::DXT1, nullptr), gr::GraphicsException);
  EXPECT_EQ(0, gltest::callCount("glGenTextures"));
  // bytes is the size the reader demands. ETC1 at 8x8 needs 64 * 4 / 8 = 32. PVRTC at 4x4 would
  // come to 8, but the format stores at least 2x2 blocks of 8 bytes, which is 32 as well.
  struct Case { const char* name; int size; int format; int bytes; const char* formatName; };
  const Case cases[] = {
      {"pvrtc4.ntx", 4, gr::SurfaceFormat::RGBA_PVRTC_GL_4BPP, 32, "RGBA_PVRTC_GL_4BPP"},
      {"etc1.ntx", 8, gr::SurfaceFormat::ETC1_RGB_4BPP, 32, "ETC1_RGB_4BPP"},
  };
  for (const Case& c : cases) {
    // The fill value does not matter, since the pixels are never uploaded.
    const std::string path = writeNtx(c.name, c.size, c.size, c.format, std::vector<unsigned char>(size_t(c.bytes), 0x5A));
    const lang::String name(path.c_str());
    try {
      ctx->createTexture(name);
      ADD_FAILURE() << c.name;
    } catch (const gr::GraphicsException& e) {
      // A GraphicsException with this message shows that the reader accepted the file and that the
      // refusal came from the format.
      EXPECT_EQ(std::string("Compressed texture format not supported: ") + c.formatName, messageOf(e));
    }
    io::FileInputStream in(name);
    EXPECT_THROW(ctx->createImage(in, name), gr::GraphicsException) << c.name;
  }
  EXPECT_EQ(0, ctx->liveTextures());
  // the 22-byte 4x4 PVRTC file holds less than its size needs: refused by the reader
  const std::string cut = writeNtx("pvrtc4-cut.ntx", 4, 4, gr::SurfaceFormat::RGBA_PVRTC_GL_4BPP, std::vector<unsigned char>(8, 0x5A));
  try {
    ctx->createTexture(lang::String(cut.c_str()));
    ADD_FAILURE();
  } catch (const io::IOException& e) {
    EXPECT_EQ("Image data of " + cut + " is shorter than its header declares (32 bytes, 8 available)", messageOf(e));
  }
}

TEST_F(GL1Test, StatisticsPassTheIntRange) {
  // Both sums start 15 below the largest 32-bit int, so adding 64 bytes takes them past it.
  ctx->m_statistics.textureBytes = 0x7FFFFFF0;
  ctx->m_statistics.imageBytes = 0x7FFFFFF0;
  lang::Ptr<gr::Texture> t = ctx->createTexture(4, 4, 0, gr::SurfaceFormat::A8R8G8B8, nullptr, 0);
  lang::Ptr<gr::Image> image = ctx->createImage(4, 4, 0, gr::SurfaceFormat::A8R8G8B8, nullptr);
  // The 4x4 texture and the image's own texture add 64 each here, while imageBytes grows by the
  // image's 64 alone. The cast keeps the expected sum from overflowing int.
  EXPECT_EQ(int64_t(0x7FFFFFF0) + 64 + 64, ctx->m_statistics.textureBytes);
  EXPECT_EQ(int64_t(0x7FFFFFF0) + 64, ctx->m_statistics.imageBytes);
}
