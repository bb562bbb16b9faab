/*
 * Implements a shader on the OpenGL fixed-function pipeline. The setters mostly just store values;
 * beginPass() turns them, together with the flags and blend factors, into GL state, largely
 * through the cache GL1_State::sm_current. Flags, blend factors and sort type live in a Shared
 * object that a shader and its clones use together, while textures, colours and factors belong to
 * each clone. Callers go through begin(), beginPass(), drawing, endPass() and end(), and set the
 * world and view matrices before beginPass(), which applies them.
 */
#include <gr/gl1/GL1_Shader_Default.h>
#include <gr/gl1/GL1_Context.h>
#include <gr/gl1/GL1_State.h>
#include <gr/gl1/GL1_Texture.h>
#include <GL/glew.h>
#include <string.h>

namespace gr
{

static const float ZERO_FLOAT4[4] = { 0.f, 0.f, 0.f, 0.f };

// One glTexEnvi() call on the active texture unit: the parameter and its value.
struct TexEnvSetting
{
	GLenum	name;
	GLint	value;
};

// Unit 1 masks what unit 0 made: the colour passes through unchanged and the
// alpha is multiplied by BASEMAP1's alpha (the mask's colour plays no part),
// as the programmable back end's masked effect draws. Every combiner input is
// set, so no default or earlier setting of the unit takes part.
static const TexEnvSetting MASK_COMBINE[] =
{
	{ GL_TEXTURE_ENV_MODE,	GL_COMBINE },
	{ GL_COMBINE_RGB,		GL_REPLACE },
	{ GL_SOURCE0_RGB,		GL_PREVIOUS },
	{ GL_OPERAND0_RGB,		GL_SRC_COLOR },
	{ GL_COMBINE_ALPHA,		GL_MODULATE },
	{ GL_SOURCE0_ALPHA,		GL_PREVIOUS },
	{ GL_OPERAND0_ALPHA,	GL_SRC_ALPHA },
	{ GL_SOURCE1_ALPHA,		GL_TEXTURE },
	{ GL_OPERAND1_ALPHA,	GL_SRC_ALPHA },
	{ GL_RGB_SCALE,			1 },
	{ GL_ALPHA_SCALE,		1 },
};

// The start pair GL_ONE, GL_ZERO means opaque drawing, for which beginPass() turns blending off.
GL1_Shader_Default::Shared::Shared( GL1_Context* context, int flags ) :
	m_context(context),
	m_flags(flags),
	m_priority(0),
	m_sourceBlend(GL_ONE),
	m_destBlend(GL_ZERO),
	m_sort(SORT_NONE),
	m_inPass(false)
{
}

// The fourth component of the default light position is 0, which OpenGL takes as a directional
// light, here coming from +z.
GL1_Shader_Default::GL1_Shader_Default( GL1_Context* context, const lang::String& name, int flags ) :
	m_shared(new Shared(context, flags)),
	m_baseMap(0),
	m_baseMap1(0),
	m_lightPos(0.f, 0.f, 1.f, 0.f),
	m_lightColor(1.f, 1.f, 1.f, 1.f),
	m_ambient(0.f, 0.f, 0.f, 1.f),
	m_diffuse(1.f, 1.f, 1.f, 1.f),
	m_specular(0.f, 0.f, 0.f, 1.f),
	m_scaleBias(1.f, 0.f, 0.f, 0.f),
	m_lineWidthParam(1.f),
	m_alphaFactor(1.f),
	m_name(name)
{
}

// Copies the pointer to the shared state, not the state itself: setBlend() or setSort() on a clone
// changes the source shader too, while a later setTexture() or setFloat() stays with the one it is
// called on.
GL1_Shader_Default::GL1_Shader_Default( const GL1_Shader_Default& other ) :
	GL1_Shader(),
	m_shared(other.m_shared),
	m_baseMap(other.m_baseMap),
	m_baseMap1(other.m_baseMap1),
	m_lightPos(other.m_lightPos),
	m_lightColor(other.m_lightColor),
	m_ambient(other.m_ambient),
	m_diffuse(other.m_diffuse),
	m_specular(other.m_specular),
	m_scaleBias(other.m_scaleBias),
	m_lineWidthParam(other.m_lineWidthParam),
	m_alphaFactor(other.m_alphaFactor),
	m_name(other.m_name)
{
}

GL1_Shader_Default::~GL1_Shader_Default()
{
}

Shader* GL1_Shader_Default::clone() const
{
	return new GL1_Shader_Default( *this );
}

void GL1_Shader_Default::setTexture( const char* name, BaseTexture* texture )
{
	if (!strcmp(name, "BASEMAP"))
		m_baseMap = texture;
	else if (!strcmp(name, "BASEMAP1"))
		m_baseMap1 = texture;
}

void GL1_Shader_Default::setMatrix( ParamType param, const math::float4x4& value )
{
	GL1_Context* c = m_shared->m_context;
	switch (param)
	{
	case WORLDTM:	c->setWorldMatrix( value ); break;
	case VIEWTM:	c->setViewMatrix( value ); break;
	case PROJTM:	c->setProjection( value ); break;
	default:		break;
	}
}

void GL1_Shader_Default::setVector( ParamType param, const math::float4& value )
{
	// One light is kept, whatever its index: after LIGHTP0 and then LIGHTP3, the value of LIGHTP3
	// is used. The camera position goes on to the context only if the shader has a sort type.
	if (param >= LIGHTP0 && param <= LIGHTP7)
		m_lightPos = value;
	else if (param >= LIGHTC0 && param <= LIGHTC7)
		m_lightColor = value;
	else if (param == CAMERAP && m_shared->m_sort != SORT_NONE)
		m_shared->m_context->setCameraPos( value );
}

void GL1_Shader_Default::setVector( const char* name, const math::float4& value )
{
	if (!strcmp(name, "AMBIENTC"))
		m_ambient = value;
	else if (!strcmp(name, "DIFFUSEC"))
		m_diffuse = value;
	else if (!strcmp(name, "SPECULARC"))
		m_specular = value;
	else if (!strcmp(name, "SCALEBIAS"))
		m_scaleBias = value;
}

void GL1_Shader_Default::setFloat( const char* name, float value )
{
	if (!strcmp(name, "LINE_WIDTH"))
		m_lineWidthParam = value;
	else if (!strcmp(name, "ALPHA_FACTOR"))
		m_alphaFactor = value;
}

int GL1_Shader_Default::begin()
{
	// Batched sprites and lines were submitted earlier, so they must be drawn before this shader's
	// geometry. When the batcher itself is the caller, its flag makes this flush() return at once.
	m_shared->m_context->getBatcher()->flush();
	m_shared->m_inPass = true;
	return 1;
}

// GL name of a texture of this back end, 0 for anything else.
static GLuint glName( BaseTexture* texture )
{
	// dynamic_cast gives null for a null texture as well, so that case also ends in name 0.
	GL1_Texture* t = dynamic_cast<GL1_Texture*>( texture );
	return t ? t->glTexture() : 0;
}

void GL1_Shader_Default::beginPass( int )
{
	GL1_State& s = GL1_State::sm_current;
	GL1_Context* context = m_shared->m_context;
	const int flags = m_shared->m_flags;
	const int src = m_shared->m_sourceBlend;
	const int dst = m_shared->m_destBlend;
	// With source factor GL_ONE, blending does not multiply the colour by alpha, so the alpha
	// factor must scale the colour here. For diffuse (1, 0.5, 0, 1) and factor 0.5 the result is
	// (0.5, 0.25, 0, 0.5); with GL_SRC_ALPHA it is (1, 0.5, 0, 0.5) and blending does the rest.
	const bool premultiplied = src == GL_ONE && dst != GL_ZERO;

	// Colour
	if (flags & FLAG_COLOR)
	{
		s.setEnabled( GL_COLOR_MATERIAL, true );
		const float k = premultiplied ? m_alphaFactor : 1.f;
		glColor4f( m_diffuse.x * k, m_diffuse.y * k, m_diffuse.z * k, m_diffuse.w * m_alphaFactor );
	}
	else
	{
		const float c = premultiplied ? m_alphaFactor : 1.f;
		// The colour is set before colour tracking stops: if a FLAG_COLOR shader left tracking on,
		// the material takes this plain colour and keeps it, rather than that shader's diffuse
		// colour.
		glColor4f( c, c, c, m_alphaFactor );
		s.setEnabled( GL_COLOR_MATERIAL, false );
	}

	// Texture unit 0
	s.setActiveTexture( GL_TEXTURE0 );
	if (m_baseMap && (flags & FLAG_TEXTURE))
	{
		s.setTextureEnabled( true );
		s.bindTexture( glName(m_baseMap) );
	}
	else
	{
		s.bindTexture( 0 );
		s.setTextureEnabled( false );
	}

	// Texture unit 1
	s.setActiveTexture( GL_TEXTURE1 );
	// The switch to unit 1 is not undone here, so code that binds a texture later must select its
	// unit first, as GL1_Texture does.
	if (m_baseMap1 && (flags & FLAG_TEXTURE))
	{
		s.setTextureEnabled( true );
		s.bindTexture( glName(m_baseMap1) );
		for (const TexEnvSetting& e : MASK_COMBINE)
			glTexEnvi( GL_TEXTURE_ENV, e.name, e.value );
	}
	else
	{
		s.bindTexture( 0 );
		s.setTextureEnabled( false );
	}

	s.setEnabled( GL_NORMALIZE, true );
	s.setEnabled( GL_DITHER, false );
	s.setLineWidth( m_lineWidthParam );
	s.setEnabled( GL_CULL_FACE, !(flags & FLAG_NOCULL) );

	if (src == GL_ONE && dst == GL_ZERO)
	{
		s.setEnabled( GL_BLEND, false );
	}
	else
	{
		s.setEnabled( GL_BLEND, true );
		s.setBlendFunc( uint32_t(src), uint32_t(dst) );
	}

	if (flags & FLAG_NODEPTH)
	{
		// The depth mask also governs glClear(), so whoever clears depth after such a pass must
		// turn it on again first.
		s.setEnabled( GL_DEPTH_TEST, false );
		s.setDepthMask( false );
	}
	else
	{
		s.setEnabled( GL_DEPTH_TEST, true );
		s.setDepthFunc( GL_LESS );
		s.setDepthMask( true );
	}

	if (flags & FLAG_LIGHTING)
	{
		s.setEnabled( GL_LIGHTING, true );
		s.setEnabled( GL_LIGHT0, true );
		// OpenGL transforms a light position by the model-view matrix current at the glLightfv()
		// call. The view matrix alone has to be loaded at this point, or the object's world matrix
		// would move the light.
		context->applyViewMatrix();
		glLightfv( GL_LIGHT0, GL_POSITION, &m_lightPos.x );
		glLightfv( GL_LIGHT0, GL_AMBIENT, &m_ambient.x );
		glLightfv( GL_LIGHT0, GL_DIFFUSE, &m_lightColor.x );
		glLightfv( GL_LIGHT0, GL_SPECULAR, ZERO_FLOAT4 );
		glMaterialfv( GL_FRONT_AND_BACK, GL_SPECULAR, &m_specular.x );
	}
	else
	{
		s.setEnabled( GL_LIGHTING, false );
	}

	// Comes after the light setup, which may have left just the view matrix loaded.
	context->applyModelViewMatrix( m_scaleBias );
}

// Nothing is restored: the state stays in GL and in the cache, and the next beginPass() sets what
// it needs.
void GL1_Shader_Default::endPass()
{
}

void GL1_Shader_Default::end()
{
	m_shared->m_inPass = false;
}

void GL1_Shader_Default::setName( const lang::String& name )
{
	m_name = name;
}

void GL1_Shader_Default::setSort( SortType sort )
{
	m_shared->m_sort = sort;
}

int GL1_Shader_Default::priority() const
{
	return m_shared->m_priority;
}

Shader::SortType GL1_Shader_Default::sort() const
{
	return m_shared->m_sort;
}

const lang::String& GL1_Shader_Default::name() const
{
	return m_name;
}

int GL1_Shader_Default::flags() const
{
	return m_shared->m_flags;
}

// Both values are GL blend factors, handed on to glBlendFunc() without translation.
void GL1_Shader_Default::setBlend( int src, int dst )
{
	m_shared->m_sourceBlend = src;
	m_shared->m_destBlend = dst;
}

} // gr
