#ifndef PLATFORM_BUNDLESETTINGS_H
#define PLATFORM_BUNDLESETTINGS_H

namespace platform
{

/**
 * The application bundle's settings of the executable: each program target
 * defines them with the CMake function ju_bundle_settings(<target> IDENTIFIER
 * <id> [NAME <display name>]), so two programs built from the same sources
 * can keep apart their save folders. The resources are not a setting: they
 * sit beside the program, wherever its folder has been copied or moved.
 */
struct BundleSettings
{
	/** The bundle identifier (reverse domain name), naming the save folder. */
	static const char* const identifier;
	/** The program's name as the user sees it (the target's name by default). */
	static const char* const displayName;
	/**
	 * Nobody answers the program's alerts (UNATTENDED; false by default): a
	 * program that plays by itself, which must end on an error rather than
	 * wait for a click.
	 */
	static const bool unattended;
};

} // platform

#endif
