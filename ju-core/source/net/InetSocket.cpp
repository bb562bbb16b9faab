#include <net/InetSocket.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <errno.h>
#include <netdb.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>
#include <unistd.h>

namespace net
{

InetSocket::InetSocket() :
	m_socket( ::socket(AF_INET, SOCK_STREAM, 0) ),
	m_connected( false )
{
}

InetSocket::~InetSocket()
{
	if ( m_socket >= 0 )
		::close( m_socket );
}

void InetSocket::connect( const lang::String& host, unsigned short port )
{
	char service[16];
	snprintf( service, sizeof(service), "%d", int(port) );

	struct addrinfo hints;
	memset( &hints, 0, sizeof(hints) );
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_STREAM;

	struct addrinfo* list = 0;
	if ( ::getaddrinfo( host.c_str(), service, &hints, &list ) != 0 || !list )
	{
		if ( list )
			::freeaddrinfo( list );
		lang::throwError( lang::Exception( lang::Format("Failed to resolve address for {0}", host) ) );
	}

	if ( m_socket >= 0 )
		::close( m_socket );
	m_socket = ::socket( list->ai_family, list->ai_socktype, list->ai_protocol );
	if ( m_socket < 0 )
	{
		::freeaddrinfo( list );
		lang::throwError( lang::Exception( lang::Format("Failed to create sockey to {0}", host) ) );
	}

	for ( struct addrinfo* a = list ; a ; a = a->ai_next )
	{
		int rc;
		do
		{
			rc = ::connect( m_socket, a->ai_addr, a->ai_addrlen );
		} while ( rc != 0 && errno == EINTR );
		if ( rc == 0 )
		{
			::freeaddrinfo( list );
			setTimeout( 10000 );
			m_connected = true;
			return;
		}
	}
	::freeaddrinfo( list );
	lang::throwError( lang::Exception( lang::Format("Could not connect to host {0}", host) ) );
}

void InetSocket::setTimeout( int ms )
{
	struct timeval tv;
	tv.tv_sec = ms / 1000;
	tv.tv_usec = (ms % 1000) * 1000;
	::setsockopt( m_socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv) );
	::setsockopt( m_socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv) );
}

int InetSocket::send( const char* data, int size )
{
	if ( !m_connected )
		lang::throwError( lang::Exception( lang::Format("Trying to send to unconnected socket") ) );
	ssize_t rc;
	do
	{
		// MSG_NOSIGNAL: a closed peer is an error, not a SIGPIPE
		rc = ::send( m_socket, data, size_t(size > 0 ? size : 0), MSG_NOSIGNAL );
	} while ( rc < 0 && errno == EINTR );
	if ( rc < 0 )
		lang::throwError( lang::Exception( lang::Format("Send failed, error: {0}", errno) ) );
	return int(rc);
}

int InetSocket::recv( char* buffer, int size )
{
	if ( !m_connected )
		lang::throwError( lang::Exception( lang::Format("Trying to recv from unconnected socket") ) );
	ssize_t rc;
	do
	{
		rc = ::recv( m_socket, buffer, size_t(size > 0 ? size : 0), 0 );
	} while ( rc < 0 && errno == EINTR );
	if ( rc < 0 )
		lang::throwError( lang::Exception( lang::Format("Receive failed, error: {0}", errno) ) );
	return int(rc);
}


} // net
