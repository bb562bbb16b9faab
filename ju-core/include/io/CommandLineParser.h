#ifndef IO_COMMANDLINEPARSER_H
#define IO_COMMANDLINEPARSER_H

#include <lang/String.h>

namespace io
{

/**
 * Reads options from a command line. The argument strings are not copied;
 * the caller keeps them alive.
 */
class CommandLineParser
{
public:
	CommandLineParser( int argc, const char* const* argv );

	int			argc() const			{return m_argc;}
	const char*	getArgv( int index ) const;

	/** True when an argument from index 1 on equals option. */
	bool		hasOption( const char* option ) const;

	/** Value becomes the argument after the first occurrence of option; false when there is none. */
	bool		getString( const char* option, lang::String* value ) const;

	/**
	 * Parses the argument after each occurrence of option into value (the last one wins).
	 * @return Always false; use hasOption to learn whether the option was given.
	 * @exception lang::Exception If a value is not an integer.
	 */
	bool		getInt( const char* option, int* value ) const;

private:
	int					m_argc;
	const char* const*	m_argv;
};


} // io

#endif // IO_COMMANDLINEPARSER_H
