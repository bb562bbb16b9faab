#include "InstalledGames.h"

#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <util/JSONObject.h>

namespace
{

void throwMalformed()
{
	lang::throwError(lang::Exception(lang::Format("Malformed response")));
}

} // namespace

InstalledGamesAnswer evaluateInstalledGames( const lang::String& json, const CanOpenGame& canOpen )
{
	InstalledGamesAnswer answer;
	try
	{
		const util::JSONObject list(json.c_str());
		if (list.isNull())
			throwMalformed();

		answer.ttl = list.getInt("ttl", 0);
		answer.parsed = true;
		const int count = list.getInt("gameCount", 0);

		// Every entry up to the count must be there, so the loop never runs
		// past the entries the text holds, whatever the count says.
		lang::String names;
		for (int i = 0; i < count; ++i)
		{
			const lang::String key = lang::Format("game_{0,d}", i).format();
			const util::JSONObject game = list.getObject(key.c_str());
			if (game.isNull())
				throwMalformed();
			const char* name = game.getString("name");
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
