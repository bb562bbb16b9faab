/*
 * Decodes the records of an hgrf scene file into nodes, primitives, animations and properties. The
 * constructor consumes the header and keeps the version, which decides the layout the later
 * readers expect. Each reader takes the next bytes of the stream, so callers must follow the file
 * order exactly. Large counts are compared with the bytes left before memory is allocated for
 * them, and data that fails a check raises DataCorruptedException. Vertex data and packed arrays
 * share one scratch buffer, whose content lasts only until the next such read.
 */
#include <hgr/SceneInputStream.h>

#include <hgr/Node.h>
#include <io/DataCorruptedException.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <math.h>
#include <string.h>

namespace hgr
{

namespace
{

/** Raw 16-bit indices and vertex data are stored in the byte order of the writing machine, little-endian. */
inline uint16_t loadBigEndian16( const uint8_t* p )
{
	// Packed array values, unlike the raw data, have the high byte first: bytes 0x12 and 0x34 give
	// 0x1234 on any machine.
	return uint16_t( (unsigned(p[0]) << 8) | unsigned(p[1]) );
}

} // namespace

// Reads the header in file order: tag, version, header value, data flags, platform. The header
// value is present from version 191 and the platform from 180; for lower versions the initial
// values above stand.
SceneInputStream::SceneInputStream( io::InputStream* in ) :
	io::DataInputStream( in ),
	m_version( 0 ),
	m_headerValue( DEFAULT_HEADER_VALUE ),
	m_dataFlags( 0 ),
	m_platform( int16_t(gr::Context::PLATFORM_DX) )
{
	char tag[4];
	readFully( tag, 4 );
	if (memcmp(tag, "hgrf", 4))
		lang::throwError( io::DataCorruptedException(lang::Format(
			"Scene file \"{0}\" does not start with 'hgrf' tag", toString())) );

	const int version = readShort();
	// The version is one number with two decimal digits for the minor part, so 192 is shown as
	// 1.92.
	if (version < MIN_VERSION || version > MAX_VERSION)
		lang::throwError( io::DataCorruptedException(lang::Format(
			"Scene file \"{0}\" is version {1}.{2}, should be {3}.{4}", toString(),
			version / 100, version % 100, MAX_VERSION / 100, MAX_VERSION % 100)) );
	m_version = int16_t(version);

	if (m_version >= 191)
		m_headerValue = readInt();
	m_dataFlags = uint16_t(readShort());
	if (m_version >= 180)
		m_platform = int16_t( readShort() );
}

// A number outside the enum comes back as PLATFORM_COUNT, so a caller comparing platforms sees a
// mismatch and not an invalid enum value.
gr::Context::PlatformType SceneInputStream::platform() const
{
	if (m_platform < 0 || m_platform >= gr::Context::PLATFORM_COUNT)
		return gr::Context::PLATFORM_COUNT;
	return gr::Context::PlatformType( m_platform );
}

SceneInputStream::~SceneInputStream()
{
}

// Calculates in 64 bits, since an int count times a record size can exceed an int: 100 million
// records of 52 bytes are 5.2 billion. If the stream cannot tell how much is left, the answer is
// yes, and the reads themselves have to notice the end.
bool SceneInputStream::canHold( long long count, long long bytesEach, long long fixedBytes ) const
{
	if (count < 0)
		return false;
	const int left = available();
	if (left < 0)
		return true;
	return fixedBytes + count * bytesEach <= (long long)left;
}

// bytesEach is the smallest size of a record, so passing means only that the count is possible;
// longer records can still run into the end of the data.
void SceneInputStream::checkCount( int count, int bytesEach ) const
{
	if (!canHold(count, bytesEach))
		throwRecordCount( count );
}

void SceneInputStream::throwRecordCount( int count ) const
{
	lang::throwError( io::DataCorruptedException(lang::Format(
		"Failed to load scene \"{0}\". Invalid record count ({1,d}).", toString(), count)) );
}

// Must be called before readArray16(), which does no checks of its own. For 10 vectors of 3 values
// it asks for 24 bytes of range and 60 of data, 84 in all; 2 vectors need 24 bytes of plain
// floats.
void SceneInputStream::checkArray16( int count, int dim ) const
{
	// Two vectors or fewer are plain floats; more are a min and a max vector and 16-bit values.
	const long long bytes = count <= 2 ? (long long)count * dim * 4 : 8LL * dim + (long long)count * dim * 2;
	if (count < 0 || count > MAX_ARRAY_COUNT || !canHold(1, bytes))
		throwRecordCount( count );
}

// One statement for each component fixes the order of the reads. As arguments of a single
// constructor call, they could be evaluated in another order.
math::float3 SceneInputStream::readFloat3()
{
	math::float3 v;
	v.x = readFloat();
	v.y = readFloat();
	v.z = readFloat();
	return v;
}

math::float4 SceneInputStream::readFloat4()
{
	math::float4 v;
	v.x = readFloat();
	v.y = readFloat();
	v.z = readFloat();
	v.w = readFloat();
	return v;
}

math::quaternion SceneInputStream::readQuaternion()
{
	math::quaternion q;
	q.x = readFloat();
	q.y = readFloat();
	q.z = readFloat();
	q.w = readFloat();
	return q;
}

// Makes values within 1e-4 of 0, 1 or -1 exact: 0.99995 becomes 1, while 0.0002 stays. NaN fails
// all three tests and is returned unchanged.
float SceneInputStream::snap( float value )
{
	if (fabsf(value) < 1e-4f)
		return 0.f;
	if (fabsf(value - 1.f) < 1e-4f)
		return 1.f;
	if (fabsf(value + 1.f) < 1e-4f)
		return -1.f;
	return value;
}

// The file stores three rows of four floats, 48 bytes, and all twelve go through snap().
math::float3x4 SceneInputStream::readFloat3x4()
{
	math::float3x4 tm;
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 4; ++c)
			tm(r, c) = snap( readFloat() );
	return tm;
}

// The parent is returned as an index into the caller's node list, as the parent may not have been
// read yet. The id is part of the record only from version 191.
void SceneInputStream::readNode( Node* node, int* parentIndex )
{
	node->setName( readUTF() );
	node->setTransform( readFloat3x4() );
	const int flags = readInt();
	// Bits 4 to 8 of the file's flags are dropped, and the class id that the node already has is
	// kept. Casts that rely on classId() depend on this.
	node->m_flags = uint16_t( (flags & 0xFE0F) | (node->m_flags & Node::NODE_CLASSID_MASK) );
	if (m_version >= 191)
		node->setID( readInt() );
	*parentIndex = readInt();
}

// Types and formats are stored as names and looked up one by one, so the file does not depend on
// the numeric values of the enums.
void SceneInputStream::readVertexFormat( gr::VertexFormat* format )
{
	*format = gr::VertexFormat();
	char typeName[256];
	char formatName[256];
	const int elements = readByte();
	for (int i = 0; i < elements; ++i)
	{
		readUTF( typeName, sizeof(typeName) );
		readUTF( formatName, sizeof(formatName) );
		const gr::VertexFormat::DataType type = gr::VertexFormat::toDataType( typeName );
		if (type == gr::VertexFormat::DT_SIZE)
			lang::throwError( io::DataCorruptedException(lang::Format(
				"Invalid vertex data type in \"{0}\": {1}", toString(), lang::String(typeName))) );
		const gr::VertexFormat::DataFormat df = gr::VertexFormat::toDataFormat( formatName );
		// NONE is refused as well as unknown names, because readPrimitive() takes it to mean that
		// an element is absent and has no data.
		if (df == gr::VertexFormat::DF_SIZE || df == gr::VertexFormat::NONE)
			lang::throwError( io::DataCorruptedException(lang::Format(
				"Invalid vertex data format in \"{0}\": {1}", toString(), lang::String(formatName))) );
		format->setDataFormat( type, df );
	}
}

// Reads and checks all sizes first, and only then creates the primitive and fills it. The material
// index is handed back as read, because only the caller knows how many materials there are.
lang::Ptr<gr::Primitive> SceneInputStream::readPrimitive( gr::Context* context, int* materialIndex )
{
	const bool wide = m_version >= 190;
	// Below version 190 the counts are shorts, and the mask makes them unsigned: 40000 would
	// otherwise come out as -25536.
	const int vertices = wide ? readInt() : (readShort() & 0xFFFF);
	if (vertices < 0 || vertices > 65535)
		lang::throwError( io::DataCorruptedException(lang::Format(
			"Failed to load scene \"{0}\". Invalid vertex count ({1,d}).", toString(), vertices)) );
	const int indices = wide ? readInt() : (readShort() & 0xFFFF);
	// The primitives keep a 16-bit index count.
	if (indices < 0 || indices > 65535)
		lang::throwError( io::DataCorruptedException(lang::Format(
			"Failed to load scene \"{0}\". Invalid face index count ({1,d}).", toString(), indices)) );

	gr::VertexFormat format;
	readVertexFormat( &format );
	*materialIndex = readShort();
	const int type = readShort();
	if (type < 0 || type > 6)
		lang::throwError( io::DataCorruptedException(lang::Format(
			"Failed to load scene \"{0}\". Primitive type ({1,d}) invalid", toString(), type)) );

	// Scale 1 and bias 0 change nothing. These values hold for versions without the two vectors,
	// and the bound calculation below uses them too.
	math::float4 posScaleBias( 1.f, 0.f, 0.f, 0.f );
	math::float4 texScaleBias( 1.f, 0.f, 0.f, 0.f );
	if (wide)
	{
		posScaleBias = readFloat4();
		texScaleBias = readFloat4();
	}

	// The whole vertex and index data must be in the file before anything is allocated.
	long long vertexBytes = 0;
	// Below version 190 each array is preceded by a scale and a four-float bias, 20 bytes. Thus
	// 100 positions of 12 bytes take 1200 bytes from version 190 and 1220 before it.
	for (int t = 0; t < gr::VertexFormat::DT_SIZE; ++t)
	{
		const gr::VertexFormat::DataFormat df = format.getDataFormat( gr::VertexFormat::DataType(t) );
		if (df != gr::VertexFormat::NONE)
			vertexBytes += (wide ? 0 : 20) + (long long)vertices * gr::VertexFormat::getDataSize(df);
	}
	if (!canHold(1, vertexBytes))
		lang::throwError( io::DataCorruptedException(lang::Format(
			"Failed to load scene \"{0}\". Invalid vertex count ({1,d}).", toString(), vertices)) );
	// The additional byte is the used-bone count that follows the indices.
	if (!canHold(indices, 2, vertexBytes + 1))
		lang::throwError( io::DataCorruptedException(lang::Format(
			"Failed to load scene \"{0}\". Invalid face index count ({1,d}).", toString(), indices)) );

	lang::Ptr<gr::Primitive> primitive = context->createPrimitive( gr::Primitive::PrimType(type), format,
		vertices, indices, gr::Context::USAGE_STATIC );
	// The arrays are read in the format that was asked for, so a primitive created with a
	// different one is refused, not converted.
	if (primitive->vertexFormat() != format)
		lang::throwError( io::DataCorruptedException(lang::Format(
			"Failed to load scene \"{0}\". Primitive vertex format ({1}) should be ({2})", toString(),
			format.toString(), primitive->vertexFormat().toString())) );

	// Stays in scope to the end of the method, so it covers the vertex writes as well as the index
	// data.
	gr::ContextObject::Lock lock( primitive, gr::ContextObject::LOCK_WRITE );
	if (wide)
	{
		primitive->setVertexPositionScaleBias( posScaleBias );
		primitive->setVertexTextureCoordinateScaleBias( texScaleBias );
	}

	// The arrays are stored in the order of the DataType enum, which need not be the order in
	// which the format listed them.
	for (int t = 0; t < gr::VertexFormat::DT_SIZE; ++t)
	{
		const gr::VertexFormat::DataType dt = gr::VertexFormat::DataType( t );
		const gr::VertexFormat::DataFormat df = format.getDataFormat( dt );
		if (df == gr::VertexFormat::NONE)
			continue;
		if (!wide)
		{
			// The scale and bias of the array are read only to move past them.
			readFloat();
			readFloat4();
		}
		const int bytes = vertices * gr::VertexFormat::getDataSize( df );
		m_scratch.resize( bytes > 0 ? bytes : 1 );
		readFully( m_scratch.data(), bytes );
		if (vertices > 0)
			primitive->setVertexData( dt, 0, m_scratch.data(), df, vertices );
		// The record holds no bound, so it is computed from the position bytes just read, while
		// they are still in the scratch buffer.
		if (dt == gr::VertexFormat::DT_POSITION)
		{
			math::float4 boundMin( 0.f, 0.f, 0.f, 0.f );
			math::float4 boundMax( 0.f, 0.f, 0.f, 0.f );
			float radius = 0.f;
			gr::VertexFormat::getBound( m_scratch.data(), df, vertices, posScaleBias, &boundMin, &boundMax, &radius );
			primitive->setBound( math::float3(boundMin.x, boundMin.y, boundMin.z),
				math::float3(boundMax.x, boundMax.y, boundMax.z), radius );
		}
	}

	if (indices > 0)
	{
		unsigned short* indexData = nullptr;
		int pitch = 0;
		// The indices are read straight into the primitive's own memory, which works only if it
		// stores them as 16-bit values.
		const int indexSize = primitive->getIndexDataPtr( &indexData, &pitch );
		if (indexSize != 2 || !indexData)
			lang::throwError( io::DataCorruptedException(lang::Format(
				"Failed to load scene \"{0}\". Invalid face index size ({1,d}).", toString(), indexSize)) );
		readFully( indexData, indices * 2 );
		// Each index must name an existing vertex: with 4 vertices, 0 to 3 pass. The number in the
		// message is the position in the index list.
		for (int i = 0; i < indices; ++i)
		{
			if (int(indexData[i]) >= vertices)
				lang::throwError( io::DataCorruptedException(lang::Format(
					"Failed to load scene \"{0}\". Invalid face vertex index (face {1,d}).", toString(), i)) );
		}
	}

	// A one-byte count cannot exceed the 256 entries of the array. Whether the numbers fit the
	// mesh is checked by the scene loader once the bones are known.
	const int usedBones = readByte();
	uint8_t bones[256];
	readFully( bones, usedBones );
	primitive->setUsedBones( bones, usedBones );
	return primitive;
}

// out needs room for count times dim floats, and dim may be at most 4, the size of the range
// arrays. Beyond two vectors, each component is a 16-bit fraction of its range: with minimum -1
// and maximum 3, a stored 0 gives -1, 65535 gives 3 and 32768 about 1.
void SceneInputStream::readArray16( float* out, int count, int dim )
{
	if (count <= 2)
	{
		for (int i = 0; i < count * dim; ++i)
			out[i] = readFloat();
		return;
	}
	float mn[4];
	float mx[4];
	for (int k = 0; k < dim; ++k)
		mn[k] = readFloat();
	for (int k = 0; k < dim; ++k)
		mx[k] = readFloat();
	// count is at most MAX_ARRAY_COUNT (checkArray16), so the size fits an int.
	const int bytes = int( (long long)count * dim * 2 );
	m_scratch.resize( bytes );
	readFully( m_scratch.data(), bytes );
	const uint8_t* p = m_scratch.data();
	const float step = 1.f / 65535.f;
	for (int i = 0; i < count; ++i)
	{
		for (int k = 0; k < dim; ++k, p += 2)
			out[i * dim + k] = float(loadBigEndian16(p)) * step * (mx[k] - mn[k]) + mn[k];
	}
}

// Decodes into plain floats first and copies them over, so unlike the float4 version it does not
// depend on how the vector type is laid out in memory.
void SceneInputStream::readFloat3Array16( lang::Array<math::float3>& out, int count )
{
	checkArray16( count, 3 );
	out.resize( count );
	if (count == 0)
		return;
	lang::Array<float> values( count * 3 );
	readArray16( values.data(), count, 3 );
	for (int i = 0; i < count; ++i)
		out[i] = math::float3( values[i*3], values[i*3+1], values[i*3+2] );
}

void SceneInputStream::readFloat4Array16( lang::Array<math::float4>& out, int count )
{
	checkArray16( count, 4 );
	out.resize( count );
	static_assert( sizeof(math::float4) == 4 * sizeof(float), "float4 is four packed floats" );
	if (count > 0)
		readArray16( &out.data()->x, count, 4 );
}

// From version 192 a sequence is a packed array of 3 or 4 components. Below that it is raw data in
// a named format with a scale and bias. Zero keys give an empty sequence in the first layout but
// null in the second, so callers must expect null.
lang::Ptr<KeyframeSequence> SceneInputStream::readKeyframeSequence()
{
	const int keys = readInt();
	if (m_version >= 192)
	{
		const int dim = readInt();
		if (dim != 3 && dim != 4)
			lang::throwError( io::DataCorruptedException(lang::Format(
				"Keyframe sequence in {0} dimension invalid ({1,d})", toString(), dim)) );
		checkArray16( keys, dim );
		lang::Ptr<KeyframeSequence> seq = new KeyframeSequence( keys,
			dim == 3 ? gr::VertexFormat::V3_32 : gr::VertexFormat::V4_32 );
		if (keys > 0)
			readArray16( reinterpret_cast<float*>(seq->data()), keys, dim );
		return seq;
	}

	char formatName[256];
	readUTF( formatName, sizeof(formatName) );
	const float scale = readFloat();
	const math::float4 bias = readFloat4();
	// Returns only after the format name, scale and bias are consumed, so the stream stands at the
	// next record.
	if (keys == 0)
		return nullptr;
	const gr::VertexFormat::DataFormat df = gr::VertexFormat::toDataFormat( formatName );
	if (df == gr::VertexFormat::DF_SIZE || df == gr::VertexFormat::NONE)
		lang::throwError( io::DataCorruptedException(lang::Format(
			"Invalid vertex data format in \"{0}\": {1}", toString(), lang::String(formatName))) );
	// Element sizes that are not a multiple of 4 are padded to 4 bytes in all.
	if (keys < 0 || keys > MAX_ARRAY_COUNT ||
		!canHold(1, ((long long)keys * gr::VertexFormat::getDataSize(df) + 3) & ~3LL))
		throwRecordCount( keys );
	lang::Ptr<KeyframeSequence> seq = new KeyframeSequence( keys, df );
	seq->setScale( scale );
	seq->setBias( bias );
	// The size test above includes the padding: 5 keys of 6 bytes are 30 bytes, and (30 + 3) & ~3
	// rounds that up to 32.
	readFully( seq->data(), gr::VertexFormat::getDataSize(df, keys) );
	return seq;
}

// Each key is read as four values. With zero keys the result is an empty animation, not null.
lang::Ptr<TransformAnimation::Float3Anim> SceneInputStream::readFloat3Anim()
{
	const int keys = readInt();
	lang::Ptr<TransformAnimation::Float3Anim> anim = new TransformAnimation::Float3Anim;
	readFloat4Array16( anim->m_keys, keys );
	return anim;
}

lang::Ptr<TransformAnimation> SceneInputStream::readTransformAnimation()
{
	const int positionRate = readByte();
	const int rotationRate = readByte();
	const int scaleRate = readByte();
	const int endBehaviour = readByte();
	if (endBehaviour > 3)
		lang::throwError( io::DataCorruptedException(lang::Format(
			"Failed to load scene \"{0}\". Invalid transform animation end behaviour ({1,d}).", toString(),
			endBehaviour)) );
	const TransformAnimation::BehaviourType behaviour = TransformAnimation::BehaviourType( endBehaviour );

	// The flag is in the file only from version 192. The version test must stay on the left, or a
	// byte of the key data would be consumed in lower versions.
	if (m_version >= 192 && readBoolean())
	{
		lang::Ptr<TransformAnimation::Float3Anim> positions = readFloat3Anim();
		lang::Ptr<KeyframeSequence> rotations = readKeyframeSequence();
		lang::Ptr<TransformAnimation::Float3Anim> scales = readFloat3Anim();
		// The end time is stored from version 193; in version 192 it is worked out from the number
		// of rotation keys and their rate.
		float endTime;
		if (m_version >= 193)
			endTime = readFloat();
		else
			endTime = TransformAnimation::keysToSeconds( rotations ? rotations->keys() : 0, rotationRate );
		return new TransformAnimation( behaviour, positions, rotations, scales, positionRate, rotationRate,
			scaleRate, endTime );
	}

	// Stored in the order position, rotation, scale. Below version 192 a channel without keys is
	// null here.
	lang::Ptr<KeyframeSequence> positions = readKeyframeSequence();
	lang::Ptr<KeyframeSequence> rotations = readKeyframeSequence();
	lang::Ptr<KeyframeSequence> scales = readKeyframeSequence();
	return new TransformAnimation( behaviour, positions.ptr(), rotations.ptr(), scales.ptr(), positionRate,
		rotationRate, scaleRate );
}

// Takes no scene: nothing in the record needs one, and the caller (the
// Scene that loads the file) keeps the set it returns.
lang::Ptr<UserPropertySet> SceneInputStream::readUserPropertySet()
{
	const int count = readInt();
	// Each entry holds at least two string lengths.
	if (count < 0 || count > MAX_USER_PROPERTIES || !canHold(count, 4))
		lang::throwError( io::DataCorruptedException(lang::Format(
			"Failed to load scene \"{0}\". Invalid user property set size ({1,d}).", toString(), count)) );
	// The caller gets null instead of an empty set and has to test for it.
	if (count == 0)
		return nullptr;
	lang::Ptr<UserPropertySet> set = new UserPropertySet( count );
	for (int i = 0; i < count; ++i)
	{
		const lang::String name = readUTF();
		const lang::String text = readUTF();
		set->put( name, text );
	}
	return set;
}

} // hgr
