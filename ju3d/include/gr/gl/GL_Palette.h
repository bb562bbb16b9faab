#ifndef GR_GL_PALETTE_H
#define GR_GL_PALETTE_H

#include <gr/Palette.h>
#include <gr/SurfaceFormat.h>
#include <stdint.h>

namespace gr
{

/**
 * Palette of the OpenGL 2 back end: colour entries kept in client memory as
 * A8R8G8B8 values, converted from and to other pixel formats on request.
 */
class GL_Palette : public Palette
{
public:
	/**
	 * A palette of entries colours (contents undefined until set).
	 * @exception GraphicsException "Invalid palette size {0}" for a negative size.
	 * @exception lang::OutOfMemoryException when the memory cannot be had.
	 */
	explicit GL_Palette( int entries );
	~GL_Palette() override;

	/**
	 * Converts count values of data in format into the entries from first on.
	 * @exception GraphicsException "Palette entries {0}..{1} are outside 0..{2}" when
	 *            first..first+count-1 is not a range of the palette.
	 */
	void				setEntries( int first, const void* data, const SurfaceFormat& format, int count ) override;

	/**
	 * Converts count entries from the start of the palette into format,
	 * written into data from element first on (byte offset first times the
	 * format's bytes per pixel): the palette is always read from entry 0.
	 * @exception GraphicsException "Palette entries {0}..{1} are outside 0..{2}" when
	 *            count is negative or above entries(), or first is negative.
	 */
	void				getEntries( int first, void* data, const SurfaceFormat& format, int count ) override;

	int					entries() const override				{return m_entries;}
	const uint32_t*		data() const							{return m_data;}
	SurfaceFormat		format() const							{return m_format;}

	void				lock( LockType ) override				{}
	void				unlock() override						{}

private:
	uint32_t*			m_data;
	int					m_entries;
	SurfaceFormat		m_format;

	GL_Palette( const GL_Palette& );
	GL_Palette& operator=( const GL_Palette& );
};

} // gr

#endif
