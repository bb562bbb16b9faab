#ifndef PLATFORM_LINUX_SDLKEPTFRAME_H
#define PLATFORM_LINUX_SDLKEPTFRAME_H

#include <SDL2/SDL_opengl.h>

namespace platform
{

/**
 * The last frame a view showed, kept in a renderbuffer of the view's OpenGL
 * context: an X server without a compositing manager keeps no picture of a
 * window, and the content of the back buffer is undefined after a swap, so
 * a view that does not draw anew (its frames stopped) has nothing to show
 * after an expose but what it kept. Copied from the back buffer before the
 * swaps of the frames that may be the last (the view's choice) and drawn back
 * into it on demand, both by a framebuffer blit that leaves the context's
 * state as it found it (the drawing layers cache it); the state is asked for
 * only then.
 *
 * Every call with the view's context current on the calling thread (under
 * its lock). Where the context has no framebuffer objects nothing is kept.
 */
class SdlKeptFrame
{
public:
	SdlKeptFrame();

	/** Copies the back buffer's lower left width x height pixels (the drawable). */
	void keep(int width, int height);

	/** The frame swapped now is not kept: none is afterwards (no OpenGL call). */
	void drop() {m_held = false;}

	/** Draws the kept frame into the back buffer; false when none is kept. */
	bool restore();

	/** Whether it holds objects of the context (release them before the context goes). */
	bool holdsObjects() const {return m_framebuffer != 0 || m_renderbuffer != 0;}

	/** Deletes the objects; nothing is kept afterwards. */
	void release();

private:
	enum Support
	{
		UNKNOWN,
		SUPPORTED,
		UNSUPPORTED
	};

	Support m_support;
	PFNGLGENFRAMEBUFFERSPROC m_genFramebuffers;
	PFNGLDELETEFRAMEBUFFERSPROC m_deleteFramebuffers;
	PFNGLBINDFRAMEBUFFERPROC m_bindFramebuffer;
	PFNGLCHECKFRAMEBUFFERSTATUSPROC m_checkFramebufferStatus;
	PFNGLFRAMEBUFFERRENDERBUFFERPROC m_framebufferRenderbuffer;
	PFNGLGENRENDERBUFFERSPROC m_genRenderbuffers;
	PFNGLDELETERENDERBUFFERSPROC m_deleteRenderbuffers;
	PFNGLBINDRENDERBUFFERPROC m_bindRenderbuffer;
	PFNGLRENDERBUFFERSTORAGEPROC m_renderbufferStorage;
	PFNGLBLITFRAMEBUFFERPROC m_blitFramebuffer;
	GLuint m_framebuffer;
	GLuint m_renderbuffer;
	int m_width;
	int m_height;
	/** The framebuffer with its renderbuffer of that size can be drawn to. */
	bool m_complete;
	bool m_held;

	/** The context has what keeping needs (looked up once). */
	bool supported();
	/** A renderbuffer of that size attached to the framebuffer; false when it cannot be made. */
	bool allocate(int width, int height);
	/** Copies a width x height rectangle from one framebuffer to the other, all other state as it was. */
	void blit(GLuint from, GLuint to, int width, int height);

	SdlKeptFrame(const SdlKeptFrame&) = delete;
	SdlKeptFrame& operator=(const SdlKeptFrame&) = delete;
};

} // platform

#endif
