#ifndef GR_GL_RENDERBATCHER_H
#define GR_GL_RENDERBATCHER_H

namespace gr
{

class Context;
class Image;

/**
 * 2D batcher of the OpenGL 2 context: collects consecutive compatible 2D
 * items and draws each collection with one dynamic primitive and one shader.
 *
 * Placeholder until the 2D drawing path lands: it never holds a batch, so
 * flush() has nothing to draw.
 */
class GL_RenderBatcher
{
public:
	explicit GL_RenderBatcher( Context* context ) : m_context(context), m_flushing(true) {}

	/** Draws the pending batch. */
	void		flush()							{}

	/** Empties the batch without drawing. */
	void		reset()							{m_flushing = true;}

	void		enableFlushing( bool enabled )	{m_flushing = enabled;}

	/** Image of the pending batch, null when none. */
	Image*		getImage() const				{return 0;}

private:
	Context*	m_context;
	bool		m_flushing;
};

} // gr

#endif
