/*
 * Writes composites as nested lists, each preceded by its count. Counts, offsets and strings go
 * through ContainerWriter's checked writers, so a value too large for 16 bits throws instead of
 * being cut. writeChunk gives the same version to the header and the body, which keeps the two in
 * step.
 */
#include <content/CompoData.h>

#include <content/ContainerWriter.h>
#include <io/DataOutputStream.h>

namespace content
{

namespace
{

// Caps a size at 32768, one more than writeShort accepts, so an oversized list throws. A plain
// cast could turn a huge size into a small, valid-looking count.
int count16( size_t n )
{
	return n > 32767 ? 32768 : int(n);
}

void writeParts( io::DataOutputStream& out, const std::vector<CompoData::Part>& parts, const char* what )
{
	ContainerWriter::writeShort( out, count16(parts.size()), what );
	for (const CompoData::Part& p : parts)
	{
		ContainerWriter::writeString( out, p.sprite );
		ContainerWriter::writeShort( out, p.x, "Part x" );
		ContainerWriter::writeShort( out, p.y, "Part y" );
	}
}

} // namespace

void CompoData::writeBody( io::DataOutputStream& out, int version ) const
{
	ContainerWriter::writeShort( out, count16(composites.size()), "Composite count" );
	for (const Composite& c : composites)
	{
		ContainerWriter::writeString( out, c.name );
		writeParts( out, c.parts, "Part count" );
		if (version == 2)
			writeParts( out, c.extras, "Extra record count" );
	}
}

void CompoData::writeChunk( ContainerWriter& writer, int version ) const
{
	writer.beginChunk( ContainerWriter::tag("COMP"), version );
	writeBody( writer.data(), version );
	writer.endChunk();
}

void CompoData::writeContainer( io::OutputStream& out, int version ) const
{
	ContainerWriter writer( &out );
	writeChunk( writer, version );
	writer.finish();
}

} // content
