#ifndef PLATFORM_GLCONTEXTLOCK_H
#define PLATFORM_GLCONTEXTLOCK_H

#include <platform/GLView.h>

namespace platform
{

/** Holds a view's context lock for one scope. */
class GLContextLock
{
public:
	explicit GLContextLock(GLView& view) : m_view(view) {m_view.lockContext();}
	~GLContextLock() {m_view.unlockContext();}

private:
	GLView& m_view;

	GLContextLock(const GLContextLock&) = delete;
	GLContextLock& operator=(const GLContextLock&) = delete;
};

} // platform

#endif
