#ifndef TESTS_GAME_CONTENTFIXTURE_H
#define TESTS_GAME_CONTENTFIXTURE_H

// Shared set-up of the 2D content tests: a temporary folder, small PNG images
// written there, resource files written with the content writer library, and
// the recording fake context.

#include <content/ContainerWriter.h>
#include <content/RgbaCanvas.h>
#include <gr/FakeContext.h>
#include <io/FileOutputStream.h>
#include <lang/Exception.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace gametest
{

/** A fresh folder below the system's temporary folder, removed with its contents. */
class TempFolder
{
public:
	TempFolder()
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "ju-game-XXXXXX").string();
		std::vector<char> buffer( pattern.begin(), pattern.end() );
		buffer.push_back( 0 );
		if (!mkdtemp(buffer.data()))
			throw std::runtime_error( "mkdtemp failed" );
		m_path = buffer.data();
	}

	~TempFolder()
	{
		std::error_code ignored;
		std::filesystem::remove_all( m_path, ignored );
	}

	const std::string&	path() const						{return m_path;}
	std::string			file( const std::string& name ) const	{return m_path + "/" + name;}

private:
	std::string m_path;
};

/** A PNG of the given size, filled with one colour (0xRRGGBBAA). */
inline void writePng( const std::string& path, int width, int height, uint32_t rgba = 0xFFFFFFFFu )
{
	content::RgbaCanvas( width, height, rgba ).savePng( path );
}

/** A resource container written by body through the writer. */
inline void writeContainer( const std::string& path, const std::function<void(content::ContainerWriter&)>& body )
{
	io::FileOutputStream out( path.c_str() );
	content::ContainerWriter writer( &out );
	body( writer );
	writer.finish();
}

/** A file written by body to an output stream. */
inline void writeFile( const std::string& path, const std::function<void(io::OutputStream&)>& body )
{
	io::FileOutputStream out( path.c_str() );
	body( out );
}

/** Raw bytes as a file. */
inline void writeBytes( const std::string& path, const std::vector<unsigned char>& bytes )
{
	io::FileOutputStream out( path.c_str() );
	if (!bytes.empty())
		out.write( bytes.data(), int(bytes.size()) );
}

/** The message of a lang::Exception that body throws, or "" when it throws none. */
template <class E>
std::string messageOf( const std::function<void()>& body )
{
	try
	{
		body();
	}
	catch (const E& e)
	{
		return e.getMessage().format().c_str();
	}
	return std::string();
}

/** Test base: a temporary folder and a fake context with padded image textures. */
class ContentTest : public ::testing::Test
{
protected:
	TempFolder				m_dir;
	testgr::FakeContext		m_context;

	std::string				file( const std::string& name ) const	{return m_dir.file( name );}

	/** The logged image draws, in order. */
	std::vector<const testgr::Call*>	draws() const			{return m_context.calls( "Image::draw" );}
};

} // gametest

#endif
