/*
 * Encrypts or decrypts a whole buffer in one call with AES-256 in CBC mode and padding, through
 * OpenSSL's EVP functions. The arguments are checked first, then the work is done in scratch
 * memory, and the result is copied out only after the last step succeeds, so a failure leaves out
 * untouched and the count at zero.
 */
#include <platform/AesCrypt.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace platform
{

namespace
{

// EVP_CIPHER_CTX released on every path.
class CipherContext
{
public:
	CipherContext() : m_ctx(EVP_CIPHER_CTX_new()) {}
	~CipherContext()					{EVP_CIPHER_CTX_free(m_ctx);}
	EVP_CIPHER_CTX*	get() const			{return m_ctx;}

private:
	EVP_CIPHER_CTX*	m_ctx;

	CipherContext( const CipherContext& );
	CipherContext& operator=( const CipherContext& );
};

// Scratch memory that is wiped before it is freed: it may hold plain text.
class ScratchBuffer
{
public:
	explicit ScratchBuffer( size_t size ) : m_bytes(size) {}
	~ScratchBuffer()
	{
		if (!m_bytes.empty())
			OPENSSL_cleanse(m_bytes.data(), m_bytes.size());
	}
	unsigned char*	data()				{return m_bytes.data();}

private:
	std::vector<unsigned char>	m_bytes;
};

// Padding adds 1 to 16 bytes, so a full block grows by another: 15 gives 16, 16 gives 32, and 0
// gives 16.
size_t roundUpToBlocks( size_t length )
{
	return (length / AES_BLOCK_SIZE + 1) * AES_BLOCK_SIZE;
}

} // namespace

int aesCrypt( AesCryptOperation operation, const unsigned char* key, const void* in, size_t inLength,
	void* out, size_t outCapacity, size_t* outProduced )
{
	if (outProduced)
		*outProduced = 0;
	if ((operation != AES_ENCRYPT && operation != AES_DECRYPT) || !key || !outProduced ||
		(!in && inLength > 0) || (!out && outCapacity > 0))
		return AES_PARAM_ERROR;

	const bool encrypting = operation == AES_ENCRYPT;
	if (!encrypting && (inLength == 0 || inLength % AES_BLOCK_SIZE != 0))
		return AES_ALIGNMENT_ERROR;
	// Keeps the rounding up and the scratch size below from wrapping around.
	if (inLength > static_cast<size_t>(-1) - 2 * AES_BLOCK_SIZE)
		return AES_PARAM_ERROR;
	// Decryption asks for room for the whole input, though the padding makes the result shorter.
	const size_t needed = encrypting ? roundUpToBlocks(inLength) : inLength;
	if (outCapacity < needed)
		return AES_BUFFER_TOO_SMALL;

	try
	{
		// EVP may write up to one block beyond the input in an update: work
		// in scratch memory of that size and copy the result out.
		ScratchBuffer scratch(inLength + AES_BLOCK_SIZE);
		CipherContext ctx;
		if (!ctx.get())
			return AES_MEMORY_FAILURE;
		static const unsigned char ZERO_IV[AES_BLOCK_SIZE] = {0};
		if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, ZERO_IV, encrypting ? 1 : 0) != 1 ||
			EVP_CIPHER_CTX_set_padding(ctx.get(), 1) != 1)
			return AES_PARAM_ERROR;

		const unsigned char* src = static_cast<const unsigned char*>(in);
		size_t produced = 0;
		size_t remaining = inLength;
		while (remaining > 0)
		{
			// EVP takes and returns lengths as int, so larger input goes in pieces; the context
			// carries partial blocks between them.
			const int chunk = remaining > static_cast<size_t>(INT_MAX / 2) ? INT_MAX / 2 : static_cast<int>(remaining);
			int written = 0;
			if (EVP_CipherUpdate(ctx.get(), scratch.data() + produced, &written, src, chunk) != 1)
				return encrypting ? AES_PARAM_ERROR : AES_DECODE_ERROR;
			produced += static_cast<size_t>(written);
			src += chunk;
			remaining -= static_cast<size_t>(chunk);
		}
		int lastWritten = 0;
		// Encryption writes the padded last block here; decryption checks the padding and releases
		// what is left of the last block, failing when the padding is malformed.
		if (EVP_CipherFinal_ex(ctx.get(), scratch.data() + produced, &lastWritten) != 1)
			return encrypting ? AES_PARAM_ERROR : AES_DECODE_ERROR;
		produced += static_cast<size_t>(lastWritten);
		if (produced > outCapacity)
			return AES_BUFFER_TOO_SMALL;
		if (produced > 0)
			std::memcpy(out, scratch.data(), produced);
		*outProduced = produced;
		return AES_SUCCESS;
	}
	catch (const std::bad_alloc&)
	{
		return AES_MEMORY_FAILURE;
	}
}

} // platform
