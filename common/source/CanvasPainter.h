#ifndef CANVASPAINTER_H
#define CANVASPAINTER_H

#include <game/Anchor.h>
#include <gr/SurfaceFormat.h>
#include <img/Image.h>
#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace game
{
class Resources;
class Sprite;
}
namespace gr
{
class Context;
class RenderState2D;
class Shader;
class Texture;
}

/**
 * A paint canvas: a texture into which brushes are stamped at positions
 * given as fractions of the canvas, drawn on screen cut to the shape of a
 * sprite (the sprite's own image is the mask).
 *
 * Hardware mode: the canvas is a render-target texture and brushes are
 * sprites of the resource registry drawn into it by the context. Software
 * mode: the canvas is a pixel buffer in memory, the one brush
 * "H_PAINT_BRUSH_RED" is a 32-bit image blended into it by the painter's own
 * blit, and the whole buffer is uploaded to the texture after each change.
 * The canvas is A8B8G8R8 in both modes.
 *
 * Before initialize every operation does nothing. Software painting counts
 * y upward (y = 1 is the buffer's first row) and stamps the brush at its own
 * size; hardware painting counts y downward and places by the context's
 * size. Clearing, painting and uploading use the size the buffer was made
 * for, whatever size the texture has.
 */
class CanvasPainter : public lang::Object
{
public:
	/** Name of the software brush. */
	static const char* const	BRUSH_RED;

	/** Largest software canvas in bytes; initialize refuses larger ones. */
	static constexpr long long	MAX_CANVAS_BYTES = 0x7FFFFFFFLL;

	/**
	 * A painter drawing with context (not owned), taking hardware brushes
	 * from resources (not owned) and the software brush from basePath
	 * followed directly by the canvas name.
	 */
	CanvasPainter( gr::Context* context, game::Resources* resources, lang::String& basePath, bool hardware );
	~CanvasPainter() override;

	/**
	 * Makes the canvas: the masking shader of the context's platform and a
	 * width x height A8B8G8R8 texture (a render target in hardware mode); in
	 * software mode also the buffer and the brush from "brush_red.pvr" in the
	 * folder basePath + name (contents undefined until the first clear).
	 * May be called again: a new buffer, texture and brush replace the old.
	 * @exception lang::Exception "Canvas of {0} x {1} pixels is too large"
	 *            when the buffer would exceed MAX_CANVAS_BYTES (nothing changes).
	 * @exception The image loader's exception when the brush cannot be read;
	 *            the texture and buffer just made are kept.
	 */
	void			initialize( lang::String name, unsigned width, unsigned height );

	/** Fills the canvas with one colour; components 0..1 (products saturate to 0..255). */
	void			clearCanvas( float r, float g, float b, float a );

	/**
	 * Stamps a brush centred at (x, y), fractions of the canvas. Hardware:
	 * the registry's sprite stretched to width x height with the anchor; an
	 * unknown name draws nothing. Software: the brush at its own size (width,
	 * height and anchor unused), y counting upward; an unknown brush paints
	 * nothing, parts outside the canvas are cut off.
	 */
	void			paint( const lang::String& brush, float x, float y, float width, float height, game::Anchor anchor );

	/**
	 * Draws the canvas stretched over the rectangle of sprite placed with its
	 * pivot at (x, y) through the context's 2D state, masked by the sprite's
	 * image. Nothing without a canvas, a shader or a sprite with a sheet
	 * texture, or when the quad lies wholly off screen.
	 */
	void			drawCanvas( float x, float y, game::Sprite* sprite );

	/**
	 * Blends an A8R8G8B8 block into an A8B8G8R8 block (pitches in bytes,
	 * sizes in pixels) by the state's blend pair: (4, 5) straight alpha,
	 * c = (dc(255 - sa) + sc sa) >> 8 and alpha 255; (1, 5) premultiplied,
	 * c = sc + ((dc(255 - sa)) >> 8) and alpha sa. Alpha 255 copies the
	 * source (red and blue exchanged) opaque, alpha 0 leaves the
	 * destination; other pairs write nothing. Results are not clamped: a
	 * source that is not premultiplied can make a channel wrap.
	 */
	static void		bitBltA8R8G8B8toA8B8G8R8( const gr::RenderState2D& state, void* dst, int dstPitch,
						const void* src, int srcPitch, int width, int height );

	/** The canvas texture (null before initialize). */
	gr::Texture*	canvas() const					{return m_canvas;}
	/** The software buffer (null in hardware mode and before initialize), canvasWidth() x canvasHeight() words. */
	const unsigned char*	pixels() const			{return m_pixels;}
	int				canvasWidth() const				{return m_width;}
	int				canvasHeight() const			{return m_height;}
	/** The masking shader (null before initialize and on renderers without one). */
	gr::Shader*		shader() const					{return m_shader;}

private:
	typedef lang::Hashtable<lang::String, lang::Ptr<img::Image>, lang::Hash<lang::String> >	BrushTable;

	gr::Context*				m_context;
	lang::Ptr<gr::Shader>		m_shader;
	game::Resources*			m_resources;
	lang::Ptr<gr::Texture>		m_canvas;
	lang::String				m_basePath;
	lang::String				m_name;
	unsigned char*				m_pixels;
	int							m_pitch;
	gr::SurfaceFormat			m_format;
	BrushTable					m_brushes;
	bool						m_hardware;
	/** Size of the canvas as made (the texture may be larger). */
	int							m_width;
	int							m_height;

	void			createShader();
	void			initializeHardware( int width, int height, const gr::SurfaceFormat& format );
	void			initializeSoftware( int width, int height, const gr::SurfaceFormat& format );
	void			clearCanvasHardware( float r, float g, float b, float a );
	void			clearCanvasSoftware( float r, float g, float b, float a );
	void			paintHardware( const lang::String& brush, float x, float y, float width, float height, game::Anchor anchor );
	void			paintSoftware( const lang::String& brush, float x, float y );
	void			upload();

	CanvasPainter( const CanvasPainter& );
	CanvasPainter& operator=( const CanvasPainter& );
};

#endif
