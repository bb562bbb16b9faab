#ifndef UTIL_TRAVERSEJSON_H
#define UTIL_TRAVERSEJSON_H

#include <util/JSONVisitor.h>

struct cJSON;

namespace util
{

/** start(), the root's children in document order, end(); nothing for a null root. */
void	traverseJSON( const cJSON* root, JSONVisitor& visitor );

/**
 * Parses text and walks it as above; nothing for null text.
 * @exception lang::Exception "JSON parsing failed here: {0}" for malformed text.
 */
void	traverseJSON( const char* text, JSONVisitor& visitor );


} // util

#endif // UTIL_TRAVERSEJSON_H
