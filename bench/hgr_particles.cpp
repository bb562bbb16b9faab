// hgr::ParticleSystem::update over about 1,000 live particles in some ten
// emissions of twelve slots that keep expiring and being born again in freed
// slots (emissions live 2 s, particles 1 s, at 60 steps per second).
// Counters: CPU time per live particle ("s/particle") and heap allocations
// (operator new) per update after the warm-up ("allocs/update"; the pools are
// meant to make the steady state allocate nothing: a slot keeps its particle
// storage when its emission expires, and a new emission in it reuses it).
#include <benchmark/benchmark.h>

#include "support/AllocationCounter.h"

#include <hgr/ParticleSystem.h>
#include <lang/Ptr.h>
#include <math/Domain.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

math::Domain constant(float v) {
  math::Domain d;
  d.setConstant(v);
  return d;
}

math::Domain range(float a, float b) {
  math::Domain d;
  d.setRange(a, b);
  return d;
}

/** About ten emissions of about 100 particles each on average: fire-like sprites rising from spheres. */
lang::Ptr<hgr::ParticleSystem::Description> fire() {
  lang::Ptr<hgr::ParticleSystem::Description> d = new hgr::ParticleSystem::Description;
  d->m_systemMaxEmissions = 12;
  d->m_systemLimitKill = hgr::ParticleSystem::KILL_OLDEST;
  d->m_systemRate = constant(5.f);
  d->m_systemStopTime = constant(-1.f);
  d->m_systemLifeTime = constant(-1.f);
  d->m_emissionMaxParticles = 150;
  d->m_emissionLimitKill = hgr::ParticleSystem::KILL_RANDOM;
  d->m_emissionRate = constant(140.f);
  d->m_emissionStopTime = constant(-1.f);
  d->m_emissionLifeTime = constant(2.f);
  d->m_emissionPosition.setBox(math::float3(-10.f, 0.f, -10.f), math::float3(10.f, 0.f, 10.f));
  d->m_particleLifeTime = range(.9f, 1.f);
  d->m_particleStartVelocity.setSphere(math::float3(0.f, 2.f, 0.f), 0.f, 1.f);
  d->m_particleStartPosition.setSphere(math::float3(0.f, 0.f, 0.f), 0.f, .5f);
  d->m_particleStartSize = range(.2f, .4f);
  d->m_particleEndSize = constant(1.f);
  d->m_particleStartAlpha = constant(1.f);
  d->m_particleEndAlpha = constant(0.f);
  d->m_particleStartColor.setPoint(math::float3(1.f, .8f, .2f));
  d->m_particleEndColor.setPoint(math::float3(1.f, 0.f, 0.f));
  d->m_particleSpriteElasticity = constant(0.f);
  d->m_particleSpriteRotation = range(0.f, 360.f);
  d->m_particleSpriteStartRotationSpeed = range(-90.f, 90.f);
  d->m_particleSpriteEndRotationSpeed = constant(0.f);
  d->m_gravity = 1.f;
  d->m_wind = math::float3(.5f, 0.f, 0.f);
  d->m_textureFrameRate = 20.f;
  d->m_textureFrames = 16;
  d->m_textureAnimation = hgr::ParticleSystem::ANIM_LOOP;
  d->m_textureView = hgr::ParticleSystem::VIEW_CAMERAUP;
  d->m_particleUpdateAlways = true;
  d->check("bench");
  return d;
}

void BM_ParticleSystem_Update1000(benchmark::State& state) {
  srand(1);
  lang::Ptr<hgr::ParticleSystem> ps = new hgr::ParticleSystem(fire());
  const float dt = 1.f / 60.f;
  // Warm-up: every emission slot used and refilled a few times.
  for (int i = 0; i < 600; ++i)
    ps->update(dt);

  long steadyAllocations = 0;
  long updates = 0;
  long particles = 0;
  for (auto _ : state) {
    const long before = benchsupport::allocations();
    ps->update(dt);
    steadyAllocations += benchsupport::allocations() - before;
    particles += ps->particles();
    ++updates;
  }
  const double perUpdate = updates > 0 ? double(particles) / double(updates) : 0.0;
  state.counters["allocs/update"] = double(steadyAllocations) / double(updates > 0 ? updates : 1);
  state.counters["particles"] = perUpdate;
  state.counters["s/particle"] =
      benchmark::Counter(double(particles), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(particles);
}
BENCHMARK(BM_ParticleSystem_Update1000)->Unit(benchmark::kMicrosecond);

}  // namespace
