/*
 * Collects text and images as lists of screen-space quads and draws them through one shader. put
 * and the printf methods decode UTF-8 into positioned characters and move a cursor; the image
 * methods end in stretchImage, which queues a source rectangle and a size. Nothing is drawn until
 * render, which batches characters by font page and then draws images one by one. The lists
 * survive a render, so clear must be called before new content is to replace the old.
 */
#include <hgr/Console.h>

#include <gr/Context.h>
#include <gr/ContextObject.h>
#include <gr/Primitive.h>
#include <gr/Rect.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <gr/VertexFormat.h>
#include <lang/Character.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/UTFConverter.h>
#include <math/float4.h>

#include <limits.h>
#include <stddef.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace hgr
{

namespace
{

/** The page of the last Unicode character; no character reaches a page past it. */
const int LAST_PAGE = 0x10FFFF >> 8;

/** Depth of every console vertex. */
const float CONSOLE_Z = 0.0001f;

/** Opaque white in the 8-bit vertex colour. */
const math::float4 WHITE( 255.f, 255.f, 255.f, 255.f );

// QuadWriter's direct path tests for exactly these three layouts. A format changed here alone
// would send all writes through the slower typed setters.
gr::VertexFormat consoleFormat()
{
	gr::VertexFormat format;
	format.addTransformedPosition( gr::VertexFormat::V4_32 )
		.addDiffuse( gr::VertexFormat::V4_8 )
		.addTextureCoordinate( gr::VertexFormat::V2_32 );
	return format;
}

/**
 * Writes the two triangles of quads into a locked console primitive: corners
 * (x0, y0) to (x1, y1) with the texture coordinates (u0, v0) to (u1, v1), in
 * the order top-left, top-right, bottom-right, top-left, bottom-right,
 * bottom-left. The console's own format is written straight into the vertex
 * streams; a primitive that offers no stream pointers gets the typed setters.
 */
class QuadWriter
{
public:
	explicit QuadWriter( gr::Primitive* primitive ) :
		m_primitive(primitive)
	{
		const gr::VertexFormat& format = primitive->vertexFormat();
		m_direct = format.getDataFormat(gr::VertexFormat::DT_POSITIONT) == gr::VertexFormat::V4_32 &&
			format.getDataFormat(gr::VertexFormat::DT_DIFFUSE) == gr::VertexFormat::V4_8 &&
			format.getDataFormat(gr::VertexFormat::DT_TEX0) == gr::VertexFormat::V2_32;
		if (m_direct)
		{
			primitive->getVertexDataPtr( gr::VertexFormat::DT_POSITIONT, &m_positions, &m_positionPitch );
			primitive->getVertexDataPtr( gr::VertexFormat::DT_DIFFUSE, &m_colors, &m_colorPitch );
			primitive->getVertexDataPtr( gr::VertexFormat::DT_TEX0, &m_texCoords, &m_texCoordPitch );
			m_direct = m_positions && m_colors && m_texCoords;
		}
	}

	// Fills six vertices from index first on. The primitive must stay locked by the caller from
	// the constructor, which fetches the stream pointers, to the last write.
	void write( int first, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1 )
	{
		const float xs[6] = {x0, x1, x1, x0, x1, x0};
		const float ys[6] = {y0, y0, y1, y0, y1, y1};
		const float us[6] = {u0, u1, u1, u0, u1, u0};
		const float vs[6] = {v0, v0, v1, v0, v1, v1};
		if (m_direct)
		{
			for (int i = 0; i < 6; ++i)
			{
				// Widened before it is multiplied by a pitch, so the byte offset of a high vertex
				// index does not overflow an int.
				const ptrdiff_t k = ptrdiff_t(first + i);
				const float position[4] = {xs[i], ys[i], CONSOLE_Z, 1.f};
				const float texCoord[2] = {us[i], vs[i]};
				memcpy( m_positions + k * m_positionPitch, position, sizeof(position) );
				// Four bytes of 0xFF are opaque white in any channel order and match WHITE in the
				// setter path.
				memset( m_colors + k * m_colorPitch, 0xFF, 4 );
				memcpy( m_texCoords + k * m_texCoordPitch, texCoord, sizeof(texCoord) );
			}
			return;
		}
		math::float4 positions[6];
		math::float4 colors[6];
		math::float4 texCoords[6];
		for (int i = 0; i < 6; ++i)
		{
			positions[i] = math::float4( xs[i], ys[i], CONSOLE_Z, 1.f );
			colors[i] = WHITE;
			texCoords[i] = math::float4( us[i], vs[i], 0.f, 0.f );
		}
		m_primitive->setVertexTransformedPositions( first, positions, 6 );
		m_primitive->setVertexDiffuseColors( first, colors, 6 );
		m_primitive->setVertexTextureCoordinates( 0, first, texCoords, 6 );
	}

private:
	gr::Primitive*	m_primitive;
	bool			m_direct;
	unsigned char*	m_positions = nullptr;
	unsigned char*	m_colors = nullptr;
	unsigned char*	m_texCoords = nullptr;
	int				m_positionPitch = 0;
	int				m_colorPitch = 0;
	int				m_texCoordPitch = 0;
};

/** Vertices for count quads; throws when they do not fit an int. */
int quadVertices( int count )
{
	// The division keeps the test itself from overflowing. With a 32-bit int the limit is
	// 357913941 quads, or 2147483646 vertices, just under INT_MAX.
	if (count > INT_MAX / 6)
		throw lang::Exception( lang::Format("Too many console entries to draw ({0})", count) );
	return 6 * count;
}

/** A pooled primitive of the console format with room for count quads. */
gr::Primitive* quadPrimitive( gr::Context* context, const gr::VertexFormat& format, int count )
{
	const int vertices = quadVertices( count );
	gr::Primitive* primitive = context->getDynamicPrimitive( gr::Primitive::PRIM_TRI, format, vertices, 0 );
	// More vertices than requested are accepted, which is why render sets the vertex range to what
	// it really wrote.
	if (!primitive || primitive->vertices() < vertices)
		throw lang::Exception( lang::Format("No primitive of {0} vertices for the console", vertices) );
	return primitive;
}

} // namespace

// The font becomes page 0 and serves codes 0 to 255. Without a context no shader is created, and
// render then returns at once.
Console::Console( gr::Context* context, gr::Texture* font, int charWidth, int charHeight, int charSpacing,
	const lang::String& shaderName ) :
	m_charWidth(charWidth),
	m_charHeight(charHeight),
	m_charSpacing(charSpacing),
	m_cursor(0.f, 0.f)
{
	setClassId( NODE_CONSOLE );
	if (context)
		m_consoleShader = context->createShader( shaderName, 0 );
	m_pages.add( font );
}

// The scratch list m_drawPages is left out, because render clears and refills it before use.
Console::Console( const Console& other ) :
	Visual(other),
	m_consoleShader(other.m_consoleShader),
	m_charWidth(other.m_charWidth),
	m_charHeight(other.m_charHeight),
	m_charSpacing(other.m_charSpacing),
	m_cursor(other.m_cursor),
	m_chars(other.m_chars),
	m_pages(other.m_pages),
	m_images(other.m_images)
{
}

Console::~Console()
{
}

Node* Console::clone() const
{
	return new Console( *this );
}

void Console::addPage( gr::Texture* texture, int index )
{
	// LAST_PAGE is 0x10FF, or 4351. The limit keeps a stray index from growing the page array
	// without bound.
	if (index < 0 || index > LAST_PAGE)
		return;
	if (index >= m_pages.size())
		m_pages.resize( index + 1 );
	m_pages[index] = texture;
}

gr::Texture* Console::page( int index ) const
{
	return index >= 0 && index < m_pages.size() ? m_pages[index].ptr() : nullptr;
}

void Console::clear()
{
	m_chars.clear();
	m_images.clear();
	m_cursor = math::float2( 0.f, 0.f );
}

// Adds an entry for every decoded character and every skipped byte, newlines included. With a
// width of 8 and a spacing of 2, putting "ab", a newline and "c" at x = 10 places a at 10, b at 20
// and c back at 10, one charHeight lower.
void Console::put( float x, float y, const char* text )
{
	static const lang::UTFConverter utf8( lang::UTFConverter::ENCODING_UTF8 );

	m_cursor = math::float2( x, y );
	if (!text)
		return;
	const float advance = float(m_charWidth + m_charSpacing);
	const char* end = text + strlen( text );
	for (const char* s = text; s < end;)
	{
		TextChar c;
		// The position is taken before the cursor moves, so the cursor ends up where the next
		// character belongs.
		c.x = m_cursor.x;
		c.y = m_cursor.y;
		int bytes = 0;
		int code = 0;
		if (utf8.decode(s, end, &bytes, &code) && bytes > 0)
		{
			s += bytes;
			if (code == '\n')
			{
				m_cursor.x = x;
				m_cursor.y += float(m_charHeight);
			}
			else
			{
				// Whitespace gets no code of its own but still advances the cursor, so it leaves a
				// gap without costing a quad.
				if (!lang::Character::isWhitespace(code))
					c.code = code;
				m_cursor.x += advance;
			}
		}
		else
		{
			// A byte that starts no character: skipped, the cursor stays.
			++s;
		}
		m_chars.add( c );
	}
}

// Text beyond MAX_PRINTF_LENGTH bytes is cut off. After a formatting error the buffer is emptied,
// and put then merely moves the cursor to the given position.
void Console::printf( int x, int y, const char* format, ... )
{
	char buffer[MAX_PRINTF_LENGTH + 1];
	va_list args;
	va_start( args, format );
	const int written = vsnprintf( buffer, sizeof(buffer), format, args );
	va_end( args );
	if (written < 0)
		buffer[0] = 0;
	put( float(x), float(y), buffer );
}

// Continues at the cursor left by the previous output. A newline in the text returns to the column
// where this call began, not to the start column of an earlier call.
void Console::printf( const char* format, ... )
{
	char buffer[MAX_PRINTF_LENGTH + 1];
	va_list args;
	va_start( args, format );
	const int written = vsnprintf( buffer, sizeof(buffer), format, args );
	va_end( args );
	if (written < 0)
		buffer[0] = 0;
	put( m_cursor.x, m_cursor.y, buffer );
}

void Console::drawImage( int x, int y, gr::Texture* texture )
{
	// Tested here as well as in stretchImage, because the texture's size is read before that call.
	if (!texture)
		return;
	stretchImage( x, y, texture->width(), texture->height(), gr::Rect(0, 0, texture->width(), texture->height()),
		texture );
}

// Draws at the scale of the source: a rectangle from 16 to 48 comes out 32 pixels wide.
void Console::drawImage( int x, int y, const gr::Rect& rect, gr::Texture* texture )
{
	stretchImage( x, y, rect.m_x1 - rect.m_x0, rect.m_y1 - rect.m_y0, rect, texture );
}

void Console::stretchImage( int x, int y, int width, int height, gr::Texture* texture )
{
	if (!texture)
		return;
	stretchImage( x, y, width, height, gr::Rect(0, 0, texture->width(), texture->height()), texture );
}

void Console::stretchImage( int x, int y, int width, int height, const gr::Rect& rect, gr::Texture* texture )
{
	if (!texture)
		return;
	// The source rectangle stays in pixels here; render divides it by the texture size to get
	// texture coordinates.
	Image image;
	image.position = math::float3( float(x), float(y), 0.f );
	image.texture = texture;
	image.x0 = float(rect.m_x0);
	image.y0 = float(rect.m_y0);
	image.x1 = float(rect.m_x1);
	image.y1 = float(rect.m_y1);
	image.width = float(width);
	image.height = float(height);
	m_images.add( image );
}

void Console::render( gr::Context* context )
{
	if (!context || !m_consoleShader)
		return;
	const gr::VertexFormat format = consoleFormat();

	const int chars = m_chars.size();
	if (chars > 0)
	{
		// The pages in the order they first occur.
		m_drawPages.clear();
		for (int i = 0; i < chars; ++i)
		{
			// The bits above the low byte choose the page: code 0x141 lies on page 1, in cell
			// 0x41.
			const int page = m_chars[i].code >> 8;
			if (m_drawPages.indexOf(page) < 0)
				m_drawPages.add( page );
		}

		// One primitive is refilled from vertex 0 for each page. Room for all characters is
		// enough, since no page can hold more than that.
		gr::Primitive* primitive = quadPrimitive( context, format, chars );
		primitive->setShader( m_consoleShader );
		primitive->setVertexRangeBegin( 0 );
		const float w = float(m_charWidth);
		const float h = float(m_charHeight);
		for (int k = 0, pages = m_drawPages.size(); k < pages; ++k)
		{
			const int page = m_drawPages[k];
			gr::Texture* texture = this->page( page );
			int vertices = 0;
			{
				// The inner scope releases the lock before draw renders the primitive.
				gr::ContextObject::Lock lock( primitive, gr::ContextObject::LOCK_WRITE );
				if (texture)
				{
					QuadWriter writer( primitive );
					const float cellU = w / float(texture->width());
					const float cellV = h / float(texture->height());
					for (int i = 0; i < chars; ++i)
					{
						const TextChar& c = m_chars[i];
						// Entries that hold no visible character are dropped, as are those that
						// belong to another page's batch.
						if (c.code <= 0 || (c.code >> 8) != page)
							continue;
						// The low byte addresses a grid of 16 by 16 cells. Code 0x41 is column 1,
						// row 4, so with cells of 8 by 8 pixels u starts at 8 / width and v at 32
						// / height.
						const float u = float(c.code & 15) * cellU;
						const float v = float((c.code >> 4) & 15) * cellV;
						// Half a pixel in, to hit the texel centres.
						const float x = c.x + 0.5f;
						const float y = c.y + 0.5f;
						writer.write( vertices, x, y, x + w, y + h, u, v, u + cellU, v + cellV );
						vertices += 6;
					}
				}
				// A page without a texture ends with an empty range, and its characters are
				// skipped without an error.
				primitive->setVertexRangeEnd( vertices );
			}
			if (vertices > 0)
				draw( primitive, texture );
		}
	}

	const int images = m_images.size();
	if (images > 0)
	{
		gr::Primitive* primitive = quadPrimitive( context, format, images );
		primitive->setShader( m_consoleShader );
		primitive->setVertexRangeBegin( 0 );
		// Each image may have its own texture, so the same six vertices are rewritten and drawn
		// once per image.
		for (int i = 0; i < images; ++i)
		{
			const Image& image = m_images[i];
			gr::Texture* texture = image.texture;
			{
				gr::ContextObject::Lock lock( primitive, gr::ContextObject::LOCK_WRITE );
				const float tw = float(texture->width());
				const float th = float(texture->height());
				const float x = image.position.x;
				const float y = image.position.y;
				// Pixels become fractions of the texture: on one 64 pixels wide, a rectangle from
				// 16 to 48 gives u from 0.25 to 0.75.
				QuadWriter( primitive ).write( 0, x, y, x + image.width, y + image.height,
					image.x0 / tw, image.y0 / th, image.x1 / tw, image.y1 / th );
				primitive->setVertexRangeEnd( 6 );
			}
			draw( primitive, texture );
		}
	}
}

// The camera calls this once for each priority it draws. Answering only to the shader's own
// priority keeps the console from being drawn again at the others.
void Console::render( gr::Context* context, Camera*, int priority )
{
	if (m_consoleShader && priority == m_consoleShader->priority())
		render( context );
}

// Needs m_consoleShader to be set, which render has checked, and the primitive to be unlocked. The
// geometry is submitted once for each pass the shader reports.
void Console::draw( gr::Primitive* primitive, gr::Texture* texture )
{
	if (!texture)
		return;
	m_consoleShader->setTexture( "BASEMAP", texture );
	const int passes = m_consoleShader->begin();
	for (int i = 0; i < passes; ++i)
	{
		m_consoleShader->beginPass( i );
		primitive->render();
		m_consoleShader->endPass();
	}
	m_consoleShader->end();
}

void Console::getShaders( lang::Array<gr::Shader*>& shaders )
{
	if (m_consoleShader)
		shaders.add( m_consoleShader );
}

// Characters and images are placed in screen space, so no box in the world could tell whether they
// are in view.
void Console::computeBound()
{
	setBoundInfinity();
}

} // hgr
