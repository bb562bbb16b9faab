#ifndef GR_GL1_STATE_H
#define GR_GL1_STATE_H

#include <gr/Rect.h>
#include <lang/Hash.h>
#include <lang/Hashtable.h>
#include <stdint.h>

namespace gr
{

/**
 * Shadow of the fixed-function OpenGL state. sm_current describes the GL
 * context in use; every state change of the fixed-function back end goes
 * through it, so a value that GL already has causes no GL call.
 */
class GL1_State
{
public:
	typedef lang::Hashtable<unsigned int, bool, lang::Hash<unsigned int> > CapTable;

	/** Matrix slots: model-view, projection, then the texture matrices of units 0 to 7. */
	enum { MATRIX_SLOTS = 10, TEXTURE_UNITS = 8 };

	/** Enabled state per capability key; the texture key of a unit is GL_TEXTURE_2D plus its index. */
	CapTable	m_caps;
	float		m_matrices[MATRIX_SLOTS][16];
	Rect		m_viewport;
	Rect		m_scissor;
	uint32_t	m_clientActiveTexture;
	uint32_t	m_activeTexture;
	uint32_t	m_bindedTexture[TEXTURE_UNITS];
	uint32_t	m_blendSrc;
	uint32_t	m_blendDst;
	uint32_t	m_depthFunc;
	uint32_t	m_frontFace;
	uint32_t	m_matrixMode;
	uint32_t	m_matrixModeProposed;
	bool		m_clientStateVertexArray;
	bool		m_clientStateNormalArray;
	bool		m_clientStateColorArray;
	bool		m_clientStateTextureCoordArray[TEXTURE_UNITS];
	uint32_t	m_arrayBuffer;
	uint32_t	m_elementArrayBuffer;
	float		m_red;
	float		m_green;
	float		m_blue;
	float		m_alpha;
	float		m_lineWidth;
	bool		m_depthMask;

	/** Cache of the GL context in use. */
	static GL1_State		sm_current;
	/** State of a freshly created GL context. */
	static GL1_State		sm_defaults;
	/** The 4x4 identity. */
	static const float		IDENTITY[16];

	/** The state of a fresh GL context. */
	GL1_State();

	/** Loads a row-major matrix into the slot of the proposed matrix mode of sm_current. */
	static void		loadMatrixf( const float* m );

	/** Empties the capability tables of sm_current and sm_defaults. */
	static void		release();

	/** glEnable or glDisable of a capability key, when it differs. */
	void			setEnabled( unsigned int cap, bool enabled );
	/** Whether a capability key is recorded as enabled (an unknown key is inserted as false). */
	bool			isEnabled( unsigned int cap );
	/** GL_TEXTURE_2D on the active unit, tracked per unit. */
	void			setTextureEnabled( bool enabled );
	void			setFrontFace( uint32_t mode );
	void			setBlendFunc( uint32_t src, uint32_t dst );
	void			setDepthFunc( uint32_t func );
	void			setDepthMask( bool enabled );
	void			setLineWidth( float width );
	void			setClearColor( float r, float g, float b, float a );
	void			setActiveTexture( uint32_t unit );
	void			setClientActiveTexture( uint32_t unit );
	/** Binds a texture name to GL_TEXTURE_2D of the active unit. */
	void			bindTexture( uint32_t name );
	void			bindArrayBuffer( uint32_t name );
	void			bindElementArrayBuffer( uint32_t name );
	/** glEnableClientState or glDisableClientState of GL_VERTEX_ARRAY, GL_NORMAL_ARRAY or GL_COLOR_ARRAY. */
	void			setClientState( uint32_t array, bool enabled );
	/** The texture coordinate array of the client active unit. */
	void			setTextureCoordArrayEnabled( bool enabled );
	/** glViewport(x, y, w, h) when {x, y, x + w, y + h} differs. */
	void			setViewport( int x, int y, int w, int h );
	/** glScissor(x, y, w, h) when {x, y, x + w, y + h} differs. */
	void			setScissor( int x, int y, int w, int h );
	/** The matrix mode the next matrix load applies to; GL sees it at that load. */
	void			setMatrixMode( uint32_t mode )		{m_matrixModeProposed = mode;}
	/** Index of the active texture unit. */
	int				activeUnit() const;
	/** Forgets a deleted texture name on every unit that records it bound. */
	void			forgetTexture( uint32_t name );
};

} // gr

#endif
