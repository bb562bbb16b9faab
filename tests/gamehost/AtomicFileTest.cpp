// Replacing a file whole: writers racing on one file, names planted beside
// it, leftovers of killed writers, failures and what they say.
#include "AtomicFile.h"

#include "support/process/ChildCall.h"

#include <io/FileNotFoundException.h>
#include <lang/Debug.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pthread.h>
#include <set>
#include <signal.h>
#include <stdlib.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

class AtomicFile : public ::testing::Test
{
protected:
	std::string	m_dir;

	void SetUp() override
	{
		char pattern[] = "/tmp/atomicfile-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		m_dir = pattern;
	}

	void TearDown() override
	{
		std::error_code ignored;
		std::filesystem::remove_all(m_dir, ignored);
	}

	std::string path( const std::string& name ) const	{return m_dir + "/" + name;}

	static std::string read( const std::string& path )
	{
		std::ifstream in(path, std::ios::binary);
		if (!in)
			return "<missing>";
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	static void write( const std::string& path, const std::string& bytes )
	{
		writeFileAtomically(path.c_str(), bytes.data(), static_cast<int>(bytes.size()));
	}

	/** The names in the folder. */
	std::set<std::string> names() const
	{
		std::set<std::string> found;
		for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(m_dir))
			found.insert(e.path().filename().string());
		return found;
	}
};

} // namespace

TEST_F(AtomicFile, RacingWritersNeverFailAndReadersSeeOneWholeVersion)
{
	// Two writers (as two copies of the game saving at once) replace one
	// file with versions of their own while a reader reads it.
	const std::string target = path("settings.lua");
	const std::string versions[2] = {std::string(64 << 10, 'a'), std::string(48 << 10, 'b')};
	write(target, versions[0]);

	std::atomic<int> writing(2);
	std::atomic<int> failures(0);
	std::vector<std::thread> writers;
	for (int w = 0; w < 2; ++w)
		writers.emplace_back([&, w]
		{
			for (int i = 0; i < 100; ++i)
			{
				try
				{
					write(target, versions[w]);
				}
				catch (...)
				{
					++failures;
				}
			}
			--writing;
		});
	int reads = 0;
	int mixed = 0;
	while (writing > 0)
	{
		const std::string seen = read(target);
		if (seen != versions[0] && seen != versions[1])
			++mixed;
		++reads;
	}
	for (std::thread& t : writers)
		t.join();

	EXPECT_EQ(failures, 0);
	EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
	EXPECT_EQ(names(), std::set<std::string>{"settings.lua"});
}

TEST_F(AtomicFile, NamesPlantedBesideTheFileAreNeitherFollowedNorInTheWay)
{
	const std::string target = path("settings.lua");
	std::ofstream(path("victim")) << "keep";
	// A link where the temporary file once had a fixed name, a folder there
	// too, and what a writer killed before its rename leaves.
	std::filesystem::create_symlink(path("victim"), target + ".tmp");
	std::filesystem::create_directory(path("highscores.lua.tmp"));
	std::ofstream(path("settings.lua.0123456789abcdef.tmp")) << "partial";

	const mode_t mask = umask(022);
	write(target, "volume = 1\n");
	write(path("highscores.lua"), "level1 = 100\n");
	umask(mask);

	EXPECT_EQ(read(target), "volume = 1\n");
	EXPECT_EQ(read(path("highscores.lua")), "level1 = 100\n");
	EXPECT_EQ(read(path("victim")), "keep");
	EXPECT_TRUE(std::filesystem::is_symlink(target + ".tmp"));
	EXPECT_TRUE(std::filesystem::is_directory(path("highscores.lua.tmp")));
	EXPECT_EQ(read(path("settings.lua.0123456789abcdef.tmp")), "partial");
	EXPECT_EQ(names(), (std::set<std::string>{"highscores.lua", "highscores.lua.tmp", "settings.lua",
		"settings.lua.0123456789abcdef.tmp", "settings.lua.tmp", "victim"}));

	// A plain new file, as the C library would have made it.
	struct stat info;
	ASSERT_EQ(lstat(target.c_str(), &info), 0);
	EXPECT_TRUE(S_ISREG(info.st_mode));
	EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(AtomicFile, AnUncreatableTemporaryFileLeavesTheFileAsItWas)
{
	// A name of 250 bytes leaves no room for a temporary name beside it.
	const std::string target = path(std::string(246, 'n') + ".lua");
	std::ofstream(target) << "old";
	try
	{
		write(target, "new");
		FAIL() << "no exception";
	}
	catch (const io::FileNotFoundException& e)
	{
		const std::string message = e.getMessage().format().c_str();
		EXPECT_EQ(message.rfind("Failed to open a temporary file for " + target + " with errno ", 0), 0u) << message;
	}
	EXPECT_EQ(read(target), "old");
	EXPECT_EQ(names().size(), 1u);
}

TEST_F(AtomicFile, FailuresNameTheReasonInWordsAndLeaveTheFileAsItWas)
{
	const std::string target = path("settings.lua");
	std::ofstream(target) << "old";
	std::filesystem::create_directories(path("folder.lua/inside"));

	// The message of a write of 16 bytes, or "<none>".
	const auto message = [] (const std::string& file)
	{
		try
		{
			write(file, std::string(16, 'x'));
		}
		catch (const io::IOException& e)
		{
			return std::string(e.getMessage().format().c_str());
		}
		return std::string("<none>");
	};
	// Beyond a file-size limit of 8 bytes, with SIGXFSZ at its default, which
	// ends the process: in a process of its own.
	const std::string beyondLimit = testprocess::inChild([&]
	{
		struct rlimit limit;
		getrlimit(RLIMIT_FSIZE, &limit);
		limit.rlim_cur = 8;
		setrlimit(RLIMIT_FSIZE, &limit);
		signal(SIGXFSZ, SIG_DFL);
		return message(target);
	});
	EXPECT_EQ(beyondLimit, "Failed to write 16 bytes to " + target + " with errno 27 (File too large)");
	EXPECT_EQ(message(path("folder.lua")), "Failed to replace " + path("folder.lua") + " with errno 21 (Is a directory)");
	EXPECT_EQ(message(path("none/x.lua")),
		"Failed to open a temporary file for " + path("none/x.lua") + " with errno 2 (No such file or directory)");

	EXPECT_EQ(read(target), "old");
	EXPECT_TRUE(std::filesystem::is_directory(path("folder.lua/inside")));
	EXPECT_EQ(names(), (std::set<std::string>{"folder.lua", "settings.lua"}));
}

TEST_F(AtomicFile, AFolderThatCannotBeReadStillTakesTheFileAndOnlyTheLogSaysSo)
{
	// A folder that may be written but not read (mode 0300): the file is
	// replaced, and flushing the folder fails. As a user that mode bits hold for.
	const std::string target = path("settings.lua");
	std::ofstream(target) << "old";
	ASSERT_EQ(chmod(m_dir.c_str(), 0300), 0);
	const std::string outcome = testprocess::inChild([&]
	{
		if (!testprocess::giveUpFileAccessOverride())
			return std::string("<cannot give up file access override>");
		static std::string log;
		lang::Debug::setSink([] (const char* text, void*) {log += text;}, nullptr);
		try
		{
			write(target, "new");
		}
		catch (const io::IOException& e)
		{
			return std::string("thrown: ") + e.getMessage().format().c_str();
		}
		return "log: " + log;
	});
	chmod(m_dir.c_str(), 0700);
	if (outcome == "<cannot give up file access override>")
		GTEST_SKIP() << "this process cannot give up CAP_DAC_OVERRIDE: mode bits do not hold for it";
	EXPECT_EQ(outcome, "log: Failed to flush the folder of " + target + " with errno 13 (Permission denied)\n");
	EXPECT_EQ(read(target), "new");
	EXPECT_EQ(names(), std::set<std::string>{"settings.lua"});
}

TEST_F(AtomicFile, SavesLeaveTheFileSizeSignalAsTheyFoundIt)
{
	// SIGXFSZ's disposition is the whole process's, and the programs it
	// starts inherit it: a save may not change it, in any thread. Writes
	// within and beyond a file-size limit of 8 bytes, from a thread that
	// lets the signal through and from one that blocks it, with the
	// signal at its default, which ends the process: in a process of its
	// own, whose main thread lets the signal through meanwhile, as the
	// game's main thread does while the frame thread saves. Each line: the
	// write, the disposition after it, and whether the thread blocks the
	// signal and one is pending.
	const std::string target = path("settings.lua");
	const std::string outcome = testprocess::inChild([&]
	{
		struct rlimit limit;
		getrlimit(RLIMIT_FSIZE, &limit);
		limit.rlim_cur = 8;
		setrlimit(RLIMIT_FSIZE, &limit);
		signal(SIGXFSZ, SIG_DFL);
		sigset_t fileSize;
		sigemptyset(&fileSize);
		sigaddset(&fileSize, SIGXFSZ);
		pthread_sigmask(SIG_UNBLOCK, &fileSize, nullptr);
		std::string told;
		std::thread saver([&]
		{
			for (const bool blocked : {false, true})
			{
				pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &fileSize, nullptr);
				for (const size_t size : {4, 16})
				{
					try
					{
						write(target, std::string(size, 'x'));
						told += "written";
					}
					catch (const io::IOException& e)
					{
						told += e.getMessage().format().c_str();
					}
					struct sigaction now;
					sigaction(SIGXFSZ, nullptr, &now);
					sigset_t mask, pending;
					pthread_sigmask(SIG_BLOCK, nullptr, &mask);
					sigpending(&pending);
					told += std::string(now.sa_handler == SIG_DFL ? ", default" : ", changed") +
						(sigismember(&mask, SIGXFSZ) ? ", blocked" : "") + (sigismember(&pending, SIGXFSZ) ? ", pending" : "") +
						"\n";
				}
			}
		});
		saver.join();
		return told;
	});
	const std::string tooLarge = "Failed to write 16 bytes to " + target + " with errno 27 (File too large)";
	EXPECT_EQ(outcome, "written, default\n" + tooLarge + ", default\nwritten, default, blocked\n" + tooLarge +
		", default, blocked\n");
	EXPECT_EQ(read(target), "xxxx");
	EXPECT_EQ(names(), std::set<std::string>{"settings.lua"});
}
