// A camera frame (hgr::Camera::render) over 1,000 meshes on the recording fake
// context with its logging off: gathering, transform caching, culling, the
// depth sort, the shader and priority lists, and each mesh's parameters and
// draw calls. Counters: CPU time per visual ("s/visual") and heap
// allocations (operator new) per steady frame ("allocs/frame"; a steady scene
// is meant to draw without allocating once the first frame has sized the
// camera's arrays).
#include <benchmark/benchmark.h>

#include "support/AllocationCounter.h"

#include <gr/Primitive.h>
#include <gr/VertexFormat.h>
#include <hgr/Camera.h>
#include <hgr/Light.h>
#include <hgr/Mesh.h>
#include <lang/Ptr.h>

#include "gr/FakeContext.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {

const int kMeshes = 1000;

// 1,000 meshes in a block before the camera (a tenth of them behind it, culled),
// four shaders of priorities 0, 0, 1 and 2, eight scene lights; skinned meshes
// have two bones each.
struct Scene {
  lang::Ptr<testgr::FakeContext> ctx = new testgr::FakeContext(1024, 768);
  lang::Ptr<hgr::Node> root = new hgr::Node;
  lang::Ptr<hgr::Camera> camera = new hgr::Camera;

  explicit Scene(bool skinned) {
    ctx->m_logging = false;
    camera->linkTo(root);
    lang::Ptr<gr::Shader> shaders[4];
    const int priorities[4] = {0, 0, 1, 2};
    for (int i = 0; i < 4; ++i) {
      const std::string name = "s" + std::to_string(i);
      ctx->m_shaderSpecs[name].priority = priorities[i];
      shaders[i] = ctx->createShader(name.c_str(), 0);
    }
    for (int i = 0; i < 8; ++i) {
      lang::Ptr<hgr::Light> light = new hgr::Light;
      light->setPosition(math::float3(float(i * 10 - 40), 10.f, 50.f));
      light->linkTo(root);
    }
    gr::VertexFormat format;
    format.addPosition().addNormal();
    const unsigned char used[2] = {0, 1};
    for (int i = 0; i < kMeshes; ++i) {
      lang::Ptr<hgr::Mesh> mesh = new hgr::Mesh;
      const float z = i % 10 == 9 ? -50.f : 20.f + float(i / 100) * 5.f;
      mesh->setPosition(math::float3(float(i % 10) * 3.f - 15.f, float((i / 10) % 10) * 2.f - 10.f, z));
      for (int k = 0; k < 2; ++k) {
        lang::Ptr<gr::Primitive> p = ctx->createPrimitive(gr::Primitive::PRIM_TRI, format, 3, 0,
                                                          gr::Context::USAGE_STATIC);
        p->setShader(shaders[(i + k) % 4]);
        p->setBound(math::float3(-1.f, -1.f, -1.f), math::float3(1.f, 1.f, 1.f), 1.8f);
        if (skinned)
          p->setUsedBones(used, 2);
        mesh->addPrimitive(p);
      }
      mesh->computeBound();
      mesh->linkTo(root);
      if (skinned) {
        for (int b = 0; b < 2; ++b) {
          lang::Ptr<hgr::Node> bone = new hgr::Node;
          bone->setPosition(math::float3(0.f, float(b), 0.f));
          bone->linkTo(mesh);
          mesh->addBone(bone, math::float3x4(1.f));
        }
      }
    }
  }
};

void run(benchmark::State& state, bool skinned) {
  Scene sc(skinned);
  // The first frame sizes the camera's arrays and the fake's parameter tables.
  sc.camera->render(sc.ctx);
  long steadyAllocations = 0;
  long frames = 0;
  for (auto _ : state) {
    const long before = benchsupport::allocations();
    sc.camera->render(sc.ctx);
    steadyAllocations += benchsupport::allocations() - before;
    ++frames;
  }
  state.counters["allocs/frame"] = double(steadyAllocations) / double(frames > 0 ? frames : 1);
  state.counters["visible"] = double(sc.camera->statistics().visualsKept);
  state.counters["s/visual"] =
      benchmark::Counter(kMeshes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * kMeshes);
}

void BM_Camera_Render1000Meshes(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_Camera_Render1000Meshes)->Unit(benchmark::kMicrosecond);

void BM_Camera_Render1000SkinnedMeshes(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_Camera_Render1000SkinnedMeshes)->Unit(benchmark::kMicrosecond);

}  // namespace
