/*
 * Serialises a sprite sheet as its image string, a sprite count and seven fields per sprite.
 * writeBody produces those bytes for both outputs: writeContainer has them wrapped in a chunk,
 * while writeHeaderless emits them bare.
 */
#include <content/SheetData.h>

#include <content/ContainerWriter.h>
#include <io/DataOutputStream.h>

namespace content
{

void SheetData::writeBody( io::DataOutputStream& out ) const
{
	ContainerWriter::writeString( out, image );
	// The clamp comes before the narrowing to int, so a huge count cannot wrap to a small one:
	// 40000 sprites pass 32768.
	ContainerWriter::writeShort( out, int(sprites.size() > 32767 ? 32768 : sprites.size()), "Sprite count" );
	for (const Sprite& s : sprites)
	{
		ContainerWriter::writeString( out, s.name );
		ContainerWriter::writeShort( out, s.x, "Sprite x" );
		ContainerWriter::writeShort( out, s.y, "Sprite y" );
		ContainerWriter::writeShort( out, s.width, "Sprite width" );
		ContainerWriter::writeShort( out, s.height, "Sprite height" );
		ContainerWriter::writeShort( out, s.pivotX, "Sprite pivot x" );
		ContainerWriter::writeShort( out, s.pivotY, "Sprite pivot y" );
	}
}

void SheetData::writeChunk( ContainerWriter& writer, int version ) const
{
	writer.beginChunk( ContainerWriter::tag("SPRT"), version );
	writeBody( writer.data() );
	writer.endChunk();
}

void SheetData::writeContainer( io::OutputStream& out ) const
{
	ContainerWriter writer( &out );
	writeChunk( writer );
	writer.finish();
}

void SheetData::writeHeaderless( io::OutputStream& out ) const
{
	io::DataOutputStream data( &out );
	writeBody( data );
}

} // content
