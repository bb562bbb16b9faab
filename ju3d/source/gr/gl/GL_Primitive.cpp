/*
 * Draws vertices and indices from client memory with the shader program of the active pass.
 * render() sorts the triangles if the shader asks for it, connects each vertex component to the
 * program's attribute, draws the current index or vertex range, and adds to the context's
 * statistics. A shader must be set and a pass begun before rendering.
 */
#include <gr/gl/GL_Primitive.h>
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_Shader_Platform.h>
#include <gr/GraphicsException.h>
#include <gr/Shader.h>
#include <GL/glew.h>

namespace gr
{

GL_Primitive::GL_Primitive( GL_Context* context, PrimType type, const VertexFormat& format, int vertices, int indices, int ) :
	m_context(context),
	m_type(type),
	m_lockType(LockType(0))
{
	// Works on a copy with 4-byte alignment, so the layout in use can differ from the format
	// passed in; offsets have to come from vertexFormat().
	VertexFormat aligned( format );
	aligned.setAlignEach( 4 );
	setFormat( aligned, vertices, indices );
}

GL_Primitive::~GL_Primitive()
{
	deallocate();
	m_shader = 0;
}

void GL_Primitive::setShader( Shader* shader )
{
	m_shader = shader;
}

unsigned int GL_Primitive::getGLDataType( VertexFormat::DataType type ) const
{
	const VertexFormat::DataFormat df = vertexFormat().getDataFormat( type );
	const int dim = VertexFormat::getDataDim( df );
	if (dim <= 0)
		return 0;
	// Bytes per component select the type: three 32-bit values take 12 bytes, 12 / 3 is 4, so
	// GL_FLOAT. Single bytes are unsigned for the diffuse color and signed for everything else.
	switch (VertexFormat::getDataSize(df) / dim)
	{
	case 1:		return type == VertexFormat::DT_DIFFUSE ? GL_UNSIGNED_BYTE : GL_BYTE;
	case 2:		return GL_SHORT;
	case 4:		return GL_FLOAT;
	default:	return 0;
	}
}

static GLenum glMode( Primitive::PrimType type )
{
	switch (type)
	{
	case Primitive::PRIM_POINT:			return GL_POINTS;
	case Primitive::PRIM_LINE:			return GL_LINES;
	case Primitive::PRIM_LINESTRIP:		return GL_LINE_STRIP;
	case Primitive::PRIM_TRI:			return GL_TRIANGLES;
	case Primitive::PRIM_TRISTRIP:		return GL_TRIANGLE_STRIP;
	case Primitive::PRIM_TRIFAN:		return GL_TRIANGLE_FAN;
	default:							return GL_TRIANGLES;
	}
}

void GL_Primitive::render()
{
	// Drawing needs a shader and an active pass: both name the program whose attributes are fed.
	if (!m_shader)
		throw GraphicsException( lang::Format("Primitive rendered without a shader") );
	GL_Shader_Platform* program = GL_Shader_Platform::sm_currentPlatformShader;
	if (!program)
		throw GraphicsException( lang::Format("Primitive rendered outside a shader pass") );

	const Shader::SortType sort = m_shader->sort();
	const int sortCount = indices() != 0 ? indices() : vertices();
	// Sorting is limited to triangle lists, since reordering strips or fans would change their
	// shape. The lock ends with this block, before the data pointers are fetched below.
	if (sort != Shader::SORT_NONE && m_type == PRIM_TRI && sortCount > 2)
	{
		Lock lock( this, LOCK_READWRITE );
		GL_Context* c = m_context;
		const math::float3 camera( c->m_cameraPos.x, c->m_cameraPos.y, c->m_cameraPos.z );
		const math::float4x4* bones = c->m_boneMatrices.size() > 0 ? c->m_boneMatrices.begin() : 0;
		switch (sort)
		{
		case Shader::SORT_BACKTOFRONT:
			sortBackToFront( camera, c->m_worldTm, bones, c->m_boneMatrices.size(), c->m_sortBuffer );
			break;
		case Shader::SORT_FRONTTOBACK:
			sortFrontToBack( camera, c->m_worldTm, bones, c->m_boneMatrices.size(), c->m_sortBuffer );
			break;
		case Shader::SORT_INSIDEOUT:
			sortInsideOut( c->m_sortBuffer );
			break;
		case Shader::SORT_OUTSIDEIN:
			sortOutsideIn( c->m_sortBuffer );
			break;
		default:
			break;
		}
	}

	// With no buffer bound, OpenGL takes the attribute pointers as client memory addresses rather
	// than buffer offsets. The same goes for the element buffer and the index pointer further
	// down.
	glBindBuffer( GL_ARRAY_BUFFER, 0 );

	int enabled[VertexFormat::DT_SIZE];
	int enabledCount = 0;
	const VertexFormat& format = vertexFormat();
	for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
	{
		const VertexFormat::DataType type = VertexFormat::DataType(t);
		const VertexFormat::DataFormat df = format.getDataFormat( type );
		if (df == VertexFormat::NONE)
			continue;
		const int location = program->getAttribLocation( type );
		// -1 means the program has no such attribute, so the component is left out.
		if (location == -1)
			continue;
		glEnableVertexAttribArray( GLuint(location) );
		enabled[enabledCount++] = location;
		unsigned char* data = 0;
		int pitch = 0;
		getVertexDataPtr( type, &data, &pitch );
		const GLenum glType = getGLDataType( type );
		// Byte components are normalized, so an unsigned 255 reaches the shader as 1.0; shorts and
		// floats are passed by value.
		glVertexAttribPointer( GLuint(location), VertexFormat::getDataDim(df), glType,
			(glType == GL_BYTE || glType == GL_UNSIGNED_BYTE) ? GL_TRUE : GL_FALSE, pitch, data );
	}

	const GLenum mode = glMode( m_type );
	Context::Statistics& stats = m_context->m_statistics;
	glBindBuffer( GL_ELEMENT_ARRAY_BUFFER, 0 );
	if (indices() != 0)
	{
		unsigned short* indexData = 0;
		int indexPitch = 0;
		getIndexDataPtr( &indexData, &indexPitch );
		const int count = indexRangeEnd() - indexRangeBegin();
		glDrawElements( mode, count, GL_UNSIGNED_SHORT, indexData + indexRangeBegin() );
		stats.vertices += vertexRangeEnd() - vertexRangeBegin();
		stats.triangles += count / 3;
	}
	else
	{
		const int count = vertexRangeEnd() - vertexRangeBegin();
		glDrawArrays( mode, vertexRangeBegin(), count );
		stats.vertices += count;
		stats.triangles += count - 2;
	}
	stats.drawCalls += 1;

	// An array left enabled would still point at this primitive's memory during the next draw.
	for (int i = 0; i < enabledCount; ++i)
		glDisableVertexAttribArray( GLuint(enabled[i]) );
}

} // gr
