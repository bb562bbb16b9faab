#ifndef HGR_SCENEOUTPUTSTREAM_H
#define HGR_SCENEOUTPUTSTREAM_H

#include <gr/Context.h>
#include <gr/VertexFormat.h>
#include <hgr/TransformAnimation.h>
#include <io/DataOutputStream.h>
#include <lang/Array.h>
#include <math/float3.h>
#include <math/float3x4.h>
#include <math/float4.h>
#include <math/quaternion.h>

namespace gr
{
class Primitive;
class Shader;
}

namespace hgr
{

class Camera;
class Dummy;
class KeyframeSequence;
class Light;
class Lines;
class Mesh;
class Node;
class UserPropertySet;

/**
 * Writes scene files (version 193) record by record; the constructor writes
 * the header. There is no operation for the whole file: the caller writes
 * the fog, the check ids and the counts and calls the record writers in the
 * order of the file layout (see SceneInputStream and Scene).
 *
 * Indices in the records are positions in the lists the caller passes; an
 * object missing from its list throws io::IOException naming the stream.
 */
class SceneOutputStream : public io::DataOutputStream
{
public:
	/** Version written. */
	static constexpr int	VERSION = 193;

	/** Writes the header: "hgrf", VERSION, headerValue, dataFlags and platform. out is borrowed. */
	SceneOutputStream( io::OutputStream* out, int dataFlags, gr::Context::PlatformType platform, int headerValue );
	~SceneOutputStream() override;

	/** True when any bit of mask is set in the data flags. */
	bool			hasData( int mask ) const						{return (m_dataFlags & mask) != 0;}
	int				dataFlags() const								{return m_dataFlags;}

	void			writeFloat3( const math::float3& v );
	void			writeFloat4( const math::float4& v );
	/** x, y, z, w. */
	void			writeQuaternion( const math::quaternion& q );
	/** Twelve floats row by row, each snapped as the reader does. */
	void			writeFloat3x4( const math::float3x4& tm );
	/** Byte count of present elements, then their type and format names in type order. */
	void			writeVertexFormat( const gr::VertexFormat& format );

	/**
	 * Name, transform, flags (sign-extended), id and parent index: the
	 * parent's position in nodes, -1 for a node without a parent or directly
	 * below a scene that is not in the list.
	 * @exception io::IOException "Parent node of {0} not in global node list in scene file \"{1}\""
	 */
	void			writeNode( Node* node, const lang::Array<Node*>& nodes );
	/**
	 * Node record, primitive indices and bones.
	 * @exception io::IOException "Primitive of {0} not in global primitive list in scene file \"{1}\""
	 * @exception io::IOException "Bone of {0} not in global node list in scene file \"{1}\""
	 */
	void			writeMesh( Mesh* mesh, const lang::Array<gr::Primitive*>& primitives, const lang::Array<Node*>& nodes );
	/** Node record, front and back plane, horizontal field of view. */
	void			writeCamera( Camera* camera, const lang::Array<Node*>& nodes );
	/** Node record, colour, two zero floats, far attenuation, cones and type. */
	void			writeLight( Light* light, const lang::Array<Node*>& nodes );
	/** Node record and box. */
	void			writeDummy( Dummy* dummy, const lang::Array<Node*>& nodes );
	/** Node record, line and path counts, lines (without colours) and paths. */
	void			writeLines( Lines* lines, const lang::Array<Node*>& nodes );

	/**
	 * Counts, vertex format, material index (the position of the primitive's
	 * shader in shaders), type, scale-bias pairs, vertex data, indices and
	 * used bones.
	 * @exception io::IOException "Shader which was used in primitive is not listed in global shader list of scene file \"{0}\""
	 * @exception io::IOException "Index size not 2 in scene file \"{0}\""
	 * @exception io::IOException "Wrote out-of-bounds index data in scene file \"{0}\""
	 */
	void			writePrimitive( gr::Primitive* primitive, const lang::Array<gr::Shader*>& shaders );

	/**
	 * Rates, end behaviour, then the timed form (when there is no position
	 * sequence but a position list) or the keyframe form. A missing track is
	 * written without keys, so it reads back as the neutral value.
	 */
	void			writeTransformAnimation( const TransformAnimation* animation );
	/**
	 * Key count, dimension and the keys as an Array16 (the stored values;
	 * scale and bias are not written). Null writes a sequence without keys.
	 * @exception io::IOException "writeKeyframeSequence supports only V3_32 and V4_32 (tried to write {0})"
	 */
	void			writeKeyframeSequence( const KeyframeSequence* sequence );
	/** Key count and the keys as an Array16; null writes no keys. */
	void			writeFloat3Anim( const TransformAnimation::Float3Anim* anim );
	void			writeFloat3Array16( const math::float3* values, int count );
	void			writeFloat4Array16( const math::float4* values, int count );
	/** Count, then the pairs in table iteration order; null writes count 0. */
	void			writeUserPropertySet( const UserPropertySet* set );

private:
	int				m_dataFlags;

	void			writeArray16( const float* values, int count, int dim );

	SceneOutputStream( const SceneOutputStream& );
	SceneOutputStream& operator=( const SceneOutputStream& );
};

} // hgr

#endif
