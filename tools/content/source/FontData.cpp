/*
 * Encodes a font's image name, spacing and glyph table as one body, which goes either into a FONT
 * chunk of a container or straight to a stream, so both forms share the same layout.
 */
#include <content/FontData.h>

#include <content/ContainerWriter.h>
#include <io/DataOutputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

namespace content
{

void FontData::writeBody( io::DataOutputStream& out ) const
{
	ContainerWriter::writeString( out, image );
	ContainerWriter::writeShort( out, leading, "Leading" );
	ContainerWriter::writeShort( out, tracking, "Tracking" );
	// The count is capped before the conversion to int, which could otherwise wrap to a plausible
	// number. 40000 glyphs are passed on as 32768, one more than a signed 16-bit value can hold.
	ContainerWriter::writeShort( out, int(glyphs.size() > 32767 ? 32768 : glyphs.size()), "Glyph count" );
	for (const Glyph& g : glyphs)
	{
		if (g.code > 0xFFFF)
			lang::throwError( lang::Exception(lang::Format("Glyph code {0,x} is not a UTF-16 code unit", g.code)) );
		out.writeShort( int(g.code) );
		ContainerWriter::writeShort( out, g.x, "Glyph x" );
		ContainerWriter::writeShort( out, g.y, "Glyph y" );
		ContainerWriter::writeShort( out, g.width, "Glyph width" );
		ContainerWriter::writeShort( out, g.height, "Glyph height" );
		ContainerWriter::writeShort( out, g.baseline, "Glyph baseline" );
	}
}

void FontData::writeChunk( ContainerWriter& writer, int version ) const
{
	writer.beginChunk( ContainerWriter::tag("FONT"), version );
	writeBody( writer.data() );
	writer.endChunk();
}

void FontData::writeContainer( io::OutputStream& out ) const
{
	ContainerWriter writer( &out );
	writeChunk( writer );
	writer.finish();
}

void FontData::writeHeaderless( io::OutputStream& out ) const
{
	io::DataOutputStream data( &out );
	writeBody( data );
}

} // content
