#ifndef GR_GL_TECHNIQUE_H
#define GR_GL_TECHNIQUE_H

#include <gr/gl/GL_Pass.h>
#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace gr
{

/**
 * Named list of passes of an effect, in effect-file order. A copy clones
 * every pass: the copied technique owns fresh passes with their own render
 * states that share the compiled GLSL programs of the source.
 */
class GL_Technique : public lang::Object
{
public:
	explicit GL_Technique( const lang::String& name );
	GL_Technique( const GL_Technique& other );
	~GL_Technique() override;

	const lang::String&	name() const						{return m_name;}

	/** Appends a pass (shared). */
	void				addPass( GL_Pass* pass );

	/** Number of passes. */
	int					passes() const						{return m_passes.size();}

	/** Pass i, or null when i is outside 0..passes()-1. */
	GL_Pass*			getPass( int i ) const;

private:
	lang::String					m_name;
	lang::Array< lang::Ptr<GL_Pass> >	m_passes;

	GL_Technique& operator=( const GL_Technique& );
};

} // gr

#endif
