/*
 * Keeps an effect's techniques together with a store of named parameter values, and sends those
 * values to the GPU program of a pass when that pass starts. GL_EffectParser::readEffect receives
 * this object on construction and on reload. The setters issue no uniform calls themselves;
 * beginPass hands the stored values to the pass's GL_Shader_Platform. A caller runs begin to get
 * the pass count, then beginPass and endPass around the drawing of a pass, then end. m_technique
 * and m_enabled together decide whether there is anything to draw.
 */
#include <gr/gl/GL_Shader.h>
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_EffectParser.h>
#include <gr/gl/GL_Pass.h>
#include <gr/gl/GL_Shader_Platform.h>
#include <gr/gl/GL_Texture.h>
#include <gr/GraphicsException.h>
#include <lang/Integer.h>
#include <string.h>

namespace gr
{

namespace
{

// A NUL-terminated copy of name.
lang::Array<char> nameOf( const char* name )
{
	const int n = int(strlen(name));
	lang::Array<char> a;
	// The zero fill supplies the terminator, since memcpy below copies only the characters: "Glow"
	// gets 5 elements, of which 4 are overwritten.
	a.resize( n + 1, 0 );
	memcpy( a.begin(), name, size_t(n) );
	return a;
}

// Index of the entry named name in a parameter list, -1 when none.
template <class T>
int find( const lang::Array< lang::Tuple<lang::Array<char>, T> >& list, const char* name )
{
	for (int i = 0; i < list.size(); ++i)
		if (strcmp(list[i].first.begin(), name) == 0)
			return i;
	return -1;
}

// Replaces the value of the entry named name, or appends a new entry.
template <class T>
void put( lang::Array< lang::Tuple<lang::Array<char>, T> >& list, const char* name, const T& value )
{
	// A null name is stored under the empty string, because strcmp in find needs a real pointer.
	if (!name)
		name = "";
	const int i = find( list, name );
	if (i >= 0)
		list[i].second = value;
	else
		list.add( lang::Tuple<lang::Array<char>, T>(nameOf(name), value) );
}

// The position in this table is cast straight to SortType in addProperty, so the order must match
// the enum and the length must match the loop bound of 5 there.
const char* const SORT_NAMES[] = { "none", "backtofront", "fronttoback", "insideout", "outsidein" };

// setTechnique stores the chosen index as int8_t, so 127 is the highest index it can select.
const int MAX_TECHNIQUE_INDEX = 127;

} // namespace

GL_Shader::GL_Shader( GL_Context* context, const lang::String& name, const lang::String& path, int flags ) :
	m_context(context),
	m_name(name),
	m_filePath(path),
	m_flags(flags),
	m_sort(SORT_NONE),
	m_priority(0),
	m_technique(0),
	m_currentPass(0),
	m_enabled(false)
{
	// The parser works on this object before construction has finished, so the members must
	// already have their defaults. m_enabled turns true only if parsing did not throw.
	GL_EffectParser::readEffect( context, name, path, this );
	m_enabled = true;
}

// Parameter values and the selected index are copied, while the techniques are duplicated one by
// one in the same order so that the copied index still points at the matching technique.
GL_Shader::GL_Shader( const GL_Shader& other ) :
	Shader(),
	m_context(other.m_context),
	m_name(other.m_name),
	m_filePath(other.m_filePath),
	m_flags(other.m_flags),
	m_sort(other.m_sort),
	m_priority(other.m_priority),
	m_technique(other.m_technique),
	m_currentPass(other.m_currentPass),
	m_enabled(other.m_enabled),
	m_floats(other.m_floats),
	m_vectors(other.m_vectors),
	m_matrices(other.m_matrices),
	m_matrixArrays(other.m_matrixArrays),
	m_textures(other.m_textures)
{
	for (int i = 0; i < other.m_techniques.size(); ++i)
		m_techniques.add( new GL_Technique(*other.m_techniques[i]) );
	// The copy's passes are its own: a pass pointer of the source does not belong to it.
	m_currentPass = 0;
}

GL_Shader::~GL_Shader()
{
}

Shader* GL_Shader::clone() const
{
	return new GL_Shader( *this );
}

// Parameter values set earlier survive a reload because just the techniques are dropped. The pass
// pointer is cleared along with them, as it refers to a pass of the old techniques.
void GL_Shader::reload( GL_Context* context )
{
	m_techniques.clear();
	m_currentPass = 0;
	GL_EffectParser::readEffect( context, m_name, m_filePath, this );
	m_enabled = true;
}

void GL_Shader::reset()
{
	m_enabled = false;
	m_techniques.clear();
	m_technique = 0;
	m_currentPass = 0;
}

// The order of insertion is the index used by getTechnique. The first technique added is the one
// selected by default, since m_technique starts at 0.
void GL_Shader::addTechnique( GL_Technique* technique )
{
	m_techniques.add( technique );
}

void GL_Shader::addProperty( const lang::String& name, const lang::String& value )
{
	const lang::String key = name.toLowerCase();
	if (key == "priority")
	{
		// Keeps the low 8 bits and reads them as signed: -1 becomes 255 as uint8_t and then -1
		// again as int8_t.
		m_priority = int8_t( uint8_t(unsigned(lang::Integer::parse(value.c_str()))) );
	}
	else if (key == "sort")
	{
		const lang::String mode = value.toLowerCase();
		for (int i = 0; i < 5; ++i)
		{
			if (mode == SORT_NAMES[i])
			{
				m_sort = SortType(i);
				return;
			}
		}
		throw GraphicsException( lang::Format("Unknown sort mode {0}", value) );
	}
	else
	{
		throw GraphicsException( lang::Format("Unknown property for shader: {0}", name) );
	}
}

GL_Technique* GL_Shader::getTechnique( int i ) const
{
	if (i < 0 || i >= m_techniques.size())
		return 0;
	return m_techniques[i];
}

// Yields null when the last setTechnique found no match, because getTechnique rejects the index
// -1.
GL_Technique* GL_Shader::selectedTechnique() const
{
	return getTechnique( m_technique );
}

// Selects by name, with "Default" standing in for a null or empty name. An unknown name does not
// throw: it disables the shader, begin then returns 0, and a later call with a known name enables
// it again.
void GL_Shader::setTechnique( const char* name )
{
	if (!name || !*name)
		name = "Default";
	for (int i = 0; i < m_techniques.size() && i <= MAX_TECHNIQUE_INDEX; ++i)
	{
		if (m_techniques[i]->name() == name)
		{
			m_technique = int8_t(i);
			m_enabled = true;
			return;
		}
	}
	m_technique = -1;
	m_enabled = false;
}

// Unlike setTechnique, a null or empty name is not replaced by "Default" here; the answer is
// simply false.
bool GL_Shader::hasTechnique( const char* name )
{
	if (!name || !*name)
		return false;
	for (int i = 0; i < m_techniques.size(); ++i)
		if (m_techniques[i]->name() == name)
			return true;
	return false;
}

// The enum overloads translate to a name first, so a value set by enum and one set by the same
// name share a single entry.
void GL_Shader::setTexture( ParamType param, BaseTexture* texture )
{
	setTexture( toString(param), texture );
}

void GL_Shader::setTexture( const char* name, BaseTexture* texture )
{
	put( m_textures, name, lang::Ptr<BaseTexture>(texture) );
}

void GL_Shader::setMatrix( ParamType param, const math::float4x4& value )
{
	// A shader with a sort mode also leaves its world matrix in the context, in addition to its
	// own store.
	if (param == WORLDTM && m_sort != SORT_NONE && m_context)
		m_context->m_worldTm = value;
	setMatrix( toString(param), value );
}

void GL_Shader::setMatrix( const char* name, const math::float4x4& value )
{
	put( m_matrices, name, value );
}

void GL_Shader::setMatrixArray( ParamType param, math::float4x4** values, int count )
{
	// A negative count or null array is treated as an empty list, which also protects the
	// dereference of values[i] below.
	if (count < 0 || !values)
		count = 0;
	if (param == BONEWORLDTM && m_sort != SORT_NONE && m_sort != SORT_INSIDEOUT && m_context)
	{
		lang::Array<math::float4x4>& bones = m_context->m_boneMatrices;
		bones.resize( count );
		for (int i = 0; i < count; ++i)
			bones[i] = *values[i];
	}
	setMatrixArray( toString(param), values, count );
}

void GL_Shader::setMatrixArray( const char* name, math::float4x4** values, int count )
{
	if (count < 0 || !values)
		count = 0;
	if (!name)
		name = "";
	int i = find( m_matrixArrays, name );
	if (i < 0)
	{
		m_matrixArrays.add( lang::Tuple<lang::Array<char>, lang::Array<math::float4x4> >(nameOf(name),
			lang::Array<math::float4x4>()) );
		i = m_matrixArrays.size() - 1;
	}
	// Resizing to count replaces the earlier contents: after 30 matrices, a call with 10 leaves
	// 10.
	lang::Array<math::float4x4>& matrices = m_matrixArrays[i].second;
	matrices.resize( count );
	for (int k = 0; k < count; ++k)
		matrices[k] = *values[k];
}

void GL_Shader::setVector( ParamType param, const math::float4& value )
{
	if (param == CAMERAP && m_sort != SORT_NONE && m_context)
		m_context->m_cameraPos = value;
	setVector( toString(param), value );
}

void GL_Shader::setVector( const char* name, const math::float4& value )
{
	put( m_vectors, name, value );
}

void GL_Shader::setFloat( ParamType param, float value )
{
	setFloat( toString(param), value );
}

void GL_Shader::setFloat( const char* name, float value )
{
	put( m_floats, name, value );
}

// The getters read the local store, not the GPU program. A null or unknown name gives a null or
// zero result, so hasVector is needed to tell a stored zero vector from a missing one.
BaseTexture* GL_Shader::getTexture( const char* name )
{
	const int i = name ? find( m_textures, name ) : -1;
	return i >= 0 ? m_textures[i].second.ptr() : 0;
}

math::float4x4 GL_Shader::getMatrix( const char* name )
{
	const int i = name ? find( m_matrices, name ) : -1;
	return i >= 0 ? m_matrices[i].second : math::float4x4(0.f);
}

math::float4 GL_Shader::getVector( const char* name )
{
	const int i = name ? find( m_vectors, name ) : -1;
	return i >= 0 ? m_vectors[i].second : math::float4(0.f, 0.f, 0.f, 0.f);
}

bool GL_Shader::hasVector( const char* name ) const
{
	return name && find( m_vectors, name ) >= 0;
}

float GL_Shader::getFloat( const char* name )
{
	const int i = name ? find( m_floats, name ) : -1;
	return i >= 0 ? m_floats[i].second : 0.f;
}

int GL_Shader::begin()
{
	GL_Technique* technique = selectedTechnique();
	if (!m_enabled || !technique)
		return 0;
	// Geometry already batched must be drawn before this shader changes the render state.
	if (m_context)
		m_context->getBatcher().flush();
	return technique->passes();
}

void GL_Shader::beginPass( int i )
{
	GL_Technique* technique = selectedTechnique();
	GL_Pass* pass = technique ? technique->getPass( i ) : 0;
	if (!m_enabled || !pass)
		throw GraphicsException( lang::Format("Pass {0} is out of range for shader \"{1}\"", i, m_name) );

	m_currentPass = pass;
	// The platform setters below end in glUniform calls, which affect the program currently in
	// use, so the pass has to begin before the values are sent.
	pass->begin();

	GL_Shader_Platform* platform = pass->getPlatform();
	for (int k = 0; k < m_floats.size(); ++k)
		platform->setFloat( m_floats[k].first.begin(), m_floats[k].second );
	for (int k = 0; k < m_vectors.size(); ++k)
		platform->setVector( m_vectors[k].first.begin(), m_vectors[k].second );
	for (int k = 0; k < m_matrices.size(); ++k)
		platform->setMatrix( m_matrices[k].first.begin(), m_matrices[k].second );
	// The list position k doubles as the texture unit. Replacing a texture keeps its position, so
	// its unit stays the same, and a ninth entry (k = 8) makes setTexture throw.
	for (int k = 0; k < m_textures.size(); ++k)
		platform->setTexture( m_textures[k].first.begin(), dynamic_cast<GL_Texture*>(m_textures[k].second.ptr()), k );
	for (int k = 0; k < m_matrixArrays.size(); ++k)
	{
		const lang::Array<math::float4x4>& matrices = m_matrixArrays[k].second;
		platform->setMatrixArray( m_matrixArrays[k].first.begin(), matrices.begin(), matrices.size() );
	}
}

void GL_Shader::endPass()
{
	GL_Pass* pass = m_currentPass;
	// Cleared before pass->end() so that an exception from it does not leave a stale current pass.
	// A second endPass then returns at once.
	m_currentPass = 0;
	if (!pass)
		return;
	try
	{
		pass->end();
	}
	catch ( const GraphicsException& e )
	{
		throw GraphicsException( lang::Format("Rendering material \"{0}\" failed!\nReason: {1}\n", m_name,
			e.getMessage().format()) );
	}
}

void GL_Shader::end()
{
}

} // gr
