/*
 * Wraps one linked OpenGL program: compiles its shaders, records attribute and uniform locations,
 * and writes and reads uniform values. createShaderProgram must run before the setters have any
 * effect, since names are resolved through the m_uniforms table it builds. The setters by enum
 * turn into setters by name, and those into setters by location, where the OpenGL call is made.
 * Caches keyed by location skip uploads of unchanged scalars, vectors, matrices and sampler units,
 * while texture bindings go through the shared GL_State::sm_current. The program has to be in use
 * when a setter is called.
 */
#include <gr/gl/GL_Shader_Platform.h>
#include <gr/gl/GL_State.h>
#include <gr/gl/GL_Texture.h>
#include <gr/GraphicsException.h>
#include <lang/printable.h>
#include <GL/glew.h>
#include <string.h>

namespace gr
{

GL_Shader_Platform* GL_Shader_Platform::sm_currentPlatformShader = 0;

GL_Shader_Platform::GL_Shader_Platform() :
	m_vertexShader(0),
	m_pixelShader(0),
	m_programObject(0)
{
	// -1 is OpenGL's own answer for an attribute that a program lacks, so an unlinked object reads
	// as having none.
	for (int i = 0; i < VertexFormat::DT_SIZE; ++i)
		m_attribLocations[i] = -1;
}

GL_Shader_Platform::~GL_Shader_Platform()
{
	// The static pointer does not own the object, so it must be cleared here or it would dangle.
	if (sm_currentPlatformShader == this)
		sm_currentPlatformShader = 0;
	if (m_vertexShader)
		glDeleteShader( m_vertexShader );
	if (m_pixelShader)
		glDeleteShader( m_pixelShader );
	if (m_programObject)
		glDeleteProgram( m_programObject );
}

// The info log of a shader or program object; a buffer of at least one byte even when the log is empty.
static lang::String infoLog( GLuint object, bool program )
{
	GLint length = 0;
	if (program)
		glGetProgramiv( object, GL_INFO_LOG_LENGTH, &length );
	else
		glGetShaderiv( object, GL_INFO_LOG_LENGTH, &length );
	// OpenGL reports 0 when there is no log. Raising it to 1 gives a buffer of 2 characters, and
	// the result is then an empty string.
	if (length < 1)
		length = 1;
	lang::Array<char> log( length + 1 );
	GLsizei written = 0;
	if (program)
		glGetProgramInfoLog( object, length, &written, log.begin() );
	else
		glGetShaderInfoLog( object, length, &written, log.begin() );
	// written excludes the terminator. Checking it against length keeps the store below inside the
	// buffer, which has length + 1 elements.
	if (written < 0 || written > length)
		written = 0;
	log[written] = 0;
	return lang::String( log.begin() );
}

// Returns the new shader object, which the caller then has to delete. On a compile error the
// object is deleted here and the log goes into the exception. The message needs {0} for the path
// and {1} for the log.
static unsigned int compileShader( GLenum type, const lang::Array<char>& source, const lang::String& path, const char* message )
{
	GLuint shader = glCreateShader( type );
	const GLchar* text = source.begin();
	GLint length = source.size();
	// An explicit length is passed to OpenGL, so a trailing NUL in the array would count as source
	// text: "void" held in 5 elements is sent with length 4.
	if (length > 0 && source[length - 1] == 0)
		--length;
	// An empty array may have no storage, while glShaderSource needs a valid string pointer even
	// for length 0.
	if (!text)
		text = "";
	glShaderSource( shader, 1, &text, &length );
	glCompileShader( shader );
	GLint status = GL_FALSE;
	glGetShaderiv( shader, GL_COMPILE_STATUS, &status );
	if (status != GL_TRUE)
	{
		const lang::String log = infoLog( shader, false );
		glDeleteShader( shader );
		throw GraphicsException( lang::Format(message, lang::printable(path), log) );
	}
	return shader;
}

unsigned int GL_Shader_Platform::compileVertexShader( const lang::Array<char>& source, const lang::String& path )
{
	return compileShader( GL_VERTEX_SHADER, source, path, "Failed to compile vertex shader: {0}\n\n{1}" );
}

unsigned int GL_Shader_Platform::compilePixelShader( const lang::Array<char>& source, const lang::String& path )
{
	return compileShader( GL_FRAGMENT_SHADER, source, path, "Failed to compile fragment shader: {0}\n\n{1}" );
}

// Links the two shaders and rebuilds the location tables from the result. Members change only
// after a successful link, so a link error leaves the object as it was.
void GL_Shader_Platform::createShaderProgram( unsigned int vertexShader, unsigned int pixelShader )
{
	GLuint program = glCreateProgram();
	glAttachShader( program, pixelShader );
	glAttachShader( program, vertexShader );
	glLinkProgram( program );
	GLint status = GL_FALSE;
	glGetProgramiv( program, GL_LINK_STATUS, &status );
	if (status != GL_TRUE)
	{
		const lang::String log = infoLog( program, true );
		glDeleteProgram( program );
		throw GraphicsException( lang::Format("Failed to link shader!\n\n{0}", log) );
	}

	glValidateProgram( program );
	GLint valid = GL_FALSE;
	glGetProgramiv( program, GL_VALIDATE_STATUS, &valid );

	for (int i = 0; i < VertexFormat::DT_SIZE; ++i)
		m_attribLocations[i] = -1;
	// Vertex inputs are matched by name: the shader source must spell them as
	// VertexFormat::toString does. An input that is not declared, or that the linker removed as
	// unused, stays at -1.
	for (int i = 0; i < VertexFormat::DT_SIZE; ++i)
		m_attribLocations[i] = glGetAttribLocation( program, VertexFormat::toString(VertexFormat::DataType(i)) );

	GLint count = 0;
	glGetProgramiv( program, GL_ACTIVE_UNIFORMS, &count );
	m_uniforms.clear();
	for (GLint i = 0; i < count; ++i)
	{
		char name[MAX_UNIFORM_NAME];
		GLsizei length = 0;
		GLint size = 0;
		GLenum type = 0;
		memset( name, 0, sizeof(name) );
		// At most MAX_UNIFORM_NAME bytes are written, terminator included, so a longer name
		// arrives cut short.
		glGetActiveUniform( program, GLuint(i), MAX_UNIFORM_NAME, &length, &size, &type, name );
		name[MAX_UNIFORM_NAME - 1] = 0;
		// OpenGL reports an array uniform with its first index. Cutting at the bracket turns
		// "bones[0]" into "bones", the name callers use, and the location of "bones" is that of
		// element 0.
		char* bracket = strchr( name, '[' );
		if (bracket)
			*bracket = 0;
		lang::Tuple<int, lang::Array<char> > entry;
		entry.first = glGetUniformLocation( program, name );
		const int n = int(strlen(name)) + 1;
		entry.second.resize( n );
		memcpy( entry.second.begin(), name, n );
		m_uniforms.add( entry );
	}

	m_programObject = program;
}

// Linear search with an exact match. A null or unknown name gives -1, which the setters ignore, so
// a shader may leave out parameters that the caller still supplies.
int GL_Shader_Platform::getUniformLocation( const char* name ) const
{
	if (!name)
		return -1;
	for (int i = 0; i < m_uniforms.size(); ++i)
		if (!strcmp(m_uniforms[i].second.begin(), name))
			return m_uniforms[i].first;
	return -1;
}

// Just records this object as current. The glUseProgram call is made by GL_State::begin.
void GL_Shader_Platform::begin()
{
	sm_currentPlatformShader = this;
}

void GL_Shader_Platform::end()
{
	sm_currentPlatformShader = 0;
}

void GL_Shader_Platform::setFloat( Shader::ParamType param, float value )
{
	setFloat( getUniformLocation(Shader::toString(param)), value );
}

void GL_Shader_Platform::setFloat( const char* name, float value )
{
	setFloat( getUniformLocation(name), value );
}

void GL_Shader_Platform::setFloat( int location, float value )
{
	if (location == -1)
		return;
	// Uniform values belong to the program and persist while other programs are in use, so the
	// cache is held per object. It stays correct only while uniforms are changed through these
	// setters.
	float& cached = m_floatCache[unsigned(location)];
	if (cached == value)
		return;
	cached = value;
	glUniform1f( location, value );
}

void GL_Shader_Platform::setVector( Shader::ParamType param, const math::float4& value )
{
	setVector( getUniformLocation(Shader::toString(param)), value );
}

void GL_Shader_Platform::setVector( const char* name, const math::float4& value )
{
	setVector( getUniformLocation(name), value );
}

void GL_Shader_Platform::setVector( int location, const math::float4& value )
{
	if (location == -1)
		return;
	const unsigned int key = unsigned(location);
	// The containsKey test forces the first upload for a location, when there is no earlier value
	// to compare with.
	if (m_vectorCache.containsKey(key) && m_vectorCache.get(key) == value)
		return;
	m_vectorCache.put( key, value );
	glUniform4f( location, value.x, value.y, value.z, value.w );
}

void GL_Shader_Platform::setMatrix( Shader::ParamType param, const math::float4x4& value )
{
	setMatrix( getUniformLocation(Shader::toString(param)), value );
}

void GL_Shader_Platform::setMatrix( const char* name, const math::float4x4& value )
{
	setMatrix( getUniformLocation(name), value );
}

void GL_Shader_Platform::setMatrix( int location, const math::float4x4& value )
{
	if (location == -1)
		return;
	const unsigned int key = unsigned(location);
	if (m_matrixCache.containsKey(key) && m_matrixCache.get(key) == value)
		return;
	m_matrixCache.put( key, value );
	// glUniformMatrix4fv with GL_FALSE reads columns one after another, while m is indexed by row
	// first. After the transpose, value.m[0][3] sits at t.m[3][0], the float at offset 12, which
	// OpenGL takes as row 0 of column 3. The cache keeps the untransposed value, the form callers
	// pass in.
	const math::float4x4 t = value.transpose();
	glUniformMatrix4fv( location, 1, GL_FALSE, &t.m[0][0] );
}

void GL_Shader_Platform::setMatrixArray( Shader::ParamType param, const math::float4x4* values, int count )
{
	setMatrixArray( getUniformLocation(Shader::toString(param)), values, count );
}

void GL_Shader_Platform::setMatrixArray( const char* name, const math::float4x4* values, int count )
{
	setMatrixArray( getUniformLocation(name), values, count );
}

void GL_Shader_Platform::setMatrixArray( int location, const math::float4x4* values, int count )
{
	// A null pointer or a count of 0 leaves the uniform as it was. GL_Shader::beginPass relies on
	// this for arrays that were set empty.
	if (location == -1 || !values || count <= 0)
		return;
	glUniformMatrix4fv( location, count, GL_FALSE, &values[0].m[0][0] );
}

void GL_Shader_Platform::setTexture( Shader::ParamType param, GL_Texture* texture, int unit )
{
	setTexture( getUniformLocation(Shader::toString(param)), texture, unit );
}

void GL_Shader_Platform::setTexture( const char* name, GL_Texture* texture, int unit )
{
	setTexture( getUniformLocation(name), texture, unit );
}

// Binds the texture to the unit and points the sampler at that unit. For unit 2 the active unit
// becomes GL_TEXTURE0 + 2, the binding is tracked in m_bindedTexture[2], and the sampler uniform
// receives plain 2. A null texture binds name 0. The chosen unit stays active afterwards.
void GL_Shader_Platform::setTexture( int location, GL_Texture* texture, int unit )
{
	// The render-state cache tracks 8 units: a ninth texture parameter has nowhere to go.
	if (unit < 0 || unit >= MAX_TEXTURE_UNITS)
		throw GraphicsException( lang::Format("Texture unit {0} is out of range (0..7)", unit) );
	if (location == -1)
		return;

	GL_State& cur = GL_State::sm_current;
	const unsigned int activeUnit = GL_TEXTURE0 + unsigned(unit);
	// glBindTexture acts on the active unit, so the unit has to be switched before the binding is
	// compared and changed.
	if (cur.m_activeTexture != activeUnit)
	{
		cur.m_activeTexture = activeUnit;
		glActiveTexture( activeUnit );
	}
	const unsigned int name = texture ? texture->textureObject() : 0;
	if (cur.m_bindedTexture[unit] != name)
	{
		cur.m_bindedTexture[unit] = name;
		glBindTexture( GL_TEXTURE_2D, name );
	}
	unsigned int& cachedUnit = m_textureUnitCache[unsigned(location)];
	if (cachedUnit != unsigned(unit))
	{
		cachedUnit = unsigned(unit);
		glUniform1i( location, unit );
	}
}

// Asks OpenGL for the value instead of using the cache. The program is named in the call, so it
// need not be in use. Without a program or with location -1 the result is 0.
float GL_Shader_Platform::getFloat( int location ) const
{
	float value = 0.f;
	if (m_programObject && location != -1)
		glGetUniformfv( m_programObject, location, &value );
	return value;
}

float GL_Shader_Platform::getFloat( const char* name ) const
{
	return getFloat( getUniformLocation(name) );
}

math::float4 GL_Shader_Platform::getVector( int location ) const
{
	float v[4] = {0.f, 0.f, 0.f, 0.f};
	if (m_programObject && location != -1)
		glGetUniformfv( m_programObject, location, v );
	return math::float4( v[0], v[1], v[2], v[3] );
}

math::float4 GL_Shader_Platform::getVector( const char* name ) const
{
	return getVector( getUniformLocation(name) );
}

math::float4x4 GL_Shader_Platform::getMatrix( int location ) const
{
	math::float4x4 m;
	if (m_programObject && location != -1)
		glGetUniformfv( m_programObject, location, &m.m[0][0] );
	// Undoes the transpose that setMatrix applied before the upload.
	return m.transpose();
}

math::float4x4 GL_Shader_Platform::getMatrix( const char* name ) const
{
	return getMatrix( getUniformLocation(name) );
}

GL_Texture* GL_Shader_Platform::getTexture( int ) const
{
	return 0;
}

GL_Texture* GL_Shader_Platform::getTexture( const char* ) const
{
	return 0;
}

} // gr
