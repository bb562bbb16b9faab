#ifndef PLATFORM_AESCRYPT_H
#define PLATFORM_AESCRYPT_H

#include <stddef.h>

namespace platform
{

/** Direction of an aesCrypt call. */
enum AesCryptOperation
{
	AES_ENCRYPT		= 0,
	AES_DECRYPT		= 1,
};

/** Results of aesCrypt; everything but AES_SUCCESS is a failure. */
enum AesCryptStatus
{
	AES_SUCCESS				= 0,
	/** A null pointer where data is needed, or an unknown operation. */
	AES_PARAM_ERROR			= -4300,
	/** The output cannot hold the result. */
	AES_BUFFER_TOO_SMALL	= -4301,
	AES_MEMORY_FAILURE		= -4302,
	/** Ciphertext whose length is not a whole number of blocks. */
	AES_ALIGNMENT_ERROR		= -4303,
	/** Ciphertext whose last block does not decrypt to valid padding. */
	AES_DECODE_ERROR		= -4304,
};

/** Key length of aesCrypt in bytes. */
const int AES_KEY_SIZE = 32;

/** Block length of aesCrypt in bytes. */
const int AES_BLOCK_SIZE = 16;

/**
 * The platform's one-shot cipher call: AES with a 256-bit key in CBC mode,
 * an all-zero initialisation vector and PKCS#7 padding, over the whole input
 * at once. Encrypting produces the input length rounded up to the next whole
 * block (a full block of padding for a multiple of 16); decrypting removes
 * the padding.
 *
 * key holds AES_KEY_SIZE bytes. out receives at most outCapacity bytes;
 * encrypting needs room for inLength rounded up to the next block,
 * decrypting for inLength. On success *outProduced is the number of bytes
 * written; on failure it is 0 and out holds no plain text of a failed
 * decryption. Thread-safe.
 */
int aesCrypt( AesCryptOperation operation, const unsigned char* key, const void* in, size_t inLength,
	void* out, size_t outCapacity, size_t* outProduced );

} // platform

#endif
