/*
 * Checks how a GL1 primitive stores its vertices and indices and feeds them to fixed-function GL:
 * from buffer objects or client memory, through client arrays and the texture matrix, with
 * triangles sorted by depth on request. A primitive is created from a vertex format, filled, given
 * a shader and rendered. The results are seen through GL call counts, the mirror of the GL state
 * in sm_current, the statistics, the indices read back and the pixels. Call counts are reset just
 * before the step measured, so that creation doesn't add to them.
 */
#include "GL1TestBase.h"

#include <gr/gl1/GL1_Primitive.h>
#include <gr/gl1/GL1_Shader_Default.h>

namespace {

// Returned by value, so a test can add further elements to its own copy.
gr::VertexFormat positionsOnly() {
  gr::VertexFormat f;
  f.addPosition(gr::VertexFormat::V3_32);
  return f;
}

}  // namespace

TEST_F(GL1Test, BufferObjectUploadFollowsTheLockMode) {
  // Stops the test at once, as the buffer names and upload counts below mean nothing without the
  // extension.
  ASSERT_TRUE(GLEW_ARB_vertex_buffer_object);
  gr::VertexFormat f = positionsOnly();
  f.addDiffuse(gr::VertexFormat::V4_8);
  lang::Ptr<gr::Primitive> p = ctx->createPrimitive(gr::Primitive::PRIM_TRI, f, 3, 3, gr::Context::USAGE_DEFAULT);
  auto* gp = static_cast<gr::GL1_Primitive*>(p.ptr());
  EXPECT_EQ(0, gp->usage());
  EXPECT_NE(0u, gp->glIndexBuffer());
  // Each element of the format has a vertex buffer of its own; an element the format lacks, such
  // as the normal, reports 0.
  EXPECT_NE(0u, gp->glVertexBuffer(gr::VertexFormat::DT_POSITION));
  EXPECT_NE(0u, gp->glVertexBuffer(gr::VertexFormat::DT_DIFFUSE));
  EXPECT_EQ(0u, gp->glVertexBuffer(gr::VertexFormat::DT_NORMAL));

  // The primitive has three buffers: indices, positions and colours. Mode 1 uploads none, modes 2
  // and 3 upload the three, and 6, which is 2 with bit 4 added, uploads one fewer.
  struct Case {
    int mode, uploads;
  } cases[] = {{1, 0}, {2, 3}, {6, 2}, {3, 3}};
  for (const Case& c : cases) {
    gltest::resetCallCounts();
    p->lock(gr::ContextObject::LockType(c.mode));
    p->unlock();
    // The upload may go through the ARB or the core entry point, so both are counted.
    EXPECT_EQ(c.uploads, gltest::callCount("glBufferDataARB") + gltest::callCount("glBufferData")) << "mode " << c.mode;
  }
  // No buffer may stay bound after an upload: GL would take a later client-memory pointer as an
  // offset into it.
  EXPECT_EQ(0u, gr::GL1_State::sm_current.m_arrayBuffer);
  EXPECT_EQ(0u, gr::GL1_State::sm_current.m_elementArrayBuffer);
}

TEST_F(GL1Test, WithoutBufferObjectsThePrimitiveDrawsFromMemory) {
  const GLboolean saved = __GLEW_ARB_vertex_buffer_object;
  // Clears GLEW's flag for the creation alone, then puts it back for the tests that follow. The
  // checks after that show that the choice made at creation lasts.
  __GLEW_ARB_vertex_buffer_object = GL_FALSE;
  lang::Ptr<gr::Primitive> p = ctx->createPrimitive(gr::Primitive::PRIM_TRI, positionsOnly(), 3, 3, gr::Context::USAGE_DEFAULT);
  __GLEW_ARB_vertex_buffer_object = saved;
  auto* gp = static_cast<gr::GL1_Primitive*>(p.ptr());
  // The same USAGE_DEFAULT gave 0 with buffer objects, so the primitive itself changes its usage
  // when they are absent.
  EXPECT_EQ(4, gp->usage());
  EXPECT_EQ(0u, gp->glIndexBuffer());
  gltest::resetCallCounts();
  p->lock(gr::ContextObject::LOCK_WRITE);
  p->unlock();
  EXPECT_EQ(0, gltest::callCount("glBufferDataARB"));

  {  // element types map to client arrays
    EXPECT_EQ(unsigned(GL_VERTEX_ARRAY), gr::dataTypeToClientState(gr::VertexFormat::DT_POSITION));
    EXPECT_EQ(unsigned(GL_NORMAL_ARRAY), gr::dataTypeToClientState(gr::VertexFormat::DT_NORMAL));
    EXPECT_EQ(unsigned(GL_COLOR_ARRAY), gr::dataTypeToClientState(gr::VertexFormat::DT_DIFFUSE));
    // Texture sets share one client array kind; the client unit tells them apart.
    EXPECT_EQ(unsigned(GL_TEXTURE_COORD_ARRAY), gr::dataTypeToClientState(gr::VertexFormat::DT_TEX3));
    // Fixed-function GL has no array for tangents, hence 0.
    EXPECT_EQ(0u, gr::dataTypeToClientState(gr::VertexFormat::DT_TANGENT));
    gr::VertexFormat f;
    // Three element types with different storage. Eight-bit colours map to unsigned bytes but
    // eight-bit normals to signed ones, as a normal has negative components.
    f.addPosition(gr::VertexFormat::V3_16).addDiffuse(gr::VertexFormat::V4_8).addNormal(gr::VertexFormat::V3_8);
    lang::Ptr<gr::Primitive> p = ctx->createPrimitive(gr::Primitive::PRIM_TRI, f, 3, 0, gr::Context::USAGE_DYNAMIC);
    auto* gp = static_cast<gr::GL1_Primitive*>(p.ptr());
    EXPECT_EQ(unsigned(GL_SHORT), gp->getEGLDataType(gr::VertexFormat::DT_POSITION));
    EXPECT_EQ(unsigned(GL_UNSIGNED_BYTE), gp->getEGLDataType(gr::VertexFormat::DT_DIFFUSE));
    EXPECT_EQ(unsigned(GL_BYTE), gp->getEGLDataType(gr::VertexFormat::DT_NORMAL));
    // An element that isn't in the format gives type 0.
    EXPECT_EQ(0u, gp->getEGLDataType(gr::VertexFormat::DT_TEX0));
  }
}

TEST_F(GL1Test, TwoTextureSetsUseTwoClientUnits) {
  gr::VertexFormat f = positionsOnly();
  // The first call adds set 0 and the second set 1, which become client units 0 and 1.
  f.addTextureCoordinate(gr::VertexFormat::V2_32);
  f.addTextureCoordinate(gr::VertexFormat::V2_32);
  lang::Ptr<gr::Primitive> p = ctx->createPrimitive(gr::Primitive::PRIM_TRI, f, 3, 0, gr::Context::USAGE_DYNAMIC);
  lang::Ptr<gr::Shader> s = ctx->createShader("unlit-plain", 0);
  p->setShader(s);
  gltest::resetCallCounts();
  p->render();
  // Vertex array, then texture coordinates on client units 0 and 1.
  EXPECT_EQ(3, gltest::callCount("glEnableClientState"));
  EXPECT_EQ(3, gltest::callCount("glDisableClientState"));
  EXPECT_EQ(2, gltest::callCount("glTexCoordPointer"));
  const gr::GL1_State& st = gr::GL1_State::sm_current;
  // Render must disable the arrays it enabled, or a later draw would still read from them.
  EXPECT_FALSE(st.m_clientStateTextureCoordArray[0]);
  EXPECT_FALSE(st.m_clientStateTextureCoordArray[1]);
  // The client unit stays at the last one used, so code that sets texture coordinates has to
  // select its unit first.
  EXPECT_EQ(unsigned(GL_TEXTURE1), st.m_clientActiveTexture);
  EXPECT_EQ(1, ctx->m_statistics.drawCalls);
  EXPECT_EQ(3, ctx->m_statistics.vertices);
  EXPECT_EQ(1, ctx->m_statistics.triangles);

  {  // strip without indices counts vertices minus two
    // Clears the counts left by the triangle above, so that the figures below belong to the strip.
    ctx->m_statistics.reset();
    lang::Ptr<gr::Primitive> p = ctx->createPrimitive(gr::Primitive::PRIM_TRISTRIP, positionsOnly(), 4, 0, gr::Context::USAGE_DYNAMIC);
    lang::Ptr<gr::Shader> s = ctx->createShader("unlit-plain", 0);
    p->setShader(s);
    gltest::resetCallCounts();
    p->render();
    EXPECT_EQ(1, gltest::callCount("glDrawArrays"));
    EXPECT_EQ(4, ctx->m_statistics.vertices);
    EXPECT_EQ(2, ctx->m_statistics.triangles);
    EXPECT_EQ(1, ctx->m_statistics.drawCalls);
  }
}

TEST_F(GL1Test, TextureScaleBiasBecomesTheTextureMatrix) {
  gr::VertexFormat f = positionsOnly();
  f.addTextureCoordinate(gr::VertexFormat::V2_32);
  lang::Ptr<gr::Primitive> p = ctx->createPrimitive(gr::Primitive::PRIM_TRI, f, 3, 0, gr::Context::USAGE_DYNAMIC);
  // The first value scales both axes and the next two shift u and v: (1, 1) becomes (2.25, 2.5).
  p->setVertexTextureCoordinateScaleBias(math::float4(2.f, 0.25f, 0.5f, 0.f));
  lang::Ptr<gr::Shader> s = ctx->createShader("unlit-plain", 0);
  p->setShader(s);
  p->render();
  // The query returns the matrix of the active unit, so unit 0 is selected first.
  glActiveTexture(GL_TEXTURE0);
  GLfloat m[16];
  glGetFloatv(GL_TEXTURE_MATRIX, m);
  // GL matrices are stored by columns: 0 and 5 are the scales on the diagonal, 12 and 13 the
  // translation.
  EXPECT_EQ(2.f, m[0]);
  EXPECT_EQ(2.f, m[5]);
  EXPECT_EQ(0.25f, m[12]);
  EXPECT_EQ(0.5f, m[13]);
  // Returns to the unit the mirror holds, so that mirror and GL agree again after the direct call.
  glActiveTexture(gr::GL1_State::sm_current.m_activeTexture);
}

TEST_F(GL1Test, SortedTriangleListDrawsBackToFront) {
  // Two overlapping triangles without depth testing: near red (z = 1 from the camera), far green (z = 4).
  gr::VertexFormat f = positionsOnly();
  f.addDiffuse(gr::VertexFormat::V4_8);
  lang::Ptr<gr::Primitive> p = ctx->createPrimitive(gr::Primitive::PRIM_TRI, f, 6, 6, gr::Context::USAGE_DEFAULT);
  // Corners at -1 and 3 make a triangle that covers the whole clip square, so both triangles lie
  // under any pixel sampled.
  const math::float4 pos[6] = {{-1, -1, 1, 1}, {3, -1, 1, 1}, {-1, 3, 1, 1}, {-1, -1, 4, 1}, {3, -1, 4, 1}, {-1, 3, 4, 1}};
  const math::float4 red(255, 0, 0, 255), green(0, 255, 0, 255);
  const math::float4 col[6] = {red, red, red, green, green, green};
  const int idx[6] = {0, 1, 2, 3, 4, 5};
  {
    gr::ContextObject::Lock lock(p, gr::ContextObject::LOCK_WRITE);
    p->setVertexPositions(0, pos, 6);
    p->setVertexDiffuseColors(0, col, 6);
    p->setIndices(0, idx, 6);
  }
  lang::Ptr<gr::Shader> s = ctx->createShader("sprite-plain", 0);  // colour, no depth, no culling
  s->setSort(gr::Shader::SORT_BACKTOFRONT);
  // With the camera at the origin, the triangles lie at depths 1 and 4.
  s->setVector(gr::Shader::CAMERAP, math::float4(0.f, 0.f, 0.f, 1.f));
  p->setShader(s);
  ctx->setOrthographicProjection();
  // Orthographic z of 1 and 4 are outside the clip volume: scale positions into it.
  s->setVector("SCALEBIAS", math::float4(1.f, 0.f, 0.f, 0.f));
  math::float4x4 world(1.f);
  // Squeezes the depths to 0.1 and 0.4, which fit the clip volume and keep their order.
  world(2, 2) = 0.1f;
  s->setMatrix(gr::Shader::WORLDTM, world);
  s->setMatrix(gr::Shader::VIEWTM, math::float4x4(1.f));
  ctx->clear(0xFF000000u, true, true, false);
  renderPasses(s, p);
  int out[6];
  // Sorting rewrites the primitive's own indices, so the new order can be read back.
  p->getIndices(0, out, 6);
  EXPECT_EQ(3, out[0]);  // the farther triangle first
  EXPECT_EQ(0, out[3]);
  unsigned char px[4];
  // Without a depth test the last triangle drawn wins: red here means that the near one came
  // second. In the order given, green would have covered it.
  readPixel(4, H - 4, px);
  EXPECT_EQ(255, px[0]);
  EXPECT_EQ(0, px[1]);
  s->setSort(gr::Shader::SORT_NONE);

  {  // short and line lists are never sorted
    lang::Ptr<gr::Shader> s = ctx->createShader("lines-debug", 0);
    s->setSort(gr::Shader::SORT_BACKTOFRONT);
    // Two indices don't make a triangle, so there is nothing to sort.
    lang::Ptr<gr::Primitive> tri = ctx->createPrimitive(gr::Primitive::PRIM_TRI, positionsOnly(), 3, 2, gr::Context::USAGE_DYNAMIC);
    lang::Ptr<gr::Primitive> lines = ctx->createPrimitive(gr::Primitive::PRIM_LINE, positionsOnly(), 6, 6, gr::Context::USAGE_DYNAMIC);
    // Descending, so a change of order would show. The triangle list takes 2 and 1 from the
    // middle.
    const int idx[6] = {5, 4, 3, 2, 1, 0};
    tri->setIndices(0, idx + 3, 2);
    lines->setIndices(0, idx, 6);
    tri->setShader(s);
    lines->setShader(s);
    tri->render();
    lines->render();
    int out[6];
    tri->getIndices(0, out, 2);
    EXPECT_EQ(2, out[0]);
    lines->getIndices(0, out, 6);
    EXPECT_EQ(5, out[0]);
    EXPECT_EQ(0, out[5]);
    s->setSort(gr::Shader::SORT_NONE);
  }
}

