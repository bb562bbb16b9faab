/*
 * Builds compact JSON text from visitor calls. Every value first passes through element, which
 * writes the separating comma and the quoted name, and then appends its own text. The stack holds
 * one flag per open container telling whether it already has an entry, so each start call needs
 * its matching end call. For example start, visit("a", 1.0), visit("b", true), end gives
 * {"a":1,"b":true}.
 */
#include <util/JSONWriter.h>
#include <stdio.h>

namespace util
{

JSONWriter::JSONWriter()
{
}

void JSONWriter::element( const char* name )
{
	if ( m_stack.size() > 0 )
	{
		// A reference, so that setting it below changes the stack entry itself.
		bool& used = m_stack[m_stack.size()-1];
		if ( used )
			m_text += ',';
		else
			used = true;
	}
	// Array elements come with a null name and get no key.
	if ( name )
	{
		m_text += '"';
		writeEscaped( name );
		m_text += "\":";
	}
}

void JSONWriter::writeEscaped( const char* text )
{
	// Unsigned, so that UTF-8 bytes from 0x80 up count as ordinary characters and are copied
	// unchanged.
	const unsigned char* p = (const unsigned char*)text;
	for (;;)
	{
		// copy the run of bytes that need no escape in one piece
		const unsigned char* run = p;
		// The terminating zero is below 0x20 and therefore also ends the run.
		while ( *p >= 0x20 && *p != '"' && *p != '/' && *p != '\\' )
			++p;
		if ( p > run )
			m_text.append( (const char*)run, unsigned(p - run) );
		unsigned char c = *p;
		if ( !c )
			break;
		++p;
		switch ( c )
		{
		case '\b':	m_text += "\\b"; break;
		case '\t':	m_text += "\\t"; break;
		case '\n':	m_text += "\\n"; break;
		case '\f':	m_text += "\\f"; break;
		case '\r':	m_text += "\\r"; break;
		case '"':	m_text += "\\\""; break;
		case '/':	m_text += "\\/"; break;
		case '\\':	m_text += "\\\\"; break;
		default:
			{
				char buf[8];
				snprintf( buf, sizeof(buf), "\\u%04x", c );
				m_text += buf;
			}
			break;
		}
	}
}

void JSONWriter::pop()
{
	if ( m_stack.size() > 0 )
		m_stack.resize( m_stack.size() - 1 );
}

void JSONWriter::visit( const char* name, const char* value )
{
	element( name );
	m_text += '"';
	writeEscaped( value ? value : "" );
	m_text += '"';
}

void JSONWriter::visit( const char* name, double value )
{
	element( name );
	char buf[64];
	snprintf( buf, sizeof(buf), "%.16g", value );
	m_text += buf;
}

void JSONWriter::visit( const char* name, bool value )
{
	element( name );
	m_text += value ? "true" : "false";
}

void JSONWriter::visit( const char* name )
{
	element( name );
	m_text += "null";
}

void JSONWriter::startObject( const char* name )
{
	// Must come before the push: the comma depends on the parent's flag, while the new container
	// begins with an unused one.
	element( name );
	m_text += '{';
	m_stack.add( false );
}

void JSONWriter::endObject()
{
	m_text += '}';
	pop();
}

void JSONWriter::startArray( const char* name )
{
	element( name );
	m_text += '[';
	m_stack.add( false );
}

void JSONWriter::endArray()
{
	m_text += ']';
	pop();
}

void JSONWriter::start()
{
	m_text += '{';
	m_stack.add( false );
}

void JSONWriter::end()
{
	m_text += '}';
	pop();
}


} // util
