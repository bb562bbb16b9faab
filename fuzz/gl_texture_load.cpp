// Textures and images loaded from arbitrary files through both real OpenGL
// contexts, the fixed-function one and the OpenGL 2 one, on one SDL window
// (run under xvfb-run). The first byte chooses the file format by the file
// name's extension (value % 5: bmp, tga, png, pvr, ntx), the context
// ((value / 5) % 2: fixed-function, OpenGL 2) and the call ((value / 10) % 2:
// createTexture from a file name, createImage from a stream); the rest is the
// file.
#include <gl/GLTestWindow.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/Texture.h>
#include <gr/gl/GL_Context.h>
#include <gr/gl/GL_State.h>
#include <gr/gl1/GL1_createContext.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <lang/Throwable.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

const int WIDTH = 64;
const int HEIGHT = 64;

struct Contexts
{
	lang::Ptr<gr::Context>	fixedFunction;
	lang::Ptr<gr::Context>	programmable;
	std::string				path;

	Contexts()
	{
		std::string error;
		if (!gltest::openWindow(WIDTH, HEIGHT, &error))
		{
			std::fprintf(stderr, "gl_texture_load: %s\n", error.c_str());
			std::abort();
		}
		fixedFunction = gr::GL1_createContext(WIDTH, HEIGHT, gr::Context::ORIENTATION_0, &gltest::swapBuffers);
		gr::GL_State::reset();
		programmable = gr::GL_createContext(WIDTH, HEIGHT, gr::Context::ORIENTATION_0, &gltest::swapBuffers);
		const char* tmp = std::getenv("TMPDIR");
		path = std::string(tmp && *tmp ? tmp : "/tmp") + "/ju-fuzz-gl-texture-" + std::to_string(getpid());
	}
};

Contexts& contexts()
{
	static Contexts* s_contexts = new Contexts;
	return *s_contexts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1)
		return 0;
	static const char* const extensions[5] = {".bmp", ".tga", ".png", ".pvr", ".ntx"};
	Contexts& c = contexts();
	const std::string name = c.path + extensions[data[0] % 5];
	gr::Context* context = (data[0] / 5) % 2 ? c.programmable.ptr() : c.fixedFunction.ptr();
	const bool fromFile = (data[0] / 10) % 2 == 0;
	try
	{
		if (fromFile)
		{
			FILE* f = std::fopen(name.c_str(), "wb");
			if (!f)
				return 0;
			std::fwrite(data + 1, 1, size - 1, f);
			std::fclose(f);
			lang::Ptr<gr::Texture> texture = context->createTexture(lang::String(name.c_str()));
		}
		else
		{
			io::ByteArrayInputStream in(data + 1, int(size - 1));
			lang::Ptr<gr::Image> image = context->createImage(in, lang::String(name.c_str()));
		}
	}
	catch (const lang::Throwable&)
	{
	}
	if (fromFile)
		std::remove(name.c_str());
	return 0;
}
