#ifndef GR_GL_PASS_H
#define GR_GL_PASS_H

#include <gr/gl/GL_Shader_Platform.h>
#include <gr/gl/GL_State.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace gr
{

/**
 * One pass of an effect technique: a render-state block and a linked GLSL
 * program. Copies share the program (GL_Shader_Platform) but own their
 * render state.
 */
class GL_Pass : public lang::Object
{
public:
	/** Default render state, the name, a new empty program wrapper. */
	explicit GL_Pass( const lang::String& name );

	/** Copies the render state and the name, shares the program wrapper. */
	GL_Pass( const GL_Pass& other );

	~GL_Pass() override;

	/** A new copy of this pass. */
	GL_Pass*				clone() const					{return new GL_Pass( *this );}

	/** The render state, to be changed in place. */
	GL_State&				getState()						{return m_state;}
	const GL_State&			getState() const				{return m_state;}

	const lang::String&		name() const					{return m_name;}

	/** The program wrapper shared with the clones of this pass. */
	GL_Shader_Platform*		getPlatform() const				{return m_platform;}

	/**
	 * Sets a render-state key from the effect file.
	 * @exception GraphicsException "Unsupported key \"{0}\"" or "Unsupported value \"{0}\"".
	 */
	void					addProperty( const lang::String& key, const lang::String& value );

	/** Makes the program current and applies the render state where it differs from the cache. */
	void					begin();

	/** Ends the render state, then the program. */
	void					end();

private:
	GL_State							m_state;
	lang::String						m_name;
	lang::Ptr<GL_Shader_Platform>		m_platform;

	GL_Pass& operator=( const GL_Pass& );
};

} // gr

#endif
