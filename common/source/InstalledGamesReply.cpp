#include "InstalledGamesReply.h"

#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <net/HttpFileInputStream.h>

#include <string>

InstalledGamesReply::InstalledGamesReply( const lang::String& url, int timeLimit ) :
	m_url(url),
	m_timeLimit(timeLimit),
	m_text(),
	m_ready(false),
	m_finished(false)
{
}

void InstalledGamesReply::fetch( const std::shared_ptr<InstalledGamesReply>& self )
{
	// self is this record; the reference keeps it alive while the worker
	// runs, whatever the host does meanwhile.
	(void)self;
	try
	{
		// The time limit covers the connection, the head and the body: a
		// server that trickles its reply cannot hold the worker longer.
		net::HttpFileInputStream in(m_url, "", m_timeLimit);

		// The body is read up to the declared length or the end of the
		// connection, but never beyond MAX_BODY bytes: the server is not
		// trusted to send a list of sensible size.
		if (in.available() > MAX_BODY)
			lang::throwError(lang::Exception(lang::Format("Reply of {0} bytes is too large", in.available())));
		std::string body;
		char block[4096];
		for (;;)
		{
			const int n = in.read(block, int(sizeof(block)));
			if (n <= 0)
				break;
			if (body.size() + size_t(n) > size_t(MAX_BODY))
				lang::throwError(lang::Exception(lang::Format("Reply is larger than {0} bytes", MAX_BODY)));
			body.append(block, size_t(n));
		}

		m_text = lang::String(body.data(), int(body.size()));
		m_ready.store(true, std::memory_order_release);
	}
	catch (...)
	{
		lang::Debug::printf("Failed to load possible installed apps\n");
	}
	m_finished.store(true, std::memory_order_release);
}
