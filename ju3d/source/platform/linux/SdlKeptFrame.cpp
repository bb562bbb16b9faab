/*
 * Copies a window's back buffer into an offscreen renderbuffer and draws it back on request.
 * Keeping a frame first checks once that the context has the needed functions, then makes storage
 * when the size changes, and then blits; restoring runs the same blit the other way. The held flag
 * joins the two: it is set only after a copy was issued, and restoring does nothing without it.
 */
#include "SdlKeptFrame.h"

#include <SDL2/SDL.h>

#include <cstdlib>

namespace platform
{

namespace
{

template <class Function>
bool lookUp(Function& function, const char* name)
{
	function = reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
	return function != nullptr;
}

} // namespace

SdlKeptFrame::SdlKeptFrame() :
	m_support(UNKNOWN),
	m_genFramebuffers(nullptr),
	m_deleteFramebuffers(nullptr),
	m_bindFramebuffer(nullptr),
	m_checkFramebufferStatus(nullptr),
	m_framebufferRenderbuffer(nullptr),
	m_genRenderbuffers(nullptr),
	m_deleteRenderbuffers(nullptr),
	m_bindRenderbuffer(nullptr),
	m_renderbufferStorage(nullptr),
	m_blitFramebuffer(nullptr),
	m_framebuffer(0),
	m_renderbuffer(0),
	m_width(0),
	m_height(0),
	m_complete(false),
	m_held(false)
{
}

bool SdlKeptFrame::supported()
{
	if (m_support != UNKNOWN)
		return m_support == SUPPORTED;
	// Set before the checks, so that the early return and a missing function both leave a final
	// answer and later calls ask nothing again.
	m_support = UNSUPPORTED;
	// Framebuffer objects and their blit: OpenGL 3.0, or the extension of
	// them on older versions (also where a version is reported lower than
	// the driver's, as Mesa's override does).
	const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
	// atoi reads the major number only: "4.6" gives 4 and passes, "2.1" gives 2 and leaves it to
	// the extension, as does a null version.
	if (!(version && std::atoi(version) >= 3) && !SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object"))
		return false;
	if (lookUp(m_genFramebuffers, "glGenFramebuffers") && lookUp(m_deleteFramebuffers, "glDeleteFramebuffers") &&
		lookUp(m_bindFramebuffer, "glBindFramebuffer") &&
		lookUp(m_checkFramebufferStatus, "glCheckFramebufferStatus") &&
		lookUp(m_framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
		lookUp(m_genRenderbuffers, "glGenRenderbuffers") && lookUp(m_deleteRenderbuffers, "glDeleteRenderbuffers") &&
		lookUp(m_bindRenderbuffer, "glBindRenderbuffer") && lookUp(m_renderbufferStorage, "glRenderbufferStorage") &&
		lookUp(m_blitFramebuffer, "glBlitFramebuffer"))
		m_support = SUPPORTED;
	return m_support == SUPPORTED;
}

bool SdlKeptFrame::allocate(int width, int height)
{
	// The size is noted even if the allocation then fails: keep() sees the same size at the next
	// frame, skips allocate() and stops at m_complete instead of retrying every frame.
	m_width = width;
	m_height = height;
	m_complete = false;
	if (m_framebuffer == 0)
		m_genFramebuffers(1, &m_framebuffer);
	if (m_renderbuffer == 0)
		m_genRenderbuffers(1, &m_renderbuffer);
	GLint renderbuffer = 0;
	glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
	m_bindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
	m_renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
	m_bindRenderbuffer(GL_RENDERBUFFER, GLuint(renderbuffer));
	GLint draw = 0;
	glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
	m_bindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffer);
	m_framebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffer);
	// Refused, for one, above the driver's largest renderbuffer.
	m_complete = m_checkFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
	m_bindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
	return m_complete;
}

// Framebuffer 0 is the window's: keep() passes it as from, restore() as to.
void SdlKeptFrame::blit(GLuint from, GLuint to, int width, int height)
{
	GLint read = 0, draw = 0;
	glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
	glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
	// The scissor test applies to blits; the rest of the fragment operations do not.
	const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
	if (scissor)
		glDisable(GL_SCISSOR_TEST);
	m_bindFramebuffer(GL_READ_FRAMEBUFFER, from);
	m_bindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
	// The window's back buffer on its side (a framebuffer object has its one attachment).
	GLint buffer = 0;
	if (from == 0)
	{
		glGetIntegerv(GL_READ_BUFFER, &buffer);
		glReadBuffer(GL_BACK);
	}
	else
	{
		glGetIntegerv(GL_DRAW_BUFFER, &buffer);
		glDrawBuffer(GL_BACK);
	}
	m_blitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
	// The read or draw buffer selection belongs to the bound framebuffer, so it is put back while
	// the window's is still bound, before the caller's bindings return.
	if (from == 0)
		glReadBuffer(GLenum(buffer));
	else
		glDrawBuffer(GLenum(buffer));
	m_bindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
	m_bindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
	if (scissor)
		glEnable(GL_SCISSOR_TEST);
}

void SdlKeptFrame::keep(int width, int height)
{
	// Cleared first, so that each early return below leaves no older frame to be restored.
	m_held = false;
	if (width <= 0 || height <= 0 || !supported())
		return;
	if ((width != m_width || height != m_height) && !allocate(width, height))
		return;
	if (!m_complete)
		return;
	blit(0, m_framebuffer, width, height);
	m_held = true;
}

bool SdlKeptFrame::restore()
{
	if (!m_held)
		return false;
	// Uses the size at which the frame was kept, which may differ from the window's present one.
	// The frame stays held, so it can be restored again.
	blit(m_framebuffer, 0, m_width, m_height);
	return true;
}

void SdlKeptFrame::release()
{
	// Renderbuffers are shared with the contexts that share the view's: they
	// would outlive it.
	if (m_framebuffer != 0)
		m_deleteFramebuffers(1, &m_framebuffer);
	if (m_renderbuffer != 0)
		m_deleteRenderbuffers(1, &m_renderbuffer);
	m_framebuffer = 0;
	m_renderbuffer = 0;
	// With size 0 the next keep() differs from it in any valid size and allocates anew; m_support
	// and the function pointers stay.
	m_width = 0;
	m_height = 0;
	m_complete = false;
	m_held = false;
}

} // platform
