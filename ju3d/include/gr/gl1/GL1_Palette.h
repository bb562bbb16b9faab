#ifndef GR_GL1_PALETTE_H
#define GR_GL1_PALETTE_H

#include <gr/Palette.h>

namespace gr
{

/** Palette in memory, 4 bytes of A8R8G8B8 per entry. */
class GL1_Palette : public Palette
{
public:
	explicit GL1_Palette( int entries );
	~GL1_Palette() override;

	void			lock( LockType ) override		{}
	void			unlock() override				{}
	void			setEntries( int first, const void* data, const SurfaceFormat& format, int count ) override;
	/** Converts count entries from the start of the palette into data from element first on. */
	void			getEntries( int first, void* data, const SurfaceFormat& format, int count ) override;
	int				entries() const override		{return m_entries;}
	const void*		data() const					{return m_data;}
	SurfaceFormat	format() const					{return m_format;}

private:
	unsigned char*	m_data;
	int				m_entries;
	SurfaceFormat	m_format;

	GL1_Palette( const GL1_Palette& );
	GL1_Palette& operator=( const GL1_Palette& );
};

} // gr

#endif
