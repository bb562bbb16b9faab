#include <img/ImageReader.h>
#include <io/IOException.h>
#include <io/InputStream.h>
#include <lang/Format.h>
#include <lang/printable.h>
#include <lang/throwError.h>
#include <png.h>
#include <exception>
#include <stdlib.h>
#include <string.h>

// libpng reports errors through longjmp. No C++ exception may cross its C
// frames: the callbacks catch what the stream throws and turn it into a
// libpng error, and the decoding steps below run between setjmp points that
// hold no objects with destructors. Exceptions are thrown only after control
// is back in C++ code.

namespace img
{

namespace
{

struct PngReadContext
{
	io::InputStream*	in;
	std::exception_ptr	streamError;
	char				message[256];
};

struct PngHeader
{
	png_uint_32		width;
	png_uint_32		height;
	int				bitDepth;
	int				colorType;
	size_t			rowBytes;
	size_t			fileRowBytes;
};

} // namespace

struct ImageReader::PngDecoder
{
	png_structp		png;
	png_infop		info;
	PngReadContext	context;

	PngDecoder() : png(0), info(0)
	{
		context.in = 0;
		context.message[0] = 0;
	}
	~PngDecoder()
	{
		if (png != 0)
			png_destroy_read_struct( &png, info != 0 ? &info : (png_infopp)0, (png_infopp)0 );
	}
};

// Passes libpng's read request to the stream.
void readfunc( png_structp png, png_bytep data, png_size_t length )
{
	PngReadContext* ctx = static_cast<PngReadContext*>( png_get_io_ptr(png) );
	bool failed = false;
	bool shortRead = false;
	try
	{
		size_t done = 0;
		while (done < length)
		{
			const size_t step = length - done > 0x40000000 ? 0x40000000 : length - done;
			const int n = ctx->in->read( data + done, int(step) );
			if (n <= 0)
			{
				shortRead = true;
				break;
			}
			done += size_t(n);
		}
	}
	catch (...)
	{
		ctx->streamError = std::current_exception();
		failed = true;
	}
	if (failed)
		png_error( png, "stream read failed" );
	if (shortRead)
		png_error( png, "unexpected end of data" );
}

// Receives libpng's error messages and returns to the last setjmp point.
void errorhandler( png_structp png, png_const_charp message )
{
	PngReadContext* ctx = static_cast<PngReadContext*>( png_get_io_ptr(png) );
	if (ctx != 0)
	{
		strncpy( ctx->message, message != 0 ? message : "", sizeof(ctx->message) - 1 );
		ctx->message[sizeof(ctx->message) - 1] = 0;
	}
	png_longjmp( png, 1 );
}

// libpng's warnings are ignored.
void warninghandler( png_structp, png_const_charp )
{
}

namespace
{

// The ancillary chunks that libpng knows and this reader never reads, each
// name followed by a zero byte. libpng would allocate what the length field of
// a text, suggested-palette, calibration, profile or Exif chunk claims (up to
// 2 GiB) before finding the data missing; told to skip them, it reads them
// through a small buffer and drops them. The chunks the reader does use
// (IHDR, PLTE, tRNS, IDAT, IEND) are not in the list.
const char SKIPPED_CHUNKS[] =
	"tEXt\0zTXt\0iTXt\0sPLT\0pCAL\0eXIf\0iCCP\0sCAL\0hIST\0tIME\0pHYs\0sTER";
const int SKIPPED_CHUNK_COUNT = int(sizeof(SKIPPED_CHUNKS) / 5);

// Reads the header and sets up the transforms. False when libpng reported an error.
bool pngReadHeader( png_structp png, png_infop info, PngHeader* out )
{
	if (setjmp(png_jmpbuf(png)))
		return false;

	png_set_keep_unknown_chunks( png, PNG_HANDLE_CHUNK_NEVER, reinterpret_cast<png_const_bytep>(SKIPPED_CHUNKS),
		SKIPPED_CHUNK_COUNT );
	png_set_sig_bytes( png, 8 );
	png_read_info( png, info );
	png_uint_32 width = 0, height = 0;
	int bitDepth = 0, colorType = 0;
	png_get_IHDR( png, info, &width, &height, &bitDepth, &colorType, 0, 0, 0 );
	out->fileRowBytes = png_get_rowbytes( png, info );
	if (bitDepth < 8)
		png_set_expand( png );
	if (bitDepth == 16)
		png_set_strip_16( png );
	png_set_interlace_handling( png );
	png_read_update_info( png, info );
	png_get_IHDR( png, info, &width, &height, &bitDepth, &colorType, 0, 0, 0 );
	out->width = width;
	out->height = height;
	out->bitDepth = bitDepth;
	out->colorType = colorType;
	out->rowBytes = png_get_rowbytes( png, info );
	return true;
}

bool pngReadPalette( png_structp png, png_infop info, uint8_t* palette )
{
	if (setjmp(png_jmpbuf(png)))
		return false;

	memset( palette, 0xFF, 1024 );
	png_colorp entries = 0;
	int count = 0;
	if (png_get_PLTE(png, info, &entries, &count) && entries != 0)
	{
		for (int i = 0; i < count && i < 256; ++i)
		{
			palette[4*i + 0] = entries[i].blue;
			palette[4*i + 1] = entries[i].green;
			palette[4*i + 2] = entries[i].red;
		}
	}
	if (png_get_valid(png, info, PNG_INFO_tRNS) && png_get_bit_depth(png, info) <= 8)
	{
		png_bytep alpha = 0;
		int alphaCount = 0;
		png_color_16p color = 0;
		if (png_get_tRNS(png, info, &alpha, &alphaCount, &color) && alpha != 0)
		{
			for (int i = 0; i < alphaCount && i < 256; ++i)
				palette[4*i + 3] = alpha[i];
		}
	}
	return true;
}

bool pngReadImage( png_structp png, png_bytepp rows )
{
	if (setjmp(png_jmpbuf(png)))
		return false;
	png_read_image( png, rows );
	return true;
}

// Destroys the libpng structures on every path.
class PngStructs
{
public:
	png_structp		png;
	png_infop		info;

	PngStructs() : png(0), info(0) {}
	~PngStructs()
	{
		if (png != 0)
			png_destroy_read_struct( &png, info != 0 ? &info : (png_infopp)0, (png_infopp)0 );
	}
};

} // namespace

void ImageReader::readHeader_png()
{
	uint8_t signature[8];
	memset( signature, 0, sizeof(signature) );
	const int got = m_in->read( signature, 8 );
	if (got != 8 || png_sig_cmp(signature, 0, 8) != 0)
		lang::throwError( io::IOException(lang::Format("png_check_sig failed while loading \"{0}\". File is not png?", lang::printable(m_in->toString()))) );

	PngReadContext ctx;
	ctx.in = m_in;
	ctx.message[0] = 0;

	PngStructs s;
	s.png = png_create_read_struct( PNG_LIBPNG_VER_STRING, 0, errorhandler, warninghandler );
	if (s.png == 0)
		lang::throwError( io::IOException(lang::Format("png_create_read_struct failed while loading \"{0}\"", lang::printable(m_in->toString()))) );
	s.info = png_create_info_struct( s.png );
	if (s.info == 0)
		lang::throwError( io::IOException(lang::Format("png_create_info_struct failed while loading \"{0}\"", lang::printable(m_in->toString()))) );
	png_set_read_fn( s.png, &ctx, readfunc );
	png_set_error_fn( s.png, 0, errorhandler, warninghandler );

	PngHeader header;
	memset( &header, 0, sizeof(header) );
	bool ok = pngReadHeader( s.png, s.info, &header );

	gr::SurfaceFormat format;
	if (ok)
	{
		switch (header.colorType)
		{
		case PNG_COLOR_TYPE_GRAY:		format = gr::SurfaceFormat::L8; break;
		case PNG_COLOR_TYPE_RGB:		format = gr::SurfaceFormat::B8G8R8; break;
		case PNG_COLOR_TYPE_PALETTE:	format = gr::SurfaceFormat::P8; break;
		case PNG_COLOR_TYPE_GRAY_ALPHA:	format = gr::SurfaceFormat::A8L8; break;
		case PNG_COLOR_TYPE_RGB_ALPHA:	format = gr::SurfaceFormat::A8B8G8R8; break;
		default:						break;
		}
		if (format == gr::SurfaceFormat::P8)
			ok = pngReadPalette( s.png, s.info, m_palette );
	}
	if (!ok)
	{
		if (ctx.streamError)
			std::rethrow_exception( ctx.streamError );
		lang::throwError( io::IOException(lang::Format("PNG {0} could not be read: {1}", lang::printable(m_in->toString()), ctx.message)) );
	}

	// The rows must be exactly what the chosen format holds, or libpng would write past them.
	const int64_t scanline = (int64_t(header.width) * format.bitsPerPixel() + 7) / 8;
	if (format == gr::SurfaceFormat::UNKNOWN || header.bitDepth != 8 || int64_t(header.rowBytes) != scanline)
		lang::throwError( io::IOException(lang::Format("PNG {0} has an unsupported pixel layout (colour type {1}, {2} bits)", lang::printable(m_in->toString()), header.colorType, header.bitDepth)) );
	checkSize( int64_t(header.width), int64_t(header.height), format.bitsPerPixel() );
	// deflate expands data at most 1032 times: the compressed rows that remain must be able to hold the image
	checkDataSize( int64_t(header.fileRowBytes) * int64_t(header.height) / 1032 - 64 );

	m_width = int(header.width);
	m_height = int(header.height);
	m_format = format;
	m_paletteFormat = format == gr::SurfaceFormat::P8 ? gr::SurfaceFormat(gr::SurfaceFormat::A8R8G8B8) : gr::SurfaceFormat();
	m_bitsPerPixel = format.bitsPerPixel();
	m_scanlineSize = format.getMemoryUsage( m_width, 1 );
	m_mipLevels = 1;
	m_surfaceCount = 1;

	// The pixels are decoded when the caller says where they go (readSurface).
	PngDecoder* decoder = new PngDecoder;
	decoder->png = s.png;
	decoder->info = s.info;
	decoder->context = ctx;
	png_set_read_fn( s.png, &decoder->context, readfunc );
	s.png = 0;
	s.info = 0;
	m_png = decoder;
}

void ImageReader::readSurface_png( uint8_t* dst, int pitch, int width, int height, const gr::SurfaceFormat& dstFormat,
	const void* dstPalette, const gr::SurfaceFormat& dstPaletteFormat )
{
	// The caller's rows take the decoded rows as they are when they ask for the
	// file's own format (no palette to convert), size and at least its row bytes.
	const bool direct = dst != 0 && dstFormat == m_format && m_paletteFormat == gr::SurfaceFormat::UNKNOWN &&
		width == m_width && height == m_height && pitch >= m_scanlineSize;
	lang::Array<png_bytep> rows;
	rows.resize( m_height, 0 );
	if (direct)
	{
		for (int y = 0; y < m_height; ++y)
			rows[y] = dst + int64_t(y) * pitch;
	}
	else
	{
		m_surfaceData.resize( 1 );
		Surface& surface = m_surfaceData[0];
		surface.width = m_width;
		surface.height = m_height;
		surface.data.resize( m_scanlineSize * m_height );
		for (int y = 0; y < m_height; ++y)
			rows[y] = surface.data.m_a + int64_t(y) * m_scanlineSize;
	}

	const bool ok = pngReadImage( m_png->png, rows.m_a );
	const std::exception_ptr streamError = m_png->context.streamError;
	const lang::String message( m_png->context.message );
	releasePng();
	if (!ok)
	{
		m_surfaceData.clear();
		if (streamError)
			std::rethrow_exception( streamError );
		lang::throwError( io::IOException(lang::Format("PNG {0} could not be read: {1}", lang::printable(m_in->toString()), message)) );
	}
	if (direct)
		++m_surfaceIndex;
	else
		readDecodedSurface( dst, pitch, width, height, dstFormat, dstPalette, dstPaletteFormat );
}

void ImageReader::releasePng()
{
	delete m_png;
	m_png = 0;
}

} // img
