/*
 * Runs a one-shot block cipher over byte arrays. Encryption and decryption differ in one argument:
 * both go through a helper that fits the key, enlarges the output, calls the current cipher
 * function and trims the output to what was produced. The function pointer is state shared by all
 * callers.
 */
#include "Cipher.h"

#include <climits>
#include <cstring>

namespace
{

CipherFunction s_cipherFunction = &platform::aesCrypt;

bool runCipher( platform::AesCryptOperation operation, const lang::Array<unsigned char>& key,
	const lang::Array<unsigned char>& input, lang::Array<unsigned char>& output )
{
	// Leaves room to add one block below without overflowing the int size.
	if (input.size() > INT_MAX - platform::AES_BLOCK_SIZE)
		return false;

	// The output is resized before the call: keep the input when both are one array.
	lang::Array<unsigned char> inputCopy;
	const lang::Array<unsigned char>* in = &input;
	if (&input == &output)
	{
		inputCopy = input;
		in = &inputCopy;
	}

	unsigned char keyBuffer[platform::AES_KEY_SIZE];
	std::memset(keyBuffer, 0, sizeof(keyBuffer));
	const int keyBytes = key.size() < platform::AES_KEY_SIZE ? key.size() : platform::AES_KEY_SIZE;
	for (int i = 0; i < keyBytes; ++i)
		keyBuffer[i] = key[i];

	// Room for a full block of padding: 16 input bytes encrypt to 32.
	output.resize(in->size() + platform::AES_BLOCK_SIZE, 0);
	size_t produced = 0;
	const int status = s_cipherFunction(operation, keyBuffer, in->size() > 0 ? &(*in)[0] : nullptr,
		static_cast<size_t>(in->size()), &output[0], static_cast<size_t>(output.size()), &produced);

	// Volatile writes must be carried out, though nothing reads the buffers afterwards.
	volatile unsigned char* wipe = keyBuffer;
	for (size_t i = 0; i < sizeof(keyBuffer); ++i)
		wipe[i] = 0;
	if (inputCopy.size() > 0)
	{
		volatile unsigned char* copy = &inputCopy[0];
		for (int i = 0; i < inputCopy.size(); ++i)
			copy[i] = 0;
	}

	// A failed call leaves output at its enlarged size.
	if (status != platform::AES_SUCCESS || produced > static_cast<size_t>(output.size()))
		return false;
	output.resize(static_cast<int>(produced));
	return true;
}

} // namespace

bool encrypt( const lang::Array<unsigned char>& key, const lang::Array<unsigned char>& input,
	lang::Array<unsigned char>& output )
{
	return runCipher(platform::AES_ENCRYPT, key, input, output);
}

bool decrypt( const lang::Array<unsigned char>& key, const lang::Array<unsigned char>& input,
	lang::Array<unsigned char>& output )
{
	return runCipher(platform::AES_DECRYPT, key, input, output);
}

CipherFunction setCipherFunction( CipherFunction function )
{
	CipherFunction previous = s_cipherFunction;
	s_cipherFunction = function ? function : &platform::aesCrypt;
	return previous;
}
