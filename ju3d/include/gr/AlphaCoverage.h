#ifndef GR_ALPHACOVERAGE_H
#define GR_ALPHACOVERAGE_H

#include <gr/SurfaceFormat.h>
#include <stdint.h>

namespace gr
{

/**
 * Keeps track of whether every texel of a texture's levels has been
 * uploaded with full alpha, so that a texture whose format has an alpha
 * channel but whose pixels are all opaque can be drawn without blending:
 * with alpha 1 everywhere, blending changes no pixel.
 *
 * A level counts as opaque once an upload of only opaque pixels has covered
 * it whole, and stops being opaque when any upload brings in a pixel that
 * is not. The texture is opaque when all its levels are. New storage holds
 * undefined texels: nothing is opaque until uploads cover it.
 */
class AlphaCoverage
{
public:
	/** Nothing opaque, no levels. */
	AlphaCoverage();

	/**
	 * New storage of levels 0..mipLevels, the top one width by height, with
	 * undefined contents. Storage that is drawn into (a render target) is
	 * never opaque: tracked false.
	 */
	void		reset( int width, int height, int mipLevels, bool tracked );

	/**
	 * An upload of a rectangle of one level, rows pitch bytes apart, pixels
	 * in the given format as OpenGL reads them (accepted false: the back end
	 * has no upload for the format, so the level's texels are unknown).
	 */
	void		upload( int x, int y, const void* data, int pitch, int level, int width, int height,
					const SurfaceFormat& format, bool accepted );

	/** True when every texel of every level is known to have full alpha. */
	bool		opaque() const;

	/**
	 * True when every pixel of the rectangle (rows pitch bytes apart; 0 or
	 * less: packed) has full alpha: all bits of the
	 * format's alpha mask set. A format without an alpha channel reads as
	 * opaque (OpenGL fills the alpha with 1); compressed formats and formats
	 * of a bit count that is not a whole number of bytes never do.
	 */
	static bool	isOpaque( const void* data, int pitch, int width, int height, const SurfaceFormat& format );

private:
	int			m_width;
	int			m_height;
	int			m_levels;
	uint32_t	m_opaqueLevels;
	bool		m_tracked;
};

} // gr

#endif
