#ifndef CONTENT_COMPODATA_H
#define CONTENT_COMPODATA_H

#include <string>
#include <vector>

namespace io {class DataOutputStream; class OutputStream;}

namespace content
{

class ContainerWriter;

/** Composite sprites as written to a "COMP" chunk (versions 1 and 2). */
class CompoData
{
public:
	/** A part: sprite name and the offset of its pivot from the reference point. */
	struct Part
	{
		std::string		sprite;
		int				x = 0;
		int				y = 0;
	};

	struct Composite
	{
		std::string			name;
		std::vector<Part>	parts;
		/** Extra records, written by version 2 only (readers skip them). */
		std::vector<Part>	extras;
	};

	std::vector<Composite>	composites;

	/** The COMP body of a version (2 adds the extra records). */
	void	writeBody( io::DataOutputStream& out, int version = 1 ) const;

	/** A COMP chunk of the given version. */
	void	writeChunk( ContainerWriter& writer, int version = 1 ) const;

	/** A whole container holding one COMP chunk (composite files have no headerless form). */
	void	writeContainer( io::OutputStream& out, int version = 1 ) const;
};

} // content

#endif
