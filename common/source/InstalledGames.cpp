#include "InstalledGames.h"

#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <util/JSONObject.h>

#include <cjson/cJSON.h>

#include <vector>

namespace
{

void throwMalformed()
{
	lang::throwError(lang::Exception(lang::Format("Malformed response")));
}

char lowerAscii( char c )
{
	return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

/**
 * The index that key names as an entry of a list of count games: key is
 * "game_" (in any letter case) and the index in decimal as it is written
 * for the look-up (digits, no sign, no leading zero), below count; else -1.
 */
int entryIndex( const char* key, int count )
{
	static const char prefix[] = "game_";
	for (int i = 0; prefix[i]; ++i)
	{
		if (lowerAscii(key[i]) != prefix[i])
			return -1;
	}
	const char* digits = key + sizeof(prefix) - 1;
	if (digits[0] == '0')
		return digits[1] == 0 && count > 0 ? 0 : -1;
	long long index = 0;
	const char* p = digits;
	for (; *p; ++p)
	{
		if (*p < '0' || *p > '9')
			return -1;
		index = index * 10 + (*p - '0');
		if (index >= count)
			return -1;
	}
	return p == digits ? -1 : int(index);
}

/**
 * The entries game_0 .. game_<count - 1> of list, each the first member
 * with its key, as a look-up by key finds it (which stops at a member
 * without a key, as an array's elements are); null where there is none.
 * Holds fewer than count when the list has fewer members.
 */
std::vector<cJSON*> entriesOf( const util::JSONObject& list, int count )
{
	const cJSON* node = list.node();
	long long members = 0;
	for (const cJSON* m = node ? node->child : nullptr; m && m->string; m = m->next)
		++members;

	const long long wanted = count > 0 ? count : 0;
	std::vector<cJSON*> entries(size_t(members < wanted ? members : wanted), nullptr);
	for (cJSON* m = node ? node->child : nullptr; m && m->string; m = m->next)
	{
		const int index = entryIndex(m->string, int(entries.size()));
		if (index >= 0 && !entries[size_t(index)])
			entries[size_t(index)] = m;
	}
	return entries;
}

} // namespace

InstalledGamesAnswer evaluateInstalledGames( const lang::String& json, const CanOpenGame& canOpen )
{
	return evaluateInstalledGames(util::JSONObject(json.c_str()), canOpen);
}

InstalledGamesAnswer evaluateInstalledGames( const util::JSONObject& list, const CanOpenGame& canOpen )
{
	InstalledGamesAnswer answer;
	try
	{
		if (list.isNull())
			throwMalformed();

		answer.ttl = list.getInt("ttl", 0);
		answer.parsed = true;
		const int count = list.getInt("gameCount", 0);

		// Every entry up to the count must be there, so the loop never runs
		// past the entries the text holds, whatever the count says.
		const std::vector<cJSON*> entries = entriesOf(list, count);
		lang::String names;
		for (int i = 0; i < count; ++i)
		{
			if (size_t(i) >= entries.size() || !entries[size_t(i)])
				throwMalformed();
			const char* name = util::JSONObject(entries[size_t(i)]).getString("name");
			if (!name)
				throwMalformed();

			const lang::String gameName(name);
			if (canOpen && canOpen(gameName))
			{
				if (names.length() > 0)
					names.append(",");
				names.append(gameName);
			}
		}
		answer.names = names;
		answer.wellFormed = true;
	}
	catch (...)
	{
		lang::Debug::printf("Failed to parse possible installed games JSON\n");
		answer.names = "";
		answer.wellFormed = false;
	}
	return answer;
}
