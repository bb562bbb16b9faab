/*
 * Turns an effect text file into techniques and passes on a GL_Shader. readEffect() loads the
 * file, pastes its includes in place, cuts the result into tokens with a parallel array of line
 * numbers, and hands both arrays to parse(). The parser walks them as a small state machine over
 * top level, technique and pass, while a stack of scopes gathers the directive lines in force.
 * When a pass names a GLSL file, those lines go in front of its text before compiling, and the
 * closing brace of the pass links the two shaders. Errors leave as exceptions.
 */
#include <gr/gl/GL_EffectParser.h>
#include <gr/gl/GL_Pass.h>
#include <gr/gl/GL_Shader.h>
#include <gr/gl/GL_Shader_Platform.h>
#include <gr/gl/GL_Technique.h>
#include <gr/GraphicsException.h>
#include <io/FileInputStream.h>
#include <io/PathName.h>
#include <lang/Exception.h>
#include <lang/printable.h>
#include <lang/UTFConverter.h>
#include <GL/glew.h>
#include <stdint.h>
#include <string.h>

namespace gr
{

namespace
{

const char INCLUDE[] = "#include";
const int INCLUDE_LENGTH = 8;

// The five characters that are tokens of their own.
inline bool isSingleCharToken( char c )
{
	return c == '#' || c == ';' || c == '=' || c == '{' || c == '}';
}

inline bool isSeparator( char c )
{
	return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// A token that is one of the five single-character tokens.
bool isSingleCharToken( const lang::String& token )
{
	return token.length() == 1 && isSingleCharToken( token[0] );
}

// Bytes as one character each.
lang::String asciiString( const char* begin, const char* end )
{
	static const lang::UTFConverter ascii( lang::UTFConverter::ENCODING_ASCII );
	return lang::String( begin, int(end - begin), ascii );
}

// INCLUDE_MALFORMED means the directive is there but has no complete quoted name on its own line;
// begin and end are set even then, the name pointers are not.
enum IncludeScan
{
	INCLUDE_NONE,
	INCLUDE_FOUND,
	INCLUDE_MALFORMED
};

// The first "#include" of text: its "#", its line end, and the quoted name (when well-formed).
IncludeScan scanInclude( const char* text, const char*& begin, const char*& end,
	const char*& nameBegin, const char*& nameEnd )
{
	const char* at = strstr( text, INCLUDE );
	if (!at)
		return INCLUDE_NONE;
	const char* lineEnd = at + INCLUDE_LENGTH;
	while (*lineEnd && *lineEnd != '\n' && *lineEnd != '\r')
		++lineEnd;
	// The range stops before the line end, so the newline after the directive survives when the
	// range is replaced by the included text.
	begin = at;
	end = lineEnd;

	const char* open = at + INCLUDE_LENGTH;
	while (open < lineEnd && *open != '"')
		++open;
	if (open >= lineEnd)
		return INCLUDE_MALFORMED;
	const char* close = open + 1;
	while (close < lineEnd && *close != '"')
		++close;
	if (close >= lineEnd)
		return INCLUDE_MALFORMED;
	// For #include "a.h" the quotes sit at offsets 9 and 13, so the name runs from 10 up to but
	// not including 13, three characters.
	nameBegin = open + 1;
	nameEnd = close;
	return INCLUDE_FOUND;
}

// The GLSL file named by a pass property, relative to the effect file's folder.
lang::String siblingPath( const lang::String& path, const lang::String& name )
{
	return io::PathName( io::PathName(path).parent().toString(), name ).toString();
}

// The directive lines, such as "#define X", gathered in one block. parse() keeps a stack of these:
// file level at the bottom, then the open technique, then the open pass.
typedef lang::Array<lang::String>	Scope;

// Whether a define or pragma of some open scope names word.
bool isDefined( const lang::Array<Scope>& scopes, const lang::String& word )
{
	for (int i = 0; i < scopes.size(); ++i)
	{
		const Scope& scope = scopes[i];
		for (int k = 0; k < scope.size(); ++k)
		{
			const lang::String& line = scope[k];
			if (line.length() >= 8 && line.substring(8) == word)
				return true;
		}
	}
	return false;
}

// The lines of all open scopes, bottom scope first.
void collectLines( const lang::Array<Scope>& scopes, lang::Array<lang::String>& lines )
{
	lines.clear();
	// The order matters to GLSL, where #version has to precede other directives: a version line
	// stated first at file level also comes first here.
	for (int i = 0; i < scopes.size(); ++i)
		for (int k = 0; k < scopes[i].size(); ++k)
			lines.add( scopes[i][k] );
}

// parse() moves one level at a time: a technique header leads from top to technique, a pass header
// from technique to pass, and "}" one level back.
enum ParseState
{
	STATE_TOP,
	STATE_TECHNIQUE,
	STATE_PASS
};

// Refuses a text (file, or file with its includes and lines) of more than MAX_TEXT_BYTES.
void checkTextSize( int64_t bytes, const lang::String& path, const char* pattern )
{
	// A text of exactly MAX_TEXT_BYTES is accepted. Callers sum in 64 bits and leave out the
	// terminating zero.
	if (bytes > GL_EffectParser::MAX_TEXT_BYTES)
		throw GraphicsException( lang::Format(pattern, lang::printable(path), GL_EffectParser::MAX_TEXT_BYTES) );
}

const char TOO_LARGE[] = "File {0} is larger than {1,d} bytes";
const char TOO_LARGE_WITH_INCLUDES[] = "File {0} with its includes is larger than {1,d} bytes";

[[noreturn]] void fail( const char* pattern, int line )
{
	throw GraphicsException( lang::Format(pattern, line) );
}

[[noreturn]] void fail( const char* pattern, int line, const lang::String& arg )
{
	throw GraphicsException( lang::Format(pattern, line, arg) );
}

// Checks that tokens[pos] (the keyword kind) is followed by a name and "{".
void checkBlockHeader( const lang::Array<lang::String>& tokens, int pos, int count, int line, const char* kind )
{
	// The header takes three tokens, the last at pos + 2, so this test has to come before the two
	// reads below.
	if (pos + 2 >= count)
		throw GraphicsException( lang::Format("Line {0}: Unexpected EOF while parsing '{1}'", line, lang::String(kind)) );
	if (isSingleCharToken(tokens[pos + 1]))
		throw GraphicsException( lang::Format("Line {0}: Malformed or missing name '{1}' for '{2}'", line,
			tokens[pos + 1], lang::String(kind)) );
	if (tokens[pos + 2] != "{")
		throw GraphicsException( lang::Format("Line {0}: Expected '{1}' instead of: {2}", line,
			lang::String("{"), tokens[pos + 2]) );
}

} // namespace

void GL_EffectParser::readEffect( GL_Context* context, const lang::String& name, const lang::String& path,
	GL_Shader* shader )
{
	lang::Array<char> text;
	// Loading and tokenizing happen before the shader is touched, so a file that can't be read
	// leaves it as it was.
	loadAndPreProcess( path, lang::Array<lang::String>(), text );

	lang::Array<lang::String> tokens;
	lang::Array<int> lines;
	tokenize( text.begin(), tokens, lines );

	try
	{
		parse( context, path, tokens, lines, shader );
	}
	catch ( const lang::Exception& e )
	{
		// Techniques and properties are added to the shader while parsing, so a failure halfway
		// through drops them all before the error is passed on with the path in front.
		shader->reset();
		throw GraphicsException( lang::Format("Error in effect: {0}\n\n{1}", lang::printable(path), e.getMessage().format()) );
	}

	shader->setName( name );
	shader->setFilePath( path );
}

void GL_EffectParser::loadAndPreProcess( const lang::String& path, const lang::Array<lang::String>& lines,
	lang::Array<char>& text )
{
	loadFileContent( path, text );
	int64_t total = text.size();
	// Each line costs its length plus the newline added below; the terminating zero counted in
	// text.size() is taken off again in the check.
	for (int i = 0; i < lines.size(); ++i)
		total += lines[i].length() + 1;
	checkTextSize( total - 1, path, TOO_LARGE_WITH_INCLUDES );
	// Every line is inserted at the very front, so going from last to first leaves them in their
	// original order above the file's text.
	for (int i = lines.size() - 1; i >= 0; --i)
	{
		const lang::String& line = lines[i];
		text.add( 0, 0, line.c_str(), line.length() );
		text.add( line.length(), '\n' );
	}
	parseIncludes( text, path );
}

void GL_EffectParser::loadFileContent( const lang::String& path, lang::Array<char>& text )
{
	io::FileInputStream in( path );
	// Read to the end rather than trusting the reported length: a folder or a
	// special file may report any length at all, and a device may never end,
	// so reading stops one byte past the largest text accepted.
	text.clear();
	int64_t got = 0;
	for (;;)
	{
		// One byte is held back for the terminating zero. An empty array gives -1 here, so the
		// first round allocates as well.
		const int64_t room = int64_t(text.size()) - 1 - got;
		if (room < 1024)
		{
			// Grows by at least 4096 bytes and doubles once more than that has been read: 4097
			// bytes at first, 8193 after 4096 were read, 16385 after 8192.
			int64_t size = got + (got > 4096 ? got : 4096) + 1;
			// The cap leaves room for MAX_TEXT_BYTES + 1 bytes and the zero. That one extra byte
			// is how the check after the loop recognizes a file that is too large.
			if (size > MAX_TEXT_BYTES + 2)
				size = MAX_TEXT_BYTES + 2;
			text.resize( int(size), 0 );
		}
		const int64_t want = int64_t(text.size()) - 1 - got;
		if (want <= 0)
			break;
		const int n = in.read( text.begin() + got, int(want) );
		if (n <= 0)
			break;
		got += n;
	}
	checkTextSize( got, path, TOO_LARGE );
	// Trims the array to the content plus its zero; callers rely on size() - 1 being the text
	// length.
	text.resize( int(got) + 1, 0 );
	text[int(got)] = 0;
}

void GL_EffectParser::parseIncludes( lang::Array<char>& text, const lang::String& path )
{
	// scanInclude() searches with strstr and stops at a zero, so the text has to be terminated.
	if (text.empty() || text.last() != 0)
		text.add( 0 );

	const io::PathName pathName( path );
	const lang::String folder = pathName.parent().toString();
	lang::Array<lang::String> seen;
	// The file itself counts as seen, which also catches a file that includes itself.
	seen.add( pathName.filename() );

	// Each round searches from the start again, so includes inside pasted text are expanded too.
	// Their names are also resolved against the folder of the outermost file, not that of the file
	// they stand in.
	for (;;)
	{
		const char* begin = 0;
		const char* end = 0;
		const char* nameBegin = 0;
		const char* nameEnd = 0;
		const IncludeScan scan = scanInclude( text.begin(), begin, end, nameBegin, nameEnd );
		if (scan == INCLUDE_NONE)
			break;
		if (scan == INCLUDE_MALFORMED)
			throw GraphicsException( lang::Format("File {0}: Malformed #include!", lang::printable(path)) );

		const lang::String name( nameBegin, int(nameEnd - nameBegin) );
		// A name may be included once per text. A second include of the same name throws even if
		// the two stand side by side, and this is what ends the loop for files that include each
		// other.
		for (int i = 0; i < seen.size(); ++i)
			if (seen[i] == name)
				throw GraphicsException( lang::Format(
					"File {0} contains cyclic dependencies ({1}) which are not supported!", lang::printable(path),
					lang::printable(name)) );
		seen.add( name );

		// Kept as offsets because the pointers into text are no longer valid once the array is
		// changed.
		const int from = int(begin - text.begin());
		const int to = int(end - text.begin());
		lang::Array<char> included;
		loadFileContent( io::PathName(folder, name).toString(), included );
		checkTextSize( int64_t(text.size()) - 1 - (to - from) + (included.size() - 1), path, TOO_LARGE_WITH_INCLUDES );
		// Replaces the directive with the included text, without its terminating zero, which would
		// otherwise cut off everything behind it.
		text.add( from, to, included.begin(), included.size() - 1 );
	}
}

bool GL_EffectParser::findIncludeFilename( const char* text, lang::String& filename, const char*& begin,
	const char*& end )
{
	const char* nameBegin = 0;
	const char* nameEnd = 0;
	const IncludeScan scan = scanInclude( text, begin, end, nameBegin, nameEnd );
	if (scan == INCLUDE_NONE)
		return false;
	// A malformed directive still returns true, with an empty filename, so the caller can tell it
	// from a text without includes.
	if (scan == INCLUDE_FOUND)
		filename = lang::String( nameBegin, int(nameEnd - nameBegin) );
	else
		filename = lang::String();
	return true;
}

// Cuts the text at whitespace and at the single-character tokens, which become tokens themselves:
// "a=b;" gives a, =, b and ;. tokens and lines grow together, so lines[i] belongs to tokens[i].
// Lines are counted in the text with its includes pasted in, so an include holding 10 newlines
// moves the numbers after it up by 10.
void GL_EffectParser::tokenize( char* text, lang::Array<lang::String>& tokens, lang::Array<int>& lines )
{
	int line = 1;
	const char* word = 0;
	int wordLine = 1;
	for (const char* p = text; ; ++p)
	{
		const char c = *p;
		// The terminating zero takes this branch too, so a word that reaches the end of the text
		// is still added before the loop stops.
		if (c == 0 || isSeparator(c) || isSingleCharToken(c))
		{
			if (word)
			{
				tokens.add( asciiString(word, p) );
				lines.add( wordLine );
				word = 0;
			}
			if (c == 0)
				break;
			if (c == '\n')
				++line;
			else if (isSingleCharToken(c))
			{
				tokens.add( asciiString(p, p + 1) );
				lines.add( line );
			}
		}
		else if (!word)
		{
			word = p;
			wordLine = line;
		}
	}
}

void GL_EffectParser::parse( GL_Context*, const lang::String& path, lang::Array<lang::String>& tokens,
	lang::Array<int>& lines, GL_Shader* shader )
{
	const int count = tokens.size();
	ParseState state = STATE_TOP;
	lang::Array<Scope> scopes;
	// The bottom scope holds the directives at file level and stays until the end, so
	// scopes.last() is valid throughout.
	scopes.add( Scope() );
	lang::Ptr<GL_Technique> technique;
	lang::Ptr<GL_Pass> pass;
	unsigned int vertexShader = 0;
	unsigned int pixelShader = 0;
	lang::Array<lang::String> directiveLines;

	int pos = 0;
	while (pos < count)
	{
		const lang::String& token = tokens[pos];
		const int line = lines[pos];

		// Directives are handled ahead of the state, so they may stand at any level between
		// statements.
		if (token == "#")
		{
			if (pos + 1 >= count)
				fail( "Line {0}: Unexpected EOF while parsing pre-prosessor directive", line );
			const lang::String& directive = tokens[pos + 1];
			if (directive == "define" || directive == "pragma" || directive == "version")
			{
				if (pos + 2 >= count)
					fail( "Line {0}: Unexpected EOF while parsing pre-prosessor directive", line );
				const lang::String& argument = tokens[pos + 2];
				// The line belongs to the innermost open block and is gone once that block closes.
				// It reaches the shaders named after it, not those already compiled.
				scopes.last().add( "#" + directive + " " + argument );
				// Gives the shader a zero offset to start from, so the parameter has a value even
				// if no one sets it.
				if (argument == "ENABLE_MOVEUV")
					shader->setVector( "TEX0_OFFSET", math::float4(0.f, 0.f, 0.f, 0.f) );
				pos += 3;
			}
			else if (directive == "ifdef")
			{
				if (pos + 2 >= count)
					fail( "Line {0}: Unexpected EOF while parsing pre-prosessor directive", line );
				// A condition that holds just steps over "#", "ifdef" and the name. The branch is
				// then parsed as usual, and its "#else" or "#endif" turns up later as a directive
				// of its own.
				if (isDefined(scopes, tokens[pos + 2]))
				{
					pos += 3;
				}
				else
				{
					// depth counts the #ifdefs opened inside the skipped part. With A undefined,
					// "#ifdef A #ifdef B #endif #endif" goes to 1 at B, back to 0 at the first
					// endif, and stops at the second. An inner "else" is passed over because depth
					// is not 0 there.
					int depth = 0;
					pos += 3;
					for (; pos < count; ++pos)
					{
						const lang::String& t = tokens[pos];
						if (depth == 0 && (t == "else" || t == "endif"))
						{
							++pos;
							break;
						}
						if (t == "ifdef")
							++depth;
						else if (t == "endif")
							--depth;
					}
				}
			}
			else if (directive == "else")
			{
				// A branch that was taken runs into its "#else" here, so the alternative is
				// skipped up to the matching "#endif".
				int depth = 0;
				pos += 2;
				for (; pos < count; ++pos)
				{
					const lang::String& t = tokens[pos];
					if (depth == 0 && t == "endif")
					{
						++pos;
						break;
					}
					if (t == "ifdef")
						++depth;
					else if (t == "endif")
						--depth;
				}
			}
			else if (directive == "endif")
			{
				pos += 2;
			}
			else
			{
				fail( "Line {0}: Unsupported pre-prosessor directive {1}", line, directive );
			}
			continue;
		}

		if (state == STATE_PASS)
		{
			if (token == "}")
			{
				// Both objects must have been compiled within this pass: they are set back to 0
				// below, so a pass does not inherit them from the one before.
				if (!vertexShader)
					fail( "Line {0}: Pass missing vertex shader!", line );
				if (!pixelShader)
					fail( "Line {0}: Pass missing pixel shader!", line );
				GL_Shader_Platform* platform = pass->getPlatform();
				platform->createShaderProgram( vertexShader, pixelShader );
				// The pass state needs the program object, which is read after the two shaders
				// have been made into a program.
				pass->getState().m_programObject = platform->getProgramObject();
				vertexShader = 0;
				pixelShader = 0;
				scopes.resize( scopes.size() - 1 );
				pass = 0;
				++pos;
				state = STATE_TECHNIQUE;
				continue;
			}
			// A property takes four tokens, pos to pos + 3; the checks behind this if chain read
			// all of them without testing the range again.
			if (pos + 3 >= count)
				fail( "Line {0}: Unexpected EOF while parsing pass property", line );
		}
		else if (state == STATE_TECHNIQUE)
		{
			if (token == "}")
			{
				scopes.resize( scopes.size() - 1 );
				technique = 0;
				++pos;
				state = STATE_TOP;
				continue;
			}
			if (token != "pass")
				fail( "Line {0}: Unexpected token '{1}', expecting 'pass'", line, token );
			checkBlockHeader( tokens, pos, count, line, "pass" );
			pass = new GL_Pass( tokens[pos + 1] );
			technique->addPass( pass );
			scopes.add( Scope() );
			pos += 3;
			state = STATE_PASS;
			continue;
		}
		else
		{
			if (token == "}")
				fail( "Line {0}: Unexpected '{1}' encountered", line, token );
			if (token == "technique")
			{
				checkBlockHeader( tokens, pos, count, line, "technique" );
				technique = new GL_Technique( tokens[pos + 1] );
				shader->addTechnique( technique );
				scopes.add( Scope() );
				pos += 3;
				state = STATE_TECHNIQUE;
				continue;
			}
			if (pos + 3 >= count)
				fail( "Line {0}: Unexpected EOF while parsing property", line );
		}

		// A property: NAME "=" VALUE ";".
		const lang::String& name = tokens[pos];
		const lang::String& value = tokens[pos + 2];
		if (isSingleCharToken(name))
			fail( "Line {0}: Malformed name '{1}' for property!", line, name );
		if (tokens[pos + 1] != "=")
			fail( "Line {0}: Malformed property! Expecting '=' instead of {1}", line, tokens[pos + 1] );
		if (isSingleCharToken(value))
			fail( "Line {0}: Malformed value '{1}' for property!", line, value );
		if (tokens[pos + 3] != ";")
			fail( "Line {0}: Malformed property! Expecting ';' instead of {1}", line, tokens[pos + 3] );

		if (state == STATE_PASS)
		{
			if (name == "VertexShader" || name == "PixelShader")
			{
				const bool vertex = name == "VertexShader";
				const lang::String filePath = siblingPath( path, value );
				// Takes the directives of file, technique and pass as they stand at this property,
				// so the two shaders of a pass can be compiled with different defines.
				collectLines( scopes, directiveLines );
				lang::Array<char> text;
				loadAndPreProcess( filePath, directiveLines, text );
				GL_Shader_Platform* platform = pass->getPlatform();
				if (vertex)
				{
					const unsigned int object = GL_Shader_Platform::compileVertexShader( text, filePath );
					// A repeated property replaces the shader: the replaced object is not kept.
					if (vertexShader)
						glDeleteShader( vertexShader );
					platform->setVertexShader( object );
					vertexShader = object;
				}
				else
				{
					const unsigned int object = GL_Shader_Platform::compilePixelShader( text, filePath );
					if (pixelShader)
						glDeleteShader( pixelShader );
					platform->setPixelShader( object );
					pixelShader = object;
				}
			}
			else
			{
				pass->addProperty( name, value );
			}
		}
		else
		{
			shader->addProperty( name, value );
		}
		pos += 4;
	}

	// Input that ends inside an open technique or pass is missing a closing brace.
	if (state != STATE_TOP)
		throw GraphicsException( lang::Format("Unexpected EOF while parsing file") );
}

} // gr
