#include <framework/shell/applicationMain.h>

#include <framework/shell/AppDelegate.h>
#include <pf/common/AlertBoxImpl.h>
#include <pf/linux/ChildProgram.h>
#include <platform/BundleSettings.h>
#include <platform/linux/SdlPlatform.h>

namespace framework
{

void takeTerminationSignals()
{
	// Before the program opens a file of its own (the signals' descriptor
	// below): what the programs it starts get as their standard input,
	// output and error.
	pf::ChildProgram::noteStandardDescriptors();
	// A launcher may have closed some of them: the program's own files take
	// other numbers, and its lines go nowhere rather than into one of those.
	pf::ChildProgram::openClosedStandardDescriptors();
	platform::SdlPlatform::takeTerminationSignals();
}

int applicationMain( int, char** )
{
	// First (unless the program took them before its libraries started): a
	// logout, `timeout` or a service manager may end the program at any
	// moment of its start and its end, and it ends as it would later.
	takeTerminationSignals();
	// An alert asked for once that happened does not show.
	pf::AlertBoxImpl::setEndAsked( &platform::SdlPlatform::terminationSignalled );
	platform::SdlPlatform::Options options;
	// The data folder sits beside the program, wherever its folder was copied or moved.
	options.resourceFolder = platform::SdlPlatform::executableFolder();
	options.bundleIdentifier = platform::BundleSettings::identifier;
	options.displayName = platform::BundleSettings::displayName;
	// A program that plays by itself ends on an error instead of waiting for a click.
	pf::AlertBoxImpl::setAttended( !platform::BundleSettings::unattended );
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
