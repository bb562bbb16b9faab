#ifndef PLATFORM_BUNDLESETTINGS_H
#define PLATFORM_BUNDLESETTINGS_H

namespace platform
{

/**
 * The application bundle's settings of the executable: each program target
 * defines them with the CMake function ju_bundle_settings(<target> IDENTIFIER
 * <id> [RESOURCES <absolute folder>]), so two programs built from the same
 * sources can keep apart their save folders.
 */
struct BundleSettings
{
	/** The absolute folder of the program's resources (the repository's data folder by default). */
	static const char* const resourceFolder;
	/** The bundle identifier (reverse domain name), naming the save folder. */
	static const char* const identifier;
};

} // platform

#endif
