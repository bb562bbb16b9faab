#ifndef CONTENT_TEXTDATA_H
#define CONTENT_TEXTDATA_H

#include <string>
#include <vector>

namespace io {class DataOutputStream; class OutputStream;}

namespace content
{

class ContainerWriter;

/**
 * Localised texts: the same ids in several locales. texts[k][i] is the text
 * of ids[i] in locales[k].
 */
class TextData
{
public:
	std::vector<std::string>				locales;
	std::vector<std::string>				ids;
	std::vector<std::vector<std::string> >	texts;

	/**
	 * A "TEXT" chunk of version 1: sub-chunks LDAT (locales), LIDS (ids) and
	 * one TXGP per locale. The chunk must be the last one of its file.
	 * @exception lang::Exception when texts does not match locales and ids.
	 */
	void	writeChunk( ContainerWriter& writer ) const;

	/** A whole container holding the TEXT chunk. */
	void	writeContainer( io::OutputStream& out ) const;

	/**
	 * The older form: a zero byte, the locale block length, the locale block
	 * (8-bit count, codes), the ids, one offset per locale and the text blocks.
	 * @exception lang::Exception for more than 127 locales or mismatching texts.
	 */
	void	writeOlderForm( io::OutputStream& out ) const;

	/** The LDAT, LIDS or TXGP contents alone (a list of strings with or without the 16-bit count). */
	static void	writeStrings( io::DataOutputStream& out, const std::vector<std::string>& strings, bool withCount );

private:
	void	check() const;
};

} // content

#endif
