#ifndef INSTALLEDGAMES_H
#define INSTALLEDGAMES_H

#include <lang/String.h>

#include <functional>

namespace util
{
class JSONObject;
}

/**
 * Whether the program of a listed game can be opened; it receives the
 * game's name as data (never as a command line).
 */
typedef std::function<bool( const lang::String& name )>	CanOpenGame;

/** What the evaluation of an installed-games list gives. */
struct InstalledGamesAnswer
{
	/**
	 * The names of the games that can be opened, in index order, joined by
	 * "," with no spaces; "" when none can or the list is malformed.
	 */
	lang::String	names;
	/** The list's "ttl" (0 when missing or not a number); meaningful when parsed. */
	int				ttl;
	/** The text parsed as JSON, so ttl was read. */
	bool			parsed;
	/** Every one of the "gameCount" entries was an object with a string "name". */
	bool			wellFormed;

	InstalledGamesAnswer() : ttl(0), parsed(false), wellFormed(false) {}
};

/**
 * Evaluates an installed-games list: a JSON object with "ttl", "gameCount"
 * and the entries "game_0" .. "game_<gameCount - 1>", each an object with a
 * string "name". canOpen is asked about each entry's name in index order;
 * the names it answers true for form the answer. A text that does not parse,
 * a missing entry or a name that is not a string makes the answer "" and
 * writes "Failed to parse possible installed games JSON\n" to the debug log
 * (a ttl read before stays in the answer). Never throws: an exception out of
 * canOpen counts as a malformed list.
 *
 * Keys are matched as util::JSONObject looks members up (in any letter case,
 * the first of equal keys), but the entries are found in one walk over the
 * list's members: the time grows with the size of the list, not with the
 * square of its entries.
 */
InstalledGamesAnswer	evaluateInstalledGames( const lang::String& json, const CanOpenGame& canOpen );

/** The same for a text already parsed; a null list is a text that does not parse. */
InstalledGamesAnswer	evaluateInstalledGames( const util::JSONObject& list, const CanOpenGame& canOpen );

#endif
