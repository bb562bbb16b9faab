/*
 * Declares the interface of a colour table whose entries are written and read as ranges in a
 * caller-chosen SurfaceFormat; subclasses provide the storage.
 */
#ifndef GR_PALETTE_H
#define GR_PALETTE_H

#include <gr/ContextObject.h>
#include <gr/SurfaceFormat.h>

namespace gr
{

/** Table of colour entries. */
class Palette : public ContextObject
{
public:
	Palette() : ContextObject(CLASSID_PALETTE) {}

	virtual void	setEntries( int first, const void* data, const SurfaceFormat& format, int count ) = 0;
	virtual void	getEntries( int first, void* data, const SurfaceFormat& format, int count ) = 0;
	virtual int		entries() const = 0;
};

} // gr

#endif
