/*
 * Implements the engine's Context interface for fixed-function rendering: it creates resources,
 * draws lines, rectangles and images, and keeps transforms, viewport and 2D state in its own
 * fields. World and view matrices are set separately and combined when applyModelViewMatrix() is
 * called, so both have to be set before it. Shader templates, cached shaders and dynamic
 * primitives are held through counted references, while live textures and the render target are
 * plain pointers that must be taken out before the objects die. Operations this back end does not
 * carry out have empty bodies and return without an error.
 */
#ifndef GR_GL1_CONTEXT_H
#define GR_GL1_CONTEXT_H

#include <gr/Context.h>
#include <gr/SortBuffer.h>
#include <gr/gl1/GL1_RenderBatcher.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float2.h>
#include <math/float3x4.h>
#include <math/float4.h>
#include <math/float4x4.h>

namespace gr
{

class GL1_Primitive;
class GL1_Shader;
class GL1_Texture;

/** The rendering device over the fixed-function OpenGL 1.3 pipeline ("gl1"). */
class GL1_Context : public Context
{
public:
	// Takes no argument, so a callback that needs a window or other data has to reach it through
	// static or global state.
	typedef void (*PresentFunc)();

	/** Needs a current GL context; throws GraphicsException when GLEW fails or OpenGL 1.3 is missing. */
	GL1_Context( int width, int height, OrientationType orientation, PresentFunc present );
	// Defined outside the class body because GL1_Shader and GL1_Primitive are only
	// forward-declared here; releasing the references to them needs the complete types.
	~GL1_Context() override;

	Shader*					createShader( const lang::String& name, int flags ) override;
	Palette*				createPalette( int entries ) override;
	Texture*				createTexture( const lang::String& name ) override;
	Texture*				createTexture( int width, int height, int mipLevels, const SurfaceFormat& format,
								Palette* palette, int usage ) override;
	CubeTexture*			createCubeTexture( const lang::String& name ) override;
	using Context::createImage;
	// The createImage overrides would hide the base class's other overloads of that name; the
	// using-declaration above keeps them callable on a GL1_Context.
	Image*					createImage( io::InputStream& in, const lang::String& name ) override;
	Image*					createImage( int width, int height, int mipLevels, const SurfaceFormat& format,
								Palette* palette ) override;
	Primitive*				createPrimitive( Primitive::PrimType type, const VertexFormat& format,
								int vertices, int indices, UsageFlags usage ) override;
	Primitive*				getDynamicPrimitive( Primitive::PrimType type, const VertexFormat& format,
								int vertices, int indices ) override;
	void					begin2D() override		{}
	void					end2D() override		{}
	void					drawLine2D( unsigned int argb, int x0, int y0, int x1, int y1, int width ) override;
	// Draws nothing, unlike the two-point form above; the circle and triangle calls below are
	// empty in the same way, so a caller gets no shape and no error.
	void					drawLine2D( unsigned int, int*, int, int ) override						{}
	void					drawCircle2D( unsigned int, int, int, int, int ) override				{}
	void					fillTriangle2D( unsigned int, int, int, int, int, int, int ) override	{}
	void					fillRect2D( unsigned int argb, int x, int y, int width, int height ) override;
	void					fillCircle2D( unsigned int, int, int, int ) override					{}
	void					texturizeTriangle2D( Image*, const math::float4&, int, int, int, int, int, int ) override	{}
	void					texturizeRect2D( Image* image, const math::float4& uv, int x, int y, int width, int height ) override;
	void					texturizeCircle2D( Image*, const math::float4&, int, int, int ) override	{}
	// Returns the stored state itself, not a copy: a change made through this reference takes
	// effect in the context without a call to setRenderState2D().
	RenderState2D&			getRenderState2D() override					{return m_renderState2D;}
	const Rect&				viewport() const override					{return m_viewport;}
	// A constant answer that does not depend on the pixel format of the window or of the current
	// render target.
	SurfaceFormat			surfaceFormat() const override				{return SurfaceFormat::R5G6B5;}
	int						width() const override;
	int						height() const override;
	int						nativeWidth() const override				{return m_nativeWidth;}
	int						nativeHeight() const override				{return m_nativeHeight;}
	float					time() const override						{return m_time;}
	const math::float3x4&	customModelTransform() const override		{return m_customModelTransform;}
	bool					customModelTransformEnabled() const override	{return m_customModelTransformEnabled;}
	const math::float4x4&	projectionTransform() const override		{return m_projectionTm;}
	const math::float2&		getFovScaleBias() const override			{return m_fovScaleBias;}
	PlatformType			platform() const override					{return PLATFORM_GL1;}
	OrientationType			orientation() const override				{return m_orientation;}
	// Constant, so it does not tell whether the context is hibernated.
	bool					ready() const override						{return true;}
	const lang::String&		shaderPath() const override					{return m_shaderPath;}
	void					setRenderState2D( const RenderState2D& state ) override	{m_renderState2D = state;}
	void					setViewport( const Rect& rect ) override;
	void					setClipRect( const Rect& rect ) override;
	void					setRenderTarget( Texture* target ) override;
	void					setWireframeEnabled( bool ) override		{}
	void					setOrientation( OrientationType orientation ) override;
	void					setFovScaleBias( const math::float2& scaleBias ) override	{m_fovScaleBias = scaleBias;}
	void					setCustomModelTransform( const math::float3x4& transform ) override	{m_customModelTransform = transform;}
	// Only sets the flag. It neither loads a matrix nor touches m_modelViewDirty, and the
	// transform itself is kept while disabled, so enabling again brings back the last one set.
	void					setCustomModelTransformEnabled( bool enabled ) override	{m_customModelTransformEnabled = enabled;}
	void					setPerspectiveProjection( float fovy, float aspect, float front, float back ) override;
	void					setOrthographicProjection() override;
	void					setProjection( const math::float4x4& projection ) override;
	void					setTime( float seconds ) override			{m_time = seconds;}
	// Only stores the path. Shaders that already exist are not reread, and reloadShaders() does
	// not do it either because it is empty.
	void					setShaderPath( const lang::String& path ) override	{m_shaderPath = path;}
	void					reset( int width, int height ) override;
	// Changes the native size alone; m_width, m_height and the viewport keep their values.
	void					setNativeSize( int width, int height ) override	{m_nativeWidth = width; m_nativeHeight = height;}
	void					beginScene() override						{}
	void					endScene() override							{}
	void					reloadShaders() override					{}
	void					present() override;
	void					clear( unsigned int argb, bool color, bool depth, bool stencil ) override;
	void					capture( const lang::String& ) override		{}
	Image*					capture( Image* image ) override;
	void					flipWindingOrder() override;
	void					hibernateContext() override;
	void					resumeContext() override;

	// Points into this object, so the batcher must not be deleted or used after the context is
	// gone.
	GL1_RenderBatcher*		getBatcher()								{return &m_batcher;}
	Shader*					getPlainShader();
	Shader*					getPlainAlphaShader();
	Shader*					getSpriteShader();
	Shader*					getSpriteAlphaShader();
	/** Appends a template, holding a reference. */
	void					addShaderTemplate( Shader* shader );
	void					removeShaderTemplates();
	int						shaderTemplates() const						{return m_shaderTemplates.size();}
	GL1_Shader*				getShaderTemplate( int i ) const;
	void					setWorldMatrix( const math::float4x4& m );
	void					setViewMatrix( const math::float4x4& m );
	const math::float4x4&	worldMatrix() const							{return m_worldTm;}
	const math::float4x4&	viewMatrix() const							{return m_viewTm;}
	/** Loads view x world x (scale s, then translation bx, by, bz) as the model-view matrix. */
	void					applyModelViewMatrix( const math::float4& scaleBias );
	/** Loads the view matrix as the model-view matrix. */
	void					applyViewMatrix();
	/** Removes every entry of the texture from the live-texture list. */
	void					removeTexture( Texture* texture );
	// Counts list entries, not distinct textures: one that was added twice counts as two until
	// removeTexture() drops both.
	int						liveTextures() const						{return m_textures.size();}
	void					setCameraPos( const math::float4& pos )		{m_cameraPos = pos;}
	const math::float4&		cameraPos() const							{return m_cameraPos;}
	SortBuffer&				sortBuffer()								{return m_sortBuffer;}
	const lang::Array<math::float4x4>&	boneMatrices() const			{return m_boneMatrices;}
	Texture*				renderTarget() const						{return m_renderTarget;}
	unsigned int			frontFace() const							{return m_frontFace;}
	int						dynamicPrimitives() const					{return m_dynamicPrimitives.size();}
	void					createBackBuffer()							{}
	void					releaseBackBuffer()							{}
	void					printGPUMemoryStatistics()					{}

	/** A8R8G8B8 into red, green, blue and alpha in 0..1. */
	static void				getColorF( int argb, float* rgba );

private:
	lang::Array<math::float4x4>				m_boneMatrices;
	math::float4							m_cameraPos;
	SortBuffer								m_sortBuffer;
	lang::Array<lang::Ptr<GL1_Shader> >		m_shaderTemplates;
	lang::Array<lang::Ptr<GL1_Primitive> >	m_dynamicPrimitives;
	GL1_RenderBatcher						m_batcher;
	RenderState2D							m_renderState2D;
	math::float4x4							m_worldTm;
	math::float4x4							m_viewTm;
	math::float4x4							m_projectionTm;
	math::float4x4							m_modelViewTm;
	math::float3x4							m_customModelTransform;
	Rect									m_viewport;
	int										m_width;
	int										m_height;
	int										m_nativeWidth;
	int										m_nativeHeight;
	unsigned int							m_frontFace;
	bool									m_customModelTransformEnabled;
	bool									m_modelViewDirty;
	OrientationType							m_orientation;
	// Not a counted reference: whoever sets a target has to keep it alive until another one, or
	// none, is set.
	Texture*								m_renderTarget;
	float									m_time;
	math::float2							m_fovScaleBias;
	lang::String							m_shaderPath;
	lang::Ptr<Shader>						m_plainShader;
	lang::Ptr<Shader>						m_plainAlphaShader;
	lang::Ptr<Shader>						m_spriteShader;
	lang::Ptr<Shader>						m_spriteAlphaShader;
	// Plain pointers, since counted references would keep every texture alive as long as the
	// context. Members are destroyed in reverse order, so this list goes before the shader slots
	// and templates declared above it.
	lang::Array<GL1_Texture*>				m_textures;
	PresentFunc								m_present;

	friend class GL1_Texture;

	// Takes the slot by non-const reference, so one helper can serve all four cached shaders and
	// store into whichever it is given.
	Shader*					getShader( lang::Ptr<Shader>& slot, const char* name );
	/** Logical point of the 2D state in normalised device coordinates. */
	math::float3			toDevice( float x, float y, float lx, float ly ) const;
	// Appends without a duplicate check and without taking a reference. It is private, and
	// GL1_Texture reaches it through the friend declaration; each entry needs a matching
	// removeTexture() before the texture is destroyed.
	void					addTexture( GL1_Texture* texture )			{m_textures.add( texture );}

	// Private to prevent copying: a copy would duplicate the plain texture pointers, and a texture
	// removing itself from one context would leave a dangling entry in the other.
	GL1_Context( const GL1_Context& );
	GL1_Context& operator=( const GL1_Context& );
};

/** The format the fixed-function back end stores for a requested surface format. */
SurfaceFormat	convertToCompatibleSurfaceFormat( const SurfaceFormat& format );

} // gr

#endif
