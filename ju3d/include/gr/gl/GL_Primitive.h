#ifndef GR_GL_PRIMITIVE_H
#define GR_GL_PRIMITIVE_H

#include <gr/DIPrimitive.h>
#include <lang/Ptr.h>

namespace gr
{

class GL_Context;

/**
 * Primitive of the OpenGL 2 back end: vertex and index data in client
 * memory (DIPrimitive), drawn through the vertex attributes of the GLSL
 * program whose pass is active.
 */
class GL_Primitive : public DIPrimitive
{
public:
	/** Storage for the format (element alignment 4) and capacities; usage is not used. */
	GL_Primitive( GL_Context* context, PrimType type, const VertexFormat& format, int vertices, int indices, int usage );
	~GL_Primitive() override;

	void				setShader( Shader* shader ) override;
	Shader*				shader() const override				{return m_shader;}
	PrimType			type() const override				{return m_type;}
	void				lock( LockType type ) override		{m_lockType = type;}
	void				unlock() override					{m_lockType = LockType(0);}
	LockType			locked() const override				{return m_lockType;}
	/**
	 * Sorts triangle lists whose shader asks for it, then draws the vertex
	 * range (or the index range) through the attributes of the active pass.
	 * @exception GraphicsException "Primitive rendered without a shader",
	 *            "Primitive rendered outside a shader pass".
	 */
	void				render() override;

	/** OpenGL component type of an element (GL_UNSIGNED_BYTE, GL_BYTE, GL_SHORT, GL_FLOAT; 0 for other sizes). */
	unsigned int		getGLDataType( VertexFormat::DataType type ) const;

private:
	GL_Context*			m_context;
	lang::Ptr<Shader>	m_shader;
	PrimType			m_type;
	LockType			m_lockType;

	GL_Primitive( const GL_Primitive& );
	GL_Primitive& operator=( const GL_Primitive& );
};

} // gr

#endif
