/*
 * Describes a set of render states and applies it with as few OpenGL calls as possible. parse
 * fills an instance from key and value strings without touching OpenGL. begin compares the
 * instance with sm_current, the shared record of what OpenGL was last told, and sends just the
 * differences. GL_Texture and GL_Shader_Platform use the same record for texture units and
 * bindings, so a direct OpenGL call that bypasses it makes later comparisons wrong.
 */
#include <gr/gl/GL_State.h>
#include <gr/GraphicsException.h>
#include <GL/glew.h>
#include <string.h>

namespace gr
{

// Names and values are parallel arrays: parseValue returns the value at the index of the matching
// name, so entries must be added to both at the same place.
const char* CullFaceStrings[] = {"FRONT", "BACK", "FRONT_AND_BACK", 0};
const unsigned short CullFaceValues[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK, 0};

const char* DepthFuncStrings[] = {"NEVER", "ALWAYS", "LESS", "LEQUAL", "EQUAL", "GREATER", "GEQUAL", "NOTEQUAL", 0};
const unsigned short DepthFuncValues[] = {GL_NEVER, GL_ALWAYS, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GREATER, GL_GEQUAL, GL_NOTEQUAL, 0};

const char* BlendEquationStrings[] = {"FUNC_ADD", "FUNC_SUBTRACT", "FUNC_REVERSE_SUBTRACT", 0};
const unsigned short BlendEquationValues[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, 0};

const char* BlendFuncSrcStrings[] = {"ZERO", "ONE", "DST_COLOR", "ONE_MINUS_DST_COLOR", "SRC_ALPHA_SATURATE",
	"SRC_ALPHA", "ONE_MINUS_SRC_ALPHA", "DST_ALPHA", "ONE_MINUS_DST_ALPHA", 0};
// The value 0 is also GL_ZERO, a valid entry here, so the end of a table can be told only by the
// null in the name array.
const unsigned short BlendFuncSrcValues[] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE,
	GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, 0};

const char* BlendFuncDstStrings[] = {"ZERO", "ONE", "SRC_COLOR", "ONE_MINUS_SRC_COLOR",
	"SRC_ALPHA", "ONE_MINUS_SRC_ALPHA", "DST_ALPHA", "ONE_MINUS_DST_ALPHA", 0};
const unsigned short BlendFuncDstValues[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
	GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, 0};

GL_State GL_State::sm_current;

// These defaults differ from a new OpenGL context, where culling and depth testing are off. Since
// sm_current starts with them too, the first begin on a new context needs force to bring both into
// agreement.
GL_State::GL_State() :
	m_culling(true),
	m_cullFace(GL_BACK),
	m_depthTest(true),
	m_depthMask(true),
	m_depthFunc(GL_LESS),
	m_blending(false),
	m_blendEquation(GL_FUNC_ADD),
	m_blendFuncSrc(GL_ONE),
	m_blendFuncDst(GL_ZERO),
	m_programObject(0),
	m_activeTexture(GL_TEXTURE0),
	m_lineWidth(1.f),
	m_viewport(-10000, -10000, 10000, 10000),
	m_scissor(-10000, -10000, 10000, 10000),
	m_red(0.f),
	m_green(0.f),
	m_blue(0.f),
	m_alpha(0.f)
{
	for (int i = 0; i < 8; ++i)
		m_bindedTexture[i] = 0;
}

// Makes no OpenGL call; it just returns the record to the defaults, including no bound textures
// and unit 0 active.
void GL_State::reset()
{
	sm_current = GL_State();
}

bool parseBoolean( const lang::String& value )
{
	if (value == "TRUE")
		return true;
	if (value == "FALSE")
		return false;
	throw GraphicsException( lang::Format("Unsupported value \"{0}\"", value) );
}

// Walks the names up to the null entry. "LEQUAL" matches index 3 of DepthFuncStrings and gives
// GL_LEQUAL.
unsigned short parseValue( const lang::String& value, const char** names, const unsigned short* values )
{
	for (int i = 0; names[i]; ++i)
		if (value == names[i])
			return values[i];
	throw GraphicsException( lang::Format("Unsupported value \"{0}\"", value) );
}

// Unknown keys and values throw, and the field concerned then keeps its former value. The text is
// not converted to one case first, unlike in GL_Shader::addProperty.
void GL_State::parse( const lang::String& key, const lang::String& value )
{
	if (key == "EnableCulling")
		m_culling = parseBoolean( value );
	else if (key == "CullFace")
		m_cullFace = parseValue( value, CullFaceStrings, CullFaceValues );
	else if (key == "EnableDepthTest")
		m_depthTest = parseBoolean( value );
	else if (key == "EnableDepthMask")
		m_depthMask = parseBoolean( value );
	else if (key == "DepthFunc")
		m_depthFunc = parseValue( value, DepthFuncStrings, DepthFuncValues );
	else if (key == "EnableBlending")
		m_blending = parseBoolean( value );
	else if (key == "BlendEquation")
		m_blendEquation = parseValue( value, BlendEquationStrings, BlendEquationValues );
	else if (key == "BlendFuncSrc")
		m_blendFuncSrc = parseValue( value, BlendFuncSrcStrings, BlendFuncSrcValues );
	else if (key == "BlendFuncDst")
		m_blendFuncDst = parseValue( value, BlendFuncDstStrings, BlendFuncDstValues );
	else
		throw GraphicsException( lang::Format("Unsupported key \"{0}\"", key) );
}

static void setCap( GLenum cap, bool enabled )
{
	if (enabled)
		glEnable( cap );
	else
		glDisable( cap );
}

// With force the comparisons are bypassed and the states handled here are sent again, for when the
// record may not match OpenGL. Line width, viewport, scissor, clear colour and texture bindings
// are not applied by this method.
void GL_State::begin( bool force )
{
	GL_State& cur = sm_current;
	if (force || m_culling != cur.m_culling)
	{
		cur.m_culling = m_culling;
		setCap( GL_CULL_FACE, m_culling );
	}
	if (force || m_cullFace != cur.m_cullFace)
	{
		cur.m_cullFace = m_cullFace;
		glCullFace( m_cullFace );
	}
	if (force || m_depthTest != cur.m_depthTest)
	{
		cur.m_depthTest = m_depthTest;
		setCap( GL_DEPTH_TEST, m_depthTest );
	}
	if (force || m_depthMask != cur.m_depthMask)
	{
		cur.m_depthMask = m_depthMask;
		glDepthMask( m_depthMask ? GL_TRUE : GL_FALSE );
	}
	if (force || m_depthFunc != cur.m_depthFunc)
	{
		cur.m_depthFunc = m_depthFunc;
		glDepthFunc( m_depthFunc );
	}
	if (force || m_blending != cur.m_blending)
	{
		cur.m_blending = m_blending;
		setCap( GL_BLEND, m_blending );
	}
	if (force || m_blendEquation != cur.m_blendEquation)
	{
		cur.m_blendEquation = m_blendEquation;
		glBlendEquation( m_blendEquation );
	}
	// Both factors are set by a single call, so a change in either one sends both.
	if (force || m_blendFuncSrc != cur.m_blendFuncSrc || m_blendFuncDst != cur.m_blendFuncDst)
	{
		cur.m_blendFuncSrc = m_blendFuncSrc;
		cur.m_blendFuncDst = m_blendFuncDst;
		glBlendFunc( m_blendFuncSrc, m_blendFuncDst );
	}
	if (force || m_programObject != cur.m_programObject)
	{
		cur.m_programObject = m_programObject;
		glUseProgram( m_programObject );
	}
}

// Nothing is restored: the states stay in force, and the next begin sends what differs from them.
void GL_State::end()
{
}

} // gr
