/*
 * Gives access to a connected socket whose send and recv repeat partial transfers until the
 * requested size is reached or the socket reports zero or an error.
 */
#include <net/InetStream.h>

namespace net
{

InetStream::InetStream( const lang::String& host, unsigned short port, int timeLimit )
{
	m_socket.setTimeLimit( timeLimit );
	m_socket.connect( host, port );
}

int InetStream::send( const char* data, int size )
{
	int sent = 0;
	int rc = 0;
	while ( sent < size )
	{
		rc = m_socket.send( data + sent, size - sent );
		if ( rc <= 0 )
			break;
		sent += rc;
	}
	return rc;
}

int InetStream::recv( char* buffer, int size )
{
	int received = 0;
	while ( received < size )
	{
		int rc = m_socket.recv( buffer + received, size - received );
		if ( rc <= 0 )
			break;
		received += rc;
	}
	// A count below size means the socket stopped early; the bytes that did arrive are still in
	// buffer.
	return received;
}


} // net
