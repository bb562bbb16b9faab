#ifndef GR_GL1_PRIMITIVE_H
#define GR_GL1_PRIMITIVE_H

#include <gr/DIPrimitive.h>
#include <gr/gl1/GL1_Shader.h>
#include <lang/Ptr.h>
#include <stdint.h>

namespace gr
{

class GL1_Context;

/**
 * Primitive drawn through the fixed-function vertex arrays, from client
 * memory (usage 4) or from static vertex buffer objects.
 */
class GL1_Primitive : public DIPrimitive
{
public:
	GL1_Primitive( GL1_Context* context, PrimType type, const VertexFormat& format, int vertices, int indices, int usage );
	~GL1_Primitive() override;

	void			lock( LockType type ) override;
	/** Uploads to the buffer objects after a write lock. */
	void			unlock() override;
	LockType		locked() const override					{return LockType(m_lockMode);}
	void			setShader( Shader* shader ) override;
	void			render() override;
	int				getVertexDataPtr( VertexFormat::DataType type, unsigned char** data, int* pitch ) override;
	int				getIndexDataPtr( unsigned short** data, int* pitch ) override;
	PrimType		type() const override					{return m_type;}
	Shader*			shader() const override					{return m_shader;}
	void			allocate( const VertexFormat& format, int vertices, int indices ) override;
	void			deallocate() override;

	/** GL component type of an element: 1 byte per component GL_UNSIGNED_BYTE for colours, else GL_BYTE; 2 GL_SHORT; 4 GL_FLOAT. */
	unsigned int	getEGLDataType( VertexFormat::DataType type ) const;
	int				usage() const							{return m_usage;}
	uint32_t		glIndexBuffer() const					{return m_glIndexBuffer;}
	uint32_t		glVertexBuffer( int type ) const		{return m_glVertexBuffers[type];}

private:
	GL1_Context*			m_context;
	lang::Ptr<GL1_Shader>	m_shader;
	uint32_t				m_glIndexBuffer;
	uint32_t				m_glVertexBuffers[16];
	PrimType				m_type;
	int						m_lockMode;
	int						m_usage;

	GL1_Primitive( const GL1_Primitive& );
	GL1_Primitive& operator=( const GL1_Primitive& );
};

/** Client array of an element type (GL_VERTEX_ARRAY, ...), 0 for types without one. */
unsigned int	dataTypeToClientState( VertexFormat::DataType type );
/** Enables the client array of an element type through the state cache. */
void			enableClientState( VertexFormat::DataType type );
/** Disables the client array of an element type through the state cache. */
void			disableClientState( VertexFormat::DataType type );
/** glVertexPointer, glNormalPointer, glColorPointer or glTexCoordPointer by element type. */
void			myglVertexAttribPointer( VertexFormat::DataType type, int size, unsigned int glType, int stride,
					const void* pointer );

} // gr

#endif
