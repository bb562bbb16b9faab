#include "support/process/ChildCall.h"

#include <pf/Launcher.h>
#include <pf/LauncherDelegate.h>
#include <pf/common/LauncherImpl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using pf::Launcher;
using pf::LauncherImpl;

namespace
{

// An opener that records what reaches it.
struct FakeOpener
{
	std::vector<std::string>	opened;
	bool						answer = true;

	FakeOpener()
	{
		LauncherImpl::setOpener([this](const lang::String& url)
		{
			opened.push_back(std::string(url.c_str(), size_t(url.length())));
			return answer;
		});
	}
	~FakeOpener()
	{
		LauncherImpl::setOpener(nullptr);
	}
};

lang::String bytes( const std::string& s )
{
	return lang::String(s.c_str(), int(s.size()));
}

// A temporary folder, removed with its files.
struct TempDir
{
	std::string path;
	TempDir()
	{
		char pattern[] = "/tmp/pf-launcher-XXXXXX";
		const char* p = mkdtemp(pattern);
		if (p)
			path = p;
	}
	~TempDir()
	{
		if (path.empty())
			return;
		if (DIR* d = opendir(path.c_str()))
		{
			while (dirent* e = readdir(d))
			{
				const std::string name = e->d_name;
				if (name != "." && name != "..")
					unlink((path + "/" + name).c_str());
			}
			closedir(d);
		}
		rmdir(path.c_str());
	}
};

// Sets PATH for the scope and puts the old one back.
struct PathGuard
{
	std::string	old;
	bool		had;
	explicit PathGuard( const std::string& path )
	{
		const char* p = getenv("PATH");
		had = p != nullptr;
		old = p ? p : "";
		setenv("PATH", path.c_str(), 1);
	}
	~PathGuard()
	{
		if (had)
			setenv("PATH", old.c_str(), 1);
		else
			unsetenv("PATH");
	}
};

std::string readFile( const std::string& path )
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

} // namespace

TEST(Launcher, RefusesTextThatIsNotAnAbsoluteUrl)
{
	FakeOpener opener;
	Launcher launcher;
	const std::vector<std::string> refused =
	{
		"", "not a url", "-x", "--help", "http://a b", "http:", "1http://x", "+x:y", ":x", "example.com",
		"http://x/\n", "http://x/\ty", std::string("http://x/\0y", 10), "http://x/\x7f", "http://x/\xc3\xa4",
		"http://x/%", "http://x/%2", "http://x/%zz", "http://x/%2g", "ht tp://x", "http://x\\y", "http://x/\"y\"",
		"http://x/<y>", "http://x/{y}", "http://x/a|b", "http://x/`c`", "http://x/^", "-http://x", "\x01http://x",
		"mailto :x",
	};
	for (const std::string& text : refused)
	{
		SCOPED_TRACE(text);
		EXPECT_FALSE(LauncherImpl::isAbsoluteUrl(bytes(text)));
		EXPECT_FALSE(launcher.openURL(bytes(text)));
	}
	EXPECT_TRUE(opener.opened.empty());
}

TEST(Launcher, AcceptedUrlsReachTheOpenerUnchanged)
{
	FakeOpener opener;
	Launcher launcher;
	const std::vector<std::string> accepted =
	{
		"http://example.com/a?b=c#d",
		"mailto:x@y.z",
		"https://x/%20y",
		"http://x/a;b$(c)",
		"HTTP://EXAMPLE.COM/",
		"a:b",
		"svn+ssh://host/repo",
		"x-y.z:rest",
		"http://[::1]:80/~user/!$&'()*+,;=-._",
		"file:///tmp/a%2Fb",
	};
	for (const std::string& text : accepted)
	{
		SCOPED_TRACE(text);
		EXPECT_TRUE(LauncherImpl::isAbsoluteUrl(bytes(text)));
		EXPECT_TRUE(launcher.openURL(bytes(text)));
	}
	EXPECT_EQ(opener.opened, accepted);

	// The opener's refusal is the launcher's answer.
	opener.answer = false;
	EXPECT_FALSE(launcher.openURL("http://example.com/"));
}

TEST(Launcher, OtherServicesAreNotAvailable)
{
	FakeOpener opener;
	Launcher launcher;
	struct Delegate : public pf::LauncherDelegate {} delegate;
	launcher.setDelegate(&delegate);
	launcher.setDelegate(nullptr);
	EXPECT_FALSE(launcher.open("http://example.com/"));
	EXPECT_FALSE(launcher.open("/tmp"));
	EXPECT_FALSE(launcher.openProgram("game"));
	EXPECT_FALSE(launcher.canOpenProgram("game"));
	EXPECT_FALSE(launcher.openSMS("1", "2", "3", "4"));
	EXPECT_FALSE(launcher.openEmail("a@b.c", "s", "b"));
	EXPECT_FALSE(launcher.canOpenEmail());
	EXPECT_TRUE(opener.opened.empty());
}

// The system opener runs the first "xdg-open" on PATH with the URL as its one
// argument, without a shell: a stand-in script records its arguments.
TEST(Launcher, SystemOpenerPassesTheUrlAsOneArgument)
{
	TempDir dir;
	ASSERT_FALSE(dir.path.empty());
	const std::string out = dir.path + "/args";
	const std::string script = dir.path + "/xdg-open";
	{
		std::ofstream s(script);
		s << "#!/bin/sh\n"
		  << "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" << out << ".tmp'\n"
		  << "mv '" << out << ".tmp' '" << out << "'\n";
	}
	ASSERT_EQ(chmod(script.c_str(), 0755), 0);
	const char* oldPath = getenv("PATH");
	PathGuard path(dir.path + ":" + (oldPath ? oldPath : "/usr/bin:/bin"));

	const std::string checkedUrl = "http://x/a;b$(c)&d='f'";
	ASSERT_TRUE(LauncherImpl::isAbsoluteUrl(bytes(checkedUrl)));
	Launcher launcher;
	ASSERT_TRUE(launcher.openURL(bytes(checkedUrl)));

	// The script runs on its own; wait for its file (written whole by a rename).
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (access(out.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	ASSERT_EQ(access(out.c_str(), F_OK), 0) << "xdg-open stand-in did not run";
	// One argument, ";", "$(c)" and the quotes literal: no shell saw the URL.
	EXPECT_EQ(readFile(out), "1\n" + checkedUrl + "\n");
}

// The opener starts its program as any program starts: every signal at its
// default action and none blocked, whatever this process ignores (a save
// ignores SIGXFSZ) or blocks. Ignored actions and the mask would otherwise
// pass to the browser through exec.
TEST(Launcher, SystemOpenerStartsTheProgramWithDefaultSignals)
{
	TempDir dir;
	ASSERT_FALSE(dir.path.empty());
	const std::string out = dir.path + "/signals";
	const std::string script = dir.path + "/xdg-open";
	{
		// What the program that runs has: bash keeps the mask it starts with
		// (dash clears it) and hands both on through exec unchanged.
		std::ofstream s(script);
		s << "#!/bin/bash\n"
		  << "exec grep -E '^Sig(Ign|Blk):' /proc/self/status > '" << out << "'\n";
	}
	ASSERT_EQ(chmod(script.c_str(), 0755), 0);
	const char* oldPath = getenv("PATH");
	PathGuard path(dir.path + ":" + (oldPath ? oldPath : "/usr/bin:/bin"));

	struct sigaction ignore = {}, previous[3];
	ignore.sa_handler = SIG_IGN;
	const int ignored[] = {SIGXFSZ, SIGHUP, SIGUSR1};
	for (int i = 0; i < 3; ++i)
		ASSERT_EQ(0, sigaction(ignored[i], &ignore, &previous[i]));
	sigset_t blocked, oldMask;
	sigemptyset(&blocked);
	sigaddset(&blocked, SIGUSR2);
	sigaddset(&blocked, SIGTERM);
	ASSERT_EQ(0, pthread_sigmask(SIG_BLOCK, &blocked, &oldMask));
	const bool opened = LauncherImpl::openWithSystem("http://example.com/");
	pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
	for (int i = 0; i < 3; ++i)
		sigaction(ignored[i], &previous[i], nullptr);
	ASSERT_TRUE(opened);

	// Written by the time it holds its last line, SigIgn.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (readFile(out).find("SigIgn:") == std::string::npos && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	const std::string text = readFile(out);
	ASSERT_NE(std::string::npos, text.find("SigIgn:")) << "xdg-open stand-in did not run";
	ASSERT_EQ('\n', text.back()) << text;
	// The signals a program may use: not those between 31 and SIGRTMIN, which
	// the C library keeps for itself (and sets as it needs when it spawns).
	unsigned long long blockedMask = ~0ull, ignoredMask = ~0ull;
	std::istringstream lines(text);
	std::string name;
	while (lines >> name)
		(name == "SigBlk:" ? lines >> std::hex >> blockedMask : lines >> std::hex >> ignoredMask);
	unsigned long long usable = 0;
	for (int signal = 1; signal < NSIG; ++signal)
		if (signal < 32 || (signal >= SIGRTMIN && signal <= SIGRTMAX))
			usable |= 1ull << (signal - 1);
	EXPECT_EQ(0ull, blockedMask & usable) << std::hex << blockedMask;
	EXPECT_EQ(0ull, ignoredMask & usable) << std::hex << ignoredMask;
}

// The program gets standard input, output and error as the process was
// started with them, and /dev/null in place of a file of the process's own
// that has taken one's number since (the game's display connection, where
// it was started without standard output): what a browser writes there
// never reaches the game's connection.
TEST(Launcher, SystemOpenerGivesTheProgramNoFileOfTheProcesssOwnAsItsOutput)
{
	TempDir dir;
	ASSERT_FALSE(dir.path.empty());
	const std::string out = dir.path + "/standard";
	const std::string script = dir.path + "/xdg-open";
	{
		// Read from the shell's own descriptors, which no redirection of its has changed.
		std::ofstream s(script);
		s << "#!/bin/sh\n"
		  << "a=$(readlink /proc/$$/fd/0); b=$(readlink /proc/$$/fd/1); c=$(readlink /proc/$$/fd/2)\n"
		  << "printf '%s\\n%s\\n%s\\n' \"$a\" \"$b\" \"$c\" > '" << out << ".tmp'\n"
		  << "mv '" << out << ".tmp' '" << out << "'\n";
	}
	ASSERT_EQ(chmod(script.c_str(), 0755), 0);
	const auto ours = [] (int fd)
	{
		char target[4096];
		const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof(target));
		return n > 0 ? std::string(target, size_t(n)) : std::string();
	};
	const std::string expected = ours(0) + "\n/dev/null\n" + ours(2) + "\n";
	const std::string given = testprocess::inChild([&]
	{
		const char* oldPath = getenv("PATH");
		PathGuard path(dir.path + ":" + (oldPath ? oldPath : "/usr/bin:/bin"));
		int own[2];
		if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, own) != 0 || dup2(own[0], 1) != 1)
			return std::string("no socket in place of the output");
		if (!LauncherImpl::openWithSystem("http://example.com/"))
			return std::string("not opened");
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		while (access(out.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		return readFile(out);
	}, 60);
	EXPECT_EQ(expected, given);
}

TEST(Launcher, SystemOpenerWithoutXdgOpenFails)
{
	TempDir dir;
	ASSERT_FALSE(dir.path.empty());
	PathGuard path(dir.path);
	EXPECT_FALSE(LauncherImpl::openWithSystem("http://example.com/"));
	Launcher launcher;
	EXPECT_FALSE(launcher.openURL("http://example.com/"));
}
