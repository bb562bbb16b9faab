#ifndef GR_GL_EFFECTPARSER_H
#define GR_GL_EFFECTPARSER_H

#include <lang/Array.h>
#include <lang/String.h>

namespace gr
{

class GL_Context;
class GL_Shader;

/**
 * Reader of effect files (".fx"): loads the file, replaces #include lines
 * by the named files, splits the text into tokens and builds the techniques
 * and passes of a shader, compiling and linking the GLSL program of every
 * pass. The GLSL files of a pass are prepared by the same loader, with the
 * define, pragma and version directives open at that point put in front.
 *
 * Text buffers are arrays of chars whose last element is a NUL that is not
 * part of the text. All operations are static; the parser keeps no state.
 */
class GL_EffectParser
{
public:
	/**
	 * The most bytes a loaded file, and a text with its includes and
	 * directive lines, may hold; effect and GLSL files are far smaller.
	 */
	static const int	MAX_TEXT_BYTES = 4 << 20;

	/**
	 * Reads the effect file path into shader and gives the shader its name
	 * and file path. A failure of the parse resets the shader and is thrown
	 * as "Error in effect: {0}\n\n{1}" (path, inner message); failures while
	 * loading the effect file itself pass unchanged.
	 */
	static void		readEffect( GL_Context* context, const lang::String& name, const lang::String& path,
						GL_Shader* shader );

	/** Loads path into text, puts lines in front (each followed by a line feed) and resolves the includes. */
	static void		loadAndPreProcess( const lang::String& path, const lang::Array<lang::String>& lines,
						lang::Array<char>& text );

	/**
	 * The whole file, closed by a NUL.
	 * @exception io::IOException (the stream's) when it cannot be read.
	 * @exception GraphicsException "File {0} is larger than {1,d} bytes" past MAX_TEXT_BYTES
	 *            (also for a device that never ends).
	 */
	static void		loadFileContent( const lang::String& path, lang::Array<char>& text );

	/**
	 * Replaces every #include line of text by the named file, resolved
	 * against the folder of path. A name may be included only once.
	 * @exception GraphicsException "File {0}: Malformed #include!",
	 *            "File {0} contains cyclic dependencies ({1}) which are not supported!",
	 *            "File {0} with its includes is larger than {1,d} bytes".
	 */
	static void		parseIncludes( lang::Array<char>& text, const lang::String& path );

	/**
	 * Finds the first "#include" of text. Returns false when there is none;
	 * else sets begin to its "#" and end to the end of its line, filename to
	 * the quoted name (empty when the quotes are missing or not on that
	 * line), and returns true.
	 */
	static bool		findIncludeFilename( const char* text, lang::String& filename, const char*& begin,
						const char*& end );

	/** Appends the tokens of the NUL-terminated text and the lines (from 1) they start on. */
	static void		tokenize( char* text, lang::Array<lang::String>& tokens, lang::Array<int>& lines );

	/** Builds techniques and passes into shader; path is the effect file's, for the GLSL files. */
	static void		parse( GL_Context* context, const lang::String& path, lang::Array<lang::String>& tokens,
						lang::Array<int>& lines, GL_Shader* shader );
};

} // gr

#endif
