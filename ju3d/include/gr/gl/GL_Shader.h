#ifndef GR_GL_SHADER_H
#define GR_GL_SHADER_H

#include <gr/Shader.h>
#include <gr/BaseTexture.h>
#include <gr/gl/GL_Technique.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <lang/Tuple.h>
#include <math/float4.h>
#include <math/float4x4.h>
#include <stdint.h>

namespace gr
{

class GL_Context;
class GL_Pass;

/**
 * Effect shader of the OpenGL 2 back end: the techniques of one effect file,
 * each a list of passes, and named parameters (floats, vectors, matrices,
 * matrix arrays, textures) that are pushed into the program of every pass
 * when the pass begins.
 *
 * Drawing: n = begin(); for i in 0..n-1: beginPass(i), draw, endPass(); end().
 *
 * A texture parameter holds a reference to its texture while it is set.
 */
class GL_Shader : public Shader
{
public:
	/**
	 * Reads the effect file path into a new shader named name; enabled with
	 * the first technique selected.
	 * @exception GraphicsException (and the stream's exceptions) from the effect parser.
	 */
	GL_Shader( GL_Context* context, const lang::String& name, const lang::String& path, int flags );

	/** Shares the compiled programs; copies techniques (with fresh passes) and parameters. */
	GL_Shader( const GL_Shader& other );

	~GL_Shader() override;

	Shader*					clone() const override;

	/**
	 * Selects the first technique of that name and enables the shader; an
	 * empty or null name means "Default". Without such a technique the shader
	 * is disabled until a later selection succeeds.
	 */
	void					setTechnique( const char* name ) override;
	bool					hasTechnique( const char* name ) override;

	void					setTexture( ParamType param, BaseTexture* texture ) override;
	void					setTexture( const char* name, BaseTexture* texture ) override;
	void					setMatrix( ParamType param, const math::float4x4& value ) override;
	void					setMatrix( const char* name, const math::float4x4& value ) override;
	/** count matrices, one pointer per matrix. */
	void					setMatrixArray( ParamType param, math::float4x4** values, int count ) override;
	/** count matrices, one pointer per matrix (the same convention as the standard-type form). */
	void					setMatrixArray( const char* name, math::float4x4** values, int count );
	void					setVector( ParamType param, const math::float4& value ) override;
	void					setVector( const char* name, const math::float4& value ) override;
	void					setFloat( ParamType param, float value ) override;
	void					setFloat( const char* name, float value ) override;
	BaseTexture*			getTexture( const char* name ) override;
	math::float4x4			getMatrix( const char* name ) override;
	math::float4			getVector( const char* name ) override;
	float					getFloat( const char* name ) override;

	/**
	 * Number of passes of the selected technique, 0 when the shader cannot
	 * draw. Flushes the context's pending 2D drawing first.
	 */
	int						begin() override;

	/**
	 * Begins pass i of the selected technique and pushes every parameter into its program.
	 * @exception GraphicsException "Pass {0} is out of range for shader \"{1}\"" when i is
	 *            not below begin()'s count.
	 */
	void					beginPass( int pass ) override;

	/** @exception GraphicsException "Rendering material \"{0}\" failed!\nReason: {1}\n". */
	void					endPass() override;
	void					end() override;
	void					setName( const lang::String& name ) override	{m_name = name;}
	void					setSort( SortType sort ) override				{m_sort = sort;}
	int						priority() const override						{return m_priority;}
	SortType				sort() const override							{return m_sort;}
	bool					enabled() const override						{return m_enabled;}
	const lang::String&		name() const override							{return m_name;}

	/** Rereads the effect file; keeps the selected technique index. */
	void					reload( GL_Context* context );

	/** Disables the shader, drops its techniques and selects index 0. */
	void					reset();

	/** Appends a technique (shared). */
	void					addTechnique( GL_Technique* technique );

	/**
	 * A top-level effect property: "priority" (decimal, kept in 8 bits) or
	 * "sort"; names and sort words without regard to case.
	 * @exception GraphicsException "Unknown sort mode {0}", "Unknown property for shader: {0}".
	 */
	void					addProperty( const lang::String& name, const lang::String& value );

	void					setFilePath( const lang::String& path )			{m_filePath = path;}
	const lang::String&		filePath() const								{return m_filePath;}
	int						flags() const									{return m_flags;}

	/** Number of techniques. */
	int						techniques() const								{return m_techniques.size();}
	/** Technique i, or null outside 0..techniques()-1. */
	GL_Technique*			getTechnique( int i ) const;
	/** Index of the selected technique, -1 for none. */
	int						technique() const								{return m_technique;}
	/** Whether a vector parameter of that name is set. */
	bool					hasVector( const char* name ) const;
	/** The pass between beginPass and endPass, else null. */
	GL_Pass*				currentPass() const								{return m_currentPass;}

private:
	typedef lang::Array<char>	Name;

	GL_Context*														m_context;
	lang::Array< lang::Ptr<GL_Technique> >							m_techniques;
	lang::String													m_name;
	lang::String													m_filePath;
	int																m_flags;
	SortType														m_sort;
	int8_t															m_priority;
	int8_t															m_technique;
	GL_Pass*														m_currentPass;
	bool															m_enabled;
	lang::Array< lang::Tuple<Name, float> >							m_floats;
	lang::Array< lang::Tuple<Name, math::float4> >					m_vectors;
	lang::Array< lang::Tuple<Name, math::float4x4> >				m_matrices;
	lang::Array< lang::Tuple<Name, lang::Array<math::float4x4> > >	m_matrixArrays;
	lang::Array< lang::Tuple<Name, lang::Ptr<BaseTexture> > >		m_textures;

	GL_Technique*			selectedTechnique() const;

	GL_Shader& operator=( const GL_Shader& );
};

} // gr

#endif
