#ifndef TESTS_SUPPORT_NET_FAKERESOLVER_H
#define TESTS_SUPPORT_NET_FAKERESOLVER_H

// A host name resolver for the sockets of the test process
// (net::InetSocket::setResolver), installed while the object lives. Names
// given to it resolve at once to their numeric loopback addresses; any other
// name is asked of a name server that never answers: the lookup waits until
// the resolver is destroyed (at most a minute) and then finds nothing.
//
//   FakeResolver resolver({{"games.example.test", "127.0.0.91"}});
//   ... connect to http://games.example.test/x or http://silent.example.test/x ...
//   EXPECT_EQ(resolver.asked(), (std::vector<std::string>{"games.example.test", ...}));
//
// Header-only. One at a time per process.

#include <net/InetSocket.h>

#include <netdb.h>
#include <string.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace nettest
{

class FakeResolver
{
public:
	explicit FakeResolver( const std::map<std::string, std::string>& names = {} )
	{
		State& s = state();
		{
			std::lock_guard<std::mutex> lock(s.mutex);
			s.names = names;
			s.asked.clear();
		}
		net::InetSocket::setResolver(&resolve);
	}

	/** Restores the system's resolver and lets every waiting lookup go (finding nothing). */
	~FakeResolver()
	{
		net::InetSocket::setResolver(nullptr);
		State& s = state();
		{
			std::lock_guard<std::mutex> lock(s.mutex);
			++s.generation;
			s.names.clear();
		}
		s.released.notify_all();
	}

	/** The names looked up so far, in order. */
	std::vector<std::string> asked() const
	{
		State& s = state();
		std::lock_guard<std::mutex> lock(s.mutex);
		return s.asked;
	}

private:
	struct State
	{
		std::mutex							mutex;
		std::condition_variable				released;
		// counts the resolvers destroyed: a lookup waits until it changes
		int									generation = 0;
		std::map<std::string, std::string>	names;
		std::vector<std::string>			asked;
	};

	// Never destroyed: a lookup thread that the sockets stopped waiting for
	// may still use it while the process ends.
	static State& state()
	{
		static State* s = new State;
		return *s;
	}

	static int resolve( const char* host, const char* service, const struct addrinfo* hints, struct addrinfo** result )
	{
		State& s = state();
		std::string address;
		{
			std::unique_lock<std::mutex> lock(s.mutex);
			s.asked.push_back(host);
			const std::map<std::string, std::string>::const_iterator known = s.names.find(host);
			if (known == s.names.end())
			{
				const int generation = s.generation;
				s.released.wait_for(lock, std::chrono::seconds(60), [&s, generation] {return s.generation != generation;});
				return EAI_AGAIN;
			}
			address = known->second;
		}
		struct addrinfo numeric;
		memset(&numeric, 0, sizeof(numeric));
		numeric.ai_family = hints ? hints->ai_family : AF_UNSPEC;
		numeric.ai_socktype = hints ? hints->ai_socktype : 0;
		numeric.ai_flags = AI_NUMERICHOST;
		return ::getaddrinfo(address.c_str(), service, &numeric, result);
	}

	FakeResolver( const FakeResolver& ) = delete;
	FakeResolver& operator=( const FakeResolver& ) = delete;
};

} // nettest

#endif
