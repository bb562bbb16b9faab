/*
 * A library of our own, built in the build folder: the test programs'
 * dlclose (support/SanitizerDefaults.cpp) unloads it, as the C library's does.
 */
int juTestOwnLibrary(void)
{
	return 1;
}
