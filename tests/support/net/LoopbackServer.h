#ifndef TESTS_SUPPORT_NET_LOOPBACKSERVER_H
#define TESTS_SUPPORT_NET_LOOPBACKSERVER_H

// A one-connection HTTP server on port 80 of a numeric loopback address
// (127.0.0.x) for tests of HTTP clients. Header-only; POSIX sockets.
//
// Listening on port 80 needs the right to bind low ports: tests skip when
// the server cannot listen (REQUIRE_LOOPBACK_SERVER). Give every test its
// own address, distinct from the addresses of the other test programs, as
// ctest runs them in parallel.
//
//   LoopbackServer server("127.0.0.21", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
//   REQUIRE_LOOPBACK_SERVER(server);
//   ... connect to http://127.0.0.21/x ...
//   EXPECT_EQ(server.request(), "GET /x HTTP/1.1\r\n...");
//
// For clients' time limits it can also send its reply slowly (Trickle: one
// byte at a time with a pause after each) or never answer a connection at all
// (Unanswered). Its descriptors are closed on exec, as the clients' are.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace nettest
{

/**
 * Accepts one connection, records the request head (up to the blank line),
 * sends the scripted reply and closes. With hold set it then keeps the
 * connection open, saying nothing more, until the client closes it or the
 * test calls release() (or the server is destroyed).
 */
class LoopbackServer
{
public:
	/** Sending paced: the reply's first `from` bytes at once, then one byte every `millis` milliseconds. */
	struct Trickle
	{
		int		millis;
		size_t	from;
	};

	/** No connection is ever answered (see the constructor). */
	struct Unanswered
	{
	};

	LoopbackServer( const char* address, const std::string& reply, bool hold = false ) :
		LoopbackServer(address, reply, hold, Trickle{0, 0})
	{
	}

	/**
	 * Sends the reply paced as trickle says (and stops when the client has
	 * gone or the test releases the server), then closes.
	 */
	LoopbackServer( const char* address, const std::string& reply, Trickle trickle ) :
		LoopbackServer(address, reply, false, trickle)
	{
	}

	/**
	 * Listens, but its queue of connections is full from the start (a
	 * backlog of 0 and one connection of its own, never accepted): a
	 * client's connection attempt gets no answer at all, as from a host
	 * that drops it, until the client gives up.
	 */
	LoopbackServer( const char* address, Unanswered ) :
		m_listen(-1), m_ok(false), m_hold(false), m_trickle{0, 0}, m_client(-1), m_released(false), m_requestDone(false)
	{
		sockaddr_in addr = {};
		m_ok = listenOn(address, 0, &addr);
		m_client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		m_ok = m_ok && m_client >= 0 && ::connect(m_client, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
	}

	~LoopbackServer()
	{
		release();
		if (m_thread.joinable())
		{
			::shutdown(m_listen, SHUT_RDWR);
			m_thread.join();
		}
		else if (m_client >= 0)
		{
			// the unanswered server's own waiting connection
			::close(m_client);
		}
		if (m_listen >= 0)
			::close(m_listen);
	}

	/** The server listens. */
	bool ok() const	{return m_ok;}

	/** The request head, after the connection was served and closed (waits for that). */
	std::string request()
	{
		if (m_thread.joinable())
			m_thread.join();
		return m_request;
	}

	/** Bytes of the reply sent, after the connection was served and closed (waits for that). */
	size_t sent()
	{
		if (m_thread.joinable())
			m_thread.join();
		return m_sent;
	}

	/**
	 * Waits up to seconds until the whole request head has arrived and the
	 * reply has gone out (when trickling, the part sent at once); true when
	 * it has. A held server may then be released without losing its reply.
	 */
	bool waitForRequest( double seconds )
	{
		std::unique_lock<std::mutex> lock(m_mutex);
		return m_changed.wait_for(lock, std::chrono::duration<double>(seconds), [this] {return m_requestDone;});
	}

	/**
	 * Ends the hold or the trickle: the connection is closed now (or right
	 * after it is accepted), cutting off whatever of the reply has not been
	 * sent yet; waitForRequest first to have the reply out.
	 */
	void release()
	{
		{
			std::lock_guard<std::mutex> lock(m_mutex);
			m_released = true;
			if (m_client >= 0)
				::shutdown(m_client, SHUT_RDWR);
		}
		m_changed.notify_all();
	}

private:
	int						m_listen;
	bool					m_ok;
	std::string				m_reply;
	bool					m_hold;
	Trickle					m_trickle;
	std::string				m_request;
	size_t					m_sent = 0;
	std::thread				m_thread;
	/** Guards m_client, m_released, m_request and m_requestDone (set once the request is served). */
	std::mutex				m_mutex;
	int						m_client;
	bool					m_released;
	std::condition_variable	m_changed;
	bool					m_requestDone;

	LoopbackServer( const char* address, const std::string& reply, bool hold, Trickle trickle ) :
		m_listen(-1), m_ok(false), m_reply(reply), m_hold(hold), m_trickle(trickle), m_client(-1), m_released(false),
		m_requestDone(false)
	{
		sockaddr_in addr = {};
		m_ok = listenOn(address, 1, &addr);
		if (m_ok)
			m_thread = std::thread([this] { serve(); });
	}

	bool listenOn( const char* address, int backlog, sockaddr_in* addr )
	{
		m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		int one = 1;
		::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
		addr->sin_family = AF_INET;
		addr->sin_port = htons(80);
		::inet_pton(AF_INET, address, &addr->sin_addr);
		return m_listen >= 0 && ::bind(m_listen, reinterpret_cast<sockaddr*>(addr), sizeof(*addr)) == 0 &&
			::listen(m_listen, backlog) == 0;
	}

	/** Sends size bytes; false when the client has gone. */
	static bool sendAll( int c, const char* data, size_t size )
	{
		size_t sent = 0;
		while (sent < size)
		{
			const ssize_t n = ::send(c, data + sent, size - sent, MSG_NOSIGNAL);
			if (n <= 0)
				return false;
			sent += size_t(n);
		}
		return true;
	}

	/**
	 * Sends the reply, paced when trickling; counts what was sent. The
	 * request counts as served (waitForRequest) once the part sent at once
	 * is out, or could not be sent: a test that releases the server after
	 * waitForRequest never cuts that part off.
	 */
	void sendReply( int c )
	{
		const size_t burst = m_trickle.millis > 0 ? std::min(m_trickle.from, m_reply.size()) : m_reply.size();
		const bool sent = sendAll(c, m_reply.data(), burst);
		{
			std::lock_guard<std::mutex> lock(m_mutex);
			m_requestDone = true;
		}
		m_changed.notify_all();
		if (!sent)
			return;
		m_sent = burst;
		while (m_sent < m_reply.size())
		{
			{
				std::unique_lock<std::mutex> lock(m_mutex);
				if (m_changed.wait_for(lock, std::chrono::milliseconds(m_trickle.millis), [this] {return m_released;}))
					return;
			}
			if (!sendAll(c, m_reply.data() + m_sent, 1))
				return;
			++m_sent;
		}
	}

	void serve()
	{
		const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
		if (c < 0)
			return;
		{
			std::lock_guard<std::mutex> lock(m_mutex);
			m_client = c;
			if (m_released)
				::shutdown(c, SHUT_RDWR);
		}
		std::string request;
		char ch;
		while (request.size() < 4 || request.compare(request.size() - 4, 4, "\r\n\r\n"))
		{
			if (::recv(c, &ch, 1, 0) != 1)
				break;
			request += ch;
		}
		{
			std::lock_guard<std::mutex> lock(m_mutex);
			m_request = request;
		}

		sendReply(c);
		// hold: say nothing more until the client gives up or the test
		// releases (which shuts the connection down, ending the recv)
		while (m_hold && ::recv(c, &ch, 1, 0) > 0)
		{
		}
		std::lock_guard<std::mutex> lock(m_mutex);
		m_client = -1;
		::close(c);
	}
};

} // nettest

#define REQUIRE_LOOPBACK_SERVER( s ) if (!(s).ok()) GTEST_SKIP() << "cannot listen on port 80 (not root?)"

#endif
