/*
 * Answers part of the shader interface with constants and empty bodies, while named textures,
 * matrices by parameter type and the flag word stay pure virtual for a concrete shader to supply.
 */
#ifndef GR_GL1_SHADER_H
#define GR_GL1_SHADER_H

#include <gr/Shader.h>

namespace gr
{

/** Base of the fixed-function shaders: the defaults of what such a shader does not need. */
class GL1_Shader : public Shader
{
public:
	void				lock( LockType ) override					{}
	void				unlock() override							{}
	void				setTechnique( const char* ) override		{}
	// True for any name, since setTechnique ignores its argument; the answer does not show that a
	// technique exists.
	bool				hasTechnique( const char* ) override		{return true;}
	void				setTexture( ParamType param, BaseTexture* texture ) override;
	void				setTexture( const char* name, BaseTexture* texture ) override = 0;
	void				setMatrix( ParamType param, const math::float4x4& value ) override = 0;
	void				setMatrix( const char*, const math::float4x4& ) override	{}
	void				setMatrixArray( ParamType, math::float4x4**, int ) override	{}
	void				setVector( ParamType param, const math::float4& value ) override;
	// The value is dropped silently unless a subclass overrides this, as GL1_Shader_Default does.
	void				setVector( const char*, const math::float4& ) override		{}
	void				setFloat( ParamType param, float value ) override;
	void				setFloat( const char*, float ) override						{}
	// Null here even after setTexture with the same name, so callers cannot read a set value back.
	BaseTexture*		getTexture( const char* ) override			{return 0;}
	math::float4x4		getMatrix( const char* ) override			{return math::float4x4(0.f);}
	math::float4		getVector( const char* ) override			{return math::float4();}
	float				getFloat( const char* ) override			{return 0.f;}
	bool				enabled() const override					{return true;}
	/** Flag word of the shader's template. */
	virtual int			flags() const = 0;
};

} // gr

#endif
