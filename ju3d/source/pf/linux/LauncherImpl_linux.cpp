#include <pf/common/LauncherImpl.h>

#include <pf/linux/ChildProgram.h>

#include <errno.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <thread>

namespace pf
{

namespace
{

bool isAlpha( unsigned char c )
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit( unsigned char c )
{
	return c >= '0' && c <= '9';
}

bool isHexDigit( unsigned char c )
{
	return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The characters a URL may hold as they are: unreserved and reserved.
bool isUrlCharacter( unsigned char c )
{
	if (isAlpha(c) || isDigit(c))
		return true;
	switch (c)
	{
	// unreserved
	case '-': case '.': case '_': case '~':
	// general delimiters
	case ':': case '/': case '?': case '#': case '[': case ']': case '@':
	// sub-delimiters
	case '!': case '$': case '&': case '\'': case '(': case ')':
	case '*': case '+': case ',': case ';': case '=':
		return true;
	default:
		return false;
	}
}

// Waits for the child on a thread of its own, so that it leaves no zombie.
void reapInBackground( pid_t pid )
{
	try
	{
		std::thread([pid]()
		{
			int status = 0;
			while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
			{
			}
		}).detach();
	}
	catch (...)
	{
		// No thread: the child stays a zombie until the program ends.
	}
}

} // namespace

LauncherImpl::LauncherImpl()
{
}

LauncherImpl::~LauncherImpl()
{
}

bool LauncherImpl::openURL( const lang::String& url )
{
	if (!isAbsoluteUrl(url))
		return false;
	const Opener& opener = replacement();
	return opener ? opener(url) : openWithSystem(url);
}

bool LauncherImpl::open( const lang::String& )							{return false;}
bool LauncherImpl::openProgram( const lang::String& )					{return false;}
bool LauncherImpl::canOpenProgram( const lang::String& )				{return false;}
bool LauncherImpl::canOpenEmail()										{return false;}
void LauncherImpl::setDelegate( LauncherDelegate* )						{}

bool LauncherImpl::openSMS( const lang::String&, const lang::String&, const lang::String&, const lang::String& )
{
	return false;
}

bool LauncherImpl::openEmail( const lang::String&, const lang::String&, const lang::String& )
{
	return false;
}

bool LauncherImpl::isAbsoluteUrl( const lang::String& url )
{
	const unsigned char* s = reinterpret_cast<const unsigned char*>(url.c_str());
	const int n = url.length();

	// scheme ":"
	if (n == 0 || !isAlpha(s[0]))
		return false;
	int i = 1;
	while (i < n && (isAlpha(s[i]) || isDigit(s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.'))
		++i;
	if (i >= n || s[i] != ':')
		return false;
	++i;

	// a non-empty rest
	if (i >= n)
		return false;
	while (i < n)
	{
		if (s[i] == '%')
		{
			if (i + 2 >= n || !isHexDigit(s[i + 1]) || !isHexDigit(s[i + 2]))
				return false;
			i += 3;
		}
		else if (isUrlCharacter(s[i]))
		{
			++i;
		}
		else
		{
			return false;
		}
	}
	return true;
}

void LauncherImpl::setOpener( const Opener& opener )
{
	replacement() = opener;
}

LauncherImpl::Opener& LauncherImpl::replacement()
{
	static Opener opener;
	return opener;
}

bool LauncherImpl::openWithSystem( const lang::String& url )
{
	// The URL is one argument of its own and cannot start with "-" (it
	// starts with its scheme), and no shell sees it. The browser that opens
	// starts as any program would (ChildProgram): it gets no descriptor of
	// the game's, and where the game's standard output is no longer what the
	// game was started with (its display connection, say), what the browser
	// writes there goes nowhere.
	char program[] = "xdg-open";
	lang::String argument = url;
	char* argv[] = {program, argument.data(), nullptr};
	const pid_t pid = ChildProgram::start(program, argv);
	if (pid < 0)
		return false;
	reapInBackground(pid);
	return true;
}

} // pf
