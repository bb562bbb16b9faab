/*
 * Keeps a copy of OpenGL state so that a setter calls GL only when the value differs from the
 * cached one. sm_current is the copy that the shaders and textures work through. A GL call that
 * changes cached state directly leaves the copy stale, and a later setter may then skip a call
 * that is needed. Texture bindings, texture enables and texture coordinate arrays are kept per
 * unit, so the active unit has to be chosen before they are changed.
 */
#include <gr/gl1/GL1_State.h>
#include <GL/glew.h>
#include <string.h>

namespace gr
{

const float GL1_State::IDENTITY[16] =
{
	1.f, 0.f, 0.f, 0.f,
	0.f, 1.f, 0.f, 0.f,
	0.f, 0.f, 1.f, 0.f,
	0.f, 0.f, 0.f, 1.f,
};

// Static objects, so their constructors run without a GL context and make no GL calls.
GL1_State GL1_State::sm_current;
GL1_State GL1_State::sm_defaults;

// Capability keys in the order the table is filled; only GL_MULTISAMPLE starts enabled.
static const unsigned int CAPABILITY_KEYS[] =
{
	GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY,
	GL_NORMALIZE, GL_RESCALE_NORMAL,
	GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3, GL_CLIP_PLANE4, GL_CLIP_PLANE5,
	GL_FOG, GL_LIGHTING, GL_COLOR_MATERIAL, GL_LIGHT0, GL_POINT_SMOOTH, GL_LINE_SMOOTH,
	GL_CULL_FACE, GL_POLYGON_OFFSET_FILL, GL_MULTISAMPLE, GL_SAMPLE_ALPHA_TO_COVERAGE,
	GL_SAMPLE_ALPHA_TO_ONE, GL_SAMPLE_COVERAGE, 0x80AB,
	0x0DE1, 0x0DE2, 0x0DE3, 0x0DE4, 0x0DE5, 0x0DE6, 0x0DE7, 0x0DE8,
	GL_SCISSOR_TEST, GL_ALPHA_TEST, GL_STENCIL_TEST, GL_DEPTH_TEST, GL_BLEND, GL_DITHER, GL_COLOR_LOGIC_OP,
};

// The viewport and scissor start at a huge rectangle and the depth function at 0, which is no GL
// function, so the first real value for each differs and reaches GL. For the other fields, a first
// call with the start value is skipped.
GL1_State::GL1_State() :
	m_viewport(-10000, -10000, 10000, 10000),
	m_scissor(-10000, -10000, 10000, 10000),
	m_clientActiveTexture(GL_TEXTURE0),
	m_activeTexture(GL_TEXTURE0),
	m_blendSrc(GL_ONE),
	m_blendDst(GL_ZERO),
	m_depthFunc(0),
	m_frontFace(GL_CCW),
	m_matrixMode(GL_MODELVIEW),
	m_matrixModeProposed(GL_MODELVIEW),
	m_clientStateVertexArray(false),
	m_clientStateNormalArray(false),
	m_clientStateColorArray(false),
	m_arrayBuffer(0),
	m_elementArrayBuffer(0),
	m_red(0.f),
	m_green(0.f),
	m_blue(0.f),
	m_alpha(0.f),
	m_lineWidth(1.f),
	m_depthMask(true)
{
	for (unsigned int key : CAPABILITY_KEYS)
		m_caps.put( key, key == GL_MULTISAMPLE );
	for (int i = 0; i < MATRIX_SLOTS; ++i)
		memcpy( m_matrices[i], IDENTITY, sizeof(IDENTITY) );
	for (int i = 0; i < TEXTURE_UNITS; ++i)
	{
		m_bindedTexture[i] = 0;
		m_clientStateTextureCoordArray[i] = false;
	}
}

// Releases the capability tables of both static objects explicitly, without waiting for static
// destruction.
void GL1_State::release()
{
	sm_current.m_caps.destroy();
	sm_defaults.m_caps.destroy();
}

// The GL_TEXTURE0, GL_TEXTURE1 and further constants are consecutive, so GL_TEXTURE1 gives 1.
int GL1_State::activeUnit() const
{
	return int(m_activeTexture - GL_TEXTURE0);
}

void GL1_State::loadMatrixf( const float* m )
{
	GL1_State& s = sm_current;
	int slot;
	// Model-view takes slot 0 and projection slot 1, as their GL constants are neighbours. Texture
	// matrices exist per unit and follow from slot 2: with unit 1 active the slot is 3.
	if (s.m_matrixModeProposed == GL_TEXTURE)
		slot = 2 + s.activeUnit();
	else
		slot = int(s.m_matrixModeProposed - GL_MODELVIEW);
	if (slot < 0 || slot >= MATRIX_SLOTS)
		return;
	// An unchanged matrix returns before the mode switch, so GL's matrix mode can lag behind
	// m_matrixModeProposed. The comparison is by bytes: 0 and -0 count as different, which costs
	// just one more load.
	if (memcmp(s.m_matrices[slot], m, sizeof(float) * 16) == 0)
		return;
	memcpy( s.m_matrices[slot], m, sizeof(float) * 16 );
	if (s.m_matrixMode != s.m_matrixModeProposed)
	{
		s.m_matrixMode = s.m_matrixModeProposed;
		glMatrixMode( s.m_matrixMode );
	}
	// The input is stored row by row and OpenGL wants columns, so it is transposed: m[3], row 0
	// column 3, lands in t[12], where GL keeps the x translation. The cache holds the untransposed
	// form, which is what the comparison above needs.
	float t[16];
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			t[c * 4 + r] = m[r * 4 + c];
	glLoadMatrixf( t );
}

void GL1_State::setEnabled( unsigned int cap, bool enabled )
{
	bool& v = m_caps[cap];
	if (v != enabled)
	{
		v = enabled;
		if (enabled)
			glEnable( cap );
		else
			glDisable( cap );
	}
}

bool GL1_State::isEnabled( unsigned int cap )
{
	return m_caps[cap];
}

void GL1_State::setTextureEnabled( bool enabled )
{
	// GL has one GL_TEXTURE_2D switch per unit, so the table uses GL_TEXTURE_2D plus the unit as
	// key, while GL itself gets plain GL_TEXTURE_2D. Going through setEnabled() instead would use
	// unit 0's entry whatever unit is active.
	bool& v = m_caps[GL_TEXTURE_2D + unsigned(activeUnit())];
	if (v != enabled)
	{
		v = enabled;
		if (enabled)
			glEnable( GL_TEXTURE_2D );
		else
			glDisable( GL_TEXTURE_2D );
	}
}

void GL1_State::setFrontFace( uint32_t mode )
{
	if (m_frontFace != mode)
	{
		m_frontFace = mode;
		glFrontFace( mode );
	}
}

void GL1_State::setBlendFunc( uint32_t src, uint32_t dst )
{
	if (m_blendSrc != src || m_blendDst != dst)
	{
		m_blendSrc = src;
		m_blendDst = dst;
		glBlendFunc( src, dst );
	}
}

void GL1_State::setDepthFunc( uint32_t func )
{
	if (m_depthFunc != func)
	{
		m_depthFunc = func;
		glDepthFunc( func );
	}
}

void GL1_State::setDepthMask( bool enabled )
{
	if (m_depthMask != enabled)
	{
		m_depthMask = enabled;
		glDepthMask( enabled ? GL_TRUE : GL_FALSE );
	}
}

void GL1_State::setLineWidth( float width )
{
	if (m_lineWidth != width)
	{
		m_lineWidth = width;
		glLineWidth( width );
	}
}

void GL1_State::setClearColor( float r, float g, float b, float a )
{
	if (m_red != r || m_green != g || m_blue != b || m_alpha != a)
	{
		m_red = r;
		m_green = g;
		m_blue = b;
		m_alpha = a;
		glClearColor( r, g, b, a );
	}
}

// Takes the GL constant, GL_TEXTURE0 plus the index, not the bare index.
void GL1_State::setActiveTexture( uint32_t unit )
{
	if (m_activeTexture != unit)
	{
		m_activeTexture = unit;
		glActiveTexture( unit );
	}
}

// GL keeps this selector apart from the active texture: it decides which unit's coordinate array
// is meant, not which unit is bound or enabled.
void GL1_State::setClientActiveTexture( uint32_t unit )
{
	if (m_clientActiveTexture != unit)
	{
		m_clientActiveTexture = unit;
		glClientActiveTexture( unit );
	}
}

void GL1_State::bindTexture( uint32_t name )
{
	const int unit = activeUnit();
	// A unit beyond the cache is bound every time, as there is no entry to compare with.
	if (unit < 0 || unit >= TEXTURE_UNITS)
	{
		glBindTexture( GL_TEXTURE_2D, name );
		return;
	}
	if (m_bindedTexture[unit] != name)
	{
		m_bindedTexture[unit] = name;
		glBindTexture( GL_TEXTURE_2D, name );
	}
}

void GL1_State::bindArrayBuffer( uint32_t name )
{
	if (m_arrayBuffer != name)
	{
		m_arrayBuffer = name;
		glBindBufferARB( GL_ARRAY_BUFFER_ARB, name );
	}
}

void GL1_State::bindElementArrayBuffer( uint32_t name )
{
	if (m_elementArrayBuffer != name)
	{
		m_elementArrayBuffer = name;
		glBindBufferARB( GL_ELEMENT_ARRAY_BUFFER_ARB, name );
	}
}

void GL1_State::setClientState( uint32_t array, bool enabled )
{
	bool* flag = 0;
	switch (array)
	{
	case GL_VERTEX_ARRAY:	flag = &m_clientStateVertexArray; break;
	case GL_NORMAL_ARRAY:	flag = &m_clientStateNormalArray; break;
	case GL_COLOR_ARRAY:	flag = &m_clientStateColorArray; break;
	// Coordinate arrays have one flag per client unit, so they take their own path; arrays not
	// listed here are ignored.
	case GL_TEXTURE_COORD_ARRAY:
		setTextureCoordArrayEnabled( enabled );
		return;
	default:
		return;
	}
	if (*flag != enabled)
	{
		*flag = enabled;
		if (enabled)
			glEnableClientState( array );
		else
			glDisableClientState( array );
	}
}

void GL1_State::setTextureCoordArrayEnabled( bool enabled )
{
	const int unit = int(m_clientActiveTexture - GL_TEXTURE0);
	if (unit < 0 || unit >= TEXTURE_UNITS)
		return;
	bool& flag = m_clientStateTextureCoordArray[unit];
	if (flag != enabled)
	{
		flag = enabled;
		if (enabled)
			glEnableClientState( GL_TEXTURE_COORD_ARRAY );
		else
			glDisableClientState( GL_TEXTURE_COORD_ARRAY );
	}
}

void GL1_State::setViewport( int x, int y, int w, int h )
{
	// The cache stores edges rather than sizes: x 10 with width 100 becomes 10 to 110.
	const Rect r( x, y, x + w, y + h );
	if (m_viewport != r)
	{
		m_viewport = r;
		glViewport( x, y, w, h );
	}
}

void GL1_State::setScissor( int x, int y, int w, int h )
{
	if (m_scissor == Rect(x, y, x + w, y + h))
		return;
	// glScissor() rejects negative sizes, so they become empty ones: x 10 with width -5 is stored
	// as 10 to 10.
	if (w < 0)
		w = 0;
	if (h < 0)
		h = 0;
	m_scissor = Rect( x, y, x + w, y + h );
	glScissor( x, y, w, h );
}

// Changes the cache alone, to match what glDeleteTextures() has done in GL. Name 0 already stands
// for no texture, so there is nothing to forget.
void GL1_State::forgetTexture( uint32_t name )
{
	if (name == 0)
		return;
	for (int i = 0; i < TEXTURE_UNITS; ++i)
		if (m_bindedTexture[i] == name)
			m_bindedTexture[i] = 0;
}

} // gr
