#ifndef CONTENT_FONTDATA_H
#define CONTENT_FONTDATA_H

#include <string>
#include <vector>

namespace io {class DataOutputStream; class OutputStream;}

namespace content
{

class ContainerWriter;

/** A bitmap font as written to a "FONT" chunk or a headerless font file. */
class FontData
{
public:
	/** One glyph: UTF-16 code unit, rectangle in the image, baseline from the rectangle's top. */
	struct Glyph
	{
		unsigned	code = 0;
		int			x = 0;
		int			y = 0;
		int			width = 0;
		int			height = 0;
		int			baseline = 0;
	};

	/** Glyph image file name, relative to the font file's folder. */
	std::string			image;
	int					leading = 0;
	int					tracking = 0;
	std::vector<Glyph>	glyphs;

	/** The FONT body: image, leading, tracking, count, records. */
	void	writeBody( io::DataOutputStream& out ) const;

	/** A FONT chunk of the given version with this body. */
	void	writeChunk( ContainerWriter& writer, int version = 1 ) const;

	/** A whole container holding one FONT chunk. */
	void	writeContainer( io::OutputStream& out ) const;

	/** The older headerless file: the body alone. */
	void	writeHeaderless( io::OutputStream& out ) const;
};

} // content

#endif
