// GameLua: the installed-games check. Online, a worker thread fetches the
// list into a reply record of its own and a later frame hands the answer to
// the scripts; offline, the scripts give the list and hear back at once.
#include "GameLua.h"

#include "InstalledGames.h"
#include "InstalledGamesReply.h"

#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Functor.h>
#include <lang/throwError.h>
#include <pf/Launcher.h>
#include <util/JSONObject.h>

void GameLua::checkInstalledApps( lang::String url )
{
	// One worker at a time: while the last check waits for its reply, a new
	// one is not started (the running one ends within its time limit).
	if (m_installedAppsReply && m_installedAppsReply->pending())
	{
		lang::Debug::printf("Installed games check already running.\n");
		return;
	}
	try
	{
		// The worker gets its own record and its own reference to it: it
		// never sees the host, so the host's destruction does not have to
		// wait for it, and its late reply lands in a record that nobody
		// polls any more.
		std::shared_ptr<InstalledGamesReply> reply = std::make_shared<InstalledGamesReply>(url);
		const lang::Functor body(&InstalledGamesReply::fetch, reply.get(), reply);
		m_installedAppsThread = new lang::Thread(body, false, "the installed-games check's thread");
		m_installedAppsReply = reply;
	}
	catch (...)
	{
		lang::Debug::printf("Failed to create thread for installed games check.\n");
	}
}

void GameLua::checkInstalledAppsOffline( lang::String json )
{
	const lang::String names = determineInstalledApps(json);
	call("setInstalledAppsOffline", names);
}

namespace
{

bool launcherCanOpen( const lang::String& name )
{
	lang::Ptr<pf::Launcher> launcher = new pf::Launcher;
	return launcher->canOpenProgram(name);
}

/** The answer for a parsed list; stores the list's ttl in *ttl when it parsed. */
lang::String installedNames( const util::JSONObject& list, int* ttl )
{
	const InstalledGamesAnswer answer = evaluateInstalledGames(list, launcherCanOpen);
	if (answer.parsed)
		*ttl = answer.ttl;
	return answer.names;
}

} // namespace

lang::String GameLua::determineInstalledApps( lang::String json )
{
	return installedNames(util::JSONObject(json.c_str()), &m_installedAppsTtl);
}

void GameLua::collectInstalledApps()
{
	if (!m_installedAppsReply || !m_installedAppsReply->ready())
		return;

	// Collected once, whatever follows.
	const std::shared_ptr<InstalledGamesReply> reply = m_installedAppsReply;
	m_installedAppsReply.reset();

	try
	{
		// Parsed once; the evaluation takes a time linear in the reply's
		// size, so a reply of the largest size costs this frame little.
		const lang::String& text = reply->text();
		const util::JSONObject list(text.c_str());
		if (list.isNull())
			lang::throwError(lang::Exception(lang::Format("Malformed response")));
		const lang::String names = installedNames(list, &m_installedAppsTtl);
		call("setInstalledApps", names, m_installedAppsTtl, text);
	}
	catch (...)
	{
		lang::Debug::printf("Received an invalid game list JSON from the server\n");
	}
}

void GameLua::registerInstalledAppsNatives()
{
	registerMethod("checkInstalledAppsOnline", this, &GameLua::checkInstalledApps);
	registerMethod("checkInstalledAppsOffline", this, &GameLua::checkInstalledAppsOffline);
}
