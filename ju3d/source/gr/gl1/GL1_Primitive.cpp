/*
 * Draws vertex and index data through the fixed-function arrays, from GL buffers or straight from
 * system memory. DIPrimitive holds the data; callers change it between lock and unlock, and unlock
 * uploads it unless the primitive is dynamic. render then sorts triangles if the shader asks for
 * it, sets up arrays and texture matrices, issues one draw call and switches the arrays off again.
 * Buffer bindings run through the shared GL1_State cache, so code that binds or deletes buffers
 * must keep that cache in step.
 */
#include <gr/gl1/GL1_Primitive.h>
#include <gr/gl1/GL1_Context.h>
#include <gr/gl1/GL1_State.h>
#include <GL/glew.h>

namespace gr
{

unsigned int dataTypeToClientState( VertexFormat::DataType type )
{
	switch (type)
	{
	case VertexFormat::DT_POSITION:	return GL_VERTEX_ARRAY;
	case VertexFormat::DT_NORMAL:	return GL_NORMAL_ARRAY;
	case VertexFormat::DT_DIFFUSE:	return GL_COLOR_ARRAY;
	// All four sets share one array name; which unit is meant depends on the active client
	// texture, chosen in setClientState.
	case VertexFormat::DT_TEX0:
	case VertexFormat::DT_TEX1:
	case VertexFormat::DT_TEX2:
	case VertexFormat::DT_TEX3:		return GL_TEXTURE_COORD_ARRAY;
	default:						return 0;
	}
}

static void setClientState( VertexFormat::DataType type, bool enabled )
{
	GL1_State& s = GL1_State::sm_current;
	switch (type)
	{
	case VertexFormat::DT_POSITION:
	case VertexFormat::DT_NORMAL:
	case VertexFormat::DT_DIFFUSE:
		s.setClientState( dataTypeToClientState(type), enabled );
		break;
	case VertexFormat::DT_TEX0:
	case VertexFormat::DT_TEX1:
	case VertexFormat::DT_TEX2:
	case VertexFormat::DT_TEX3:
		// Texture coordinate arrays belong to a unit, so the unit is selected before the switch.
		// The selection stays in force, and glTexCoordPointer in myglVertexAttribPointer relies on
		// it: enableClientState must come just before that call.
		s.setClientActiveTexture( GL_TEXTURE0 + unsigned(type - VertexFormat::DT_TEX0) );
		s.setTextureCoordArrayEnabled( enabled );
		break;
	default:
		break;
	}
}

void enableClientState( VertexFormat::DataType type )
{
	setClientState( type, true );
}

void disableClientState( VertexFormat::DataType type )
{
	setClientState( type, false );
}

// While an array buffer is bound, GL reads the pointer as a byte offset into it; otherwise it is
// an address in system memory.
void myglVertexAttribPointer( VertexFormat::DataType type, int size, unsigned int glType, int stride, const void* pointer )
{
	switch (type)
	{
	case VertexFormat::DT_POSITION:	glVertexPointer( size, glType, stride, pointer ); break;
	// Takes no size, because GL normals always have three components.
	case VertexFormat::DT_NORMAL:	glNormalPointer( glType, stride, pointer ); break;
	case VertexFormat::DT_DIFFUSE:	glColorPointer( size, glType, stride, pointer ); break;
	case VertexFormat::DT_TEX0:
	case VertexFormat::DT_TEX1:
	case VertexFormat::DT_TEX2:
	case VertexFormat::DT_TEX3:		glTexCoordPointer( size, glType, stride, pointer ); break;
	default:						break;
	}
}

GL1_Primitive::GL1_Primitive( GL1_Context* context, PrimType type, const VertexFormat& format, int vertices, int indices,
	int usage ) :
	m_context(context),
	m_glIndexBuffer(0),
	m_type(type),
	m_lockMode(0),
	m_usage(usage)
{
	// Zero means that no buffer exists, and deallocate tests for it before deleting.
	for (int i = 0; i < 16; ++i)
		m_glVertexBuffers[i] = 0;
	// Without buffer objects everything has to be drawn from system memory, so the requested usage
	// is overridden.
	if (!GLEW_ARB_vertex_buffer_object)
		m_usage = Context::USAGE_DYNAMIC;
	VertexFormat f( format );
	f.setAlignEach( 4 );
	setFormat( f, vertices, indices );
}

GL1_Primitive::~GL1_Primitive()
{
	deallocate();
	m_shader = 0;
}

void GL1_Primitive::allocate( const VertexFormat& format, int vertices, int indices )
{
	DIPrimitive::allocate( format, vertices, indices );
	if (m_usage == Context::USAGE_DYNAMIC)
		return;
	// Only the buffer names are made here; their contents come with the first unlock after
	// writing.
	if (indices > 0)
	{
		GLuint b = 0;
		glGenBuffersARB( 1, &b );
		m_glIndexBuffer = b;
	}
	// Interleaved vertices share one buffer in slot 0; otherwise each element has its own, in the
	// slot numbered by its data type.
	if (interleaved())
	{
		GLuint b = 0;
		glGenBuffersARB( 1, &b );
		m_glVertexBuffers[0] = b;
	}
	else
	{
		for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
		{
			if (format.getDataFormat(VertexFormat::DataType(t)) != VertexFormat::NONE)
			{
				GLuint b = 0;
				glGenBuffersARB( 1, &b );
				m_glVertexBuffers[t] = b;
			}
		}
	}
}

void GL1_Primitive::deallocate()
{
	DIPrimitive::deallocate();
	if (m_usage == Context::USAGE_DYNAMIC)
		return;
	GL1_State& s = GL1_State::sm_current;
	if (m_glIndexBuffer != 0)
	{
		// A deleted buffer name may come back for a new buffer: the cache must not keep it bound.
		if (s.m_elementArrayBuffer == m_glIndexBuffer)
			s.m_elementArrayBuffer = 0;
		GLuint b = m_glIndexBuffer;
		glDeleteBuffersARB( 1, &b );
		m_glIndexBuffer = 0;
	}
	for (int i = 0; i < 16; ++i)
	{
		if (m_glVertexBuffers[i] != 0)
		{
			if (s.m_arrayBuffer == m_glVertexBuffers[i])
				s.m_arrayBuffer = 0;
			GLuint b = m_glVertexBuffers[i];
			glDeleteBuffersARB( 1, &b );
			m_glVertexBuffers[i] = 0;
		}
	}
}

void GL1_Primitive::lock( LockType type )
{
	// Only notes the mode; unlock decides by it what to upload.
	m_lockMode = int(type);
}

void GL1_Primitive::unlock()
{
	// Dynamic primitives have no buffers to fill, and a lock for reading alone changed nothing.
	if (m_usage != Context::USAGE_DYNAMIC && (m_lockMode & LOCK_WRITE))
	{
		GL1_State& s = GL1_State::sm_current;
		// With LOCK_NOINDEXUPLOAD a caller that changed only vertices saves the copy of the
		// indices.
		if (!(m_lockMode & LOCK_NOINDEXUPLOAD) && m_glIndexBuffer != 0)
		{
			unsigned short* data = 0;
			int pitch = 0;
			getIndexDataPtr( &data, &pitch );
			s.bindElementArrayBuffer( m_glIndexBuffer );
			// Replaces the whole contents, whatever part was changed: 300 indices at a pitch of 2
			// send 600 bytes.
			glBufferDataARB( GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptrARB(indices()) * pitch, data, GL_STATIC_DRAW_ARB );
			// Unbound again, so that a later draw from system memory does not have its addresses
			// read as offsets.
			s.bindElementArrayBuffer( 0 );
		}
		const VertexFormat& format = vertexFormat();
		if (interleaved())
		{
			for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
			{
				if (format.getDataFormat(VertexFormat::DataType(t)) == VertexFormat::NONE)
					continue;
				unsigned char* data = 0;
				int pitch = 0;
				// The first element present stands for the whole block: its pointer is taken as
				// the start and its pitch covers a full vertex, so one upload carries all elements
				// and the loop ends. render measures its offsets from the same element.
				getVertexDataPtr( VertexFormat::DataType(t), &data, &pitch );
				s.bindArrayBuffer( m_glVertexBuffers[0] );
				glBufferDataARB( GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(vertices()) * pitch, data, GL_STATIC_DRAW_ARB );
				s.bindArrayBuffer( 0 );
				break;
			}
		}
		else
		{
			for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
			{
				if (format.getDataFormat(VertexFormat::DataType(t)) == VertexFormat::NONE)
					continue;
				unsigned char* data = 0;
				int pitch = 0;
				getVertexDataPtr( VertexFormat::DataType(t), &data, &pitch );
				s.bindArrayBuffer( m_glVertexBuffers[t] );
				glBufferDataARB( GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(vertices()) * pitch, data, GL_STATIC_DRAW_ARB );
				s.bindArrayBuffer( 0 );
			}
		}
	}
	m_lockMode = 0;
}

void GL1_Primitive::setShader( Shader* shader )
{
	// A shader of another class becomes null, and render then draws nothing.
	m_shader = dynamic_cast<GL1_Shader*>( shader );
}

int GL1_Primitive::getVertexDataPtr( VertexFormat::DataType type, unsigned char** data, int* pitch )
{
	return DIPrimitive::getVertexDataPtr( type, data, pitch );
}

int GL1_Primitive::getIndexDataPtr( unsigned short** data, int* pitch )
{
	return DIPrimitive::getIndexDataPtr( data, pitch );
}

unsigned int GL1_Primitive::getEGLDataType( VertexFormat::DataType type ) const
{
	const VertexFormat::DataFormat df = vertexFormat().getDataFormat( type );
	const int dim = VertexFormat::getDataDim( df );
	// The size of one component decides the type: three floats take 12 / 3 = 4 bytes, hence
	// GL_FLOAT. An element without components gives 0, and so no type.
	const int bytes = dim > 0 ? VertexFormat::getDataSize( df ) / dim : 0;
	switch (bytes)
	{
	// Single bytes are unsigned for colours and signed for the rest, such as packed normals.
	case 1:		return type == VertexFormat::DT_DIFFUSE ? GL_UNSIGNED_BYTE : GL_BYTE;
	case 2:		return GL_SHORT;
	case 4:		return GL_FLOAT;
	default:	return 0;
	}
}

void GL1_Primitive::render()
{
	if (!m_shader)
		return;
	GL1_Context* context = m_context;
	GL1_State& s = GL1_State::sm_current;

	// Triangle sorting
	const Shader::SortType sortMode = m_shader->sort();
	// Only separate triangles can be put in another order without changing the shape; strips and
	// fans depend on their sequence. With fewer than three entries there is nothing to sort.
	if (sortMode != Shader::SORT_NONE && m_type == PRIM_TRI && (indices() > 0 ? indices() : vertices()) > 2)
	{
		// Sorting reorders the data in system memory, so it needs write access; the unlock that
		// follows uploads the result again for a buffered primitive on every render.
		lock( LOCK_READWRITE );
		const math::float4& cam = context->cameraPos();
		const lang::Array<math::float4x4>& bones = context->boneMatrices();
		const math::float4x4* boneTms = bones.size() > 0 ? bones.data() : 0;
		switch (sortMode)
		{
		case Shader::SORT_BACKTOFRONT:
			sortBackToFront( math::float3(cam.x, cam.y, cam.z), context->worldMatrix(), boneTms, bones.size(), context->sortBuffer() );
			break;
		case Shader::SORT_FRONTTOBACK:
			sortFrontToBack( math::float3(cam.x, cam.y, cam.z), context->worldMatrix(), boneTms, bones.size(), context->sortBuffer() );
			break;
		case Shader::SORT_INSIDEOUT:
			sortInsideOut( context->sortBuffer() );
			break;
		case Shader::SORT_OUTSIDEIN:
			sortOutsideIn( context->sortBuffer() );
			break;
		default:
			break;
		}
		unlock();
	}

	const bool vbo = GLEW_ARB_vertex_buffer_object != 0;
	const bool buffers = m_usage != Context::USAGE_DYNAMIC;
	if (vbo)
	{
		// A buffer left bound would make GL take the system memory addresses below for offsets.
		if (!buffers)
			s.bindArrayBuffer( 0 );
		else if (interleaved())
			s.bindArrayBuffer( m_glVertexBuffers[0] );
	}

	// Vertex arrays
	const VertexFormat& format = vertexFormat();
	unsigned char* first = 0;
	for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
	{
		const VertexFormat::DataType type = VertexFormat::DataType(t);
		const VertexFormat::DataFormat df = format.getDataFormat( type );
		if (df == VertexFormat::NONE)
			continue;
		enableClientState( type );
		unsigned char* data = 0;
		int pitch = 0;
		getVertexDataPtr( type, &data, &pitch );
		const void* pointer = data;
		// The first element found is the zero point for the offsets of an interleaved buffer.
		if (!first)
			first = data;
		if (buffers)
		{
			if (interleaved())
			{
				// An element that starts 12 bytes after the first one is passed as offset 12.
				pointer = reinterpret_cast<const void*>( static_cast<uintptr_t>(data - first) );
			}
			else
			{
				// GL remembers with each array the buffer bound at the time of the pointer call,
				// so the bind has to come first and each array can have its own.
				s.bindArrayBuffer( m_glVertexBuffers[t] );
				pointer = 0;
			}
		}
		myglVertexAttribPointer( type, VertexFormat::getDataDim(df), getEGLDataType(type), pitch, pointer );
	}

	// Texture matrices
	for (int unit = 0; unit < 4; ++unit)
	{
		if (format.getDataFormat(VertexFormat::DataType(VertexFormat::DT_TEX0 + unit)) == VertexFormat::NONE)
			continue;
		// The identity is loaded too, as the matrix of an earlier primitive would otherwise stay
		// in force.
		math::float4x4 m( 1.f );
		if (!vertexTextureCoordinateScaleBiasIsIdentity())
		{
			const math::float4& sb = vertexTextureCoordinateScaleBias();
			// Stored coordinates are scaled by x and shifted by y for u and by z for v: with scale
			// 2 and a shift of 0.5, a stored u of 0.25 becomes 1.
			m.setRow( 0, math::float4(sb.x, 0.f, 0.f, sb.y) );
			m.setRow( 1, math::float4(0.f, sb.x, 0.f, sb.z) );
		}
		s.setActiveTexture( GL_TEXTURE0 + unsigned(unit) );
		s.setMatrixMode( GL_TEXTURE );
		GL1_State::loadMatrixf( &m.m[0][0] );
	}

	static const GLenum MODES[] = { GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN };
	// The table is indexed by the primitive type, so its order must follow PrimType; values beyond
	// it draw as triangles.
	const GLenum mode = unsigned(m_type) < 6u ? MODES[m_type] : GL_TRIANGLES;

	Context::Statistics& stats = context->m_statistics;
	if (indices() > 0)
	{
		unsigned short* base = 0;
		int pitch = 0;
		getIndexDataPtr( &base, &pitch );
		if (vbo)
			s.bindElementArrayBuffer( buffers ? m_glIndexBuffer : 0 );
		const int count = indexRangeEnd() - indexRangeBegin();
		const unsigned short* ptr = buffers ? 0 : base;
		// With an index buffer bound the last argument is a byte offset, so a range that begins at
		// index 30 passes 60. For a dynamic primitive the same 60 bytes are added to the address
		// of the indices.
		glDrawElements( mode, count, GL_UNSIGNED_SHORT,
			reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(ptr) + 2u * unsigned(indexRangeBegin())) );
		stats.vertices += vertexRangeEnd() - vertexRangeBegin();
		stats.triangles += count / 3;
	}
	else
	{
		if (vbo && s.m_elementArrayBuffer != 0)
			s.bindElementArrayBuffer( 0 );
		const int count = vertexRangeEnd() - vertexRangeBegin();
		glDrawArrays( mode, vertexRangeBegin(), count );
		stats.vertices += count;
		stats.triangles += count - 2;
	}
	stats.drawCalls += 1;

	// An array left enabled would make the next draw read through this primitive's pointers, even
	// if its own format lacks that element.
	for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
	{
		if (format.getDataFormat(VertexFormat::DataType(t)) != VertexFormat::NONE)
			disableClientState( VertexFormat::DataType(t) );
	}
}

} // gr
