#ifndef UTIL_JSONVISITOR_H
#define UTIL_JSONVISITOR_H

namespace util
{

/** Receives the nodes of a JSON tree in document order (see traverseJSON). name is null for array elements. */
class JSONVisitor
{
public:
	virtual ~JSONVisitor() {}

	virtual void	visit( const char* name, const char* value ) = 0;
	virtual void	visit( const char* name, double value ) = 0;
	virtual void	visit( const char* name, bool value ) = 0;
	/** A null value. */
	virtual void	visit( const char* name ) = 0;
	virtual void	startObject( const char* name ) = 0;
	virtual void	endObject() = 0;
	virtual void	startArray( const char* name ) = 0;
	virtual void	endArray() = 0;
	/** Stands for the root. */
	virtual void	start() = 0;
	virtual void	end() = 0;
};


} // util

#endif // UTIL_JSONVISITOR_H
