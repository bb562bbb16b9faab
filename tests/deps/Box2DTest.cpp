// Box2D as the engine builds it: its tolerances and the run-time maximum
// translation per step.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

namespace {

// Restores the default maximum translation when a test leaves.
struct MaxTranslationGuard {
  ~MaxTranslationGuard() {
    b2_maxTranslation = 2.0f;
    b2_maxTranslationSquared = 4.0f;
  }
};

// Distance a lone, fast circle covers in one 60 Hz step.
float oneStepDistance(b2Vec2 velocity) {
  b2World world(b2Vec2(0.0f, 0.0f));
  b2BodyDef def;
  def.type = b2_dynamicBody;
  def.position.Set(1.0f, 2.0f);
  def.linearVelocity = velocity;
  b2Body* body = world.CreateBody(&def);
  b2CircleShape circle;
  circle.m_radius = 0.5f;
  body->CreateFixture(&circle, 1.0f);
  world.Step(1.0f / 60.0f, 8, 3);
  return (body->GetPosition() - b2Vec2(1.0f, 2.0f)).Length();
}

TEST(Box2DTest, Tolerances) {
  EXPECT_FLOAT_EQ(b2_linearSlop, 0.05f);
  EXPECT_FLOAT_EQ(b2_polygonRadius, 0.1f);
  EXPECT_FLOAT_EQ(b2_linearSleepTolerance, 0.1f);
  EXPECT_FLOAT_EQ(b2_timeToSleep, 0.25f);
  EXPECT_FLOAT_EQ(b2_maxTranslation, 2.0f);
  EXPECT_FLOAT_EQ(b2_maxTranslationSquared, 4.0f);
}

TEST(Box2DTest, MaxTranslationIsSetAtRunTime) {
  MaxTranslationGuard guard;
  EXPECT_NEAR(oneStepDistance(b2Vec2(1000.0f, 0.0f)), 2.0f, 1e-5f);
  const float limits[] = {0.5f, 1.0f, 7.25f};
  for (float limit : limits) {
    b2_maxTranslation = limit;
    b2_maxTranslationSquared = limit * limit;
    EXPECT_NEAR(oneStepDistance(b2Vec2(3000.0f, -4000.0f)), limit, 1e-5f * limit) << limit;
  }
  // Below the limit a body moves by velocity times step.
  b2_maxTranslation = 7.25f;
  b2_maxTranslationSquared = 7.25f * 7.25f;
  EXPECT_NEAR(oneStepDistance(b2Vec2(60.0f, 0.0f)), 1.0f, 1e-5f);
}

// Joints go with their bodies and one by one; each kind is destroyed cleanly
// (the sanitizers watch the library's destruction of the joint).
TEST(Box2DTest, JointsOfEveryKindAreDestroyed) {
  b2World world(b2Vec2(0.0f, 0.0f));
  b2BodyDef def;
  def.type = b2_dynamicBody;
  b2Body* a = world.CreateBody(&def);
  def.position.Set(2.0f, 0.0f);
  b2Body* b = world.CreateBody(&def);
  b2CircleShape circle;
  circle.m_radius = 0.5f;
  a->CreateFixture(&circle, 1.0f);
  b->CreateFixture(&circle, 1.0f);

  b2DistanceJointDef distance;
  distance.Initialize(a, b, a->GetPosition(), b->GetPosition());
  b2WeldJointDef weld;
  weld.Initialize(a, b, b2Vec2(1.0f, 0.0f));
  b2RevoluteJointDef revolute;
  revolute.Initialize(a, b, b2Vec2(1.0f, 0.0f));
  b2PrismaticJointDef prismatic;
  prismatic.Initialize(a, b, b2Vec2(1.0f, 0.0f), b2Vec2(1.0f, 0.0f));
  b2Joint* first = world.CreateJoint(&distance);
  world.CreateJoint(&weld);
  world.CreateJoint(&revolute);
  world.CreateJoint(&prismatic);
  EXPECT_EQ(world.GetJointCount(), 4);
  world.DestroyJoint(first);
  EXPECT_EQ(world.GetJointCount(), 3);
  world.DestroyBody(a);
  EXPECT_EQ(world.GetJointCount(), 0);
}

}  // namespace
