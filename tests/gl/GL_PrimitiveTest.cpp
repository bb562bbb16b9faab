// Primitives: drawing through the active pass, statistics, attribute types and triangle sorting.
#include <gr/gl/GL_Primitive.h>
#include <gr/gl/GL_Shader.h>
#include <gr/GraphicsException.h>

#include "GLTestSupport.h"
#include "GL_TestFiles.h"

namespace {

using gr::Primitive;
using gr::VertexFormat;

class GL_PrimitiveTest : public gltest::GLContextTest {
protected:
  void SetUp() override {
    open(64, 32);
    ctx->setShaderPath(JU_GL2_SHADER_DIR);
  }

  // The downcast relies on the context creating GL_Primitive objects. Passing 0 for indices makes
  // a primitive that draws straight from its vertices.
  lang::Ptr<gr::GL_Primitive> make(Primitive::PrimType type, const VertexFormat& format, int vertices, int indices) {
    return static_cast<gr::GL_Primitive*>(ctx->createPrimitive(type, format, vertices, indices, gr::Context::USAGE_STATIC));
  }

  // Draws p once in every pass of its shader.
  static void draw(Primitive* p) {
    // The primitive must already have a shader, as it is used here unchecked. render() belongs
    // between beginPass and endPass, because it refuses to draw without an active pass.
    gr::Shader* s = p->shader();
    const int passes = s->begin();
    for (int i = 0; i < passes; ++i) {
      s->beginPass(i);
      p->render();
      s->endPass();
    }
    s->end();
  }
};

// The first render fails for want of a shader, the second because no pass has begun. The count of
// 0 shows that both throw before reaching the GL draw call.
TEST_F(GL_PrimitiveTest, RenderNeedsAShaderAndAPass) {
  lang::Ptr<gr::GL_Primitive> p = make(Primitive::PRIM_LINE, VertexFormat().addPosition(), 2, 0);
  EXPECT_THROW(p->render(), gr::GraphicsException);
  p->setShader(ctx->getPlainShader());
  EXPECT_THROW(p->render(), gr::GraphicsException);
  EXPECT_EQ(0, gltest::callCount("glDrawArrays"));
  draw(p);
  EXPECT_EQ(1, gltest::callCount("glDrawArrays"));
}

TEST_F(GL_PrimitiveTest, StatisticsOfNonIndexedAndIndexedDraws) {
  lang::Ptr<gr::GL_Primitive> line = make(Primitive::PRIM_LINE, VertexFormat().addPosition(), 2, 0);
  line->setShader(ctx->getPlainShader());
  draw(line);
  EXPECT_EQ(2, ctx->m_statistics.vertices);
  // Non-indexed draws count vertices less 2 as triangles whatever the primitive type: 2 - 2 = 0
  // for this line, and 1 - 2 = -1 for the point below.
  EXPECT_EQ(0, ctx->m_statistics.triangles);
  EXPECT_EQ(1, ctx->m_statistics.drawCalls);

  ctx->m_statistics.reset();
  lang::Ptr<gr::GL_Primitive> point = make(Primitive::PRIM_POINT, VertexFormat().addPosition(), 1, 0);
  point->setShader(ctx->getPlainShader());
  draw(point);
  EXPECT_EQ(-1, ctx->m_statistics.triangles);

  ctx->m_statistics.reset();
  // The context statistics and the GL call counts are separate records, so each has its own reset.
  gltest::resetCallCounts();
  lang::Ptr<gr::GL_Primitive> tris = make(Primitive::PRIM_TRI, VertexFormat().addPosition(), 4, 6);
  const int idx[6] = {0, 1, 2, 2, 1, 3};
  tris->setIndices(0, idx, 6);
  // The end is exclusive: the highest index is 3. The statistics then report 4 vertices, not the 6
  // indices.
  tris->setVertexRangeEnd(4);
  tris->setShader(ctx->getPlainShader());
  draw(tris);
  EXPECT_EQ(1, gltest::callCount("glDrawElements"));
  EXPECT_EQ(4, ctx->m_statistics.vertices);
  EXPECT_EQ(2, ctx->m_statistics.triangles);
  EXPECT_EQ(1, ctx->m_statistics.drawCalls);
}

// The format has three elements, but only two are matched by the plain program. Enables and
// disables must balance, or an array left enabled would carry over into later draws.
TEST_F(GL_PrimitiveTest, OnlyAttributesOfBothFormatAndProgramAreEnabled) {
  VertexFormat f;
  f.addPosition(VertexFormat::V3_32).addNormal(VertexFormat::V3_32).addDiffuse(VertexFormat::V4_8);
  lang::Ptr<gr::GL_Primitive> p = make(Primitive::PRIM_TRI, f, 3, 0);
  p->setShader(ctx->getPlainShader());
  draw(p);
  EXPECT_EQ(2, gltest::callCount("glEnableVertexAttribArray"));
  EXPECT_EQ(2, gltest::callCount("glVertexAttribPointer"));
  EXPECT_EQ(2, gltest::callCount("glDisableVertexAttribArray"));
  EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(GL_PrimitiveTest, GLDataTypes) {
  VertexFormat f;
  f.addPosition(VertexFormat::V3_32)
      .addNormal(VertexFormat::V3_8)
      .addDiffuse(VertexFormat::V4_8)
      .addTextureCoordinate(VertexFormat::V2_16)
      .addSpecular(VertexFormat::V4_5);
  lang::Ptr<gr::GL_Primitive> p = make(Primitive::PRIM_TRI, f, 3, 0);
  EXPECT_EQ(unsigned(GL_FLOAT), p->getGLDataType(VertexFormat::DT_POSITION));
  // Eight-bit components map by use: signed bytes for the normal, unsigned bytes for the diffuse
  // colour.
  EXPECT_EQ(unsigned(GL_BYTE), p->getGLDataType(VertexFormat::DT_NORMAL));
  EXPECT_EQ(unsigned(GL_UNSIGNED_BYTE), p->getGLDataType(VertexFormat::DT_DIFFUSE));
  EXPECT_EQ(unsigned(GL_SHORT), p->getGLDataType(VertexFormat::DT_TEX0));
  // Zero stands for two cases: the V4_5 layout, which gets no GL type here, and an element the
  // format does not contain, such as the tangent.
  EXPECT_EQ(0u, p->getGLDataType(VertexFormat::DT_SPECULAR));
  EXPECT_EQ(0u, p->getGLDataType(VertexFormat::DT_TANGENT));
  // Elements are aligned to 4 bytes each.
  EXPECT_EQ(4, p->vertexFormat().alignEach());
}

// Sorting rewrites the primitive's own index order, so getIndices after a draw shows the result. A
// strip keeps its order, since its triangles are formed from neighbouring indices and moving them
// would change the shape.
TEST_F(GL_PrimitiveTest, TriangleListsAreSortedBeforeEveryDraw) {
  gltest::TempDir dir;
  dir.write("plain.vert", gltest::plainVertexShader());
  dir.write("plain.frag", gltest::plainPixelShader());
  dir.write("sorted.fx",
            "sort = backtofront;\ntechnique T {\n  pass P {\n    VertexShader = plain.vert;\n"
            "    PixelShader = plain.frag;\n  }\n}\n");
  lang::Ptr<gr::Shader> shader = ctx->createShader(dir.file("sorted").c_str(), 0);
  // The sort depends on the world matrix and camera position held by the shader, so both are set
  // before the first draw.
  shader->setMatrix(gr::Shader::WORLDTM, math::float4x4(1.f));
  shader->setVector(gr::Shader::CAMERAP, math::float4(0, 0, 0, 1));

  // Indices 0..2 form a triangle at z = 1 and 3..5 one at z = 4. Seen from a camera at the origin
  // the second is farther, so back to front gives 3, 4, 5, 0, 1, 2.
  const math::float4 positions[6] = {{0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 1},
                                     {0, 0, 4, 1}, {1, 0, 4, 1}, {0, 1, 4, 1}};
  const int idx[6] = {0, 1, 2, 3, 4, 5};
  auto fill = [&](gr::GL_Primitive* p) {
    p->setVertexPositions(0, positions, 6);
    p->setIndices(0, idx, 6);
    p->setShader(shader);
  };
  auto indices = [](gr::GL_Primitive* p) {
    int out[6];
    p->getIndices(0, out, 6);
    return std::vector<int>(out, out + 6);
  };
  lang::Ptr<gr::GL_Primitive> list = make(Primitive::PRIM_TRI, VertexFormat().addPosition(), 6, 6);
  lang::Ptr<gr::GL_Primitive> strip = make(Primitive::PRIM_TRISTRIP, VertexFormat().addPosition(), 6, 6);
  fill(list);
  fill(strip);
  draw(list);
  draw(strip);
  EXPECT_EQ((std::vector<int>{3, 4, 5, 0, 1, 2}), indices(list));
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), indices(strip));
  // Drawing must not leave a lock held on the primitive after reordering its indices.
  EXPECT_EQ(0, list->locked());

  // The farther triangle moves close: the next draw sorts again.
  shader->setVector(gr::Shader::CAMERAP, math::float4(0, 0, 10, 1));
  // With the camera at z = 10 the depths are 9 for the triangle at z = 1 and 6 for the one at z =
  // 4. The order left by the previous draw is therefore reversed, which a sort done only once
  // would miss.
  draw(list);
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), indices(list));
}

}  // namespace
