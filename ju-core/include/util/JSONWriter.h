/*
 * Declares a JSONVisitor that collects its output in one growing string: traverseJSON calls
 * start(), then the visit and start/end methods in document order, then end(), and getText()
 * returns what has been written by then, so read it after the walk has finished.
 */
#ifndef UTIL_JSONWRITER_H
#define UTIL_JSONWRITER_H

#include <util/JSONVisitor.h>
#include <lang/Array.h>
#include <lang/String.h>

namespace util
{

/** Visitor that writes compact JSON text (no white space). */
class JSONWriter :
	public JSONVisitor
{
public:
	JSONWriter();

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

	/** The text written so far. */
	lang::String	getText() const		{return m_text;}

private:
	lang::String		m_text;
	lang::Array<bool>	m_stack;

	void	element( const char* name );
	void	writeEscaped( const char* text );
	void	pop();
};


} // util

#endif // UTIL_JSONWRITER_H
