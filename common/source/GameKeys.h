#ifndef GAMEKEYS_H
#define GAMEKEYS_H

#include <lang/Array.h>
#include <lang/String.h>

/**
 * The game's built-in keys and device identifier. The game's key builders
 * (source/GameKeys.cpp) define them from the build's key settings.
 *
 * Each key is 32 bytes, built on first use under thread-safe initialisation
 * and kept until the process exits; every call returns the same array.
 * Keys are never logged or written anywhere.
 */

/** The key of the script and data files of the data folder and of level files. */
const lang::Array<unsigned char>&	getStaticKey();

/** The key of the persistent files of the save folder (settings and high scores). */
const lang::Array<unsigned char>&	getVariableKey();

/**
 * The device identifier that older persistent files were keyed with: on
 * this platform a placeholder of 13 lower-case letters, the same on every
 * machine.
 */
lang::String						getUniqueID();

#endif
