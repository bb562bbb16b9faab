/*
 * Parses text of the form "key = value", with pairs ended by a line feed or ';', and answers typed
 * lookups. reset strips the comments, walks the text with ConstIterator and stores the pairs
 * sorted by key, so that find can use a binary search. The iterator and most getters put their
 * text into the shared m_scratch, so a pointer they return holds only until the next lookup or
 * iterator step on the same parser.
 */
#include <io/PropertyParser.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <algorithm>
#include <float.h>
#include <math.h>
#include <string.h>

namespace io
{

namespace
{

inline bool isWhite( char c )
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline char lower( char c )
{
	return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// byte-wise unsigned compare, shorter first on a common prefix
int compareKeys( const char* a, int alen, const char* b, int blen )
{
	int n = alen < blen ? alen : blen;
	int c = n > 0 ? memcmp( a, b, n ) : 0;
	if ( c != 0 )
		return c;
	return alen - blen;
}

// Converting a double beyond the float range is undefined in C++, so such values become infinities
// here. NaN fails both tests and is converted as NaN.
float toFloat( double d )
{
	if ( d > FLT_MAX )
		return HUGE_VALF;
	if ( d < -FLT_MAX )
		return -HUGE_VALF;
	return float(d);
}

} // namespace


// Orders by key alone, with the same comparison that find uses; the two must agree or the binary
// search breaks.
bool PropertyParser::Pair::operator<( const Pair& other ) const
{
	return compareKeys( key.c_str(), key.length(), other.key.c_str(), other.key.length() ) < 0;
}


PropertyParser::ConstIterator::ConstIterator() :
	m_parser( 0 ),
	m_position( 0 ),
	m_line( -1 )
{
}

PropertyParser::ConstIterator::ConstIterator( const PropertyParser* parser, int position, int line ) :
	m_parser( parser ),
	m_position( position ),
	m_line( line )
{
}

// The line is left out of the comparison, as it serves error messages only.
bool PropertyParser::ConstIterator::operator!=( const ConstIterator& other ) const
{
	return m_position != other.m_position || m_parser != other.m_parser;
}

// The text lives in the parser and not in the iterator, so two iterators on one parser both show
// the pair parsed last.
const char* PropertyParser::ConstIterator::key() const
{
	return m_parser->m_scratch.data();
}

const char* PropertyParser::ConstIterator::value() const
{
	const char* k = m_parser->m_scratch.data();
	// m_scratch holds the key, a zero, the value and a zero, so the value starts just past the
	// key's terminator.
	return k + strlen(k) + 1;
}

// Parses the next pair into m_scratch and moves behind it. For "Size = 4 ; b=2" the first step
// stores "size" and "4" and stops after the ';'. Keys are lowercased, while values keep their
// case.
PropertyParser::ConstIterator& PropertyParser::ConstIterator::operator++()
{
	const PropertyParser* parser = m_parser;
	if ( !parser )
		return *this;

	const char* t = parser->m_text.c_str();
	const int len = parser->m_length;
	int pos = m_position;
	int line = m_line;

	// white space and comment lines
	for (;;)
	{
		while ( pos < len && isWhite(t[pos]) )
		{
			if ( t[pos] == '\n' )
				++line;
			++pos;
		}
		if ( pos + 1 < len && t[pos] == '-' && t[pos+1] == '-' )
		{
			while ( pos < len && t[pos] != '\n' )
				++pos;
			if ( pos < len )
			{
				++pos;
				++line;
			}
			continue;
		}
		break;
	}
	if ( pos >= len || t[pos] == 0 )
	{
		*this = ConstIterator();
		// A default iterator equals end(), which is what stops a loop at the end of the text.
		return *this;
	}

	lang::Array<char>& s = parser->m_scratch;
	s.clear();

	// key
	while ( pos < len && !isWhite(t[pos]) && t[pos] != '=' )
		s.add( lower(t[pos++]) );
	s.add( 0 );

	while ( pos < len && isWhite(t[pos]) )
	{
		if ( t[pos] == '\n' )
			++line;
		++pos;
	}
	if ( pos >= len || t[pos] != '=' )
	{
		// A key with no '=' behind it is an error, even at the end of the text.
		lang::throwError( IOException( lang::Format( "Missing \"{0}=<value>\" on line {1} of property set \"{2}\":\n{3}",
			lang::String(s.data()), line, parser->m_name, parser->m_text ) ) );
	}
	++pos;
	while ( pos < len && isWhite(t[pos]) )
	{
		if ( t[pos] == '\n' )
			++line;
		++pos;
	}

	// value up to a line feed or ';', without trailing white space
	const int valueStart = s.size();
	while ( pos < len && t[pos] != '\n' && t[pos] != ';' )
		s.add( t[pos++] );
	int end = s.size();
	while ( end > valueStart && isWhite(s[end-1]) )
		--end;
	s.resize( end );
	s.add( 0 );

	// a ';' separates pairs
	if ( pos < len && t[pos] == ';' )
		++pos;

	m_position = pos;
	m_line = line;
	return *this;
}


PropertyParser::PropertyParser() :
	m_length( 0 )
{
}

PropertyParser::PropertyParser( const lang::String& text, const lang::String& name ) :
	m_length( 0 )
{
	reset( text, name );
}

// Replaces the whole content. If a pair is malformed the exception is passed on with m_pairs
// empty, so later lookups find nothing instead of half a set.
void PropertyParser::reset( const lang::String& text, const lang::String& name )
{
	// remove comments: "--" up to the line end and the white space after it
	m_scratch.clear();
	const char* s = text.c_str();
	const int n = text.length();
	for ( int i = 0 ; i < n && s[i] ; )
	{
		if ( s[i] == '-' && i + 1 < n && s[i+1] == '-' )
		{
			while ( i < n && s[i] && s[i] != '\n' )
				++i;
			while ( i < n && isWhite(s[i]) )
				++i;
			continue;
		}
		m_scratch.add( s[i++] );
	}
	m_scratch.add( 0 );

	lang::String comments( m_scratch.data() );
	m_text = comments;
	m_length = m_text.length();
	lang::String setName( name );
	m_name = setName;
	m_scratch.clear();
	m_pairs.clear();

	try
	{
		// begin() has already parsed the first pair, so the body can read it at once. Key and
		// value are taken before ++it overwrites m_scratch.
		for ( ConstIterator it = begin() ; it != end() ; ++it )
		{
			Pair pair;
			pair.key = it.key();
			pair.value = it.value();
			m_pairs.add( pair );
		}
	}
	catch ( ... )
	{
		m_pairs.clear();
		throw;
	}

	// The sort must be stable: equal keys keep their text order, which find relies on to return
	// the latest one.
	if ( m_pairs.size() > 1 )
		std::stable_sort( m_pairs.begin(), m_pairs.end() );
}

// Returns the index of the pair, or -1. Stored keys are lowercase and the comparison is exact, so
// a key passed with capitals A to Z is not found.
int PropertyParser::find( const char* key ) const
{
	const int klen = int(strlen(key));
	// upper bound: the last pair of equal keys is the one latest in the text
	int lo = 0;
	int hi = m_pairs.size();
	// For "a=1;a=2" the search for "a" ends with lo = 2, so the pair at index 1, with value "2",
	// is the answer.
	while ( lo < hi )
	{
		int mid = (lo + hi) / 2;
		const Pair& p = m_pairs[mid];
		if ( compareKeys( key, klen, p.key.c_str(), p.key.length() ) < 0 )
			hi = mid;
		else
			lo = mid + 1;
	}
	if ( lo > 0 )
	{
		const Pair& p = m_pairs[lo-1];
		if ( p.key.length() == klen && !memcmp(p.key.c_str(), key, klen) )
			return lo - 1;
	}
	return -1;
}

// Copies the value and a terminator into out. If the key is missing, out is left unchanged.
bool PropertyParser::get( const char* key, lang::Array<char>& out ) const
{
	int i = find( key );
	if ( i < 0 )
		return false;
	const lang::String& v = m_pairs[i].value;
	out.resize( v.length() + 1 );
	if ( v.length() > 0 )
		memcpy( out.data(), v.c_str(), v.length() );
	out[v.length()] = 0;
	return true;
}

// Returns null for a missing key, which differs from an empty value. The result points into
// m_scratch, so copy it before calling another getter.
const char* PropertyParser::getString( const char* key ) const
{
	if ( !get( key, m_scratch ) )
		return 0;
	return m_scratch.data();
}

// Goes through getString and so overwrites m_scratch, ending the life of a pointer obtained
// earlier.
bool PropertyParser::hasKey( const char* key ) const
{
	return getString( key ) != 0;
}

bool PropertyParser::getBoolean( const char* key ) const
{
	if ( !get( key, m_scratch ) )
		lang::throwError( IOException( lang::Format( "Failed to parse boolean, no key {0} in \"{1}\"", key, m_name ) ) );
	// Lowered in place so that "Yes" or "TRUE" match the words below.
	toLowerCase( m_scratch );
	const char* v = m_scratch.data();
	if ( !strcmp(v, "enabled") || !strcmp(v, "true") || !strcmp(v, "1") || !strcmp(v, "yes") )
		return true;
	if ( !strcmp(v, "disabled") || !strcmp(v, "false") || !strcmp(v, "0") || !strcmp(v, "no") )
		return false;
	lang::throwError( IOException( lang::Format( "Failed to parse boolean {0} from \"{1}\"", key, m_name ) ) );
}

// Leaves the value's text in m_scratch, where the numeric getters scan it right after this call.
void PropertyParser::requireNumber( const char* key ) const
{
	if ( !get( key, m_scratch ) )
		lang::throwError( IOException( lang::Format( "Failed to parse number, no key {0} in \"{1}\"", key, m_name ) ) );
}

// The range is tested before the cast, since converting an out-of-range double to int is
// undefined. Then "2.5" fails because int(d) is 2, while "3.0" is accepted as 3.
int PropertyParser::getInt( const char* key ) const
{
	requireNumber( key );
	int error = 0;
	double d = lang::String::scanDouble( m_scratch.data(), 0, &error );
	if ( error )
		lang::throwError( IOException( lang::Format( "Failed to parse integer {0} from \"{1}\"", key, m_name ) ) );
	// outside the int range (infinities and NaN included) is not an integer
	if ( !(d >= -2147483648.0 && d <= 2147483647.0) || double(int(d)) != d )
		lang::throwError( IOException( lang::Format( "Failed to parse integer {0} from \"{1}\" (number is not integer)", key, m_name ) ) );
	return int(d);
}

float PropertyParser::getFloat( const char* key ) const
{
	requireNumber( key );
	int error = 0;
	double d = lang::String::scanDouble( m_scratch.data(), 0, &error );
	if ( error )
		lang::throwError( IOException( lang::Format( "Failed to parse number {0} from \"{1}\"", key, m_name ) ) );
	return toFloat( d );
}

// Reads n numbers in a row, each scan starting where the last one ended. Text after the last
// number is not looked at. On an error the elements of v before the bad one have already been set.
void PropertyParser::getVector( const char* key, float* v, int n, const char* pattern ) const
{
	requireNumber( key );
	const char* p = m_scratch.data();
	for ( int i = 0 ; i < n ; ++i )
	{
		int error = 0;
		const char* end = p;
		double d = lang::String::scanDouble( p, &end, &error );
		if ( error )
			lang::throwError( IOException( lang::Format( pattern, key, m_name ) ) );
		v[i] = toFloat( d );
		p = end;
	}
}

math::float2 PropertyParser::getFloat2( const char* key ) const
{
	float v[2];
	getVector( key, v, 2, "Failed to parse 2-vector {0} from  \"{1}\"" );
	return math::float2( v[0], v[1] );
}

math::float3 PropertyParser::getFloat3( const char* key ) const
{
	float v[3];
	getVector( key, v, 3, "Failed to parse 3-vector {0} from  \"{1}\"" );
	return math::float3( v[0], v[1], v[2] );
}

math::float4 PropertyParser::getFloat4( const char* key ) const
{
	float v[4];
	getVector( key, v, 4, "Failed to parse 4-vector {0} from  \"{1}\"" );
	return math::float4( v[0], v[1], v[2], v[3] );
}

PropertyParser::ConstIterator PropertyParser::begin() const
{
	ConstIterator it( this, 0, 1 );
	++it;
	return it;
}

PropertyParser::ConstIterator PropertyParser::end() const
{
	return ConstIterator();
}

void PropertyParser::toLowerCase( lang::Array<char>& chars )
{
	for ( int i = 0 ; i < chars.size() ; ++i )
	{
		unsigned char c = (unsigned char)chars[i];
		if ( c >= 1 && c <= 127 )
			chars[i] = lower( chars[i] );
	}
}


} // io
