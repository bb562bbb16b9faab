#ifndef GR_CONTEXT_H
#define GR_CONTEXT_H

#include <gr/Primitive.h>
#include <gr/Rect.h>
#include <gr/RenderState2D.h>
#include <gr/SurfaceFormat.h>
#include <gr/VertexFormat.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float2.h>
#include <math/float3x4.h>
#include <math/float4.h>
#include <math/float4x4.h>

namespace io
{
class InputStream;
}

namespace gr
{

class CubeTexture;
class Image;
class Palette;
class Shader;
class Texture;

/**
 * Abstract rendering device. The back ends implement every abstract
 * operation; the device and its resources are used from the thread that
 * owns the rendering context only.
 */
class Context : public lang::Object
{
public:
	/**
	 * Per-frame counters, incremented by the back ends and zeroed by reset().
	 * 64 bits wide: byte counts of loaded textures pass the int range long
	 * before anyone resets them.
	 */
	class Statistics
	{
	public:
		int64_t	reserved0;
		int64_t	reserved1;
		/** Vertices in the drawn vertex ranges. */
		int64_t	vertices;
		/** Triangles drawn. */
		int64_t	triangles;
		/** Primitive draws. */
		int64_t	drawCalls;
		/** Sprite quads handed to the 2D batcher. */
		int64_t	sprites;
		/** Flushed batches of sprite quads. */
		int64_t	spriteBatches;
		/** Bytes of created textures. */
		int64_t	textureBytes;
		/** Created textures. */
		int64_t	textures;
		/** Bytes of created images. */
		int64_t	imageBytes;
		/** Created images. */
		int64_t	images;

		Statistics()	{reset();}

		/** Zeroes all eleven counters. */
		void	reset();
	};

	/** Renderer kinds. */
	enum PlatformType
	{
		PLATFORM_DX			= 0,
		PLATFORM_EGL		= 1,
		PLATFORM_PSP		= 2,
		PLATFORM_SW			= 3,
		PLATFORM_N3D		= 4,
		PLATFORM_GLES2		= 5,
		PLATFORM_GL1		= 6,
		PLATFORM_GL2		= 7,
		PLATFORM_OPENVG		= 8,
		/** Number of renderer kinds. */
		PLATFORM_COUNT
	};

	/**
	 * How the logical drawing space is turned against the device frame
	 * buffer; for 1 and 3 the logical width and height are exchanged.
	 */
	enum OrientationType
	{
		ORIENTATION_0		= 0,
		ORIENTATION_90		= 1,
		ORIENTATION_180		= 2,
		ORIENTATION_270		= 3
	};

	/** Flags of resource creation. */
	enum UsageFlags
	{
		USAGE_DEFAULT		= 0,
		/** Textures loaded from files. */
		USAGE_STATIC		= 2,
		/** Primitive data kept in client memory. */
		USAGE_DYNAMIC		= 4,
		/** Render target. */
		USAGE_RENDERTARGET	= 8,
		/** Render target whose projection is not turned for the orientation. */
		USAGE_RENDERTARGET_UNROTATED = 16
	};

	/** Scope guard: beginScene() on construction, endScene() on destruction. */
	class RenderScene
	{
	public:
		explicit RenderScene( Context* context ) : m_context(context)	{m_context->beginScene();}
		~RenderScene()													{m_context->endScene();}

	private:
		lang::Ptr<Context>	m_context;

		RenderScene( const RenderScene& );
		RenderScene& operator=( const RenderScene& );
	};

	/** Per-frame counters. */
	Statistics		m_statistics;

	Context();
	~Context() override;

	virtual Shader*					createShader( const lang::String& name, int flags ) = 0;
	virtual Palette*				createPalette( int entries ) = 0;
	virtual Texture*				createTexture( const lang::String& name ) = 0;
	/** Empty texture; mipLevels counts the levels after the first. */
	virtual Texture*				createTexture( int width, int height, int mipLevels, const SurfaceFormat& format,
										Palette* palette, int usage ) = 0;
	virtual CubeTexture*			createCubeTexture( const lang::String& name ) = 0;
	/** Drawable image read from a stream; name selects the file format. */
	virtual Image*					createImage( io::InputStream& in, const lang::String& name ) = 0;
	virtual Image*					createImage( int width, int height, int mipLevels, const SurfaceFormat& format,
										Palette* palette ) = 0;
	virtual Primitive*				createPrimitive( Primitive::PrimType type, const VertexFormat& format,
										int vertices, int indices, UsageFlags usage ) = 0;
	/** Pooled primitive of at least this size, owned by the context. */
	virtual Primitive*				getDynamicPrimitive( Primitive::PrimType type, const VertexFormat& format,
										int vertices, int indices ) = 0;
	virtual void					begin2D() = 0;
	virtual void					end2D() = 0;
	virtual void					drawLine2D( unsigned int argb, int x0, int y0, int x1, int y1, int width ) = 0;
	/** Polyline of count points (xy pairs); no back end draws it. */
	virtual void					drawLine2D( unsigned int argb, int* xy, int count, int width ) = 0;
	virtual void					drawCircle2D( unsigned int argb, int x, int y, int radius, int width ) = 0;
	/** No back end draws it. */
	virtual void					fillTriangle2D( unsigned int argb, int x0, int y0, int x1, int y1, int x2, int y2 ) = 0;
	virtual void					fillRect2D( unsigned int argb, int x, int y, int width, int height ) = 0;
	virtual void					fillCircle2D( unsigned int argb, int x, int y, int radius ) = 0;
	/** No back end draws it. */
	virtual void					texturizeTriangle2D( Image* image, const math::float4& params,
										int x0, int y0, int x1, int y1, int x2, int y2 ) = 0;
	virtual void					texturizeRect2D( Image* image, const math::float4& params,
										int x, int y, int width, int height ) = 0;
	/** No back end draws it. */
	virtual void					texturizeCircle2D( Image* image, const math::float4& params, int x, int y, int radius ) = 0;
	/** The current 2D state, edited in place. */
	virtual RenderState2D&			getRenderState2D() = 0;
	virtual const Rect&				viewport() const = 0;
	virtual SurfaceFormat			surfaceFormat() const = 0;
	virtual int						width() const = 0;
	virtual int						height() const = 0;
	virtual int						nativeWidth() const = 0;
	virtual int						nativeHeight() const = 0;
	virtual float					time() const = 0;
	virtual const math::float3x4&	customModelTransform() const = 0;
	virtual bool					customModelTransformEnabled() const = 0;
	/** Current projection, after the orientation rotation. */
	virtual const math::float4x4&	projectionTransform() const = 0;
	virtual const math::float2&		getFovScaleBias() const = 0;
	virtual PlatformType			platform() const = 0;
	virtual OrientationType			orientation() const = 0;
	virtual bool					ready() const = 0;
	virtual const lang::String&		shaderPath() const = 0;
	virtual void					setRenderState2D( const RenderState2D& state ) = 0;
	virtual void					setViewport( const Rect& rect ) = 0;
	virtual void					setClipRect( const Rect& rect ) = 0;
	/** Draws into a texture; null draws to the screen. */
	virtual void					setRenderTarget( Texture* target ) = 0;
	virtual void					setWireframeEnabled( bool enabled ) = 0;
	virtual void					setOrientation( OrientationType orientation ) = 0;
	virtual void					setFovScaleBias( const math::float2& scaleBias ) = 0;
	virtual void					setCustomModelTransform( const math::float3x4& transform ) = 0;
	virtual void					setCustomModelTransformEnabled( bool enabled ) = 0;
	virtual void					setPerspectiveProjection( float fovy, float aspect, float front, float back ) = 0;
	/** Identity projection for 2D. */
	virtual void					setOrthographicProjection() = 0;
	/** Projection, turned for the orientation. */
	virtual void					setProjection( const math::float4x4& projection ) = 0;
	virtual void					setTime( float seconds ) = 0;
	virtual void					setShaderPath( const lang::String& path ) = 0;
	virtual void					reset( int width, int height ) = 0;
	virtual void					setNativeSize( int width, int height ) = 0;
	virtual void					beginScene() = 0;
	virtual void					endScene() = 0;
	virtual void					reloadShaders() = 0;
	/** Finishes 2D drawing and shows the frame. */
	virtual void					present() = 0;
	/** Clears the chosen buffers inside the 2D clip. */
	virtual void					clear( unsigned int argb, bool color, bool depth, bool stencil ) = 0;
	virtual void					capture( const lang::String& fileName ) = 0;
	/** Frame into an image (created when null). */
	virtual Image*					capture( Image* image ) = 0;
	virtual void					flipWindingOrder() = 0;
	/** Drops device objects; the base does nothing. */
	virtual void					hibernateContext();
	/** Rebuilds device objects; the base does nothing. */
	virtual void					resumeContext();

	/** width() / height(). */
	float							aspect() const;

	/** Short name of a renderer kind ("gl2"); "" for a number outside the table. */
	static const char*				getString( PlatformType platform );

	/** Description of a renderer kind ("OpenGL 2.0"); "" for a number outside the table. */
	static const char*				getDescription( PlatformType platform );

	/** getString(platform()). */
	const char*						platformString() const;

	/** Maps a logical point into the device frame for the current orientation. */
	void							transformPointToScreen( int& x, int& y ) const;

	void							enableTextureShadowing( bool enabled )		{m_textureShadowing = enabled;}
	bool							isTextureShadowingEnabled() const			{return m_textureShadowing;}

	/** Image from a file; the stream is closed on every path. */
	Image*							createImage( const lang::String& fileName );

	/** Image from a file below the save folder. */
	Image*							createImageFromAppData( const lang::String& fileName );

	/**
	 * Device rectangle of a logical rectangle for an orientation, with W and
	 * H the logical width and height.
	 */
	static Rect						orientRect( const Rect& r, OrientationType orientation, int width, int height );

	/** The rotation R that setProjection applies before a projection for an orientation. */
	static const math::float4x4&	orientationRotation( OrientationType orientation );

private:
	/** Textures keep CPU copies of everything uploaded. */
	bool		m_textureShadowing;

	Context( const Context& );
	Context& operator=( const Context& );
};

} // gr

#endif
