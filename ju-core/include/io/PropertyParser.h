#ifndef IO_PROPERTYPARSER_H
#define IO_PROPERTYPARSER_H

#include <lang/Object.h>
#include <lang/Array.h>
#include <lang/String.h>
#include <math/float2.h>
#include <math/float3.h>
#include <math/float4.h>

namespace io
{

/**
 * Property-set text: lines of the form key = value, with "--" comments.
 * Keys are stored lower-cased and looked up exactly (pass them in lower case).
 * A ';' after a value ends the pair like a line break.
 * When a key occurs more than once, look-ups return the last value in the text.
 */
class PropertyParser :
	public lang::Object
{
public:
	class Pair
	{
	public:
		lang::String	key;
		lang::String	value;

		/** Byte-wise unsigned compare of keys; on a common prefix the shorter key is less. */
		bool	operator<( const Pair& other ) const;
	};

	/** Walks the pairs in text order. */
	class ConstIterator
	{
	public:
		ConstIterator();
		ConstIterator( const PropertyParser* parser, int position, int line );

		/** Parses the next pair, or becomes end(). */
		ConstIterator&	operator++();

		/** True when the positions or the parsers differ. */
		bool			operator!=( const ConstIterator& other ) const;
		bool			operator==( const ConstIterator& other ) const	{return !(*this != other);}

		/** Current key (lower case); valid until the next step or look-up. */
		const char*		key() const;

		/** Current value; valid until the next step or look-up. */
		const char*		value() const;

		/** 1-based line number of the position in the comment-free text. */
		int				line() const	{return m_line;}

	private:
		const PropertyParser*	m_parser;
		int						m_position;
		int						m_line;
	};

	/** An empty set. */
	PropertyParser();

	/**
	 * Parses text.
	 * @param name Name of the set for messages (usually its file name).
	 * @exception IOException If a key is not followed by '='.
	 */
	PropertyParser( const lang::String& text, const lang::String& name );

	/**
	 * Replaces the set with the pairs of text.
	 * @exception IOException If a key is not followed by '='.
	 */
	void			reset( const lang::String& text, const lang::String& name );

	/** Out becomes the value and a terminating zero; false (out unchanged) when the key is missing. */
	bool			get( const char* key, lang::Array<char>& out ) const;

	/** The value, or null when the key is missing; valid until the next look-up, step or reset. */
	const char*		getString( const char* key ) const;

	bool			hasKey( const char* key ) const;

	/** enabled/true/1/yes or disabled/false/0/no (any case). @exception IOException Otherwise or when missing. */
	bool			getBoolean( const char* key ) const;

	/** @exception IOException If missing, not a number, not integral or outside the int range. */
	int				getInt( const char* key ) const;

	/** @exception IOException If missing or not a number. */
	float			getFloat( const char* key ) const;

	/** Components separated by white space; missing trailing components are 0. @exception IOException */
	math::float2	getFloat2( const char* key ) const;
	math::float3	getFloat3( const char* key ) const;
	math::float4	getFloat4( const char* key ) const;

	ConstIterator	begin() const;
	ConstIterator	end() const;

	/** Comment-free text. */
	const lang::String&	text() const	{return m_text;}

	/** Name of the set. */
	const lang::String&	name() const	{return m_name;}

	/** Number of pairs. */
	int				size() const	{return m_pairs.size();}

	/** Lower-cases the bytes 1..127 of chars. */
	static void		toLowerCase( lang::Array<char>& chars );

private:
	friend class ConstIterator;

	lang::String				m_text;
	int							m_length;
	lang::String				m_name;
	mutable lang::Array<char>	m_scratch;
	lang::Array<Pair>			m_pairs;

	int				find( const char* key ) const;
	void			getVector( const char* key, float* v, int n, const char* pattern ) const;
	void			requireNumber( const char* key ) const;
};


} // io

#endif // IO_PROPERTYPARSER_H
