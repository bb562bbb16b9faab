#ifndef GR_SHADER_H
#define GR_SHADER_H

#include <gr/ContextObject.h>
#include <lang/String.h>
#include <math/float4.h>
#include <math/float4x4.h>

namespace gr
{

class BaseTexture;

/** Material with techniques, passes and named parameters. */
class Shader : public ContextObject
{
public:
	/** Standard shader parameters; their names are the parameter names in effects. */
	enum ParamType
	{
		PARAM_NONE,
		CAMERAP,
		WORLDTM,
		VIEWTM,
		VIEWTMINV,
		VIEWPROJTM,
		PROJTM,
		TOTALTM,
		BONEWORLDTM,
		TIME,
		LIGHTP0,
		LIGHTP1,
		LIGHTP2,
		LIGHTP3,
		LIGHTP4,
		LIGHTP5,
		LIGHTP6,
		LIGHTP7,
		LIGHTC0,
		LIGHTC1,
		LIGHTC2,
		LIGHTC3,
		LIGHTC4,
		LIGHTC5,
		LIGHTC6,
		LIGHTC7,
		/** Number of standard parameters. */
		PARAM_COUNT
	};

	/** Triangle sort mode ("none", "backtofront", "fronttoback", "insideout", "outsidein"). */
	enum SortType
	{
		SORT_NONE,
		SORT_BACKTOFRONT,
		SORT_FRONTTOBACK,
		SORT_INSIDEOUT,
		SORT_OUTSIDEIN
	};

	Shader() : ContextObject(CLASSID_SHADER) {}

	/** A new shader sharing the effect, with its own parameter values. */
	virtual Shader*				clone() const = 0;
	virtual void				setTechnique( const char* name ) = 0;
	virtual bool				hasTechnique( const char* name ) = 0;
	virtual void				setTexture( ParamType param, BaseTexture* texture ) = 0;
	virtual void				setTexture( const char* name, BaseTexture* texture ) = 0;
	virtual void				setMatrix( ParamType param, const math::float4x4& value ) = 0;
	virtual void				setMatrix( const char* name, const math::float4x4& value ) = 0;
	virtual void				setMatrixArray( ParamType param, math::float4x4** values, int count ) = 0;
	virtual void				setVector( ParamType param, const math::float4& value ) = 0;
	virtual void				setVector( const char* name, const math::float4& value ) = 0;
	virtual void				setFloat( ParamType param, float value ) = 0;
	virtual void				setFloat( const char* name, float value ) = 0;
	virtual BaseTexture*		getTexture( const char* name ) = 0;
	virtual math::float4x4		getMatrix( const char* name ) = 0;
	virtual math::float4		getVector( const char* name ) = 0;
	virtual float				getFloat( const char* name ) = 0;
	/** Number of passes, 0 when the shader cannot draw. */
	virtual int					begin() = 0;
	virtual void				beginPass( int pass ) = 0;
	virtual void				endPass() = 0;
	virtual void				end() = 0;
	virtual void				setName( const lang::String& name ) = 0;
	virtual void				setSort( SortType sort ) = 0;
	virtual int					priority() const = 0;
	virtual SortType			sort() const = 0;
	virtual bool				enabled() const = 0;
	virtual const lang::String&	name() const = 0;

	/** Name of a standard parameter; "" for a number outside the table. */
	static const char*			toString( ParamType param );

	/** First parameter whose name equals name exactly, else PARAM_NONE. */
	static ParamType			toParamType( const char* name );
};

} // gr

#endif
