#include "GL1TestBase.h"

TEST_F(GL1Test, CreatesWithDefaults) {
  EXPECT_EQ(gr::Context::PLATFORM_GL1, ctx->platform());
  EXPECT_STREQ("OpenGL 1.4", gr::Context::getDescription(ctx->platform()));
  EXPECT_EQ(unsigned(GL_CW), ctx->frontFace());
  EXPECT_EQ(12, ctx->shaderTemplates());
}
