#ifndef CIPHER_H
#define CIPHER_H

#include <lang/Array.h>
#include <platform/AesCrypt.h>

/**
 * The cipher of the game's data and save files: AES-256 in CBC mode with an
 * all-zero initialisation vector and PKCS#7 padding. The files carry nothing
 * but the ciphertext.
 *
 * Only the first 32 bytes of key count: a shorter key works as if padded
 * with zero bytes, later bytes are ignored.
 */

/**
 * Encrypts input into output (the input length rounded up to the next
 * 16-byte block, a whole block of padding for a multiple of 16). Returns
 * false when the cipher fails. input and output may be the same array.
 */
bool	encrypt( const lang::Array<unsigned char>& key, const lang::Array<unsigned char>& input,
			lang::Array<unsigned char>& output );

/**
 * Decrypts input into output without its padding. Returns false for a
 * wrong key, damaged data or a length that is not a whole number of blocks
 * (as a rule: an unlucky wrong key can decrypt to valid padding and
 * garbage). input and output may be the same array.
 */
bool	decrypt( const lang::Array<unsigned char>& key, const lang::Array<unsigned char>& input,
			lang::Array<unsigned char>& output );

/** The shape of the platform's one-shot cipher call (platform::aesCrypt). */
typedef int (*CipherFunction)( platform::AesCryptOperation operation, const unsigned char* key, const void* in,
	size_t inLength, void* out, size_t outCapacity, size_t* outProduced );

/**
 * Replaces the one-shot call that encrypt and decrypt make (null restores
 * platform::aesCrypt) and returns the previous one. For tests that need the
 * cipher to fail; not thread-safe.
 */
CipherFunction	setCipherFunction( CipherFunction function );

#endif
