/*
 * Looks up options and their values in the program's arguments by exact, case-sensitive
 * comparison. The argument array is kept by pointer, not copied, so it must outlive the parser.
 */
#include <io/CommandLineParser.h>
#include <lang/Exception.h>
#include <lang/throwError.h>
#include <lang/Format.h>
#include <lang/Integer.h>
#include <string.h>

namespace io
{

CommandLineParser::CommandLineParser( int argc, const char* const* argv ) :
	m_argc( argc ),
	m_argv( argv )
{
}

const char* CommandLineParser::getArgv( int index ) const
{
	if ( index < 0 || index >= m_argc )
		return 0;
	return m_argv[index];
}

// Starts at 1 to pass over the program name. An argument that is the value of another option
// matches as well.
bool CommandLineParser::hasOption( const char* option ) const
{
	for ( int i = 1 ; i < m_argc ; ++i )
		if ( m_argv[i] && !strcmp(m_argv[i], option) )
			return true;
	return false;
}

// The first match wins and the next argument is its value, even if it looks like an option. An
// option in last place has no value and is not found, which leaves *value untouched.
bool CommandLineParser::getString( const char* option, lang::String* value ) const
{
	for ( int i = 1 ; i + 1 < m_argc ; ++i )
	{
		if ( m_argv[i] && !strcmp(m_argv[i], option) )
		{
			*value = m_argv[i+1] ? m_argv[i+1] : "";
			return true;
		}
	}
	return false;
}

bool CommandLineParser::getInt( const char* option, int* value ) const
{
	for ( int i = 1 ; i + 1 < m_argc ; ++i )
	{
		if ( m_argv[i] && !strcmp(m_argv[i], option) )
		{
			const char* text = m_argv[i+1] ? m_argv[i+1] : "";
			int error = 0;
			int v = lang::Integer::parse( text, 0, &error );
			if ( error )
				lang::throwError( lang::Exception( lang::Format("Failed to parse integer from command line argument {0}, value was {1}", option, text) ) );
			*value = v;
		}
	}
	return false;
}


} // io
