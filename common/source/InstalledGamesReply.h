#ifndef INSTALLEDGAMESREPLY_H
#define INSTALLEDGAMESREPLY_H

#include <lang/String.h>

#include <atomic>
#include <memory>

/**
 * The reply of one online installed-games check: written by its worker
 * thread, read by the frame thread. The worker stores the text and then
 * sets the ready flag with release ordering; the frame reads the text only
 * after it has seen the flag with acquire ordering, so the text is complete
 * then. Shared through std::shared_ptr by the worker and the host: a host
 * that is gone, or that started a newer check, has simply dropped its
 * reference, and the worker finishes into a record that nobody reads.
 */
class InstalledGamesReply
{
public:
	/** Bodies longer than this end the check like a read failure. */
	static constexpr int	MAX_BODY = 1024 * 1024;

	/**
	 * Milliseconds that one check may take in all: the host name's lookup,
	 * connecting (itself limited to net::InetSocket::connectTimeLimit()),
	 * the request, the reply's head and its body. A check that runs out of
	 * time ends like a read failure.
	 */
	static constexpr int	TIME_LIMIT = 30000;

	/** A record for the list at url, not ready, whose check may take timeLimit milliseconds. */
	explicit InstalledGamesReply( const lang::String& url, int timeLimit = TIME_LIMIT );

	const lang::String&	url() const					{return m_url;}

	int					timeLimit() const			{return m_timeLimit;}

	/** True once the reply text is complete (acquire). */
	bool				ready() const				{return m_ready.load(std::memory_order_acquire);}

	/** The body of the reply as received; read it only after ready() was true. */
	const lang::String&	text() const				{return m_text;}

	/** True once the worker has finished, successfully or not (acquire). */
	bool				finished() const			{return m_finished.load(std::memory_order_acquire);}

	/** True while the worker has neither stored a reply nor given up. */
	bool				pending() const				{return !ready() && !finished();}

	/**
	 * The worker's body: an HTTP GET of url() on port 80 without a user
	 * agent; the body of any reply (the status is not examined), up to
	 * MAX_BODY bytes, becomes the text and the record ready. A connection,
	 * read, size or time failure (all within timeLimit()) writes "Failed
	 * to load possible installed apps\n" to the debug log and leaves the
	 * record not ready. Never throws.
	 * self is this record: the worker's reference, held while it runs.
	 */
	void				fetch( const std::shared_ptr<InstalledGamesReply>& self );

private:
	const lang::String	m_url;
	const int			m_timeLimit;
	lang::String		m_text;
	std::atomic<bool>	m_ready;
	std::atomic<bool>	m_finished;

	InstalledGamesReply( const InstalledGamesReply& ) = delete;
	InstalledGamesReply& operator=( const InstalledGamesReply& ) = delete;
};

#endif
