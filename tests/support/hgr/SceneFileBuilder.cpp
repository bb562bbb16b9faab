/*
 * Turns the scene records held by a SceneFileBuilder into the bytes of a scene file in a chosen
 * format version, and supplies helpers to make records, sample scenes and animations and to patch
 * finished bytes. build() hands the builder to a Writer, which emits the sections in a fixed order
 * and notes the position of chosen fields by name in the builder's offsets map. A test can then
 * look a field up with at() and overwrite it with the put functions to get a damaged file. The
 * offsets therefore describe the latest build only, and have to be read after it.
 */
#include "hgr/SceneFileBuilder.h"

#include <hgr/KeyframeSequence.h>
#include <hgr/SceneOutputStream.h>
#include <hgr/UserPropertySet.h>
#include <io/ByteArrayOutputStream.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace hgrtest {

namespace {

// Serves a single run: the check and node counters start at 0 and are never reset, so a second run
// on the same object would continue the numbering. It keeps a reference to the builder, which must
// outlive it, and fills that builder's offsets.
class Writer {
 public:
  Writer(SceneFileBuilder& b, int version)
      : m_b(b), m_version(version), m_out(&m_bos, b.dataFlags, b.platform, b.headerValue) {}

  // Writes the body through the stream, then swaps whatever header the stream put down while being
  // constructed for one laid out for m_version. The size taken before body() marks where that
  // first header ends, so exactly those bytes are dropped.
  std::vector<uint8_t> run() {
    m_b.offsets.clear();
    const int headerSize = m_bos.size();
    body();
    std::vector<uint8_t> bytes(m_bos.array().data() + headerSize, m_bos.array().data() + m_bos.size());
    // The header of the asked version, by hand.
    std::vector<uint8_t> header = {'h', 'g', 'r', 'f', 0, 0};
    putInt16(header, 4, m_version);
    // The header grows with the version: 8 bytes below 180 (magic, version, data flags), 10 from
    // 180 with the platform, and 14 from 191 with the extra header value. Each field is resized in
    // first because the put functions only overwrite bytes that exist.
    if (m_version >= 191) {
      header.resize(header.size() + 4);
      putInt32(header, int(header.size()) - 4, m_b.headerValue);
    }
    header.resize(header.size() + 2);
    putInt16(header, int(header.size()) - 2, m_b.dataFlags);
    // Stays -1 when the version has no platform field, so that no "platform" offset is recorded
    // for it.
    int platformAt = -1;
    if (m_version >= 180) {
      header.resize(header.size() + 2);
      platformAt = int(header.size()) - 2;
      putInt16(header, platformAt, int(m_b.platform));
    }
    // Body offsets were noted against the stream's own header, so they move by the difference in
    // header length. The shift can be negative: were the stream's header 14 bytes, a version 170
    // file with its 8 would move each offset by -6.
    const int delta = int(header.size()) - headerSize;
    for (auto& o : m_b.offsets)
      o.second += delta;
    // Header fields are entered after the shift because their positions are already final; adding
    // them earlier would move them by delta too.
    m_b.offsets["version"] = 4;
    if (platformAt >= 0)
      m_b.offsets["platform"] = platformAt;
    header.insert(header.end(), bytes.begin(), bytes.end());
    return header;
  }

 private:
  SceneFileBuilder& m_b;
  int m_version;
  // Must stay declared before m_out: members are constructed in declaration order, and m_out
  // receives the address of this buffer.
  io::ByteArrayOutputStream m_bos;
  hgr::SceneOutputStream m_out;
  int m_check = 0;
  int m_node = 0;

  int pos() { return m_bos.size(); }
  // Records the position of the next byte to be written, so it has to come directly before the
  // write it names. Reusing a name replaces the earlier position.
  void mark(const std::string& name) { m_b.offsets[name] = pos(); }
  // Writes a numbered marker between sections. body() calls it ten times, giving check0 to check9
  // with values 0x12345600 to 0x12345609; a reader must count in the same order. Materials follow
  // textures with no marker between them.
  void check() {
    mark("check" + std::to_string(m_check));
    m_out.writeInt(0x12345600 + m_check);
    ++m_check;
  }
  void count(const char* name, size_t n) {
    mark(name);
    m_out.writeInt(int(n));
  }

  // Writes the part shared by all kinds of node. The key number runs on across meshes, cameras,
  // lights, dummies, lines and plain nodes, so "node5.parent" means the sixth node in the file,
  // whatever its kind. The id is written from version 191 on.
  void node(const NodeRecord& n) {
    const std::string key = "node" + std::to_string(m_node++);
    m_out.writeUTF(n.name.c_str());
    m_out.writeFloat3x4(n.transform);
    mark(key + ".flags");
    m_out.writeInt(n.flags);
    if (m_version >= 191)
      m_out.writeInt(n.id);
    mark(key + ".parent");
    m_out.writeInt(n.parent);
  }

  // Writes one primitive. The vertex and index counts come from the record's own fields and not
  // from the sizes of its data, so a test can make the two disagree.
  void primitive(const PrimitiveRecord& p, int i) {
    const std::string key = "primitive" + std::to_string(i);
    const bool wide = m_version >= 190;
    mark(key + ".vertices");
    wide ? m_out.writeInt(p.vertices) : m_out.writeShort(p.vertices);
    mark(key + ".indices");
    wide ? m_out.writeInt(p.indices) : m_out.writeShort(p.indices);
    mark(key + ".format");
    // Named entries replace only the format description. The arrays below still follow p.format,
    // so a file can announce a format that its data does not match.
    if (!p.formatNames.empty()) {
      m_out.writeByte(int(p.formatNames.size()));
      for (const auto& e : p.formatNames) {
        m_out.writeUTF(e.first.c_str());
        m_out.writeUTF(e.second.c_str());
      }
    } else {
      m_out.writeVertexFormat(p.format);
    }
    mark(key + ".material");
    m_out.writeShort(p.material);
    mark(key + ".type");
    m_out.writeShort(p.type);
    if (wide) {
      m_out.writeFloat4(p.positionScaleBias);
      m_out.writeFloat4(p.texCoordScaleBias);
    }
    // Arrays go out in DataType order, whatever order they were added in, and types absent from
    // p.format are skipped even if p.data has bytes for them.
    for (int t = 0; t < gr::VertexFormat::DT_SIZE; ++t) {
      const gr::VertexFormat::DataFormat df = p.format.getDataFormat(gr::VertexFormat::DataType(t));
      if (df == gr::VertexFormat::NONE)
        continue;
      // Below version 190 each array carries its own float and float4, written here as zeros; from
      // 190 on, the two float4 values above are written once per primitive instead.
      if (!wide) {
        m_out.writeFloat(0.f);
        m_out.writeFloat4(math::float4(0.f, 0.f, 0.f, 0.f));
      }
      // Zeros of the size the format calls for are the default. Bytes given in p.data are written
      // as they are, with no length check, so they may be shorter or longer than the format
      // implies.
      std::vector<uint8_t> data(size_t(p.vertices) * gr::VertexFormat::getDataSize(df), 0);
      auto it = p.data.find(t);
      if (it != p.data.end())
        data = it->second;
      if (!data.empty())
        m_out.write(data.data(), int(data.size()));
    }
    mark(key + ".indexdata");
    // Indices are stored low byte first: 0x0102 becomes 02 01. This is the opposite of putInt16,
    // so patching an index with that function would swap its bytes.
    for (uint16_t index : p.indexData) {
      const uint8_t le[2] = {uint8_t(index & 0xFF), uint8_t(index >> 8)};
      m_out.write(le, 2);
    }
    mark(key + ".usedbones");
    m_out.writeByte(int(p.usedBones.size()));
    if (!p.usedBones.empty())
      m_out.write(p.usedBones.data(), int(p.usedBones.size()));
  }

  // Writes a key sequence in the layout used below version 192. A null sequence becomes an empty
  // one with zero keys, a valid format name, scale 1 and zero bias, so that the fields stay in
  // step for the reader.
  void oldSequence(const hgr::KeyframeSequence* s) {
    if (!s) {
      m_out.writeInt(0);
      m_out.writeUTF("V3_32");
      m_out.writeFloat(1.f);
      m_out.writeFloat4(math::float4(0.f, 0.f, 0.f, 0.f));
      return;
    }
    m_out.writeInt(s->keys());
    m_out.writeUTF(gr::VertexFormat::toString(s->format()));
    m_out.writeFloat(s->scale());
    m_out.writeFloat4(s->bias());
    const int bytes = gr::VertexFormat::getDataSize(s->format(), s->keys());
    if (s->keys() > 0 && bytes > 0)
      m_out.write(s->data(), bytes);
  }

  // Picks the layout by version: from 193 the stream writes the whole animation, at 192 a flag
  // selects timed or keyframed lists, and below that three old sequences follow. Below 193 the
  // pointer is used without a null check, so a record needs either an animation or raw bytes.
  void animation(const hgr::TransformAnimation* a) {
    if (m_version >= 193) {
      m_out.writeTransformAnimation(a);
      return;
    }
    m_out.writeByte(a->positionKeyRate());
    m_out.writeByte(a->rotationKeyRate());
    m_out.writeByte(a->scaleKeyRate());
    m_out.writeByte(int(a->endBehaviour()));
    if (m_version >= 192) {
      // Timed only if there is no position sequence but there is a position list. The flag covers
      // positions and scales together; rotations are a keyframe sequence in both branches.
      const bool timed = !a->positionSequence() && a->positionAnim();
      m_out.writeBoolean(timed);
      if (timed) {
        m_out.writeFloat3Anim(a->positionAnim());
        m_out.writeKeyframeSequence(a->rotationSequence());
        m_out.writeFloat3Anim(a->scaleAnim());
      } else {
        m_out.writeKeyframeSequence(a->positionSequence());
        m_out.writeKeyframeSequence(a->rotationSequence());
        m_out.writeKeyframeSequence(a->scaleSequence());
      }
      return;
    }
    // There is no place for timed lists in this layout. An animation that has only a position list
    // is written with an empty position sequence, which is why sample() uses timed keys from 192
    // on.
    oldSequence(a->positionSequence());
    oldSequence(a->rotationSequence());
    oldSequence(a->scaleSequence());
  }

  // Section order is the file format itself. The node sections must keep the order meshes,
  // cameras, lights, dummies, lines, plain nodes, as nodeIndexOfPlainNode() and the name list for
  // default animations rely on it.
  void body() {
    mark("fog");
    m_out.writeByte(m_b.fogType);
    m_out.writeFloat(m_b.fogStart);
    m_out.writeFloat(m_b.fogEnd);
    m_out.writeFloat3(m_b.fogColor);

    check();
    count("textures", m_b.textures.size());
    for (size_t i = 0; i < m_b.textures.size(); ++i) {
      m_out.writeUTF(m_b.textures[i].name.c_str());
      mark("texture" + std::to_string(i) + ".type");
      m_out.writeInt(m_b.textures[i].type);
    }

    count("materials", m_b.materials.size());
    for (size_t i = 0; i < m_b.materials.size(); ++i) {
      const MaterialRecord& m = m_b.materials[i];
      m_out.writeUTF(m.name.c_str());
      m_out.writeUTF(m.shader.c_str());
      m_out.writeInt(m.flags);
      m_out.writeByte(int(m.textures.size()));
      for (size_t k = 0; k < m.textures.size(); ++k) {
        m_out.writeUTF(m.textures[k].first.c_str());
        // Marked after the parameter name, so the offset points at the two-byte texture number
        // itself and can be patched with putInt16.
        mark("material" + std::to_string(i) + ".texture" + std::to_string(k));
        m_out.writeShort(m.textures[k].second);
      }
      m_out.writeByte(int(m.vectors.size()));
      for (const auto& v : m.vectors) {
        m_out.writeUTF(v.first.c_str());
        m_out.writeFloat4(v.second);
      }
      m_out.writeByte(int(m.floats.size()));
      for (const auto& f : m.floats) {
        m_out.writeUTF(f.first.c_str());
        m_out.writeFloat(f.second);
      }
    }

    check();
    count("primitives", m_b.primitives.size());
    for (size_t i = 0; i < m_b.primitives.size(); ++i)
      primitive(m_b.primitives[i], int(i));

    check();
    count("meshes", m_b.meshes.size());
    for (size_t i = 0; i < m_b.meshes.size(); ++i) {
      const MeshRecord& m = m_b.meshes[i];
      const std::string key = "mesh" + std::to_string(i);
      node(m.node);
      m_out.writeInt(int(m.primitives.size()));
      for (size_t k = 0; k < m.primitives.size(); ++k) {
        mark(key + ".primitive" + std::to_string(k));
        m_out.writeInt(m.primitives[k]);
      }
      mark(key + ".bones");
      m_out.writeInt(int(m.bones.size()));
      for (size_t k = 0; k < m.bones.size(); ++k) {
        mark(key + ".bone" + std::to_string(k));
        m_out.writeInt(m.bones[k].first);
        m_out.writeFloat3x4(m.bones[k].second);
      }
    }

    check();
    count("cameras", m_b.cameras.size());
    for (size_t i = 0; i < m_b.cameras.size(); ++i) {
      const CameraRecord& c = m_b.cameras[i];
      const std::string key = "camera" + std::to_string(i);
      node(c.node);
      mark(key + ".front");
      m_out.writeFloat(c.front);
      mark(key + ".back");
      m_out.writeFloat(c.back);
      mark(key + ".fov");
      m_out.writeFloat(c.fov);
    }

    check();
    count("lights", m_b.lights.size());
    for (size_t i = 0; i < m_b.lights.size(); ++i) {
      const LightRecord& l = m_b.lights[i];
      const std::string key = "light" + std::to_string(i);
      node(l.node);
      m_out.writeFloat3(l.color);
      // These two floats have no field in LightRecord and are always zero, but they hold the place
      // between the colour and the attenuation range.
      m_out.writeFloat(0.f);
      m_out.writeFloat(0.f);
      m_out.writeFloat(l.attenStart);
      m_out.writeFloat(l.attenEnd);
      mark(key + ".inner");
      m_out.writeFloat(l.inner);
      mark(key + ".outer");
      m_out.writeFloat(l.outer);
      mark(key + ".type");
      m_out.writeByte(l.type);
    }

    check();
    count("dummies", m_b.dummies.size());
    for (const DummyRecord& d : m_b.dummies) {
      node(d.node);
      m_out.writeFloat3(d.boxMin);
      m_out.writeFloat3(d.boxMax);
    }

    check();
    count("lines", m_b.lineSets.size());
    for (size_t i = 0; i < m_b.lineSets.size(); ++i) {
      const LinesRecord& l = m_b.lineSets[i];
      const std::string key = "lines" + std::to_string(i);
      node(l.node);
      // Both counts come before either list, so a reader knows the two sizes before the first
      // point.
      mark(key + ".lines");
      m_out.writeInt(int(l.lines.size()));
      mark(key + ".paths");
      m_out.writeInt(int(l.paths.size()));
      for (const auto& line : l.lines) {
        m_out.writeFloat3(line.first);
        m_out.writeFloat3(line.second);
      }
      for (const auto& p : l.paths) {
        m_out.writeInt(p.first);
        m_out.writeInt(p.second);
      }
    }

    check();
    count("nodes", m_b.nodes.size());
    for (const NodeRecord& n : m_b.nodes)
      node(n);

    check();
    // A copy, so that the default animations added below go into the file without being left in
    // the builder, where a later build would take them for given ones.
    std::vector<AnimationRecord> animations = m_b.animations;
    // Given animations switch the defaults off entirely; they are not topped up for nodes that
    // lack one. Each default has one position key at the origin, one identity rotation key and no
    // scale keys.
    if (animations.empty() && m_b.animateEveryNode) {
      std::vector<std::string> names;
      for (const MeshRecord& r : m_b.meshes) names.push_back(r.node.name);
      for (const CameraRecord& r : m_b.cameras) names.push_back(r.node.name);
      for (const LightRecord& r : m_b.lights) names.push_back(r.node.name);
      for (const DummyRecord& r : m_b.dummies) names.push_back(r.node.name);
      for (const LinesRecord& r : m_b.lineSets) names.push_back(r.node.name);
      for (const NodeRecord& r : m_b.nodes) names.push_back(r.name);
      for (const std::string& name : names)
        animations.push_back({name, keyframeAnimation({math::float3(0.f, 0.f, 0.f)}, {math::float4(0.f, 0.f, 0.f, 1.f)}, {}), {}});
    }
    count("animations", animations.size());
    for (size_t i = 0; i < animations.size(); ++i) {
      const AnimationRecord& a = animations[i];
      mark("animation" + std::to_string(i) + ".name");
      m_out.writeUTF(a.name.c_str());
      // This offset lies just past the name, at the first byte of the animation data, while the
      // ".name" offset lies at the name's start.
      mark("animation" + std::to_string(i));
      // Raw bytes win over the animation object and are written unchanged, whatever the version.
      if (!a.raw.empty())
        m_out.write(a.raw.data(), int(a.raw.size()));
      else
        animation(a.animation);
    }

    check();
    mark("properties");
    if (m_b.properties.empty()) {
      m_out.writeInt(0);
    } else {
      // In the given order (a property set would write them in its table order).
      m_out.writeInt(int(m_b.properties.size()));
      for (const auto& p : m_b.properties) {
        m_out.writeUTF(p.first.c_str());
        m_out.writeUTF(p.second.c_str());
      }
    }
  }
};

}  // namespace

// Builds a primitive from full float positions and optional texture coordinates, of which only x
// and y are kept. Four positions give 48 bytes and four coordinates 32. The coordinates should
// match the positions in number, as the vertex count is taken from the positions alone.
PrimitiveRecord PrimitiveRecord::triangles(const std::vector<math::float3>& positions,
                                           const std::vector<math::float4>& texCoords,
                                           std::vector<uint16_t> indices) {
  PrimitiveRecord p;
  p.vertices = int(positions.size());
  p.format.addPosition(gr::VertexFormat::V3_32);
  std::vector<float> xyz;
  for (const math::float3& v : positions) {
    xyz.push_back(v.x);
    xyz.push_back(v.y);
    xyz.push_back(v.z);
  }
  p.data[gr::VertexFormat::DT_POSITION] = rawFloats(xyz);
  if (!texCoords.empty()) {
    p.format.addTextureCoordinate(gr::VertexFormat::V2_32);
    std::vector<float> uv;
    for (const math::float4& t : texCoords) {
      uv.push_back(t.x);
      uv.push_back(t.y);
    }
    p.data[gr::VertexFormat::DT_TEX0] = rawFloats(uv);
  }
  // Without indices the vertices are used in order: three positions give 0, 1, 2.
  if (indices.empty())
    for (size_t i = 0; i < positions.size(); ++i)
      indices.push_back(uint16_t(i));
  p.indexData = indices;
  p.indices = int(indices.size());
  p.type = 3;
  return p;
}

// Changes the builder, since the run clears and refills offsets, but leaves the records alone, so
// it can be called again after editing them.
std::vector<uint8_t> SceneFileBuilder::build() {
  Writer w(*this, version);
  return w.run();
}

// Builds before opening the file, so an exception while building leaves an existing file
// untouched. An unopenable path throws std::runtime_error.
void SceneFileBuilder::write(const std::string& path) {
  const std::vector<uint8_t> bytes = build();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    throw std::runtime_error("cannot write " + path);
  if (!bytes.empty())
    std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A small scene with one entry in each node section. The nodes are numbered box 0, cam 1, lamp 2,
// marker 3, wire 4 and group 5, and the parent and bone numbers below depend on that.
SceneFileBuilder SceneFileBuilder::sample(int version) {
  SceneFileBuilder b;
  b.version = version;
  b.platform = version < 180 ? gr::Context::PLATFORM_DX : gr::Context::PLATFORM_GL2;
  b.fogType = 1;
  b.fogStart = 2.f;
  b.fogEnd = 40.f;
  b.textures = {{"wall.tga", 0}, {"sky.dds", 1}};
  MaterialRecord m;
  m.name = "stone";
  m.shader = "diffuse";
  m.textures = {{"BASEMAP", 0}};
  m.vectors = {{"AMBIENT", math::float4(0.1f, 0.2f, 0.3f, 1.f)}};
  m.floats = {{"SHININESS", 8.f}};
  b.materials.push_back(m);
  b.primitives.push_back(PrimitiveRecord::triangles(
      {math::float3(0, 0, 0), math::float3(2, 0, 0), math::float3(0, 2, 0), math::float3(2, 2, 0)},
      {math::float4(0, 0, 0, 0), math::float4(1, 0, 0, 0), math::float4(0, 1, 0, 0), math::float4(1, 1, 0, 0)},
      {0, 1, 2, 2, 1, 3}));
  b.primitives[0].usedBones = {0};
  MeshRecord mesh;
  mesh.node.name = "box";
  // Node 5 is "group", the first plain node after five others. Adding a node to an earlier section
  // would mean changing this number, the bone's and the marker's.
  mesh.node.parent = 5;
  mesh.primitives = {0};
  mesh.bones = {{5, math::float3x4(1.f)}};
  b.meshes.push_back(mesh);
  CameraRecord camera;
  camera.node.name = "cam";
  camera.node.transform.setTranslation(math::float3(0, 0, -10));
  b.cameras.push_back(camera);
  LightRecord light;
  light.node.name = "lamp";
  light.node.flags = 1 | (2 << 2);
  b.lights.push_back(light);
  DummyRecord dummy;
  dummy.node.name = "marker";
  dummy.node.parent = 5;
  b.dummies.push_back(dummy);
  LinesRecord lines;
  lines.node.name = "wire";
  lines.lines = {{math::float3(0, 0, 0), math::float3(1, 0, 0)}, {math::float3(0, 1, 0), math::float3(0, 1, 5)}};
  lines.paths = {{0, 1}};
  b.lineSets.push_back(lines);
  NodeRecord group;
  group.name = "group";
  group.id = 5;
  b.nodes.push_back(group);
  const char* names[] = {"box", "cam", "lamp", "marker", "wire", "group"};
  for (int i = 0; i < 6; ++i) {
    // From 192 on, the last node, "group", gets timed position keys, so one file covers both kinds
    // of animation; the fourth component runs 0, 0.5, 1 up to the end time of 1.
    if (i == 5 && version >= 192)
      b.animations.push_back({names[i], timedAnimation({math::float4(0, 0, 0, 0), math::float4(1, 0, 0, 0.5f),
                                                        math::float4(1, 1, 0, 1.f)}, 1.f), {}});
    else
      b.animations.push_back({names[i], keyframeAnimation({math::float3(0, 0, 0), math::float3(1, 2, 3),
                                                           math::float3(2, 2, 2)},
                                                          {math::float4(0, 0, 0, 1), math::float4(0, 0, 0, 1)},
                                                          {math::float3(1, 1, 1)}), {}});
  }
  b.properties = {{"box", "perspectivecorrection = 50\nbillboard = 1\n"}, {"group", "-- nothing\n"}};
  return b;
}

// Appends a one-triangle mesh with its own primitive, and a material only if there is none yet. A
// new mesh pushes later nodes up: on sample(), nodeIndexOfPlainNode(0) goes from 5 to 6, while
// parent numbers already stored stay as they are.
void SceneFileBuilder::addTriangleMesh(const std::string& name, int parent) {
  if (materials.empty()) {
    MaterialRecord m;
    m.name = "m";
    m.shader = "shader";
    materials.push_back(m);
  }
  primitives.push_back(PrimitiveRecord::triangles(
      {math::float3(0.f, 0.f, 0.f), math::float3(1.f, 0.f, 0.f), math::float3(0.f, 1.f, 0.f)}));
  MeshRecord mesh;
  mesh.node.name = name;
  mesh.node.parent = parent;
  mesh.primitives.push_back(int(primitives.size()) - 1);
  meshes.push_back(mesh);
}

// Plain nodes are written last, so their numbers start after all the others. The result holds for
// the current records and changes when a node is added to an earlier section.
int SceneFileBuilder::nodeIndexOfPlainNode(int i) const {
  return int(meshes.size() + cameras.size() + lights.size() + dummies.size() + lineSets.size()) + i;
}

int SceneFileBuilder::nodeCount() const { return nodeIndexOfPlainNode(int(nodes.size())); }

// Throws for a name the latest build did not record, such as any name before the first build or
// "platform" below version 180.
int SceneFileBuilder::at(const std::string& name) const {
  auto it = offsets.find(name);
  if (it == offsets.end())
    throw std::runtime_error("no offset recorded for " + name);
  return it->second;
}

// Overwrites four bytes, high byte first. The vector never grows: a position past the end throws
// std::out_of_range, though bytes before it may already have been changed.
void putInt32(std::vector<uint8_t>& bytes, int offset, int32_t value) {
  const uint32_t v = uint32_t(value);
  bytes.at(size_t(offset)) = uint8_t(v >> 24);
  bytes.at(size_t(offset) + 1) = uint8_t(v >> 16);
  bytes.at(size_t(offset) + 2) = uint8_t(v >> 8);
  bytes.at(size_t(offset) + 3) = uint8_t(v);
}

void putInt16(std::vector<uint8_t>& bytes, int offset, int value) {
  bytes.at(size_t(offset)) = uint8_t(uint32_t(value) >> 8);
  bytes.at(size_t(offset) + 1) = uint8_t(value);
}

// Copies the bit pattern and stores it high byte first, so 1.0 becomes 3F 80 00 00.
void putFloat(std::vector<uint8_t>& bytes, int offset, float value) {
  int32_t v;
  std::memcpy(&v, &value, 4);
  putInt32(bytes, offset, v);
}

// Keeps the low eight bits, so 256 is stored as 0 and -1 as 255.
void putByte(std::vector<uint8_t>& bytes, int offset, int value) { bytes.at(size_t(offset)) = uint8_t(value); }

// Packs floats low byte first, as vertex data needs: 1.0 becomes 00 00 80 3F, the reverse of
// putFloat.
std::vector<uint8_t> rawFloats(const std::vector<float>& values) {
  std::vector<uint8_t> out;
  for (float f : values) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    for (int k = 0; k < 4; ++k)
      out.push_back(uint8_t(v >> (8 * k)));
  }
  return out;
}

// Makes a repeating animation with a rate of 10 for all three tracks. Position and rotation
// sequences are created even for empty lists, while empty scales leave a null sequence.
lang::Ptr<hgr::TransformAnimation> keyframeAnimation(const std::vector<math::float3>& positions,
                                                     const std::vector<math::float4>& rotations,
                                                     const std::vector<math::float3>& scales) {
  lang::Ptr<hgr::KeyframeSequence> p = new hgr::KeyframeSequence(int(positions.size()), gr::VertexFormat::V3_32);
  for (size_t i = 0; i < positions.size(); ++i)
    p->setKeyframe(int(i), math::float4(positions[i].x, positions[i].y, positions[i].z, 0.f));
  lang::Ptr<hgr::KeyframeSequence> r = new hgr::KeyframeSequence(int(rotations.size()), gr::VertexFormat::V4_32);
  for (size_t i = 0; i < rotations.size(); ++i)
    r->setKeyframe(int(i), rotations[i]);
  lang::Ptr<hgr::KeyframeSequence> s;
  if (!scales.empty()) {
    s = new hgr::KeyframeSequence(int(scales.size()), gr::VertexFormat::V3_32);
    for (size_t i = 0; i < scales.size(); ++i)
      s->setKeyframe(int(i), math::float4(scales[i].x, scales[i].y, scales[i].z, 0.f));
  }
  return new hgr::TransformAnimation(hgr::TransformAnimation::REPEAT, p.ptr(), r.ptr(), s.ptr(), 10, 10, 10);
}

// Makes an animation whose positions are a timed list instead of a sequence, with a single
// identity rotation key and no scale.
lang::Ptr<hgr::TransformAnimation> timedAnimation(const std::vector<math::float4>& positions, float endTime) {
  lang::Array<math::float4> keys;
  for (const math::float4& k : positions)
    keys.add(k);
  lang::Ptr<hgr::TransformAnimation::Float3Anim> list = new hgr::TransformAnimation::Float3Anim(keys);
  lang::Ptr<hgr::KeyframeSequence> r = new hgr::KeyframeSequence(1, gr::VertexFormat::V4_32);
  r->setKeyframe(0, math::float4(0.f, 0.f, 0.f, 1.f));
  return new hgr::TransformAnimation(hgr::TransformAnimation::REPEAT, list.ptr(), r.ptr(), nullptr, 10, 10, 10,
                                     endTime);
}

}  // namespace hgrtest
