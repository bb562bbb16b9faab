#ifndef GR_GL1_SHADER_DEFAULT_H
#define GR_GL1_SHADER_DEFAULT_H

#include <gr/gl1/GL1_Shader.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float4.h>

namespace gr
{

class GL1_Context;

/**
 * Fixed-function shader: a flag word, a blend pair, two textures and a few
 * colours and numbers, turned into GL state when a pass begins. Clones share
 * the template's flags, blend pair, sort mode and priority.
 */
class GL1_Shader_Default : public GL1_Shader
{
public:
	enum Flags
	{
		/** Colour from DIFFUSEC, GL_COLOR_MATERIAL on. */
		FLAG_COLOR		= 0x1000,
		/** Lighting with light 0. */
		FLAG_LIGHTING	= 0x2000,
		/** BASEMAP on unit 0, BASEMAP1 on unit 1. */
		FLAG_TEXTURE	= 0x4000,
		/** No depth test and no depth writes. */
		FLAG_NODEPTH	= 0x8000,
		/** Back faces drawn. */
		FLAG_NOCULL		= 0x10000
	};

	/** What a template shares with all its clones. */
	class Shared : public lang::Object
	{
	public:
		GL1_Context*	m_context;
		int				m_flags;
		int				m_priority;
		int				m_sourceBlend;
		int				m_destBlend;
		SortType		m_sort;
		bool			m_inPass;

		Shared( GL1_Context* context, int flags );
	};

	GL1_Shader_Default( GL1_Context* context, const lang::String& name, int flags );
	GL1_Shader_Default( const GL1_Shader_Default& other );
	~GL1_Shader_Default() override;

	Shader*					clone() const override;
	void					setTexture( const char* name, BaseTexture* texture ) override;
	using GL1_Shader::setTexture;
	void					setMatrix( ParamType param, const math::float4x4& value ) override;
	using GL1_Shader::setMatrix;
	void					setVector( ParamType param, const math::float4& value ) override;
	void					setVector( const char* name, const math::float4& value ) override;
	using GL1_Shader::setFloat;
	void					setFloat( const char* name, float value ) override;
	int						begin() override;
	void					beginPass( int pass ) override;
	void					endPass() override;
	void					end() override;
	void					setName( const lang::String& name ) override;
	void					setSort( SortType sort ) override;
	int						priority() const override;
	SortType				sort() const override;
	const lang::String&		name() const override;
	int						flags() const override;

	/** Blend pair (GL factors) of the template and all its clones. */
	void					setBlend( int src, int dst );
	int						sourceBlend() const			{return m_shared->m_sourceBlend;}
	int						destBlend() const			{return m_shared->m_destBlend;}
	bool					inPass() const				{return m_shared->m_inPass;}
	BaseTexture*			baseMap() const				{return m_baseMap;}
	BaseTexture*			baseMap1() const			{return m_baseMap1;}
	float					alphaFactor() const			{return m_alphaFactor;}
	float					lineWidth() const			{return m_lineWidthParam;}
	const math::float4&		diffuse() const				{return m_diffuse;}
	const math::float4&		scaleBias() const			{return m_scaleBias;}

private:
	lang::Ptr<Shared>	m_shared;
	BaseTexture*		m_baseMap;
	BaseTexture*		m_baseMap1;
	math::float4		m_lightPos;
	math::float4		m_lightColor;
	math::float4		m_ambient;
	math::float4		m_diffuse;
	math::float4		m_specular;
	math::float4		m_scaleBias;
	float				m_lineWidthParam;
	float				m_alphaFactor;
	lang::String		m_name;

	GL1_Shader_Default& operator=( const GL1_Shader_Default& );
};

} // gr

#endif
