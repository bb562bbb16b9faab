/*
 * Serialises texts held as one list per locale, each parallel to the ids, in two layouts.
 * writeContainer puts locales, ids and text groups into sub-chunks of one chunk; writeOlderForm
 * builds blocks in memory first, because their sizes go out ahead of them. Both go through check()
 * before any list is written, and list order alone ties texts to locales and ids.
 */
#include <content/TextData.h>

#include <content/ContainerWriter.h>
#include <io/ByteArrayOutputStream.h>
#include <io/DataOutputStream.h>
#include <io/OutputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <memory>

namespace content
{

void TextData::check() const
{
	// This test comes first because the loop below indexes locales by k.
	if (texts.size() != locales.size())
		lang::throwError( lang::Exception(lang::Format("{0} text lists for {1} locales", int(texts.size()),
			int(locales.size()))) );
	for (size_t k = 0; k < texts.size(); ++k)
		if (texts[k].size() != ids.size())
			lang::throwError( lang::Exception(lang::Format("Locale \"{0}\" has {1} texts for {2} ids",
				locales[k].c_str(), int(texts[k].size()), int(ids.size()))) );
}

void TextData::writeStrings( io::DataOutputStream& out, const std::vector<std::string>& strings, bool withCount )
{
	if (withCount)
		ContainerWriter::writeShort( out, strings.size() > 32767 ? 32768 : int(strings.size()), "String count" );
	for (const std::string& s : strings)
		ContainerWriter::writeString( out, s );
}

void TextData::writeChunk( ContainerWriter& writer ) const
{
	check();
	writer.beginChunk( ContainerWriter::tag("TEXT"), 1 );
	writer.beginSubChunk( ContainerWriter::tag("LDAT") );
	writeStrings( writer.data(), locales, true );
	writer.endSubChunk();
	writer.beginSubChunk( ContainerWriter::tag("LIDS") );
	writeStrings( writer.data(), ids, true );
	writer.endSubChunk();
	// Groups carry no count of their own: check() has made each as long as ids, whose count is
	// written above.
	for (const std::vector<std::string>& group : texts)
	{
		writer.beginSubChunk( ContainerWriter::tag("TXGP") );
		writeStrings( writer.data(), group, false );
		writer.endSubChunk();
	}
	writer.endChunk();
}

void TextData::writeContainer( io::OutputStream& out ) const
{
	ContainerWriter writer( &out );
	writeChunk( writer );
	writer.finish();
}

void TextData::writeOlderForm( io::OutputStream& out ) const
{
	check();
	// The count goes out as a single byte.
	if (locales.size() > 127)
		lang::throwError( lang::Exception(lang::Format("{0} locales: the older text form holds at most 127",
			int(locales.size()))) );

	io::ByteArrayOutputStream localeBlock;
	{
		io::DataOutputStream block( &localeBlock );
		block.writeByte( int(locales.size()) );
		writeStrings( block, locales, false );
	}
	std::vector<std::unique_ptr<io::ByteArrayOutputStream> > textBlocks;
	for (const std::vector<std::string>& group : texts)
	{
		textBlocks.emplace_back( new io::ByteArrayOutputStream );
		io::DataOutputStream block( textBlocks.back().get() );
		writeStrings( block, group, false );
	}

	io::DataOutputStream data( &out );
	data.writeByte( 0 );
	data.writeInt( localeBlock.size() );
	data.write( localeBlock.array().begin(), localeBlock.size() );
	writeStrings( data, ids, true );
	// Offset k runs from the end of its own field to the start of text block k.
	long long toBlock = 4LL * (long long)texts.size();
	for (size_t k = 0; k < texts.size(); ++k)
	{
		// With blocks of 10 and 6 bytes, toBlock starts at 8. Field 0 gets 4, which skips field 1;
		// field 1 gets 14 - 4 = 10, the length of block 0.
		toBlock -= 4;
		data.writeInt( int(toBlock) );
		toBlock += textBlocks[k]->size();
	}
	// With no ids every block is empty, and the size test avoids taking begin() of an empty array.
	for (const std::unique_ptr<io::ByteArrayOutputStream>& block : textBlocks)
		if (block->size() > 0)
			data.write( block->array().begin(), block->size() );
}

} // content
