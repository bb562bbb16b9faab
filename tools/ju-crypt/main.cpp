// ju-crypt: encrypts a file for the game with one of the build's key settings.
//
//   ju-crypt static|variable <input file> <output file>
//
// "static" is the key of the data folder's script and data files and of level
// files, "variable" the key of the settings and high-score files. The output
// is bare AES-256-CBC ciphertext (zero initialisation vector, PKCS#7 padding),
// as the game reads it. The output file is replaced only when every byte was
// written. Exit status 0 on success, 1 on a failure (message on standard
// error), 2 on wrong usage.
#include "AtomicFile.h"
#include "Cipher.h"
#include "GameKeys.h"

#include <io/FileInputStream.h>
#include <lang/Exception.h>

#include <cstdio>
#include <cstring>

namespace
{

int usage()
{
	std::fprintf(stderr, "usage: ju-crypt static|variable <input file> <output file>\n");
	return 2;
}

lang::Array<unsigned char> readFile( const char* name )
{
	io::FileInputStream in(name);
	lang::Array<unsigned char> bytes(in.available());
	int done = 0;
	while (done < bytes.size())
	{
		const int got = in.read(&bytes[done], bytes.size() - done);
		if (got <= 0)
			break;
		done += got;
	}
	bytes.resize(done);
	return bytes;
}

} // namespace

int main( int argc, char** argv )
{
	if (argc != 4)
		return usage();
	const lang::Array<unsigned char>* key = nullptr;
	if (std::strcmp(argv[1], "static") == 0)
		key = &getStaticKey();
	else if (std::strcmp(argv[1], "variable") == 0)
		key = &getVariableKey();
	else
		return usage();

	try
	{
		const lang::Array<unsigned char> plain = readFile(argv[2]);
		lang::Array<unsigned char> cipher;
		if (!encrypt(*key, plain, cipher))
		{
			std::fprintf(stderr, "ju-crypt: failed to encrypt %s\n", argv[2]);
			return 1;
		}
		writeFileAtomically(argv[3], cipher.size() > 0 ? &cipher[0] : nullptr, cipher.size());
	}
	catch (const lang::Throwable& e)
	{
		std::fprintf(stderr, "ju-crypt: %s\n", e.getMessage().format().c_str());
		return 1;
	}
	return 0;
}
