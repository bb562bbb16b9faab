#ifndef TESTS_SUPPORT_HGR_SCENEFILEBUILDER_H
#define TESTS_SUPPORT_HGR_SCENEFILEBUILDER_H

// Writes whole scene files for tests, benchmarks and fuzz seeds. The library
// has no whole-file writer: this one writes the sections in layout order,
// version 193 through hgr::SceneOutputStream, older versions' fields by hand
// (no header value, node ids or timed animations; 16-bit primitive counts and
// per-channel fields; the old keyframe form). Every record is plain data, so a
// test can write values the library would never produce (bad indices, cycles,
// unknown names); the offsets of the fields tests patch are recorded by name.

#include <gr/Context.h>
#include <gr/VertexFormat.h>
#include <hgr/TransformAnimation.h>
#include <lang/Ptr.h>
#include <math/float3.h>
#include <math/float3x4.h>
#include <math/float4.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace hgrtest {

struct NodeRecord {
  std::string name;
  math::float3x4 transform = math::float3x4(1.f);
  int flags = 1;
  int id = 0;
  int parent = -1;
};

struct TextureRecord {
  std::string name;
  int type = 0;
};

struct MaterialRecord {
  std::string name;
  std::string shader;
  int flags = 0;
  std::vector<std::pair<std::string, int>> textures;
  std::vector<std::pair<std::string, math::float4>> vectors;
  std::vector<std::pair<std::string, float>> floats;
};

struct PrimitiveRecord {
  int vertices = 0;
  int indices = 0;
  gr::VertexFormat format;
  // When not empty, written instead of the format: element type and format names.
  std::vector<std::pair<std::string, std::string>> formatNames;
  int material = 0;
  int type = 3;
  math::float4 positionScaleBias = math::float4(1.f, 0.f, 0.f, 0.f);
  math::float4 texCoordScaleBias = math::float4(1.f, 0.f, 0.f, 0.f);
  // Raw little-endian bytes per present element type (zeros when missing).
  std::map<int, std::vector<uint8_t>> data;
  std::vector<uint16_t> indexData;
  std::vector<uint8_t> usedBones;

  // A triangle list of V3_32 positions (and, with texCoords, V2_32 coordinates); indices 0..n-1 unless given.
  static PrimitiveRecord triangles(const std::vector<math::float3>& positions,
                                   const std::vector<math::float4>& texCoords = {},
                                   std::vector<uint16_t> indices = {});
};

struct MeshRecord {
  NodeRecord node;
  std::vector<int> primitives;
  std::vector<std::pair<int, math::float3x4>> bones;
};

struct CameraRecord {
  NodeRecord node;
  float front = 1.f;
  float back = 1000.f;
  float fov = 1.f;
};

struct LightRecord {
  NodeRecord node;
  math::float3 color = math::float3(1.f, 1.f, 1.f);
  float attenStart = 0.f;
  float attenEnd = 100.f;
  float inner = 0.5f;
  float outer = 1.f;
  int type = 2;
};

struct DummyRecord {
  NodeRecord node;
  math::float3 boxMin = math::float3(-1.f, -1.f, -1.f);
  math::float3 boxMax = math::float3(1.f, 1.f, 1.f);
};

struct LinesRecord {
  NodeRecord node;
  std::vector<std::pair<math::float3, math::float3>> lines;
  std::vector<std::pair<int, int>> paths;
};

struct AnimationRecord {
  std::string name;
  lang::Ptr<hgr::TransformAnimation> animation;
  // When not empty, written after the name instead of the animation.
  std::vector<uint8_t> raw;
};

class SceneFileBuilder {
 public:
  int version = 193;
  int headerValue = 0x20903;
  int dataFlags = 0;
  gr::Context::PlatformType platform = gr::Context::PLATFORM_GL2;

  int fogType = 0;
  float fogStart = 0.f;
  float fogEnd = 1000.f;
  math::float3 fogColor = math::float3(1.f, 1.f, 1.f);

  std::vector<TextureRecord> textures;
  std::vector<MaterialRecord> materials;
  std::vector<PrimitiveRecord> primitives;
  std::vector<MeshRecord> meshes;
  std::vector<CameraRecord> cameras;
  std::vector<LightRecord> lights;
  std::vector<DummyRecord> dummies;
  std::vector<LinesRecord> lineSets;
  std::vector<NodeRecord> nodes;
  std::vector<AnimationRecord> animations;
  // With no animations given, write an identity animation for every node (a file with nodes must
  // have one per node).
  bool animateEveryNode = true;
  std::vector<std::pair<std::string, std::string>> properties;

  // Offsets of fields in the last build(), by name: "version", "platform", "fog", "check0".."check9",
  // the section counts "textures", "materials", "primitives", "meshes", "cameras", "lights", "dummies",
  // "lines", "nodes", "animations", "properties"; "texture<i>.type"; "material<i>.texture<k>";
  // "primitive<i>.vertices", ".indices", ".format", ".material", ".type", ".indexdata", ".usedbones";
  // "node<n>.flags", "node<n>.parent" (n in the node list); "mesh<i>.primitive<k>", "mesh<i>.bones",
  // "mesh<i>.bone<k>"; "camera<i>.front", ".back", ".fov"; "light<i>.inner", ".outer", ".type";
  // "lines<i>.lines", "lines<i>.paths"; "animation<i>.name", "animation<i>" (after the name).
  std::map<std::string, int> offsets;

  // The file's bytes.
  std::vector<uint8_t> build();
  // build() written to path.
  void write(const std::string& path);

  // A scene of the given version with records of every kind: two textures (one cube), a material
  // with texture, vector and float parameters, an indexed textured primitive, a mesh with a bone,
  // a camera, a light, a dummy, lines with a path, a plain node (the others' parent), keyframe and
  // timed animations and user properties (perspective correction, billboard). Platform dx before
  // version 180.
  static SceneFileBuilder sample(int version);

  // A unit triangle primitive with one material "m" (shader "shader") and a mesh using it.
  void addTriangleMesh(const std::string& name, int parent = -1);
  // A plain node; returns its index in the node list as it stands now (meshes, cameras, ... before it).
  int nodeIndexOfPlainNode(int i) const;
  int nodeCount() const;

  // Offset of a recorded field (fails the calling test when unknown).
  int at(const std::string& name) const;
};

// Big-endian patches of built bytes.
void putInt32(std::vector<uint8_t>& bytes, int offset, int32_t value);
void putInt16(std::vector<uint8_t>& bytes, int offset, int value);
void putFloat(std::vector<uint8_t>& bytes, int offset, float value);
void putByte(std::vector<uint8_t>& bytes, int offset, int value);

// Little-endian raw bytes of floats (vertex data).
std::vector<uint8_t> rawFloats(const std::vector<float>& values);

// A transform animation of keyframe sequences (V3_32 positions, V4_32 rotations, V3_32 scales) with
// the given keys at rate 10, behaviour REPEAT.
lang::Ptr<hgr::TransformAnimation> keyframeAnimation(const std::vector<math::float3>& positions,
                                                     const std::vector<math::float4>& rotations,
                                                     const std::vector<math::float3>& scales);
// A timed animation: position list (x, y, z, t), one identity rotation key, no scale list.
lang::Ptr<hgr::TransformAnimation> timedAnimation(const std::vector<math::float4>& positions, float endTime);

}  // namespace hgrtest

#endif
