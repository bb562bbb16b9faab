#ifndef HGR_CONSOLE_H
#define HGR_CONSOLE_H

#include <hgr/Visual.h>
#include <gr/Texture.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float2.h>
#include <math/float3.h>

namespace gr
{
class Context;
class Primitive;
class Rect;
class Shader;
}

namespace hgr
{

class Camera;

/**
 * Text and images drawn over the rendered frame in screen pixels.
 *
 * Text is written with printf-style calls into a list of characters that
 * stays until clear(): every render(gr::Context*) draws all of it again. The
 * glyphs come from font pages, each a texture holding a grid of 16 x 16
 * equal cells of the console's cell size: character code c is taken from
 * page c >> 8, column c % 16, row (c / 16) % 16. Characters of a page that
 * was never added are not drawn. Images are queued the same way.
 *
 * Text is drawn first, one draw per font page in the order the pages first
 * occur in the text, then each image with a draw of its own, all through the
 * console's shader with the page or image bound to "BASEMAP". Vertices are
 * pre-transformed (DT_POSITIONT: pixel x, y, z 0.0001, w 1), opaque white,
 * with texture coordinates in DT_TEX0; glyph quads are moved by half a pixel
 * to hit texel centres, images are not.
 *
 * The console is a visual of class NODE_CONSOLE, which the camera never
 * draws: its owner calls render(gr::Context*) itself, normally after the
 * scene. Its bound is infinite.
 */
class Console : public Visual
{
public:
	/** A written character: the top-left corner of its cell, in pixels, and its code (0: not drawn). */
	class TextChar
	{
	public:
		float	x = 0.f;
		float	y = 0.f;
		int		code = 0;
	};

	/** A queued image: where, which part of which texture (in texels), and at what size (in pixels). */
	class Image
	{
	public:
		math::float3			position;
		lang::Ptr<gr::Texture>	texture;
		float					x0 = 0.f;
		float					y0 = 0.f;
		float					x1 = 0.f;
		float					y1 = 0.f;
		float					width = 0.f;
		float					height = 0.f;
	};

	/** Bytes printf keeps of its formatted text (plus the terminating zero). */
	static constexpr int	MAX_PRINTF_LENGTH = 1999;

	/**
	 * Class id NODE_CONSOLE, cursor (0, 0), font as page 0. The shader is the
	 * context's createShader(shaderName, 0); its failure propagates. Without
	 * a context the console has no shader and draws nothing.
	 */
	Console( gr::Context* context, gr::Texture* font, int charWidth, int charHeight, int charSpacing,
		const lang::String& shaderName );

	/** Shares the shader, the font pages and the image textures; copies the sizes, the cursor and the lists. */
	Console( const Console& other );

	~Console() override;

	Node*						clone() const override;

	/**
	 * Makes texture the font page index (the characters index * 256 to
	 * index * 256 + 255), growing the page list as needed. A negative index,
	 * or one past the page of the last Unicode character (0x10FFFF >> 8),
	 * which no character could use, changes nothing.
	 */
	void						addPage( gr::Texture* texture, int index );

	/** Empties the character and image lists and puts the cursor at (0, 0). */
	void						clear();

	/**
	 * Appends the UTF-8 text as characters starting at (x, y), one entry per
	 * decoded character: a visible character advances the cursor by the cell
	 * width plus the spacing; a line break (code 10) returns to x and moves
	 * down a cell height; other white space advances without drawing; a byte
	 * that starts no valid sequence gives an entry that is not drawn and does
	 * not move the cursor. The cursor stays where the text ended.
	 */
	void						put( float x, float y, const char* text );

	/** put at (x, y) of the text formatted by the C library's rules, cut to MAX_PRINTF_LENGTH bytes. */
	void						printf( int x, int y, const char* format, ... )
#if defined(__GNUC__)
		__attribute__((format(printf, 4, 5)))
#endif
		;

	/** As printf( x, y, ...) at the cursor; a line break returns to the x where this call started. */
	void						printf( const char* format, ... )
#if defined(__GNUC__)
		__attribute__((format(printf, 2, 3)))
#endif
		;

	/** The whole texture at its own size. A null texture queues nothing. */
	void						drawImage( int x, int y, gr::Texture* texture );

	/** The part rect (x0, y0, x1, y1 in texels) of the texture at its own size. */
	void						drawImage( int x, int y, const gr::Rect& rect, gr::Texture* texture );

	/** The whole texture at the given size. */
	void						stretchImage( int x, int y, int width, int height, gr::Texture* texture );

	/** Queues the part rect of the texture at the given size; the queue holds a reference to the texture. */
	void						stretchImage( int x, int y, int width, int height, const gr::Rect& rect,
									gr::Texture* texture );

	/** Draws every character and image written since the last clear(). */
	void						render( gr::Context* context );

	/** render(context) when priority is the shader's priority. */
	void						render( gr::Context* context, Camera* camera, int priority ) override;

	void						getShaders( lang::Array<gr::Shader*>& shaders ) override;

	/** Infinite. */
	void						computeBound() override;

	gr::Shader*					shader() const						{return m_consoleShader;}
	int							charWidth() const					{return m_charWidth;}
	int							charHeight() const					{return m_charHeight;}
	int							charSpacing() const					{return m_charSpacing;}
	const math::float2&			cursor() const						{return m_cursor;}
	const lang::Array<TextChar>&	chars() const					{return m_chars;}
	const lang::Array<Image>&	images() const						{return m_images;}
	/** Font page index, or null when there is none. */
	gr::Texture*				page( int index ) const;
	int							pages() const						{return m_pages.size();}

private:
	lang::Ptr<gr::Shader>					m_consoleShader;
	int										m_charWidth;
	int										m_charHeight;
	int										m_charSpacing;
	math::float2							m_cursor;
	lang::Array<TextChar>					m_chars;
	lang::Array<lang::Ptr<gr::Texture> >	m_pages;
	lang::Array<Image>						m_images;
	/** Pages of the text in the order they first occur, rebuilt by every render (kept for its capacity). */
	lang::Array<int>						m_drawPages;

	/** Binds texture to "BASEMAP" and draws primitive with every pass; nothing without a texture. */
	void						draw( gr::Primitive* primitive, gr::Texture* texture );

	Console& operator=( const Console& );
};

} // hgr

#endif
