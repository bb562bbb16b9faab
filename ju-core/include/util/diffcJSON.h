#ifndef UTIL_DIFFCJSON_H
#define UTIL_DIFFCJSON_H

#include <lang/String.h>

struct cJSON;

namespace util
{

/**
 * JSON text of the changes that turn the first document into the second:
 * removed members as null, added or changed members with their new value,
 * nested objects with their changed members only. Malformed text counts as
 * a missing document ("{}").
 */
lang::String	diffJSON( const char* first, const char* second );

/** Sorts the members of an object (and of nested objects) by name. */
void			sortcJSON( cJSON* node );

/**
 * New object tree of the changes from first to second (both sorted), owned by
 * the caller. It refers to nodes of second: use it before second is deleted.
 */
cJSON*			diffcJSON( cJSON* first, cJSON* second );

/** Member order of sortcJSON: byte-wise by name. */
bool			cJSONless( const cJSON* a, const cJSON* b );


} // util

#endif // UTIL_DIFFCJSON_H
