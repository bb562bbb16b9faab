/*
 * Joins a shader program with the render state of one pass: properties are parsed into the state,
 * and end() closes the two in the reverse order of begin().
 */
#include <gr/gl/GL_Pass.h>

namespace gr
{

GL_Pass::GL_Pass( const lang::String& name ) :
	m_name(name),
	m_platform(new GL_Shader_Platform)
{
}

GL_Pass::GL_Pass( const GL_Pass& other ) :
	lang::Object(),
	m_state(other.m_state),
	m_name(other.m_name),
	m_platform(other.m_platform)
{
}

GL_Pass::~GL_Pass()
{
}

void GL_Pass::addProperty( const lang::String& key, const lang::String& value )
{
	m_state.parse( key, value );
}

void GL_Pass::begin()
{
	m_platform->begin();
	m_state.begin( false );
}

void GL_Pass::end()
{
	m_state.end();
	m_platform->end();
}

} // gr
