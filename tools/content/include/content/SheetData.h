#ifndef CONTENT_SHEETDATA_H
#define CONTENT_SHEETDATA_H

#include <string>
#include <vector>

namespace io {class DataOutputStream; class OutputStream;}

namespace content
{

class ContainerWriter;

/** A sprite sheet as written to a "SPRT" chunk or a headerless sheet file. */
class SheetData
{
public:
	/** One sprite: rectangle in the image and pivot relative to its top-left corner. */
	struct Sprite
	{
		std::string		name;
		int				x = 0;
		int				y = 0;
		int				width = 0;
		int				height = 0;
		int				pivotX = 0;
		int				pivotY = 0;
	};

	/** Image file name, relative to the sheet file's folder. */
	std::string				image;
	std::vector<Sprite>		sprites;

	/** The SPRT body: image, count, records. */
	void	writeBody( io::DataOutputStream& out ) const;

	/** A SPRT chunk of the given version with this body. */
	void	writeChunk( ContainerWriter& writer, int version = 1 ) const;

	/** A whole container holding one SPRT chunk. */
	void	writeContainer( io::OutputStream& out ) const;

	/** The older headerless file: the body alone. */
	void	writeHeaderless( io::OutputStream& out ) const;
};

} // content

#endif
