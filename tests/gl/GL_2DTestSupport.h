#pragma once
// A context with the built-in 2D effects of the repository's shader folder.
#include <gr/gl/GL_Image.h>
#include <gr/gl/GL_RenderBatcher.h>

#include "GLTestSupport.h"

#include <cstdint>
#include <vector>

namespace gltest {

class GL2DTest : public GLContextTest {
protected:
  void open2D(int width = 64, int height = 32, gr::Context::OrientationType o = gr::Context::ORIENTATION_0) {
    open(width, height, o);
    ctx->setShaderPath(JU_GL2_SHADER_DIR);
    ctx->setViewport(gr::Rect(0, 0, ctx->width(), ctx->height()));
    resetCallCounts();
  }

  gr::GL_RenderBatcher& batcher() { return ctx->getBatcher(); }
  gr::RenderState2D& state() { return ctx->getRenderState2D(); }

  // An image whose every pixel is argb (A8R8G8B8).
  lang::Ptr<gr::Image> solidImage(int w, int h, unsigned argb,
                                  gr::SurfaceFormat::SurfaceFormatType format = gr::SurfaceFormat::A8R8G8B8) {
    lang::Ptr<gr::Image> image = ctx->createImage(w, h, 0, gr::SurfaceFormat(format), nullptr);
    // The texture takes data in its own format.
    const gr::SurfaceFormat f = image->format();
    std::vector<uint32_t> src(size_t(w) * h, argb);
    std::vector<unsigned char> pixels(size_t(f.getMemoryUsage(w, h)));
    f.copyPixels(pixels.data(), gr::SurfaceFormat(), nullptr, gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8),
                 src.data(), gr::SurfaceFormat(), nullptr, w * h);
    image->blt(0, 0, pixels.data(), f.getMemoryUsage(w, 1), 0, w, h, f, nullptr, gr::SurfaceFormat());
    return image;
  }

  // The whole frame buffer as RGBA rows, top row first.
  std::vector<uint32_t> frame(int w, int h) {
    std::vector<uint32_t> bottomUp(size_t(w) * h);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint32_t> rows(bottomUp.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        rows[size_t(y) * w + x] = bottomUp[size_t(h - 1 - y) * w + x];
    return rows;
  }
};

// RGBA bytes as read by glReadPixels, packed little-endian.
inline uint32_t rgba(unsigned r, unsigned g, unsigned b, unsigned a = 255) { return r | g << 8 | b << 16 | a << 24; }

}  // namespace gltest
