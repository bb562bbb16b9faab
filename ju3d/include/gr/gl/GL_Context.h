#ifndef GR_GL_CONTEXT_H
#define GR_GL_CONTEXT_H

#include <gr/Context.h>
#include <gr/SortBuffer.h>
#include <gr/gl/GL_RenderBatcher.h>
#include <lang/Array.h>
#include <lang/Hashtable.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace gr
{

class GL_Shader;
class GL_Primitive;
class GL_Texture;

/**
 * Rendering device over OpenGL 2.0 with GLSL 1.20 ("gl2"). Owns the 2D
 * drawing state and batcher, loads textures and images from image files,
 * creates and caches effect shaders, pools dynamic primitives, maps
 * viewports, clip rectangles and projections for the screen orientation,
 * clears, presents through the shell's callback and captures the frame.
 *
 * Textures, images and primitives keep a plain pointer to their context:
 * release them before the context.
 */
class GL_Context : public Context
{
public:
	/** The shell's present callback. */
	typedef void (*PresentFunc)();

	/** Bone matrices for triangle sorting, written by shaders. */
	lang::Array<math::float4x4>		m_boneMatrices;
	/** World transform for triangle sorting, written by shaders. */
	math::float4x4					m_worldTm;
	/** Camera position for triangle sorting, written by shaders. */
	math::float4					m_cameraPos;
	/** Scratch buffer lent to primitive sorting. */
	SortBuffer						m_sortBuffer;

	/**
	 * Opens the device on the current OpenGL context.
	 * @exception GraphicsException "glewInit failed! Reason: {0}",
	 *            "OpenGL 2.0 is not supported", "GLSL 1.20 is not supported".
	 */
	GL_Context( int width, int height, OrientationType orientation, PresentFunc present );
	~GL_Context() override;

	/**
	 * True when a GLSL version text (glGetString(GL_SHADING_LANGUAGE_VERSION),
	 * null reading as empty) names at least GLSL 1.20. A text without a point passes.
	 */
	static bool						isGLSLVersionSupported( const char* version );

	Shader*							createShader( const lang::String& name, int flags ) override;
	Palette*						createPalette( int entries ) override;
	Texture*						createTexture( const lang::String& name ) override;
	Texture*						createTexture( int width, int height, int mipLevels, const SurfaceFormat& format,
										Palette* palette, int usage ) override;
	CubeTexture*					createCubeTexture( const lang::String& name ) override;
	Image*							createImage( io::InputStream& in, const lang::String& name ) override;
	Image*							createImage( int width, int height, int mipLevels, const SurfaceFormat& format,
										Palette* palette ) override;
	using Context::createImage;
	Primitive*						createPrimitive( Primitive::PrimType type, const VertexFormat& format,
										int vertices, int indices, UsageFlags usage ) override;
	Primitive*						getDynamicPrimitive( Primitive::PrimType type, const VertexFormat& format,
										int vertices, int indices ) override;
	void							begin2D() override						{}
	void							end2D() override						{}
	void							drawLine2D( unsigned int argb, int x0, int y0, int x1, int y1, int width ) override;
	void							drawLine2D( unsigned int, int*, int, int ) override	{}
	void							drawCircle2D( unsigned int argb, int x, int y, int radius, int width ) override;
	void							fillTriangle2D( unsigned int, int, int, int, int, int, int ) override	{}
	void							fillRect2D( unsigned int argb, int x, int y, int width, int height ) override;
	void							fillCircle2D( unsigned int argb, int x, int y, int radius ) override;
	void							texturizeTriangle2D( Image*, const math::float4&, int, int, int, int, int, int ) override	{}
	void							texturizeRect2D( Image*, const math::float4&, int, int, int, int ) override	{}
	void							texturizeCircle2D( Image*, const math::float4&, int, int, int ) override	{}
	RenderState2D&					getRenderState2D() override				{return m_renderState2D;}
	const Rect&						viewport() const override				{return m_viewport;}
	SurfaceFormat					surfaceFormat() const override			{return SurfaceFormat(SurfaceFormat::R5G6B5);}
	int								width() const override;
	int								height() const override;
	int								nativeWidth() const override			{return m_nativeWidth;}
	int								nativeHeight() const override			{return m_nativeHeight;}
	float							time() const override					{return m_time;}
	const math::float3x4&			customModelTransform() const override	{return m_customModelTransform;}
	bool							customModelTransformEnabled() const override	{return m_customModelTransformEnabled;}
	const math::float4x4&			projectionTransform() const override	{return m_projectionTm;}
	const math::float2&				getFovScaleBias() const override		{return m_fovScaleBias;}
	PlatformType					platform() const override				{return PLATFORM_GL2;}
	OrientationType					orientation() const override			{return m_orientation;}
	bool							ready() const override					{return true;}
	const lang::String&				shaderPath() const override				{return m_shaderPath;}
	void							setRenderState2D( const RenderState2D& state ) override	{m_renderState2D = state;}
	void							setViewport( const Rect& rect ) override;
	void							setClipRect( const Rect& rect ) override;
	void							setRenderTarget( Texture* target ) override;
	void							setWireframeEnabled( bool ) override	{}
	void							setOrientation( OrientationType orientation ) override;
	void							setFovScaleBias( const math::float2& scaleBias ) override	{m_fovScaleBias = scaleBias;}
	void							setCustomModelTransform( const math::float3x4& transform ) override	{m_customModelTransform = transform;}
	void							setCustomModelTransformEnabled( bool enabled ) override	{m_customModelTransformEnabled = enabled;}
	void							setPerspectiveProjection( float fovy, float aspect, float front, float back ) override;
	void							setOrthographicProjection() override;
	void							setProjection( const math::float4x4& projection ) override;
	void							setTime( float seconds ) override		{m_time = seconds;}
	void							setShaderPath( const lang::String& path ) override	{m_shaderPath = path;}
	void							reset( int width, int height ) override;
	void							setNativeSize( int width, int height ) override	{m_nativeWidth = width; m_nativeHeight = height;}
	void							beginScene() override					{}
	void							endScene() override						{}
	/**
	 * Rereads every shader handed out. A shader that fails to reload does not
	 * stop the others; the first failure is thrown after all were tried.
	 */
	void							reloadShaders() override;
	void							present() override;
	void							clear( unsigned int argb, bool color, bool depth, bool stencil ) override;
	void							capture( const lang::String& ) override	{}
	Image*							capture( Image* image ) override;
	void							flipWindingOrder() override;
	void							hibernateContext() override;
	void							resumeContext() override;

	/** The 2D batcher. */
	GL_RenderBatcher&				getBatcher()							{return m_batcher;}

	/** Removes every entry of the texture from the live-texture list (a texture's destructor calls it). */
	void							removeTexture( Texture* texture );

	/** Number of live textures of the context. */
	int								textures() const						{return m_textures.size();}

	/** Number of primitives in the dynamic pool. */
	int								dynamicPrimitives() const				{return m_dynamicPrimitives.size();}

	/** The render target, or null for the screen. */
	Texture*						renderTarget() const					{return m_renderTarget;}

	/** Current front-face winding (GL_CW or GL_CCW). */
	unsigned int					frontFace() const						{return m_frontFace;}

	/** One A8R8G8B8 value as red, green, blue, alpha in 0..1. */
	static void						getColorF( int argb, float* rgba );

	/** The built-in 2D shaders, created from the shader folder on first use. */
	Shader*							getPlainShader();
	Shader*							getPlainAlphaShader();
	Shader*							getSpriteShader();
	Shader*							getSpriteAlphaShader();

	void							createBackBuffer()						{}
	void							releaseBackBuffer()						{}
	void							printGPUMemoryStatistics()				{}

private:
	lang::Hashtable< lang::String, lang::Ptr<GL_Shader> >	m_shaderCache;
	lang::Array< lang::Ptr<GL_Primitive> >					m_dynamicPrimitives;
	GL_RenderBatcher				m_batcher;
	RenderState2D					m_renderState2D;
	math::float4x4					m_projectionTm;
	math::float3x4					m_customModelTransform;
	Rect							m_viewport;
	int								m_width;
	int								m_height;
	int								m_nativeWidth;
	int								m_nativeHeight;
	unsigned int					m_frontFace;
	bool							m_customModelTransformEnabled;
	OrientationType					m_orientation;
	Texture*						m_renderTarget;
	float							m_time;
	math::float2					m_fovScaleBias;
	lang::String					m_shaderPath;
	lang::Ptr<Shader>				m_plainShader;
	lang::Ptr<Shader>				m_plainAlphaShader;
	lang::Ptr<Shader>				m_spriteShader;
	lang::Ptr<Shader>				m_spriteAlphaShader;
	lang::Array<GL_Texture*>		m_textures;
	PresentFunc						m_present;
	lang::Array< lang::Ptr<GL_Shader> >						m_shaders;

	Shader*							getBuiltinShader( lang::Ptr<Shader>& shader, const char* effect );
	void							deviceRect( const Rect& rect, int* x, int* y, int* w, int* h ) const;

	GL_Context( const GL_Context& );
	GL_Context& operator=( const GL_Context& );
};

/**
 * A new OpenGL 2 context on the current OpenGL context; the constructor's
 * exception passes to the caller.
 */
Context* GL_createContext( int width, int height, Context::OrientationType orientation, void (*present)() );

} // gr

#endif
