#ifndef PLATFORM_PIXELFORMAT_H
#define PLATFORM_PIXELFORMAT_H

namespace platform
{

/**
 * The OpenGL pixel format a window's view draws with. The defaults are the
 * format of the game's views: hardware accelerated, double buffered, 8 bits per
 * colour channel (24-bit colour), no alpha, depth or stencil buffer.
 *
 * Some window systems fix the format when the window is created, so it is
 * given to Platform::createWindow rather than to the view.
 */
struct PixelFormat
{
	bool accelerated = true;
	bool doubleBuffer = true;
	int redBits = 8;
	int greenBits = 8;
	int blueBits = 8;
	int alphaBits = 0;
	int depthBits = 0;
	int stencilBits = 0;
};

} // platform

#endif
