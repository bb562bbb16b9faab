// ju-pack <description.json> <output folder>
//
// Writes the resource files (sprite sheets with their images, bitmap fonts,
// composite sprites, localised texts) that a JSON description lists; see
// tools/content/README.md for the format.

#include <content/Packer.h>
#include <lang/Exception.h>

#include <cstdio>

int main( int argc, char** argv )
{
	if (argc != 3)
	{
		fprintf( stderr, "usage: ju-pack <description.json> <output folder>\n" );
		return 2;
	}
	try
	{
		content::Packer packer( argv[2] );
		packer.packFile( argv[1] );
	}
	catch (const lang::Exception& e)
	{
		fprintf( stderr, "ju-pack: %s\n", e.getMessage().format().c_str() );
		return 1;
	}
	catch (const std::exception& e)
	{
		fprintf( stderr, "ju-pack: %s\n", e.what() );
		return 1;
	}
	return 0;
}
