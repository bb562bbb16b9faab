// screenshot: saves what an X display shows as a PNG file.
//
//   screenshot <output.png> [window id]
//
// Grabs the root window of $DISPLAY (or the window of that id, decimal or
// 0x-hexadecimal) and writes it as an 8-bit RGB PNG. Exit status 0 on
// success, 1 on a failure (message on standard error), 2 on wrong usage.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

int fail( const char* message, const char* detail = "" )
{
	std::fprintf( stderr, "screenshot: %s%s\n", message, detail );
	return 1;
}

// The position of the lowest set bit and the width of the mask's run of bits.
void maskShape( unsigned long mask, int* shift, int* bits )
{
	*shift = 0;
	*bits = 0;
	if (mask == 0)
		return;
	while (!(mask & 1ul))
	{
		mask >>= 1;
		++*shift;
	}
	while (mask & 1ul)
	{
		mask >>= 1;
		++*bits;
	}
}

// A channel of a pixel scaled to 0..255.
unsigned char channel( unsigned long pixel, int shift, int bits )
{
	if (bits <= 0)
		return 0;
	const unsigned long value = (pixel >> shift) & ((1ul << bits) - 1ul);
	return static_cast<unsigned char>( value * 255ul / ((1ul << bits) - 1ul) );
}

// libpng reports errors by longjmp: nothing with a destructor lives between
// setjmp and the end of this function.
bool writePng( FILE* file, int width, int height, png_bytep* rows )
{
	png_structp png = png_create_write_struct( PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr );
	if (!png)
		return false;
	png_infop info = png_create_info_struct( png );
	if (!info || setjmp(png_jmpbuf(png)))
	{
		png_destroy_write_struct( &png, &info );
		return false;
	}
	png_init_io( png, file );
	png_set_IHDR( png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT );
	png_write_info( png, info );
	png_write_image( png, rows );
	png_write_end( png, info );
	png_destroy_write_struct( &png, &info );
	return true;
}

} // namespace

int main( int argc, char** argv )
{
	if (argc != 2 && argc != 3)
	{
		std::fprintf( stderr, "usage: screenshot <output.png> [window id]\n" );
		return 2;
	}
	Display* display = XOpenDisplay( nullptr );
	if (!display)
		return fail( "cannot open the display" );
	Window window = DefaultRootWindow( display );
	if (argc == 3)
	{
		char* end = nullptr;
		errno = 0;
		const unsigned long id = std::strtoul( argv[2], &end, 0 );
		if (errno != 0 || !end || *end != 0 || id == 0)
		{
			XCloseDisplay( display );
			return fail( "not a window id: ", argv[2] );
		}
		window = Window( id );
	}
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(display, window, &attributes) || attributes.width <= 0 || attributes.height <= 0)
	{
		XCloseDisplay( display );
		return fail( "cannot read the window's attributes" );
	}
	XImage* image = XGetImage( display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
		AllPlanes, ZPixmap );
	if (!image)
	{
		XCloseDisplay( display );
		return fail( "cannot read the window's pixels" );
	}
	int rs, rb, gs, gb, bs, bb;
	maskShape( image->red_mask, &rs, &rb );
	maskShape( image->green_mask, &gs, &gb );
	maskShape( image->blue_mask, &bs, &bb );
	const int width = image->width;
	const int height = image->height;
	std::vector<unsigned char> pixels( size_t(width) * size_t(height) * 3 );
	std::vector<png_bytep> rows( static_cast<size_t>(height) );
	for (int y = 0; y < height; ++y)
	{
		unsigned char* row = &pixels[size_t(y) * size_t(width) * 3];
		rows[size_t(y)] = row;
		for (int x = 0; x < width; ++x)
		{
			const unsigned long p = XGetPixel( image, x, y );
			row[3 * x] = channel( p, rs, rb );
			row[3 * x + 1] = channel( p, gs, gb );
			row[3 * x + 2] = channel( p, bs, bb );
		}
	}
	XDestroyImage( image );
	XCloseDisplay( display );

	FILE* file = std::fopen( argv[1], "wb" );
	if (!file)
		return fail( "cannot create ", argv[1] );
	const bool written = writePng( file, width, height, rows.data() );
	if (std::fclose(file) != 0 || !written)
	{
		std::remove( argv[1] );
		return fail( "cannot write ", argv[1] );
	}
	return 0;
}
