#ifndef CONTENT_PACKER_H
#define CONTENT_PACKER_H

#include <string>
#include <vector>

struct cJSON;

namespace io {class ByteArrayOutputStream;}

namespace content
{

class RgbaCanvas;

/**
 * Makes resource files from a JSON description (the format is described in
 * tools/content/README.md): sprite sheets with their images, bitmap fonts
 * laid out from a list of characters, composite sprites and localised
 * texts. The `ju-pack` command runs it.
 */
class Packer
{
public:
	/**
	 * @param outputFolder every file is written below this folder; descriptions
	 * cannot name absolute paths or climb out of it with "..".
	 */
	explicit Packer( const std::string& outputFolder );

	/**
	 * Reads a description file and writes every file it describes.
	 * @exception lang::Exception naming the file and entry on any error.
	 */
	void								packFile( const std::string& descriptionFile );

	/** The same for a description text; name identifies it in messages. */
	void								packText( const std::string& json, const std::string& name );

	/** Paths of the files written so far (output folder joined with their names). */
	const std::vector<std::string>&		written() const			{return m_written;}

	/**
	 * Draws one entry of a "draw" list on a canvas ({"op": "rect", ...} and
	 * {"op": "text", ...}; see the README). New operations are added here.
	 * @exception lang::Exception for an unknown operation or a malformed entry.
	 */
	static void							drawOperation( RgbaCanvas& canvas, const cJSON* op );

private:
	std::string					m_outputFolder;
	std::vector<std::string>	m_written;

	void						packEntry( const cJSON* entry );
	void						packSheet( const cJSON* entry );
	void						packFont( const cJSON* entry );
	void						packCompo( const cJSON* entry );
	void						packTexts( const cJSON* entry );
	std::string					outputPath( const std::string& relative ) const;
	std::string					siblingPath( const std::string& out, const std::string& name ) const;
	void						saveCanvas( const RgbaCanvas& canvas, const std::string& path );
	void						saveBytes( const io::ByteArrayOutputStream& bytes, const std::string& path );
	void						openOutput( const std::string& path );
};

} // content

#endif
