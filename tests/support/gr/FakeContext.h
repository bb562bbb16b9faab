#ifndef TESTS_SUPPORT_GR_FAKECONTEXT_H
#define TESTS_SUPPORT_GR_FAKECONTEXT_H

// The recording fake rendering context shared by every test that needs a
// context without a display: it answers the state queries from settable
// members, creates resources that keep real storage, and appends every
// drawing call, state change and resource call to one ordered log.
//
// Program setup: link the OBJECT library `ju-test-gr` and the modules gr and
// img (the fake reads image headers and pixels through img::ImageReader).

#include <gr/Context.h>
#include <gr/CubeTexture.h>
#include <gr/DIPrimitive.h>
#include <gr/Image.h>
#include <gr/Palette.h>
#include <gr/RenderState2D.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float2.h>
#include <math/float3x4.h>
#include <math/float4.h>
#include <math/float4x4.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace testgr
{

class FakeContext;

/**
 * One logged call. `name` is the operation ("fillRect2D", "Image::draw",
 * "Shader::setFloat", "Primitive::render", "setTime", ...), `object` the
 * resource that logged it (the context for its own operations), `text` a
 * string argument (a file, shader, technique or parameter name), `args` the
 * numeric arguments in call order, `matrix` a matrix argument, and `state` a
 * copy of the context's 2D state when the call was made.
 */
struct Call
{
	std::string			name;
	const void*			object = nullptr;
	std::string			text;
	std::vector<double>	args;
	math::float4x4		matrix = math::float4x4(0.f);
	gr::RenderState2D	state;
	/**
	 * A resource argument: the texture given to Shader::setTexture (null for
	 * none), or the texture or shader that createTexture(width, height, ...)
	 * or createShader made.
	 */
	const void*			resource = nullptr;
	/**
	 * Primitive::render: the vertices of the drawn range as they were at the
	 * call, by element (empty for elements the format lacks): positions,
	 * pre-transformed positions (DT_POSITIONT), diffuse colours, and the
	 * texture coordinates of layers 0 to 3.
	 */
	std::vector<math::float4>	positions;
	std::vector<math::float4>	transformedPositions;
	std::vector<math::float4>	diffuse;
	std::vector<math::float4>	texCoords[4];
};

/** A texture with a CPU copy of level 0 in its format. */
class FakeTexture : public gr::Texture
{
public:
	FakeTexture( FakeContext* context, int width, int height, const gr::SurfaceFormat& format, int usage );
	~FakeTexture() override;

	void						blt( int x, int y, const void* data, int pitch, int level, int width, int height,
									const gr::SurfaceFormat& format, const void* palette,
									const gr::SurfaceFormat& paletteFormat ) override;
	void						clear() override;
	gr::Rect					rect() const override				{return gr::Rect(0, 0, m_width, m_height);}
	void						getData( void** data, int* pitch ) const override;
	const lang::String&			getName() const override			{return m_name;}
	void						setName( const lang::String& name ) override	{m_name = name;}
	int							width() const override				{return m_width;}
	int							height() const override				{return m_height;}
	gr::SurfaceFormat			format() const override				{return m_format;}

	/** Creation usage (0 plain, 8 render target). */
	int							usage() const						{return m_usage;}
	/** Level-0 pixels, rows pitch() bytes apart. */
	unsigned char*				pixels()							{return m_pixels.begin();}
	int							pitch() const						{return m_format.getMemoryUsage(m_width, 1);}

private:
	FakeContext*				m_context;
	int							m_width;
	int							m_height;
	gr::SurfaceFormat			m_format;
	int							m_usage;
	lang::String				m_name;
	lang::Array<unsigned char>	m_pixels;
	std::shared_ptr<int>		m_live;
};

/**
 * A drawable image. With a texture (the context's m_imagesHaveTexture) the
 * texture is padded to powers of two when m_padImageTextures is set. Every
 * draw is logged as "Image::draw": args {x, y, srcX, srcY, srcWidth,
 * srcHeight, width, height} for the source-rectangle form and {x, y, width,
 * height, u0, v0, u1, v1, u2, v2, u3, v3} for the texture-coordinate form
 * (text "uv"; corners top-left, top-right, bottom-left, bottom-right).
 * Draws are counted in the context's m_imageDraws; with logging off they
 * record nothing and allocate nothing.
 */
class FakeImage : public gr::Image
{
public:
	FakeImage( FakeContext* context, int width, int height, const gr::SurfaceFormat& format );

	void						draw( gr::Context* context, float x, float y, int srcX, int srcY, int srcWidth,
									int srcHeight, float width, float height ) override;
	void						draw( gr::Context* context, float x, float y, float width, float height,
									const math::float2* texCoords ) override;
	void						blt( int x, int y, const void* data, int pitch, int level, int width, int height,
									const gr::SurfaceFormat& format, const void* palette,
									const gr::SurfaceFormat& paletteFormat ) override;
	void						clear() override;
	int							width() const override				{return m_width;}
	int							height() const override				{return m_height;}
	gr::SurfaceFormat			format() const override				{return m_format;}
	void						getData( void** data, int* pitch ) const override;
	gr::Texture*				getTexture() const override			{return m_texture;}

	/** Level-0 pixels in the image's format. */
	unsigned char*				pixels()							{return m_pixels.begin();}
	/** File name the image was read from ("" for an empty image). */
	lang::String				m_fileName;

private:
	FakeContext*				m_context;
	int							m_width;
	int							m_height;
	gr::SurfaceFormat			m_format;
	lang::Ptr<FakeTexture>		m_texture;
	lang::Array<unsigned char>	m_pixels;
};

class FakeCubeTexture : public gr::CubeTexture
{
public:
	/** live, when given, counts the cube texture while it exists (FakeContext::m_liveTextures). */
	FakeCubeTexture( int width, int height, std::shared_ptr<int> live = nullptr ) :
		m_width(width), m_height(height), m_live(std::move(live))	{if (m_live) ++*m_live;}
	~FakeCubeTexture() override									{if (m_live) --*m_live;}
	int							width() const override				{return m_width;}
	int							height() const override				{return m_height;}
	gr::SurfaceFormat			format() const override				{return gr::SurfaceFormat::A8R8G8B8;}
	lang::String				m_name;
private:
	int							m_width;
	int							m_height;
	std::shared_ptr<int>		m_live;
};

class FakePalette : public gr::Palette
{
public:
	explicit FakePalette( int entries );
	void						setEntries( int first, const void* data, const gr::SurfaceFormat& format, int count ) override;
	void						getEntries( int first, void* data, const gr::SurfaceFormat& format, int count ) override;
	int							entries() const override			{return int(m_entries.size());}
private:
	std::vector<uint32_t>		m_entries;
};

/** How the context makes shaders of one name (the file's base name). */
struct ShaderSpec
{
	/** Passes begin() returns; 0 makes the shader unusable. */
	int						passes = 1;
	int						priority = 0;
	/** Techniques the shader has; empty means every name is accepted. */
	std::set<std::string>	techniques;
	/** createShader of this name throws gr::GraphicsException. */
	bool					fail = false;
};

/**
 * A shader that logs every call: "Shader::setTechnique" (text), "Shader::setTexture"
 * (text = parameter name or ParamType name, args {texture width, height} or {},
 * resource = the texture),
 * "Shader::setMatrix", "Shader::setMatrixArray" (args {count}, matrix = first),
 * "Shader::setVector" (args {x, y, z, w}), "Shader::setFloat" (args {v}),
 * "Shader::begin", "Shader::beginPass" (args {pass}), "Shader::endPass",
 * "Shader::end". Values set by name are kept and answered by the getters.
 */
class FakeShader : public gr::Shader
{
public:
	FakeShader( FakeContext* context, const lang::String& name, const ShaderSpec& spec );

	gr::Shader*					clone() const override;
	void						setTechnique( const char* name ) override;
	bool						hasTechnique( const char* name ) override;
	void						setTexture( ParamType param, gr::BaseTexture* texture ) override;
	void						setTexture( const char* name, gr::BaseTexture* texture ) override;
	void						setMatrix( ParamType param, const math::float4x4& value ) override;
	void						setMatrix( const char* name, const math::float4x4& value ) override;
	void						setMatrixArray( ParamType param, math::float4x4** values, int count ) override;
	void						setVector( ParamType param, const math::float4& value ) override;
	void						setVector( const char* name, const math::float4& value ) override;
	void						setFloat( ParamType param, float value ) override;
	void						setFloat( const char* name, float value ) override;
	gr::BaseTexture*			getTexture( const char* name ) override;
	math::float4x4				getMatrix( const char* name ) override;
	math::float4				getVector( const char* name ) override;
	float						getFloat( const char* name ) override;
	int							begin() override;
	void						beginPass( int pass ) override;
	void						endPass() override;
	void						end() override;
	void						setName( const lang::String& name ) override	{m_name = name;}
	void						setSort( SortType sort ) override				{m_sort = sort;}
	int							priority() const override						{return m_spec.priority;}
	SortType					sort() const override							{return m_sort;}
	bool						enabled() const override						{return m_spec.passes > 0;}
	const lang::String&			name() const override							{return m_name;}

	const ShaderSpec&			spec() const									{return m_spec;}
	const std::string&			technique() const								{return m_technique;}

private:
	FakeContext*								m_context;
	lang::String								m_name;
	ShaderSpec									m_spec;
	SortType									m_sort = SORT_NONE;
	std::string									m_technique;
	std::map<std::string, math::float4x4>		m_matrices;
	std::map<std::string, math::float4>			m_vectors;
	std::map<std::string, float>				m_floats;
	std::map<std::string, lang::Ptr<gr::BaseTexture>>	m_textures;

	void						log( const char* op, const std::string& param, std::vector<double> args,
									const math::float4x4* matrix = nullptr );
	/** As above; with logging off it builds nothing (so the quiet fake does not allocate). */
	void						log( const char* op, const std::string& param, std::initializer_list<double> args,
									const math::float4x4* matrix = nullptr );
};

/**
 * A primitive over the device-independent storage (real vertex and index data
 * to read back). Logs "Primitive::setShader" (text = shader name),
 * "Primitive::lock" (args {type}), "Primitive::unlock",
 * "Primitive::setPerspectiveCorrection" (args {level}) and "Primitive::render"
 * (args {vertex range begin, end, index range begin, end}; text = shader name;
 * the drawn range's vertices copied into the call's positions, diffuse and
 * texCoords).
 */
class FakePrimitive : public gr::DIPrimitive
{
public:
	FakePrimitive( FakeContext* context, PrimType type, const gr::VertexFormat& format, int vertices, int indices,
		int usage );

	void						setShader( gr::Shader* shader ) override;
	void						setPerspectiveCorrection( int level ) override;
	int							getIndexDataPtr( unsigned short** data, int* pitch ) override;
	void						render() override;
	void						lock( LockType type ) override;
	void						unlock() override;
	PrimType					type() const override				{return m_type;}
	gr::Shader*					shader() const override				{return m_shader;}

	int							usage() const						{return m_usage;}
	int							perspectiveCorrection() const		{return m_perspectiveCorrection;}

private:
	FakeContext*				m_context;
	PrimType					m_type;
	lang::Ptr<gr::Shader>		m_shader;
	int							m_usage;
	int							m_perspectiveCorrection = 0;
};

/**
 * The fake context. Queries answer from the public members below; every
 * operation is logged (see Call) while m_logging is on.
 */
class FakeContext : public gr::Context
{
public:
	// --- settable state -------------------------------------------------
	PlatformType			m_platform = PLATFORM_GL2;
	/** Index size in bytes that primitives report (0: their own, 2), as a device with 32-bit indices would. */
	int						m_indexSize = 0;
	/** Size in the device frame; width()/height() swap them for orientations 1 and 3. */
	int						m_width;
	int						m_height;
	int						m_nativeWidth = 0;
	int						m_nativeHeight = 0;
	OrientationType			m_orientation = ORIENTATION_0;
	gr::Rect				m_viewport;
	float					m_time = 0.f;
	math::float2			m_fovScaleBias = math::float2(1.f, 0.f);
	math::float3x4			m_customModelTransform = math::float3x4(1.f);
	bool					m_customModelTransformEnabled = false;
	math::float4x4			m_projection = math::float4x4(1.f);
	lang::String			m_shaderPath;
	bool					m_ready = true;
	gr::RenderState2D		m_renderState;
	/** Current render target (null: the screen). */
	lang::Ptr<gr::Texture>	m_renderTarget;

	// --- resource behaviour ---------------------------------------------
	/** Textures keep a CPU copy of their level 0; off, they have none (for sizes too big to hold). */
	bool					m_texturePixels = true;
	/** Images created by the context get a texture behind them. */
	bool					m_imagesHaveTexture = true;
	/** Those textures are padded to powers of two. */
	bool					m_padImageTextures = true;
	/**
	 * Empty textures (createTexture with a size) are padded to powers of two
	 * as well, as back ends without arbitrary texture sizes do; the creation
	 * is logged with the size asked for.
	 */
	bool					m_padEmptyTextures = false;
	/** Shaders by base name (no folder, no suffix); unknown names get a default spec. */
	std::map<std::string, ShaderSpec>		m_shaderSpecs;
	/** Sizes of textures created from files, by the name as given; unknown names are 64 x 64. */
	std::map<std::string, std::pair<int, int>>	m_textureSizes;
	/**
	 * When set, createPrimitive makes its primitives in m_primitiveFormat instead
	 * of the format asked for (as a back end that cannot store a format would).
	 */
	bool					m_replacePrimitiveFormat = false;
	gr::VertexFormat		m_primitiveFormat;
	/** Texture and cube-texture names whose creation throws gr::GraphicsException. */
	std::set<std::string>	m_failingTextures;

	// --- counters -------------------------------------------------------
	/** createImage calls of either form. */
	int						m_createImageCalls = 0;
	/** Image::draw calls of either form, counted also while logging is off (which then costs no allocation). */
	long					m_imageDraws = 0;
	/** createTexture(name) and createCubeTexture(name) calls by name. */
	std::map<std::string, int>	m_textureCalls;
	/** createShader calls by the name as given. */
	std::map<std::string, int>	m_shaderCalls;
	/** Primitives of getDynamicPrimitive's pool. */
	std::vector<lang::Ptr<FakePrimitive>>	m_dynamicPrimitives;
	/**
	 * Textures (from files, empty, behind images) and cube textures of this
	 * context that still exist. Shared with them, so it stays readable after
	 * the context is gone.
	 */
	std::shared_ptr<int>	m_liveTextures = std::make_shared<int>( 0 );

	// --- lifetime -------------------------------------------------------
	/** Called first by the destructor: a test can look at what is still alive when the context goes. */
	std::function<void( FakeContext& )>	m_onDestroy;

	// --- log ------------------------------------------------------------
	bool					m_logging = true;
	std::vector<Call>		m_log;
	/**
	 * Called with each call as it is logged (name, object, text and
	 * arguments set; a copy): a test can look at the world at the moment of
	 * a call.
	 */
	std::function<void( const Call& )>	m_onLog;

	FakeContext( int width = 1024, int height = 768, PlatformType platform = PLATFORM_GL2 );
	~FakeContext() override;

	/** Appends a call (when logging) with a copy of the 2D state; returns it, or null. */
	Call*					log( const char* name, const void* object, std::vector<double> args = {},
								const std::string& text = std::string() );
	/**
	 * As above, for arguments given in braces; with logging off nothing is
	 * built, so that drawing through the quiet fake allocates nothing (for
	 * benchmarks that count allocations).
	 */
	Call*					log( const char* name, const void* object, std::initializer_list<double> args,
								const std::string& text = std::string() );
	/** Logged calls of one name, in order. */
	std::vector<const Call*>	calls( const std::string& name ) const;
	int						count( const std::string& name ) const;
	/** Names of all logged calls, in order. */
	std::vector<std::string>	names() const;
	void					clearLog()								{m_log.clear();}

	// --- gr::Context ------------------------------------------------------
	gr::Shader*				createShader( const lang::String& name, int flags ) override;
	gr::Palette*			createPalette( int entries ) override;
	gr::Texture*			createTexture( const lang::String& name ) override;
	gr::Texture*			createTexture( int width, int height, int mipLevels, const gr::SurfaceFormat& format,
								gr::Palette* palette, int usage ) override;
	gr::CubeTexture*		createCubeTexture( const lang::String& name ) override;
	gr::Image*				createImage( io::InputStream& in, const lang::String& name ) override;
	gr::Image*				createImage( int width, int height, int mipLevels, const gr::SurfaceFormat& format,
								gr::Palette* palette ) override;
	gr::Primitive*			createPrimitive( gr::Primitive::PrimType type, const gr::VertexFormat& format,
								int vertices, int indices, UsageFlags usage ) override;
	gr::Primitive*			getDynamicPrimitive( gr::Primitive::PrimType type, const gr::VertexFormat& format,
								int vertices, int indices ) override;
	void					begin2D() override;
	void					end2D() override;
	void					drawLine2D( unsigned int argb, int x0, int y0, int x1, int y1, int width ) override;
	void					drawLine2D( unsigned int argb, int* xy, int count, int width ) override;
	void					drawCircle2D( unsigned int argb, int x, int y, int radius, int width ) override;
	void					fillTriangle2D( unsigned int argb, int x0, int y0, int x1, int y1, int x2, int y2 ) override;
	void					fillRect2D( unsigned int argb, int x, int y, int width, int height ) override;
	void					fillCircle2D( unsigned int argb, int x, int y, int radius ) override;
	void					texturizeTriangle2D( gr::Image* image, const math::float4& params,
								int x0, int y0, int x1, int y1, int x2, int y2 ) override;
	void					texturizeRect2D( gr::Image* image, const math::float4& params,
								int x, int y, int width, int height ) override;
	void					texturizeCircle2D( gr::Image* image, const math::float4& params, int x, int y, int radius ) override;
	gr::RenderState2D&		getRenderState2D() override				{return m_renderState;}
	const gr::Rect&			viewport() const override				{return m_viewport;}
	gr::SurfaceFormat		surfaceFormat() const override			{return gr::SurfaceFormat::A8R8G8B8;}
	int						width() const override;
	int						height() const override;
	int						nativeWidth() const override			{return m_nativeWidth;}
	int						nativeHeight() const override			{return m_nativeHeight;}
	float					time() const override					{return m_time;}
	const math::float3x4&	customModelTransform() const override	{return m_customModelTransform;}
	bool					customModelTransformEnabled() const override	{return m_customModelTransformEnabled;}
	const math::float4x4&	projectionTransform() const override	{return m_projection;}
	const math::float2&		getFovScaleBias() const override		{return m_fovScaleBias;}
	PlatformType			platform() const override				{return m_platform;}
	OrientationType			orientation() const override			{return m_orientation;}
	bool					ready() const override					{return m_ready;}
	const lang::String&		shaderPath() const override				{return m_shaderPath;}
	void					setRenderState2D( const gr::RenderState2D& state ) override;
	void					setViewport( const gr::Rect& rect ) override;
	void					setClipRect( const gr::Rect& rect ) override;
	void					setRenderTarget( gr::Texture* target ) override;
	void					setWireframeEnabled( bool enabled ) override;
	void					setOrientation( OrientationType orientation ) override;
	void					setFovScaleBias( const math::float2& scaleBias ) override;
	void					setCustomModelTransform( const math::float3x4& transform ) override;
	void					setCustomModelTransformEnabled( bool enabled ) override;
	/** Logged with args {fov, aspect, front, back}; builds the projection as the OpenGL back ends do. */
	void					setPerspectiveProjection( float fov, float aspect, float front, float back ) override;
	void					setOrthographicProjection() override;
	void					setProjection( const math::float4x4& projection ) override;
	void					setTime( float seconds ) override;
	void					setShaderPath( const lang::String& path ) override;
	/** Logged; stores the size and sets the viewport when it changed, as the back ends do. */
	void					reset( int width, int height ) override;
	void					setNativeSize( int width, int height ) override;
	void					beginScene() override;
	void					endScene() override;
	void					reloadShaders() override;
	void					present() override;
	void					clear( unsigned int argb, bool color, bool depth, bool stencil ) override;
	void					capture( const lang::String& fileName ) override;
	gr::Image*				capture( gr::Image* image ) override;
	void					flipWindingOrder() override;

	using gr::Context::createImage;
};

} // testgr

#endif
