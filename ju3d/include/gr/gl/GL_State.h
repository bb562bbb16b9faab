#ifndef GR_GL_STATE_H
#define GR_GL_STATE_H

#include <gr/Rect.h>
#include <lang/String.h>
#include <stdint.h>

namespace gr
{

/**
 * Plain record of OpenGL render state. As a value it is the fixed-function
 * part of one effect pass (culling, depth, blending and the GLSL program);
 * as the static sm_current it is the process-wide shadow of what OpenGL has
 * set, compared with before every state call so that OpenGL is called only
 * for a change. The fields after m_programObject live only in sm_current
 * and are kept by their owners (texture units and bindings: programs and
 * textures; line width: the 2D batcher; viewport, scissor and clear colour:
 * the context).
 */
class GL_State
{
public:
	/** Face culling (GL_CULL_FACE) enabled. */
	bool		m_culling;
	/** Faces culled (glCullFace). */
	uint16_t	m_cullFace;
	/** Depth test (GL_DEPTH_TEST) enabled. */
	bool		m_depthTest;
	/** Depth writes (glDepthMask). */
	bool		m_depthMask;
	/** Depth comparison (glDepthFunc). */
	uint16_t	m_depthFunc;
	/** Blending (GL_BLEND) enabled. */
	bool		m_blending;
	/** glBlendEquation mode. */
	uint16_t	m_blendEquation;
	/** Source blend factor. */
	uint16_t	m_blendFuncSrc;
	/** Destination blend factor. */
	uint16_t	m_blendFuncDst;
	/** GLSL program name (glUseProgram). */
	uint32_t	m_programObject;
	/** Texture names bound to GL_TEXTURE_2D on units 0 to 7. */
	uint32_t	m_bindedTexture[8];
	/** Active texture unit (GL_TEXTURE0 + n). */
	uint32_t	m_activeTexture;
	/** glLineWidth. */
	float		m_lineWidth;
	/** Viewport rectangle (x, y, x + w, y + h) in device pixels. */
	Rect		m_viewport;
	/** Scissor rectangle (x, y, x + w, y + h) in device pixels. */
	Rect		m_scissor;
	/** Clear colour. */
	float		m_red;
	float		m_green;
	float		m_blue;
	float		m_alpha;

	/** The state OpenGL is believed to be in. */
	static GL_State		sm_current;

	/** The defaults: back faces culled, depth test and writes on with GL_LESS, no blending (GL_FUNC_ADD, GL_ONE, GL_ZERO), program 0. */
	GL_State();

	/** Sets sm_current to the defaults without calling OpenGL. */
	static void		reset();

	/**
	 * Sets one pass field from an effect-file key ("EnableCulling", "CullFace",
	 * "EnableDepthTest", "EnableDepthMask", "DepthFunc", "EnableBlending",
	 * "BlendEquation", "BlendFuncSrc", "BlendFuncDst"; case matters).
	 * @exception GraphicsException "Unsupported key \"{0}\"" or "Unsupported value \"{0}\"".
	 */
	void			parse( const lang::String& key, const lang::String& value );

	/**
	 * Applies the pass fields, each only where it differs from sm_current
	 * (every one when force is true), copying it into sm_current first.
	 */
	void			begin( bool force );

	/** Nothing: the state stays set for the next user. */
	void			end();
};

/** "TRUE" or "FALSE" exactly. @exception GraphicsException "Unsupported value \"{0}\"". */
bool			parseBoolean( const lang::String& value );

/**
 * The value paired with the first of the NULL-terminated names that equals
 * value exactly. @exception GraphicsException "Unsupported value \"{0}\"".
 */
unsigned short	parseValue( const lang::String& value, const char** names, const unsigned short* values );

extern const char*				CullFaceStrings[];
extern const unsigned short		CullFaceValues[];
extern const char*				DepthFuncStrings[];
extern const unsigned short		DepthFuncValues[];
extern const char*				BlendEquationStrings[];
extern const unsigned short		BlendEquationValues[];
extern const char*				BlendFuncSrcStrings[];
extern const unsigned short		BlendFuncSrcValues[];
extern const char*				BlendFuncDstStrings[];
extern const unsigned short		BlendFuncDstValues[];

} // gr

#endif
