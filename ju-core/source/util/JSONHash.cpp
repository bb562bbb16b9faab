/*
 * Computes a hash of a JSON document from visitor calls. Each value is turned into a text made of
 * its path and its content, and the hashes of these texts are summed, so the order of an object's
 * members does not matter. The stack holds the path and next array index of each open container,
 * so start and end calls must be paired.
 */
#include <util/JSONHash.h>
#include <stdio.h>

namespace util
{

JSONHash::JSONHash() :
	m_hash( 0 )
{
}

unsigned JSONHash::hashText( const lang::String& text )
{
	// Unsigned arithmetic wraps on overflow, which is well defined. "ab" gives 97 * 31 + 98 =
	// 3105.
	unsigned h = 0;
	const unsigned char* p = (const unsigned char*)text.c_str();
	for ( int i = 0 ; i < text.length() ; ++i )
		h = h * 31u + p[i];
	return h;
}

lang::String JSONHash::item( const char* name )
{
	// Makes sure that there is a top entry even when a value arrives before start().
	if ( m_stack.size() == 0 )
		m_stack.add( State() );
	State& top = m_stack[m_stack.size()-1];
	lang::String text( top.path );
	// Position -1 marks an object, whose members are told apart by name; in an array the running
	// index is used instead. The first element of array "a", if true, is hashed as "a0true".
	if ( top.position == -1 )
	{
		if ( name )
			text += name;
	}
	else
	{
		char buf[32];
		snprintf( buf, sizeof(buf), "%.16g", double(top.position) );
		text += buf;
		top.position += 1;
	}
	return text;
}

void JSONHash::add( const lang::String& text )
{
	m_hash += hashText( text );
}

void JSONHash::push( const lang::String& path, int position )
{
	State s;
	s.path = path;
	s.position = position;
	m_stack.add( s );
}

void JSONHash::pop()
{
	if ( m_stack.size() > 0 )
		m_stack.resize( m_stack.size() - 1 );
}

void JSONHash::visit( const char* name, const char* value )
{
	lang::String text = item( name );
	text += value ? value : "";
	add( text );
}

void JSONHash::visit( const char* name, double value )
{
	lang::String text = item( name );
	char buf[64];
	snprintf( buf, sizeof(buf), "%.16g", value );
	text += buf;
	add( text );
}

void JSONHash::visit( const char* name, bool value )
{
	lang::String text = item( name );
	text += value ? "true" : "false";
	add( text );
}

void JSONHash::visit( const char* name )
{
	item( name ); // a null counts as absent, but takes its array position
}

void JSONHash::startObject( const char* name )
{
	lang::String text = item( name );
	add( text );
	push( text, -1 );
}

void JSONHash::endObject()
{
	pop();
}

void JSONHash::startArray( const char* name )
{
	// Has to run before push, because the name or index belongs to the enclosing container.
	lang::String text = item( name );
	add( text );
	push( text, 0 );
}

void JSONHash::endArray()
{
	pop();
}

void JSONHash::start()
{
	push( lang::String(), -1 );
}

void JSONHash::end()
{
	pop();
}


} // util
