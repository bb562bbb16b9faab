#ifndef UTIL_JSONHASH_H
#define UTIL_JSONHASH_H

#include <util/JSONVisitor.h>
#include <lang/Array.h>
#include <lang/String.h>

namespace util
{

/**
 * Visitor that computes an order-independent 32-bit hash of a document:
 * the wrapping sum of the hashes of path+key(+value) of every container and
 * non-null scalar. Member order does not matter; null members count as absent.
 */
class JSONHash :
	public JSONVisitor
{
public:
	class State
	{
	public:
		lang::String	path;
		/** -1 inside an object, else the index of the next array element. */
		int				position;

		State() : position(-1) {}
	};

	JSONHash();

	void	visit( const char* name, const char* value ) override;
	void	visit( const char* name, double value ) override;
	void	visit( const char* name, bool value ) override;
	void	visit( const char* name ) override;
	void	startObject( const char* name ) override;
	void	endObject() override;
	void	startArray( const char* name ) override;
	void	endArray() override;
	void	start() override;
	void	end() override;

	int		getHash() const		{return int(m_hash);}

	/** h*31 + byte over the bytes (unsigned), 32-bit wrapping. */
	static unsigned	hashText( const lang::String& text );

private:
	unsigned				m_hash;
	lang::Array<State>		m_stack;

	lang::String	item( const char* name );
	void			add( const lang::String& text );
	void			push( const lang::String& path, int position );
	void			pop();
};


} // util

#endif // UTIL_JSONHASH_H
