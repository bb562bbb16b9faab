#ifndef IMG_IMAGEREADER_H
#define IMG_IMAGEREADER_H

#include <gr/SurfaceFormat.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileFormat.h>
#include <lang/Array.h>
#include <lang/Huffman16.h>
#include <lang/Object.h>
#include <stdint.h>

namespace io
{
class InputStream;
}

namespace img
{

/**
 * Reads the surfaces (mip levels and cube faces) of a BMP, TGA, PNG, PVR or
 * NTX image from a stream and delivers them converted to a requested
 * gr::SurfaceFormat. The header is parsed when the reader is created or
 * reset; readSurface then delivers one surface per call.
 *
 * Failures are io::IOException (io::DataCorruptedException for malformed
 * data the checks catch), lang::Exception for an unsupported PVR pixel type.
 * Where the stream knows its length, a header that declares more pixel data
 * than the stream holds is refused before anyone allocates a surface for it.
 */
class ImageReader : public lang::Object
{
public:
	/** A surface decoded whole (PVR at header time; PNG when not decoded straight into the caller's buffer). */
	struct Surface
	{
		lang::Array<uint8_t>	data;
		int						width;
		int						height;

		Surface() : width(0), height(0) {}
	};

	/** Largest surface the readers accept, in bytes. */
	enum { MAX_SURFACE_BYTES = 1 << 30 };

	/** An empty reader: no stream, sizes 0, one mip level, formats UNKNOWN. */
	ImageReader();

	/** Reads the header of an image in the given file format. */
	ImageReader( io::InputStream* in, io::FileFormat fileFormat );

	~ImageReader() override;

	/**
	 * Starts reading a new image: clears the state and parses the header.
	 * @exception io::IOException "Unsupported image file format while reading {0}"
	 *            for formats other than BMP, TGA, PNG, PVR and NTX.
	 */
	void						reset( io::InputStream* in, io::FileFormat fileFormat );

	/** Size of the surface the next readSurface delivers. */
	int							surfaceWidth() const		{return m_width;}
	int							surfaceHeight() const		{return m_height;}

	/** Pixel format of the file data. */
	const gr::SurfaceFormat&	format() const				{return m_format;}

	/** Format of the palette entries; UNKNOWN without a palette. */
	const gr::SurfaceFormat&	paletteFormat() const		{return m_paletteFormat;}

	/** The 1024-byte palette. */
	const uint8_t*				paletteData() const			{return m_palette;}

	int							mipLevels() const			{return m_mipLevels;}
	int							surfaces() const			{return m_surfaceCount;}
	int							surfaceIndex() const		{return m_surfaceIndex;}
	bool						cubeMap() const				{return m_cubeMap;}
	io::FileFormat				fileFormat() const			{return m_fileFormat;}

	/**
	 * Writes the next surface into dst (rows pitch bytes apart) converted to
	 * dstFormat. The destination palette matters only for palette formats.
	 */
	void						readSurface( void* dst, int pitch, int width, int height, gr::SurfaceFormat dstFormat,
									const void* dstPalette, gr::SurfaceFormat dstPaletteFormat );

	/**
	 * Reads exactly bytes bytes.
	 * @exception io::IOException "Failed to read {0} bytes from {1}".
	 */
	static void					readFully( io::InputStream* in, void* buffer, int bytes );

	/**
	 * Reads count palette entries of bytesPerEntry bytes in blue, green, red
	 * (alpha) order into the X8B8G8R8 layout at 4 bytes per entry.
	 */
	static void					readColorMap( io::InputStream* in, int bytesPerEntry, int count, uint8_t* palette );

	static int					getUInt16LE( const void* data, int offset );
	static uint32_t				getUInt32LE( const void* data, int offset );

private:
	io::InputStream*			m_in;
	int							m_width;
	int							m_height;
	int							m_bitsPerPixel;
	int							m_scanlineSize;
	int							m_mipLevels;
	int							m_surfaceCount;
	int							m_surfaceIndex;
	uint8_t						m_palette[1024];
	gr::SurfaceFormat			m_format;
	gr::SurfaceFormat			m_paletteFormat;
	io::FileFormat				m_fileFormat;
	bool						m_bottomUp;
	bool						m_rle;
	bool						m_cubeMap;
	bool						m_rightToLeft;
	lang::Array<Surface>		m_surfaceData;
	/** libpng's state of a PNG whose pixels the first readSurface decodes; null otherwise. */
	struct PngDecoder;
	PngDecoder*					m_png;
	io::ByteArrayInputStream	m_byteStream;
	lang::Huffman16				m_huffman;

	void						readHeader_bmp();
	void						readHeader_tga();
	void						readHeader_png();
	/** Decodes the pending PNG: straight into dst when it asks for the file's own layout, else via a surface. */
	void						readSurface_png( uint8_t* dst, int pitch, int width, int height, const gr::SurfaceFormat& dstFormat,
									const void* dstPalette, const gr::SurfaceFormat& dstPaletteFormat );
	/** Destroys the pending PNG's libpng state. */
	void						releasePng();
	void						readHeader_pvr();
	void						readHeader_ntx();
	void						readScanline_tgaRLE( uint8_t* buffer );
	void						readScanlines( uint8_t* dst, int pitch, int width, int height, const gr::SurfaceFormat& dstFormat,
									const void* dstPalette, const gr::SurfaceFormat& dstPaletteFormat );
	void						readDecodedSurface( uint8_t* dst, int pitch, int width, int height, const gr::SurfaceFormat& dstFormat,
									const void* dstPalette, const gr::SurfaceFormat& dstPaletteFormat );
	void						checkSize( int64_t width, int64_t height, int bitsPerPixel ) const;
	void						checkDataSize( int64_t bytes ) const;

	ImageReader( const ImageReader& );
	ImageReader& operator=( const ImageReader& );
};

} // img

#endif
