#ifndef GR_GL_SHADER_PLATFORM_H
#define GR_GL_SHADER_PLATFORM_H

#include <gr/Shader.h>
#include <gr/VertexFormat.h>
#include <lang/Array.h>
#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/String.h>
#include <lang/Tuple.h>
#include <math/float4.h>
#include <math/float4x4.h>

namespace gr
{

class GL_Texture;

/**
 * One linked GLSL program: its vertex and fragment shader objects, the
 * locations of its vertex attributes and active uniforms, and caches of the
 * uniform values last sent, so that an unchanged value costs no OpenGL call.
 * Shared by the passes of cloned shaders.
 */
class GL_Shader_Platform : public lang::Object
{
public:
	/** Texture units a program may bind: the units of the render-state cache. */
	enum { MAX_TEXTURE_UNITS = 8 };

	/** Length of the name buffer of glGetActiveUniform: longer names are cut to 31 characters. */
	enum { MAX_UNIFORM_NAME = 32 };

	/** The program of the active pass; set by begin(), cleared by end(). */
	static GL_Shader_Platform*	sm_currentPlatformShader;

	/** No shaders, no program, empty tables and caches. */
	GL_Shader_Platform();

	/** Deletes the vertex shader, the fragment shader and the program that exist. */
	~GL_Shader_Platform() override;

	/**
	 * Compiles a vertex shader from source (its closing NUL not sent).
	 * @exception GraphicsException "Failed to compile vertex shader: {0}\n\n{1}" (path, info log).
	 */
	static unsigned int	compileVertexShader( const lang::Array<char>& source, const lang::String& path );

	/**
	 * Compiles a fragment shader.
	 * @exception GraphicsException "Failed to compile fragment shader: {0}\n\n{1}".
	 */
	static unsigned int	compilePixelShader( const lang::Array<char>& source, const lang::String& path );

	/**
	 * Links the two shaders into a program, reads the attribute locations and
	 * the active uniforms, and stores the program.
	 * @exception GraphicsException "Failed to link shader!\n\n{0}" (info log).
	 */
	void				createShaderProgram( unsigned int vertexShader, unsigned int pixelShader );

	void				setVertexShader( unsigned int shader )		{m_vertexShader = shader;}
	void				setPixelShader( unsigned int shader )		{m_pixelShader = shader;}
	void				setProgramObject( unsigned int program )	{m_programObject = program;}
	unsigned int		getVertexShader() const						{return m_vertexShader;}
	unsigned int		getPixelShader() const						{return m_pixelShader;}
	unsigned int		getProgramObject() const					{return m_programObject;}

	/** Location of the vertex attribute of a data type, -1 when the program has none. */
	int					getAttribLocation( VertexFormat::DataType type ) const	{return m_attribLocations[type];}

	/** Location of a uniform by its listed name (array uniforms by their base name), -1 when absent. */
	int					getUniformLocation( const char* name ) const;

	/** Number of active uniforms listed. */
	int					uniforms() const							{return m_uniforms.size();}

	/** Makes this the current program shader (glUseProgram is the pass state's business). */
	void				begin();

	/** Clears the current program shader; the program stays bound. */
	void				end();

	void				setFloat( Shader::ParamType param, float value );
	void				setFloat( const char* name, float value );
	void				setFloat( int location, float value );

	void				setVector( Shader::ParamType param, const math::float4& value );
	void				setVector( const char* name, const math::float4& value );
	void				setVector( int location, const math::float4& value );

	/** Sends the transpose of value (OpenGL reads column-major). */
	void				setMatrix( Shader::ParamType param, const math::float4x4& value );
	void				setMatrix( const char* name, const math::float4x4& value );
	void				setMatrix( int location, const math::float4x4& value );

	/** Sends count matrices as stored: no cache, no transposition. */
	void				setMatrixArray( Shader::ParamType param, const math::float4x4* values, int count );
	void				setMatrixArray( const char* name, const math::float4x4* values, int count );
	void				setMatrixArray( int location, const math::float4x4* values, int count );

	/**
	 * Binds texture on unit and points the sampler at the unit, each only
	 * where the caches differ. A null texture binds name 0.
	 * @exception GraphicsException "Texture unit {0} is out of range (0..7)" for a unit
	 *            outside the render-state cache.
	 */
	void				setTexture( Shader::ParamType param, GL_Texture* texture, int unit );
	void				setTexture( const char* name, GL_Texture* texture, int unit );
	void				setTexture( int location, GL_Texture* texture, int unit );

	/** Read back through OpenGL (0 when nothing is read). */
	float				getFloat( int location ) const;
	float				getFloat( const char* name ) const;
	math::float4		getVector( int location ) const;
	math::float4		getVector( const char* name ) const;
	/** The transpose of what OpenGL holds, so the engine's row-major matrix. */
	math::float4x4		getMatrix( int location ) const;
	math::float4x4		getMatrix( const char* name ) const;
	/** Always null. */
	GL_Texture*			getTexture( int location ) const;
	GL_Texture*			getTexture( const char* name ) const;

private:
	typedef lang::Hashtable<unsigned int, float, lang::Hash<unsigned int> >				FloatCache;
	typedef lang::Hashtable<unsigned int, math::float4, lang::Hash<unsigned int> >		VectorCache;
	typedef lang::Hashtable<unsigned int, math::float4x4, lang::Hash<unsigned int> >	MatrixCache;
	typedef lang::Hashtable<unsigned int, unsigned int, lang::Hash<unsigned int> >		UnitCache;

	int					m_attribLocations[VertexFormat::DT_SIZE];
	unsigned int		m_vertexShader;
	unsigned int		m_pixelShader;
	unsigned int		m_programObject;
	lang::Array< lang::Tuple<int, lang::Array<char> > >	m_uniforms;
	FloatCache			m_floatCache;
	VectorCache			m_vectorCache;
	MatrixCache			m_matrixCache;
	UnitCache			m_textureUnitCache;

	GL_Shader_Platform( const GL_Shader_Platform& );
	GL_Shader_Platform& operator=( const GL_Shader_Platform& );
};

} // gr

#endif
