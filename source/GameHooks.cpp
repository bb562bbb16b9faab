// The game's hooks: the shell calls configure before any rendering context
// exists and init once it does.
#include "GameApp.h"

#include <framework/App.h>
#include <framework/OSInterface.h>

namespace framework
{

void configure( App::Configuration& config, OSInterface& )
{
	config.autoOrientations.add(gr::Context::ORIENTATION_90);
	config.autoOrientations.add(gr::Context::ORIENTATION_270);
	config.showCursor = false;

	GameApp::s_datapath = "data";
	GameApp::s_imagePath = "images";
	GameApp::s_fontPath = "fonts";
	GameApp::s_audioPath = "audio";
	GameApp::s_localizationPath = "localization";
	GameApp::s_levelPath = "levels";
	GameApp::s_scriptPath = "scripts";
	GameApp::s_commonScriptPath = "scripts_common";
	GameApp::s_shaderPath = "shaders";
	GameApp::s_deviceModel = "osx";

	config.publisher = "Dunor";
	config.product = "Pelzor";
}

App* init( OSInterface* os, gr::Context* context )
{
	// A constructor that throws frees the memory; the exception goes on to the shell.
	return new GameApp(context, os);
}

} // framework
