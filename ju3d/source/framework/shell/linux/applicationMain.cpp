#include <framework/shell/applicationMain.h>

#include <framework/shell/AppDelegate.h>
#include <platform/BundleSettings.h>
#include <platform/linux/SdlPlatform.h>

namespace framework
{

int applicationMain( int, char** )
{
	platform::SdlPlatform::Options options;
	// The data folder sits beside the program, wherever its folder was copied or moved.
	options.resourceFolder = platform::SdlPlatform::executableFolder();
	options.bundleIdentifier = platform::BundleSettings::identifier;
	options.displayName = platform::BundleSettings::displayName;
	platform::SdlPlatform platform( options );
	int status;
	{
		// The delegate goes before the platform: its windows and links are the platform's.
		AppDelegate delegate( platform );
		status = platform.run( delegate );
	}
	return status;
}

} // framework
