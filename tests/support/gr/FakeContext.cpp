/*
 * Stands in for a rendering device: operations store what they are given in plain members and pass
 * through FakeContext::log, which appends an entry stamped with the current 2D state and then runs
 * the optional hook. Textures, images, shaders and primitives hold a plain pointer back to the
 * context and log through it, so it must outlive their use. Some methods fill in their entry after
 * log returns (matrix, resource, vertices), and the hook's copy lacks those parts. Work done
 * inside another operation can be muted by switching m_logging off and restoring it afterwards.
 */
#include "gr/FakeContext.h"

#include <gr/GraphicsException.h>
#include <img/ImageReader.h>
#include <io/FileFormat.h>
#include <io/PathName.h>
#include <lang/Format.h>

#include <string.h>

namespace testgr
{

namespace
{

// Doubles from 1 until v is reached: 100 gives 128, 64 stays 64, and zero or a negative value
// gives 1. The bound at 1 << 30 stops the shift before it overflows an int, so a larger v gets 1
// << 30, which is less than v.
int nextPowerOfTwo( int v )
{
	int p = 1;
	while (p < v && p < (1 << 30))
		p <<= 1;
	return p;
}

// Gives the key under which createShader looks up m_shaderSpecs, so specs are found whatever
// folder the shader is asked for from.
std::string baseName( const lang::String& path )
{
	return io::PathName( path ).basename().c_str();
}

// Copies a rectangle of pixels into a level-0 buffer of the given format.
void copyRect( unsigned char* dst, int dstPitch, int dstWidth, int dstHeight, const gr::SurfaceFormat& dstFormat,
	int x, int y, const void* data, int pitch, int width, int height, const gr::SurfaceFormat& format )
{
	if (!dst || !data || width <= 0 || height <= 0)
		return;
	const int bytes = dstFormat.bitsPerPixel() / 8;
	// Nothing is converted here: a source in another format, or a format of less than one byte per
	// pixel, leaves the destination as it was, without an error.
	if (bytes <= 0 || !(format == dstFormat))
		return;
	for (int row = 0; row < height; ++row)
	{
		const int dy = y + row;
		if (dy < 0 || dy >= dstHeight)
			continue;
		for (int col = 0; col < width; ++col)
		{
			// Clipping is done per pixel while the source offset still counts from the rectangle's
			// own corner, so the visible part stays aligned. With x = -1 and width 3, column 0 is
			// skipped and columns 1 and 2 land at 0 and 1.
			const int dx = x + col;
			if (dx < 0 || dx >= dstWidth)
				continue;
			memcpy( dst + dy * dstPitch + dx * bytes, static_cast<const unsigned char*>(data) + row * pitch + col * bytes,
				bytes );
		}
	}
}

} // namespace

// --- FakeTexture -------------------------------------------------------------

FakeTexture::FakeTexture( FakeContext* context, int width, int height, const gr::SurfaceFormat& format, int usage ) :
	m_context(context), m_width(width), m_height(height), m_format(format), m_usage(usage),
	m_live(context->m_liveTextures)
{
	// m_texturePixels is read only here, so changing it later does not affect textures that
	// already exist. The storage starts zeroed.
	const int bytes = context->m_texturePixels ? m_format.getMemoryUsage( width, height ) : 0;
	m_pixels.resize( bytes > 0 ? bytes : 0, 0 );
	++*m_live;
}

// Uses the texture's own share of the counter and not m_context, so a texture may be destroyed
// after its context.
FakeTexture::~FakeTexture()
{
	--*m_live;
}

void FakeTexture::blt( int x, int y, const void* data, int pitch, int level, int width, int height,
	const gr::SurfaceFormat& format, const void*, const gr::SurfaceFormat& )
{
	// Logged before the copy, so a hook still sees the old pixels. Uploads to levels other than 0
	// leave this entry as their only trace.
	m_context->log( "Texture::blt", this, {double(x), double(y), double(level), double(width), double(height)} );
	if (level == 0)
		copyRect( m_pixels.begin(), this->pitch(), m_width, m_height, m_format, x, y, data, pitch, width, height, format );
}

void FakeTexture::clear()
{
	m_context->log( "Texture::clear", this );
	if (m_pixels.size() > 0)
		memset( m_pixels.begin(), 0, m_pixels.size() );
}

void FakeTexture::getData( void** data, int* pitch ) const
{
	*data = const_cast<unsigned char*>( m_pixels.begin() );
	*pitch = this->pitch();
}

// --- FakeImage ---------------------------------------------------------------

FakeImage::FakeImage( FakeContext* context, int width, int height, const gr::SurfaceFormat& format ) :
	m_context(context), m_width(width), m_height(height), m_format(format)
{
	// The switches are read at construction. With padding, a 100 x 60 image gets a 128 x 64
	// texture, while width() and height() of the image still say 100 and 60. This texture makes no
	// createTexture entry, but it does count in m_liveTextures.
	if (context->m_imagesHaveTexture)
	{
		const int tw = context->m_padImageTextures ? nextPowerOfTwo(width) : width;
		const int th = context->m_padImageTextures ? nextPowerOfTwo(height) : height;
		m_texture = new FakeTexture( context, tw, th, format, 0 );
	}
	const int bytes = m_format.getMemoryUsage( width, height );
	m_pixels.resize( bytes > 0 ? bytes : 0, 0 );
}

void FakeImage::draw( gr::Context*, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight,
	float width, float height )
{
	++m_context->m_imageDraws;
	// Leaves before the argument list is built. The draw has already been counted, so m_imageDraws
	// is right with logging off too.
	if (!m_context->m_logging)
		return;
	m_context->log( "Image::draw", this, {x, y, double(srcX), double(srcY), double(srcWidth), double(srcHeight),
		width, height}, "rect" );
}

// The corner array is read only for the log; with logging on, tc must point to four elements.
void FakeImage::draw( gr::Context*, float x, float y, float width, float height, const math::float2* tc )
{
	++m_context->m_imageDraws;
	if (!m_context->m_logging)
		return;
	m_context->log( "Image::draw", this, {x, y, width, height, tc[0].x, tc[0].y, tc[1].x, tc[1].y,
		tc[2].x, tc[2].y, tc[3].x, tc[3].y}, "uv" );
}

void FakeImage::blt( int x, int y, const void* data, int pitch, int level, int width, int height,
	const gr::SurfaceFormat& format, const void* palette, const gr::SurfaceFormat& paletteFormat )
{
	m_context->log( "Image::blt", this, {double(x), double(y), double(level), double(width), double(height)} );
	if (level == 0)
		copyRect( m_pixels.begin(), m_format.getMemoryUsage(m_width, 1), m_width, m_height, m_format,
			x, y, data, pitch, width, height, format );
	if (m_texture)
	{
		// The texture gets the same upload at the same position, so the image fills the top-left
		// part of a padded texture. Muting the log keeps this one operation one entry,
		// "Image::blt", without a "Texture::blt" after it.
		const bool logging = m_context->m_logging;
		m_context->m_logging = false;
		m_texture->blt( x, y, data, pitch, level, width, height, format, palette, paletteFormat );
		m_context->m_logging = logging;
	}
}

void FakeImage::clear()
{
	m_context->log( "Image::clear", this );
	if (m_pixels.size() > 0)
		memset( m_pixels.begin(), 0, m_pixels.size() );
	// Logging stays on here, so clearing an image with a texture gives two entries, "Image::clear"
	// and then "Texture::clear".
	if (m_texture)
		m_texture->clear();
}

void FakeImage::getData( void** data, int* pitch ) const
{
	*data = const_cast<unsigned char*>( m_pixels.begin() );
	*pitch = m_format.getMemoryUsage( m_width, 1 );
}

// --- FakePalette -------------------------------------------------------------

FakePalette::FakePalette( int entries ) : m_entries(entries > 0 ? entries : 0, 0u)
{
}

// Entries are copied as four raw bytes each and the format is ignored. Indices outside the palette
// are skipped one by one: with 256 entries, first 254 and count 4, the first two are stored and
// the last two dropped.
void FakePalette::setEntries( int first, const void* data, const gr::SurfaceFormat&, int count )
{
	for (int i = 0; i < count; ++i)
		if (first + i >= 0 && first + i < entries())
			memcpy( &m_entries[first + i], static_cast<const unsigned char*>(data) + 4 * i, 4 );
}

// Mirrors setEntries. For an index outside the palette the caller's four bytes are left untouched,
// so they keep whatever they held before.
void FakePalette::getEntries( int first, void* data, const gr::SurfaceFormat&, int count )
{
	for (int i = 0; i < count; ++i)
		if (first + i >= 0 && first + i < entries())
			memcpy( static_cast<unsigned char*>(data) + 4 * i, &m_entries[first + i], 4 );
}

// --- FakeShader --------------------------------------------------------------

FakeShader::FakeShader( FakeContext* context, const lang::String& name, const ShaderSpec& spec ) :
	m_context(context), m_name(name), m_spec(spec)
{
}

// The matrix is attached after the context's log has returned and its hook has run, so a hook sees
// a zero matrix in its copy while the stored entry has the real one.
void FakeShader::log( const char* op, const std::string& param, std::vector<double> args, const math::float4x4* matrix )
{
	Call* c = m_context->log( op, this, std::move(args), param );
	if (c && matrix)
		c->matrix = *matrix;
}

void FakeShader::log( const char* op, const std::string& param, std::initializer_list<double> args,
	const math::float4x4* matrix )
{
	// Building the vector explicitly selects the other overload; passing args on as it is would
	// call this one again.
	if (m_context->m_logging)
		log( op, param, std::vector<double>(args), matrix );
}

// The copy has its own maps, so values set on it later do not reach the original, but the textures
// in them are the same objects. Cloning neither logs nor counts in m_shaderCalls.
gr::Shader* FakeShader::clone() const
{
	FakeShader* s = new FakeShader( m_context, m_name, m_spec );
	s->m_technique = m_technique;
	s->m_matrices = m_matrices;
	s->m_vectors = m_vectors;
	s->m_floats = m_floats;
	s->m_textures = m_textures;
	return s;
}

void FakeShader::setTechnique( const char* name )
{
	// The name is stored without asking hasTechnique. It also becomes the text of the later begin,
	// pass and end entries, which shows under which technique a pass ran.
	m_technique = name ? name : "";
	log( "Shader::setTechnique", m_technique, {} );
}

bool FakeShader::hasTechnique( const char* name )
{
	return m_spec.techniques.empty() || m_spec.techniques.count( name ? name : "" ) > 0;
}

void FakeShader::setTexture( ParamType param, gr::BaseTexture* texture )
{
	// The enum forms go through the name given by toString, so both forms share one map and a
	// value set by ParamType can be read back by that name.
	setTexture( toString(param), texture );
}

void FakeShader::setTexture( const char* name, gr::BaseTexture* texture )
{
	// A null texture is stored as well, which makes getTexture answer null again. Its log entry
	// then has no args, as there is no size to report.
	m_textures[name] = texture;
	if (!m_context->m_logging)
		return;
	std::vector<double> args;
	if (texture)
		args = {double(texture->width()), double(texture->height())};
	log( "Shader::setTexture", name, args );
	if (m_context->m_logging && !m_context->m_log.empty())
		m_context->m_log.back().resource = texture;
}

void FakeShader::setMatrix( ParamType param, const math::float4x4& value )
{
	setMatrix( toString(param), value );
}

void FakeShader::setMatrix( const char* name, const math::float4x4& value )
{
	m_matrices[name] = value;
	log( "Shader::setMatrix", name, {}, &value );
}

void FakeShader::setMatrixArray( ParamType param, math::float4x4** values, int count )
{
	// values is an array of pointers, of which only the first is read. An empty or null array logs
	// a zero matrix. Nothing is stored, so getMatrix does not answer values set this way.
	const math::float4x4 first = (count > 0 && values && values[0]) ? *values[0] : math::float4x4(0.f);
	log( "Shader::setMatrixArray", toString(param), {double(count)}, &first );
}

void FakeShader::setVector( ParamType param, const math::float4& value )
{
	setVector( toString(param), value );
}

void FakeShader::setVector( const char* name, const math::float4& value )
{
	m_vectors[name] = value;
	log( "Shader::setVector", name, {value.x, value.y, value.z, value.w} );
}

void FakeShader::setFloat( ParamType param, float value )
{
	setFloat( toString(param), value );
}

void FakeShader::setFloat( const char* name, float value )
{
	m_floats[name] = value;
	log( "Shader::setFloat", name, {value} );
}

gr::BaseTexture* FakeShader::getTexture( const char* name )
{
	// Looks up with find instead of the index operator, so asking for a parameter that was never
	// set does not add it to the map. The other getters do the same and answer zeros.
	auto it = m_textures.find( name );
	return it == m_textures.end() ? nullptr : it->second.ptr();
}

math::float4x4 FakeShader::getMatrix( const char* name )
{
	auto it = m_matrices.find( name );
	return it == m_matrices.end() ? math::float4x4(0.f) : it->second;
}

math::float4 FakeShader::getVector( const char* name )
{
	auto it = m_vectors.find( name );
	return it == m_vectors.end() ? math::float4(0.f, 0.f, 0.f, 0.f) : it->second;
}

float FakeShader::getFloat( const char* name )
{
	auto it = m_floats.find( name );
	return it == m_floats.end() ? 0.f : it->second;
}

// The pass count comes from the spec fixed at creation; a spec with 0 passes also makes enabled()
// false. Nothing checks that begin, beginPass, endPass and end are called in order, so a test has
// to read that from the log.
int FakeShader::begin()
{
	log( "Shader::begin", m_technique, {double(m_spec.passes)} );
	return m_spec.passes;
}

void FakeShader::beginPass( int pass )
{
	log( "Shader::beginPass", m_technique, {double(pass)} );
}

void FakeShader::endPass()
{
	log( "Shader::endPass", m_technique, {} );
}

void FakeShader::end()
{
	log( "Shader::end", m_technique, {} );
}

// --- FakePrimitive -----------------------------------------------------------

FakePrimitive::FakePrimitive( FakeContext* context, PrimType type, const gr::VertexFormat& format, int vertices,
	int indices, int usage ) :
	m_context(context), m_type(type), m_usage(usage)
{
	setFormat( format, vertices, indices );
}

void FakePrimitive::setShader( gr::Shader* shader )
{
	m_shader = shader;
	m_context->log( "Primitive::setShader", this, {}, shader ? shader->name().c_str() : "" );
}

void FakePrimitive::setPerspectiveCorrection( int level )
{
	m_perspectiveCorrection = level;
	m_context->log( "Primitive::setPerspectiveCorrection", this, {double(level)} );
}

int FakePrimitive::getIndexDataPtr( unsigned short** data, int* pitch )
{
	// Only the reported size changes. The data and pitch remain those of the base storage, so with
	// m_indexSize 4 the caller is told 4 while the pointer is still to unsigned shorts.
	const int size = gr::DIPrimitive::getIndexDataPtr( data, pitch );
	return m_context->m_indexSize ? m_context->m_indexSize : size;
}

// Copies the drawn vertices into the log entry, because a primitive from the dynamic pool may be
// refilled before a test looks at the log. With logging off there is no entry and no vertex is
// read.
void FakePrimitive::render()
{
	Call* c = m_context->log( "Primitive::render", this, {double(vertexRangeBegin()), double(vertexRangeEnd()),
		double(indexRangeBegin()), double(indexRangeEnd())}, m_shader ? m_shader->name().c_str() : "" );
	if (!c)
		return;
	const int first = vertexRangeBegin();
	const int count = vertexRangeEnd() - first;
	// An empty range or one outside the vertex storage is still logged with its args, but its
	// vertex lists stay empty.
	if (first < 0 || count <= 0 || vertexRangeEnd() > vertices())
		return;
	const gr::VertexFormat& vf = vertexFormat();
	if (vf.getDataFormat(gr::VertexFormat::DT_POSITION) != gr::VertexFormat::NONE)
	{
		// Lists start at the range's first vertex: for the range 4 to 10 there are 6 elements, and
		// positions[0] is vertex 4.
		c->positions.resize( count );
		getVertexPositions( first, c->positions.data(), count );
	}
	if (vf.getDataFormat(gr::VertexFormat::DT_POSITIONT) != gr::VertexFormat::NONE)
	{
		c->transformedPositions.resize( count );
		getVertexData( gr::VertexFormat::DT_POSITIONT, first, c->transformedPositions.data(), count );
	}
	if (vf.getDataFormat(gr::VertexFormat::DT_DIFFUSE) != gr::VertexFormat::NONE)
	{
		c->diffuse.resize( count );
		getVertexDiffuseColors( first, c->diffuse.data(), count );
	}
	for (int layer = 0; layer < 4; ++layer)
	{
		// Relies on the texture coordinate types following DT_TEX0 one after another in the enum.
		// A layer the format lacks is skipped, and later layers are still looked at.
		const gr::VertexFormat::DataType type = gr::VertexFormat::DataType( gr::VertexFormat::DT_TEX0 + layer );
		if (vf.getDataFormat(type) == gr::VertexFormat::NONE)
			continue;
		c->texCoords[layer].resize( count );
		getVertexTextureCoordinates( layer, first, c->texCoords[layer].data(), count );
	}
}

void FakePrimitive::lock( LockType type )
{
	m_context->log( "Primitive::lock", this, {double(type)} );
}

void FakePrimitive::unlock()
{
	m_context->log( "Primitive::unlock", this );
}

// --- FakeContext -------------------------------------------------------------

FakeContext::FakeContext( int width, int height, PlatformType platform ) :
	m_platform(platform), m_width(width), m_height(height), m_viewport(0, 0, width, height)
{
}

FakeContext::~FakeContext()
{
	// Runs before the context lets go of its render target and dynamic primitives, so the hook
	// finds both still in place.
	if (m_onDestroy)
		m_onDestroy( *this );
	// Released here and not left to the member destructors: the log and the hooks are declared
	// later in the class and would be destroyed before these two. Assigning the member directly
	// also keeps a "setRenderTarget" entry out of the log.
	m_renderTarget = nullptr;
	m_dynamicPrimitives.clear();
}

// The returned pointer leads into m_log, so it is good only until the next entry is appended or
// the log is cleared. Callers fill in their extra fields at once.
Call* FakeContext::log( const char* name, const void* object, std::vector<double> args, const std::string& text )
{
	if (!m_logging)
		return nullptr;
	m_log.emplace_back();
	Call& c = m_log.back();
	c.name = name;
	c.object = object;
	c.text = text;
	c.args = std::move( args );
	// Copies the state as it is now. Setters that change m_renderState before logging therefore
	// show the new state in their own entry.
	c.state = m_renderState;
	if (!m_onLog)
		return &c;
	// The hook gets a copy and may call the context itself.
	const size_t index = m_log.size() - 1;
	// Calls made by the hook can append entries and move the vector's storage, which would leave c
	// dangling. The index still finds the entry afterwards, provided the hook does not remove
	// entries. Calls logged by the hook run the hook again, so it must stop itself from recursing
	// without end.
	const Call copy = c;
	m_onLog( copy );
	return &m_log[index];
}

Call* FakeContext::log( const char* name, const void* object, std::initializer_list<double> args,
	const std::string& text )
{
	return m_logging ? log( name, object, std::vector<double>(args), text ) : nullptr;
}

// The pointers lead into m_log and become invalid when another call is logged or the log is
// cleared, so finish with them before driving the context further.
std::vector<const Call*> FakeContext::calls( const std::string& name ) const
{
	std::vector<const Call*> out;
	for (const Call& c : m_log)
		if (c.name == name)
			out.push_back( &c );
	return out;
}

int FakeContext::count( const std::string& name ) const
{
	int n = 0;
	for (const Call& c : m_log)
		n += c.name == name;
	return n;
}

std::vector<std::string> FakeContext::names() const
{
	std::vector<std::string> out;
	for (const Call& c : m_log)
		out.push_back( c.name );
	return out;
}

gr::Shader* FakeContext::createShader( const lang::String& name, int flags )
{
	// Counted under the full name as given, while the spec is found by base name. Counting and
	// logging come before the possible throw, so failed attempts show up as well.
	++m_shaderCalls[name.c_str()];
	Call* c = log( "createShader", this, {double(flags)}, name.c_str() );
	ShaderSpec spec;
	auto it = m_shaderSpecs.find( baseName(name) );
	if (it != m_shaderSpecs.end())
		spec = it->second;
	if (spec.fail)
		throw gr::GraphicsException( lang::Format("Failed to load shader \"{0}\"", name) );
	FakeShader* s = new FakeShader( this, io::PathName(name).basename(), spec );
	if (c)
		c->resource = s;
	return s;
}

gr::Palette* FakeContext::createPalette( int entries )
{
	log( "createPalette", this, {double(entries)} );
	return new FakePalette( entries );
}

gr::Texture* FakeContext::createTexture( const lang::String& name )
{
	// Sizes, failures and counts of textures all use the whole name as given, unlike shaders,
	// which find their spec by base name.
	const std::string key = name.c_str();
	++m_textureCalls[key];
	log( "createTexture", this, {}, key );
	// Thrown after the call is counted and logged but before anything is created, so m_statistics
	// and m_liveTextures do not change.
	if (m_failingTextures.count(key))
		throw gr::GraphicsException( lang::Format("Failed to load texture \"{0}\"", name) );
	int w = 64, h = 64;
	auto it = m_textureSizes.find( key );
	if (it != m_textureSizes.end())
	{
		w = it->second.first;
		h = it->second.second;
	}
	FakeTexture* t = new FakeTexture( this, w, h, gr::SurfaceFormat::A8R8G8B8, 0 );
	t->setName( name );
	m_statistics.textures += 1;
	return t;
}

gr::Texture* FakeContext::createTexture( int width, int height, int mipLevels, const gr::SurfaceFormat& format,
	gr::Palette*, int usage )
{
	// Logs the size asked for, which can differ from the texture's own: with m_padEmptyTextures a
	// request for 100 x 60 is logged so but returns a 128 x 64 texture. The mip level count is
	// only logged and the palette is ignored.
	Call* c = log( "createTexture", this, {double(width), double(height), double(mipLevels), double(format.type()),
		double(usage)} );
	m_statistics.textures += 1;
	FakeTexture* t = m_padEmptyTextures ?
		new FakeTexture( this, nextPowerOfTwo(width), nextPowerOfTwo(height), format, usage ) :
		new FakeTexture( this, width, height, format, usage );
	if (c)
		c->resource = t;
	return t;
}

gr::CubeTexture* FakeContext::createCubeTexture( const lang::String& name )
{
	const std::string key = name.c_str();
	// Shares its counter map with createTexture, so a name loaded both as a plain and as a cube
	// texture has the two counts added together.
	++m_textureCalls[key];
	log( "createCubeTexture", this, {}, key );
	if (m_failingTextures.count(key))
		throw gr::GraphicsException( lang::Format("Failed to load texture \"{0}\"", name) );
	int w = 64, h = 64;
	auto it = m_textureSizes.find( key );
	if (it != m_textureSizes.end())
	{
		w = it->second.first;
		h = it->second.second;
	}
	FakeCubeTexture* t = new FakeCubeTexture( w, h, m_liveTextures );
	t->m_name = name;
	return t;
}

gr::Image* FakeContext::createImage( io::InputStream& in, const lang::String& name )
{
	++m_createImageCalls;
	log( "createImage", this, {}, name.c_str() );
	// Made before the image is allocated, so an exception from the reader leaves nothing to free.
	// The call has been counted and logged by then.
	img::ImageReader reader( &in, io::guessFileFormat(name) );
	const int w = reader.surfaceWidth();
	const int h = reader.surfaceHeight();
	const gr::SurfaceFormat format( gr::SurfaceFormat::A8R8G8B8 );
	FakeImage* image = new FakeImage( this, w, h, format );
	image->m_fileName = name;
	const int pitch = format.getMemoryUsage( w, 1 );
	const bool logging = m_logging;
	try
	{
		if (w > 0 && h > 0)
		{
			// The upload below is part of this creation, so it is kept out of the log; only
			// "createImage" appears.
			m_logging = false;
			lang::Array<unsigned char> buffer;
			buffer.resize( format.getMemoryUsage(w, h), 0 );
			// Reads the pixels in the image's own format, because blt copies only between equal
			// formats and would otherwise leave the image blank.
			reader.readSurface( buffer.begin(), pitch, w, h, format, nullptr, gr::SurfaceFormat() );
			image->blt( 0, 0, buffer.begin(), pitch, 0, w, h, format, nullptr, gr::SurfaceFormat() );
			m_logging = logging;
		}
	}
	catch ( ... )
	{
		// An exception can arrive while logging is off. It must be restored here, or the context
		// would stay silent for the rest of the test. The image is still a plain pointer at this
		// point and has to be deleted by hand.
		m_logging = logging;
		delete image;
		throw;
	}
	m_statistics.images += 1;
	return image;
}

gr::Image* FakeContext::createImage( int width, int height, int mipLevels, const gr::SurfaceFormat& format,
	gr::Palette* )
{
	++m_createImageCalls;
	log( "createImage", this, {double(width), double(height), double(mipLevels), double(format.type())} );
	m_statistics.images += 1;
	return new FakeImage( this, width, height, format );
}

gr::Primitive* FakeContext::createPrimitive( gr::Primitive::PrimType type, const gr::VertexFormat& format,
	int vertices, int indices, UsageFlags usage )
{
	// The format is not part of the entry. When m_replacePrimitiveFormat is on, a caller learns
	// the real format only from the primitive itself.
	log( "createPrimitive", this, {double(type), double(vertices), double(indices), double(usage)} );
	return new FakePrimitive( this, type, m_replacePrimitiveFormat ? m_primitiveFormat : format, vertices, indices,
		usage );
}

gr::Primitive* FakeContext::getDynamicPrimitive( gr::Primitive::PrimType type, const gr::VertexFormat& format,
	int vertices, int indices )
{
	log( "getDynamicPrimitive", this, {double(type), double(vertices), double(indices)} );
	// The first primitive with the same format and type and enough room is handed out again, still
	// holding its earlier contents. Two requests in a row can return the same object, so data from
	// the first must be used before the second is filled.
	for (const lang::Ptr<FakePrimitive>& p : m_dynamicPrimitives)
		if (p->vertexFormat() == format && p->type() == type && p->vertices() >= vertices && p->indices() >= indices)
			return p;
	// The largest size that can still have 31 added for the rounding below without overflowing an
	// int.
	const int limit = 0x7FFFFFFF - 31;
	if (vertices < 0 || indices < 0 || vertices > limit || indices > limit)
		throw gr::GraphicsException( lang::Format("Invalid dynamic primitive size: {0} vertices, {1} indices",
			vertices, indices) );
	// Sizes are rounded up to a multiple of 32, so slightly larger later requests fit too: 33
	// becomes 64, 32 stays 32 and 0 stays 0. The log entry above has the sizes asked for.
	FakePrimitive* p = new FakePrimitive( this, type, format, (vertices + 31) & ~31, (indices + 31) & ~31,
		USAGE_DYNAMIC );
	m_dynamicPrimitives.push_back( p );
	return p;
}

void FakeContext::begin2D()
{
	log( "begin2D", this );
}

void FakeContext::end2D()
{
	log( "end2D", this );
}

void FakeContext::drawLine2D( unsigned int argb, int x0, int y0, int x1, int y1, int width )
{
	// A double holds every 32-bit integer exactly, so colours and coordinates can be compared for
	// equality in the log.
	log( "drawLine2D", this, {double(argb), double(x0), double(y0), double(x1), double(y1), double(width)} );
}

// Logged under its own name, "drawPolyline2D", to tell it from the single line. xy holds count
// pairs, so the args are colour, count and width followed by 2 * count coordinates: 9 values for 3
// points.
void FakeContext::drawLine2D( unsigned int argb, int* xy, int count, int width )
{
	std::vector<double> args = {double(argb), double(count), double(width)};
	for (int i = 0; i < 2 * count; ++i)
		args.push_back( xy[i] );
	log( "drawPolyline2D", this, std::move(args) );
}

void FakeContext::drawCircle2D( unsigned int argb, int x, int y, int radius, int width )
{
	log( "drawCircle2D", this, {double(argb), double(x), double(y), double(radius), double(width)} );
}

void FakeContext::fillTriangle2D( unsigned int argb, int x0, int y0, int x1, int y1, int x2, int y2 )
{
	log( "fillTriangle2D", this, {double(argb), double(x0), double(y0), double(x1), double(y1), double(x2),
		double(y2)} );
}

void FakeContext::fillRect2D( unsigned int argb, int x, int y, int width, int height )
{
	log( "fillRect2D", this, {double(argb), double(x), double(y), double(width), double(height)} );
}

void FakeContext::fillCircle2D( unsigned int argb, int x, int y, int radius )
{
	log( "fillCircle2D", this, {double(argb), double(x), double(y), double(radius)} );
}

void FakeContext::texturizeTriangle2D( gr::Image* image, const math::float4& p, int x0, int y0, int x1, int y1,
	int x2, int y2 )
{
	// The entry's object is the image and not the context, and the four components of p come
	// before the coordinates. The two other texturize calls follow the same order.
	log( "texturizeTriangle2D", image, {p.x, p.y, p.z, p.w, double(x0), double(y0), double(x1), double(y1),
		double(x2), double(y2)} );
}

void FakeContext::texturizeRect2D( gr::Image* image, const math::float4& p, int x, int y, int width, int height )
{
	log( "texturizeRect2D", image, {p.x, p.y, p.z, p.w, double(x), double(y), double(width), double(height)} );
}

void FakeContext::texturizeCircle2D( gr::Image* image, const math::float4& p, int x, int y, int radius )
{
	log( "texturizeCircle2D", image, {p.x, p.y, p.z, p.w, double(x), double(y), double(radius)} );
}

int FakeContext::width() const
{
	// Odd orientations are the quarter turns: a 1024 x 768 context answers 768 x 1024 in
	// orientation 1 and 1024 x 768 in orientation 2.
	return (m_orientation & 1) ? m_height : m_width;
}

int FakeContext::height() const
{
	return (m_orientation & 1) ? m_width : m_height;
}

void FakeContext::setRenderState2D( const gr::RenderState2D& state )
{
	m_renderState = state;
	log( "setRenderState2D", this );
}

void FakeContext::setViewport( const gr::Rect& r )
{
	m_viewport = r;
	log( "setViewport", this, {double(r.left()), double(r.top()), double(r.right()), double(r.bottom())} );
}

void FakeContext::setClipRect( const gr::Rect& r )
{
	// The clip rectangle lives inside the 2D state, so it appears in the state of this and later
	// entries, and a later setRenderState2D replaces it along with the rest.
	m_renderState.m_clipRect = r;
	log( "setClipRect", this, {double(r.left()), double(r.top()), double(r.right()), double(r.bottom())} );
}

void FakeContext::setRenderTarget( gr::Texture* target )
{
	m_renderTarget = target;
	Call* c = log( "setRenderTarget", this );
	// Replaces the context as the entry's object, so null there means a return to the screen. The
	// hook has already run and saw the context instead.
	if (c)
		c->object = target;
}

void FakeContext::setWireframeEnabled( bool enabled )
{
	log( "setWireframeEnabled", this, {double(enabled)} );
}

void FakeContext::setOrientation( OrientationType orientation )
{
	// Neither the projection nor the viewport is recomputed. A projection set earlier keeps its
	// old rotation until it is set again.
	m_orientation = orientation;
	log( "setOrientation", this, {double(orientation)} );
}

void FakeContext::setFovScaleBias( const math::float2& v )
{
	m_fovScaleBias = v;
	log( "setFovScaleBias", this, {v.x, v.y} );
}

void FakeContext::setCustomModelTransform( const math::float3x4& m )
{
	m_customModelTransform = m;
	log( "setCustomModelTransform", this );
}

void FakeContext::setCustomModelTransformEnabled( bool enabled )
{
	m_customModelTransformEnabled = enabled;
	log( "setCustomModelTransformEnabled", this, {double(enabled)} );
}

void FakeContext::setPerspectiveProjection( float fov, float aspect, float front, float back )
{
	log( "setPerspectiveProjection", this, {fov, aspect, front, back} );
	math::float4x4 m;
	// The matrix function takes the aspect last, while this method and its log entry have it
	// second.
	m.setPerspectiveProjection( fov, front, back, aspect );
	const bool logging = m_logging;
	// Goes through setProjection to get the orientation applied, but muted, so the log has just
	// the perspective call. That entry's own matrix stays zero; the result is in m_projection.
	m_logging = false;
	setProjection( m );
	m_logging = logging;
}

void FakeContext::setOrthographicProjection()
{
	log( "setOrthographicProjection", this );
	const bool logging = m_logging;
	m_logging = false;
	// Starts from the identity, so on the screen m_projection ends up as the orientation's
	// rotation alone, and with a render target as the plain identity.
	setProjection( math::float4x4(1.f) );
	m_logging = logging;
}

void FakeContext::setProjection( const math::float4x4& projection )
{
	// Rotation is for the screen only; a render target gets the projection unchanged. The target
	// is checked at this moment, so set it before the projection. The entry's matrix is the stored
	// result, not the argument.
	m_projection = m_renderTarget ? projection : orientationRotation( m_orientation ) * projection;
	Call* c = log( "setProjection", this );
	if (c)
		c->matrix = m_projection;
}

void FakeContext::setTime( float seconds )
{
	m_time = seconds;
	log( "setTime", this, {seconds} );
}

void FakeContext::setShaderPath( const lang::String& path )
{
	m_shaderPath = path;
	log( "setShaderPath", this, {}, path.c_str() );
}

void FakeContext::reset( int width, int height )
{
	log( "reset", this, {double(width), double(height)} );
	// A reset to the same size is logged but keeps a viewport that was set by hand.
	if (width == m_width && height == m_height)
		return;
	m_width = width;
	m_height = height;
	// Asks the methods and not the parameters of the same name, because the viewport follows the
	// orientation: reset(800, 600) in orientation 1 gives a viewport of 600 x 800.
	m_viewport = gr::Rect( 0, 0, this->width(), this->height() );
}

void FakeContext::setNativeSize( int width, int height )
{
	m_nativeWidth = width;
	m_nativeHeight = height;
	log( "setNativeSize", this, {double(width), double(height)} );
}

// Like the other calls that only log, it keeps no state: an endScene without a beginScene goes
// unnoticed unless a test compares the log.
void FakeContext::beginScene()
{
	log( "beginScene", this );
}

void FakeContext::endScene()
{
	log( "endScene", this );
}

void FakeContext::reloadShaders()
{
	log( "reloadShaders", this );
}

void FakeContext::present()
{
	log( "present", this );
}

void FakeContext::clear( unsigned int argb, bool color, bool depth, bool stencil )
{
	log( "clear", this, {double(argb), double(color), double(depth), double(stencil)} );
}

void FakeContext::capture( const lang::String& fileName )
{
	// No file is written; the name in the entry is the whole effect.
	log( "capture", this, {}, fileName.c_str() );
}

gr::Image* FakeContext::capture( gr::Image* image )
{
	log( "captureImage", this );
	// A given image comes back with its contents untouched. Only for null is a new one made,
	// zero-filled and in the size after orientation; it changes neither m_createImageCalls nor
	// m_statistics.
	if (image)
		return image;
	return new FakeImage( this, width(), height(), gr::SurfaceFormat::A8R8G8B8 );
}

void FakeContext::flipWindingOrder()
{
	log( "flipWindingOrder", this );
}

} // testgr
