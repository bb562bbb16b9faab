/*
 * A named, ordered list of passes; copying a technique clones its passes, and an index outside the
 * list gives null instead of failing.
 */
#include <gr/gl/GL_Technique.h>

namespace gr
{

GL_Technique::GL_Technique( const lang::String& name ) :
	m_name(name)
{
}

GL_Technique::GL_Technique( const GL_Technique& other ) :
	lang::Object(),
	m_name(other.m_name)
{
	for (int i = 0; i < other.m_passes.size(); ++i)
		m_passes.add( other.m_passes[i]->clone() );
}

GL_Technique::~GL_Technique()
{
}

void GL_Technique::addPass( GL_Pass* pass )
{
	m_passes.add( pass );
}

GL_Pass* GL_Technique::getPass( int i ) const
{
	if (i < 0 || i >= m_passes.size())
		return 0;
	return m_passes[i];
}

} // gr
