/*
 * Serialises scene objects into a binary stream. The constructor writes the file header, so it
 * comes before the records, which follow in the order of the calls. Objects refer to each other by
 * index into lists the caller passes in, and a primitive, bone or shader that is not in its list
 * raises an IOException. Each node kind starts with the common writeNode() record and appends its
 * own fields. Animation keys go through writeArray16(), which packs longer tracks to 16 bits per
 * component.
 */
#include <hgr/SceneOutputStream.h>

#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <hgr/Camera.h>
#include <hgr/Dummy.h>
#include <hgr/KeyframeSequence.h>
#include <hgr/Light.h>
#include <hgr/Lines.h>
#include <hgr/Mesh.h>
#include <hgr/Node.h>
#include <hgr/SceneInputStream.h>
#include <hgr/UserPropertySet.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <stddef.h>
#include <stdint.h>

namespace hgr
{

SceneOutputStream::SceneOutputStream( io::OutputStream* out, int dataFlags, gr::Context::PlatformType platform,
	int headerValue ) :
	io::DataOutputStream( out ),
	m_dataFlags( dataFlags )
{
	write( "hgrf", 4 );
	writeShort( VERSION );
	writeInt( headerValue );
	writeShort( dataFlags );
	writeShort( int(platform) );
}

SceneOutputStream::~SceneOutputStream()
{
}

void SceneOutputStream::writeFloat3( const math::float3& v )
{
	writeFloat( v.x );
	writeFloat( v.y );
	writeFloat( v.z );
}

void SceneOutputStream::writeFloat4( const math::float4& v )
{
	writeFloat( v.x );
	writeFloat( v.y );
	writeFloat( v.z );
	writeFloat( v.w );
}

void SceneOutputStream::writeQuaternion( const math::quaternion& q )
{
	writeFloat( q.x );
	writeFloat( q.y );
	writeFloat( q.z );
	writeFloat( q.w );
}

void SceneOutputStream::writeFloat3x4( const math::float3x4& tm )
{
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 4; ++c)
			writeFloat( SceneInputStream::snap(tm(r, c)) );
}

void SceneOutputStream::writeVertexFormat( const gr::VertexFormat& format )
{
	// The count precedes the list, so the elements in use are counted first. Both loops must skip
	// NONE by the same test, or the count would disagree with the name pairs that follow.
	int elements = 0;
	for (int t = 0; t < gr::VertexFormat::DT_SIZE; ++t)
		if (format.getDataFormat(gr::VertexFormat::DataType(t)) != gr::VertexFormat::NONE)
			++elements;
	writeByte( elements );
	for (int t = 0; t < gr::VertexFormat::DT_SIZE; ++t)
	{
		const gr::VertexFormat::DataType dt = gr::VertexFormat::DataType( t );
		const gr::VertexFormat::DataFormat df = format.getDataFormat( dt );
		if (df == gr::VertexFormat::NONE)
			continue;
		writeUTF( gr::VertexFormat::toString(dt) );
		writeUTF( gr::VertexFormat::toString(df) );
	}
}

void SceneOutputStream::writeNode( Node* node, const lang::Array<Node*>& nodes )
{
	// -1 stands for a parent that is absent or not listed. That is accepted for a root and for a
	// node directly under the scene; another unlisted parent throws before any of the record is
	// written.
	int parentIndex = -1;
	Node* parent = node->parent();
	if (parent)
	{
		parentIndex = nodes.indexOf( parent );
		if (parentIndex < 0 && parent->classId() != Node::NODE_SCENE)
			lang::throwError( io::IOException(lang::Format(
				"Parent node of {0} not in global node list in scene file \"{1}\"", node->name(), toString())) );
	}
	writeUTF( node->name() );
	writeFloat3x4( node->transform() );
	// The flags are cut to 16 bits and sign-extended: 0x8001 goes out as the int 0xFFFF8001.
	writeInt( int(int16_t(node->m_flags)) );
	writeInt( node->id() );
	writeInt( parentIndex );
}

void SceneOutputStream::writeMesh( Mesh* mesh, const lang::Array<gr::Primitive*>& primitives,
	const lang::Array<Node*>& nodes )
{
	writeNode( mesh, nodes );
	writeInt( mesh->primitives() );
	for (int i = 0; i < mesh->primitives(); ++i)
	{
		// The index has meaning only against the same list in the same order, so the list must not
		// change between writing primitives and meshes.
		const int index = primitives.indexOf( mesh->getPrimitive(i) );
		if (index < 0)
			lang::throwError( io::IOException(lang::Format(
				"Primitive of {0} not in global primitive list in scene file \"{1}\"", mesh->name(), toString())) );
		writeInt( index );
	}
	writeInt( mesh->bones() );
	for (int i = 0; i < mesh->bones(); ++i)
	{
		const int index = nodes.indexOf( mesh->getBone(i) );
		if (index < 0)
			lang::throwError( io::IOException(lang::Format(
				"Bone of {0} not in global node list in scene file \"{1}\"", mesh->name(), toString())) );
		writeInt( index );
		writeFloat3x4( mesh->getBoneInverseRestTransform(i) );
	}
}

void SceneOutputStream::writeCamera( Camera* camera, const lang::Array<Node*>& nodes )
{
	writeNode( camera, nodes );
	writeFloat( camera->front() );
	writeFloat( camera->back() );
	writeFloat( camera->horizontalFov() );
}

void SceneOutputStream::writeLight( Light* light, const lang::Array<Node*>& nodes )
{
	writeNode( light, nodes );
	writeFloat3( light->color() );
	// Two constant zeros fill fixed slots between the colour and the far attenuation range;
	// leaving them out would move every later field of the record.
	writeFloat( 0.f );
	writeFloat( 0.f );
	writeFloat( light->farAttenStart() );
	writeFloat( light->farAttenEnd() );
	writeFloat( light->innerCone() );
	writeFloat( light->outerCone() );
	writeByte( int(light->type()) );
}

void SceneOutputStream::writeDummy( Dummy* dummy, const lang::Array<Node*>& nodes )
{
	writeNode( dummy, nodes );
	writeFloat3( dummy->boxMin() );
	writeFloat3( dummy->boxMax() );
}

void SceneOutputStream::writeLines( Lines* lines, const lang::Array<Node*>& nodes )
{
	writeNode( lines, nodes );
	writeInt( lines->lines() );
	writeInt( lines->paths() );
	for (int i = 0; i < lines->lines(); ++i)
	{
		const Lines::Line& line = lines->getLine( i );
		writeFloat3( line.m_start );
		writeFloat3( line.m_end );
	}
	for (int i = 0; i < lines->paths(); ++i)
	{
		const Lines::Path& path = lines->getPath( i );
		writeInt( path.m_value0 );
		writeInt( path.m_value1 );
	}
}

void SceneOutputStream::writePrimitive( gr::Primitive* primitive, const lang::Array<gr::Shader*>& shaders )
{
	// The lock must cover each use of the vertex and index pointers below. As a scoped object it
	// is also released when one of the checks throws.
	gr::ContextObject::Lock lock( primitive, gr::ContextObject::LOCK_READ );
	const int vertices = primitive->vertices();
	const int indices = primitive->indices();
	const gr::VertexFormat& format = primitive->vertexFormat();

	const int material = shaders.indexOf( primitive->shader() );
	if (material < 0)
		lang::throwError( io::IOException(lang::Format(
			"Shader which was used in primitive is not listed in global shader list of scene file \"{0}\"",
			toString())) );

	writeInt( vertices );
	writeInt( indices );
	writeVertexFormat( format );
	writeShort( material );
	writeShort( int(primitive->type()) );
	writeFloat4( primitive->vertexPositionScaleBias() );
	writeFloat4( primitive->vertexTextureCoordinateScaleBias() );

	// Vertex data is stored one element type after another, in the order writeVertexFormat() lists
	// them. Stepping by pitch but writing size bytes leaves out the data between: with pitch 32
	// and a 12-byte position, 10 vertices give 120 bytes.
	for (int t = 0; t < gr::VertexFormat::DT_SIZE; ++t)
	{
		const gr::VertexFormat::DataType dt = gr::VertexFormat::DataType( t );
		const gr::VertexFormat::DataFormat df = format.getDataFormat( dt );
		if (df == gr::VertexFormat::NONE)
			continue;
		unsigned char* data = nullptr;
		int pitch = 0;
		primitive->getVertexDataPtr( dt, &data, &pitch );
		const int size = gr::VertexFormat::getDataSize( df );
		for (int i = 0; i < vertices; ++i)
			write( data + ptrdiff_t(i) * pitch, size );
	}

	if (indices > 0)
	{
		unsigned short* indexData = nullptr;
		int pitch = 0;
		const int indexSize = primitive->getIndexDataPtr( &indexData, &pitch );
		if (indexSize != 2)
			lang::throwError( io::IOException(lang::Format("Index size not 2 in scene file \"{0}\"", toString())) );
		write( indexData, indices * 2 );
		// Valid indices are 0 to vertices - 1. The test runs after the write, so a throw here
		// leaves the index data in the stream.
		for (int i = 0; i < indices; ++i)
			if (int(indexData[i]) >= vertices)
				lang::throwError( io::IOException(lang::Format(
					"Wrote out-of-bounds index data in scene file \"{0}\"", toString())) );
	}

	const int usedBones = primitive->usedBones();
	writeByte( usedBones );
	if (usedBones > 0)
		write( primitive->usedBoneArray(), usedBones );
}

// Stores count keys of dim floats; dim may be at most 4, the size of the range arrays. Up to two
// keys go out as plain floats, since the range alone takes as much room as two keys. Longer tracks
// get a minimum and maximum per component, then 16-bit fractions of that range: three keys of dim
// 3 take 24 + 18 = 42 bytes. With count 0 nothing is written and values is not read.
void SceneOutputStream::writeArray16( const float* values, int count, int dim )
{
	if (count <= 2)
	{
		for (int i = 0; i < count * dim; ++i)
			writeFloat( values[i] );
		return;
	}
	float mn[4];
	float mx[4];
	for (int k = 0; k < dim; ++k)
	{
		mn[k] = values[k];
		mx[k] = values[k];
	}
	for (int i = 1; i < count; ++i)
		for (int k = 0; k < dim; ++k)
		{
			const float v = values[i * dim + k];
			if (v < mn[k])
				mn[k] = v;
			if (v > mx[k])
				mx[k] = v;
		}
	// A nearly constant component gets a tiny range to divide by. For larger values the addition
	// is lost in float rounding, as 5 + 1e-10 is still 5; the limits then stay equal and the test
	// below keeps q at 0, which stands for the minimum.
	for (int k = 0; k < dim; ++k)
		if (mx[k] - mn[k] < 1e-10f)
			mx[k] = mn[k] + 1e-10f;
	for (int k = 0; k < dim; ++k)
		writeFloat( mn[k] );
	for (int k = 0; k < dim; ++k)
		writeFloat( mx[k] );

	lang::Array<unsigned char> bytes( count * dim * 2 );
	unsigned char* p = bytes.data();
	for (int i = 0; i < count; ++i)
		for (int k = 0; k < dim; ++k, p += 2)
		{
			int q = 0;
			if (mx[k] != mn[k])
			{
				const float f = (values[i * dim + k] - mn[k]) / (mx[k] - mn[k]) * 65535.f;
				// Truncated, held to 0..65535 (NaN gives 0).
				if (f >= 65535.f)
					q = 65535;
				else if (f > 0.f)
					q = int(f);
			}
			// High byte first. In a range of 0 to 10 the value 2.5 gives 0.25 * 65535 = 16383.75,
			// truncated to 16383, so the bytes are 0x3F 0xFF.
			p[0] = (unsigned char)(q >> 8);
			p[1] = (unsigned char)(q & 0xFF);
		}
	write( bytes.data(), bytes.size() );
}

void SceneOutputStream::writeFloat3Array16( const math::float3* values, int count )
{
	static_assert( sizeof(math::float3) == 3 * sizeof(float), "float3 is three packed floats" );
	// An empty array may come with a null pointer, so values is not dereferenced then.
	writeArray16( count > 0 ? &values->x : nullptr, count, 3 );
}

void SceneOutputStream::writeFloat4Array16( const math::float4* values, int count )
{
	static_assert( sizeof(math::float4) == 4 * sizeof(float), "float4 is four packed floats" );
	writeArray16( count > 0 ? &values->x : nullptr, count, 4 );
}

void SceneOutputStream::writeKeyframeSequence( const KeyframeSequence* sequence )
{
	if (!sequence)
	{
		writeInt( 0 );
		writeInt( 3 );
		return;
	}
	const gr::VertexFormat::DataFormat df = sequence->format();
	if (df != gr::VertexFormat::V3_32 && df != gr::VertexFormat::V4_32)
		lang::throwError( io::IOException(lang::Format(
			"writeKeyframeSequence supports only V3_32 and V4_32 (tried to write {0})",
			lang::String(gr::VertexFormat::toString(df)))) );
	const int dim = df == gr::VertexFormat::V3_32 ? 3 : 4;
	writeInt( sequence->keys() );
	writeInt( dim );
	// The key buffer is read as packed floats, dim per key, which is why other formats are refused
	// above.
	writeArray16( reinterpret_cast<const float*>(sequence->data()), sequence->keys(), dim );
}

void SceneOutputStream::writeFloat3Anim( const TransformAnimation::Float3Anim* anim )
{
	const int keys = anim ? anim->keys() : 0;
	writeInt( keys );
	// The time in w is packed along with x, y and z. In a track of three or more keys it is
	// therefore rounded down to a step of the time range: for 0 to 2 seconds, 2 / 65535.
	if (keys > 0)
		writeFloat4Array16( anim->m_keys.data(), keys );
}

void SceneOutputStream::writeTransformAnimation( const TransformAnimation* animation )
{
	writeByte( animation->positionKeyRate() );
	writeByte( animation->rotationKeyRate() );
	writeByte( animation->scaleKeyRate() );
	writeByte( int(animation->endBehaviour()) );
	// The position track alone picks the layout, and the boolean tells a reader which one follows.
	const bool timed = !animation->positionSequence() && animation->positionAnim();
	writeBoolean( timed );
	if (timed)
	{
		writeFloat3Anim( animation->positionAnim() );
		writeKeyframeSequence( animation->rotationSequence() );
		writeFloat3Anim( animation->scaleAnim() );
		// Timed keys do not imply a duration, so the end time is stored. For sequences it can be
		// derived from the position key count and rate.
		writeFloat( animation->endTime() );
	}
	else
	{
		writeKeyframeSequence( animation->positionSequence() );
		writeKeyframeSequence( animation->rotationSequence() );
		writeKeyframeSequence( animation->scaleSequence() );
	}
}

void SceneOutputStream::writeUserPropertySet( const UserPropertySet* set )
{
	if (!set)
	{
		writeInt( 0 );
		return;
	}
	writeInt( set->size() );
	for (UserPropertySet::Table::Iterator it = set->begin(); it; ++it)
	{
		writeUTF( it.key() );
		writeUTF( it.value() );
	}
}

} // hgr
