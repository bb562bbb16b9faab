#ifndef TESTS_SUPPORT_PROCESS_CHILDENVIRONMENT_H
#define TESTS_SUPPORT_PROCESS_CHILDENVIRONMENT_H

// The environment for a child process that a test starts: the test's own,
// with some variables set over it.
#include <unistd.h> // environ

#include <cstring>
#include <string>
#include <vector>

namespace testprocess
{

/** This process's environment with the variables (NAME=value) set over it; envp() for exec and spawn. */
class ChildEnvironment
{
public:
	explicit ChildEnvironment( const std::vector<std::string>& variables ) : m_variables( variables )
	{
		for (char** e = environ; *e; ++e)
		{
			bool replaced = false;
			for (const std::string& v : variables)
				replaced = replaced || std::strncmp(*e, v.c_str(), v.find('=') + 1) == 0;
			if (!replaced)
				m_variables.push_back( *e );
		}
		for (std::string& v : m_variables)
			m_pointers.push_back( &v[0] );
		m_pointers.push_back( nullptr );
	}

	char**	envp()	{return m_pointers.data();}

private:
	std::vector<std::string>	m_variables;
	std::vector<char*>			m_pointers;

	ChildEnvironment( const ChildEnvironment& ) = delete;
	ChildEnvironment& operator=( const ChildEnvironment& ) = delete;
};

} // testprocess

#endif
