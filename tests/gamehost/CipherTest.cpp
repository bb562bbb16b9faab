/*
 * Checks encrypt() and decrypt() on byte arrays, then calls platform::aesCrypt() directly on raw
 * buffers. The array tests work by round trip, by fixed hexadecimal results and by comparing the
 * output of two keys. One test swaps the function behind encrypt() through setCipherFunction() and
 * puts the former one back, since that setting outlives the test. The raw tests cover the status
 * codes and the output room that a caller has to provide.
 */
#include "support/gamehost/GameHostFixture.h"

#include "Cipher.h"

#include <platform/AesCrypt.h>

#include <gtest/gtest.h>

#include <string>

using gamehosttest::bytes;
using gamehosttest::text;

namespace
{

lang::Array<unsigned char> key( const std::string& k )
{
	return bytes(k);
}

std::string hex( const lang::Array<unsigned char>& a )
{
	static const char DIGITS[] = "0123456789abcdef";
	std::string s;
	for (int i = 0; i < a.size(); ++i)
	{
		// The high half comes first, so 0x1f gives "1f".
		s += DIGITS[a[i] >> 4];
		s += DIGITS[a[i] & 15];
	}
	return s;
}

// Exactly 32 characters, the AES-256 key length, so no zero filling takes part and one more
// character is already past the end.
const std::string KEY32 = "0123456789abcdefghijklmnopqrstuv";

} // namespace

TEST(Cipher, CiphertextSizeIsTheTextRoundedUpToTheNextWholeBlock)
{
	// The padding adds 1 to 16 bytes, so a text of whole blocks grows by a full one. The size is
	// (plain / 16 + 1) * 16: for 1000 that is 63 blocks, 1008 bytes.
	const struct
	{
		int	plain;
		int	cipher;
	} CASES[] = {{0, 16}, {1, 16}, {10, 16}, {15, 16}, {16, 32}, {17, 32}, {31, 32}, {32, 48}, {1000, 1008}};
	for (const auto& c : CASES)
	{
		lang::Array<unsigned char> out;
		ASSERT_TRUE(encrypt(key(KEY32), bytes(std::string(c.plain, 'x')), out)) << c.plain;
		EXPECT_EQ(out.size(), c.cipher) << c.plain;
		lang::Array<unsigned char> back;
		ASSERT_TRUE(decrypt(key(KEY32), out, back)) << c.plain;
		EXPECT_EQ(text(back), std::string(c.plain, 'x'));
	}
}

TEST(Cipher, MatchesAes256CbcWithZeroIvAndPkcs7Padding)
{
	// Reference values of the same cipher from another implementation.
	lang::Array<unsigned char> out;
	ASSERT_TRUE(encrypt(key(std::string(32, '\0')), bytes(""), out));
	EXPECT_EQ(hex(out), "1f788fe6d86c317549697fbf0c07fa43");
	// The zeros are added by count because a string made from a literal would end at the first
	// one.
	ASSERT_TRUE(encrypt(key(std::string("abc") + std::string(29, '\0')), bytes("Hello, game!"), out));
	EXPECT_EQ(hex(out), "0e41f01561873c114807aedad09993d4");
}

TEST(Cipher, ShortKeyWorksAsIfPaddedWithZeroBytes)
{
	lang::Array<unsigned char> shortOut, paddedOut, emptyKeyOut, zeroKeyOut;
	ASSERT_TRUE(encrypt(key("abc"), bytes("Hello, game!"), shortOut));
	ASSERT_TRUE(encrypt(key(std::string("abc") + std::string(29, '\0')), bytes("Hello, game!"), paddedOut));
	EXPECT_EQ(hex(shortOut), hex(paddedOut));
	EXPECT_EQ(hex(shortOut), "0e41f01561873c114807aedad09993d4");

	ASSERT_TRUE(encrypt(key(""), bytes("x"), emptyKeyOut));
	ASSERT_TRUE(encrypt(key(std::string(32, '\0')), bytes("x"), zeroKeyOut));
	EXPECT_EQ(hex(emptyKeyOut), hex(zeroKeyOut));

	// The short key opens what the filled-up key made, so decrypt() has to extend keys just as
	// encrypt() does.
	lang::Array<unsigned char> plain;
	ASSERT_TRUE(decrypt(key("abc"), paddedOut, plain));
	EXPECT_EQ(text(plain), "Hello, game!");
}

TEST(Cipher, BytesAfterTheThirtySecondHaveNoEffect)
{
	lang::Array<unsigned char> a, b, c;
	ASSERT_TRUE(encrypt(key(KEY32), bytes("same text"), a));
	ASSERT_TRUE(encrypt(key(KEY32 + "!"), bytes("same text"), b));
	ASSERT_TRUE(encrypt(key(KEY32 + std::string(100, 'z')), bytes("same text"), c));
	EXPECT_EQ(hex(a), hex(b));
	EXPECT_EQ(hex(a), hex(c));

	// The 32nd byte does count.
	std::string other = KEY32;
	// Index 31 holds 'v'; making it 'V' changes a single bit of the key.
	other[31] = 'V';
	lang::Array<unsigned char> d;
	ASSERT_TRUE(encrypt(key(other), bytes("same text"), d));
	EXPECT_NE(hex(a), hex(d));
}

TEST(Cipher, DecryptRefusesLengthsThatAreNotWholeBlocks)
{
	const int LENGTHS[] = {0, 1, 15, 17, 31, 33};
	for (int n : LENGTHS)
	{
		lang::Array<unsigned char> out;
		EXPECT_FALSE(decrypt(key(KEY32), bytes(std::string(n, 'q')), out)) << n;
	}
}

TEST(Cipher, AnotherKeysCiphertextIsRefused)
{
	lang::Array<unsigned char> cipher, plain;
	ASSERT_TRUE(encrypt(key(KEY32), bytes("settings = { volume = 0.5 }\n"), cipher));
	// The wrong key turns this text into bytes that do not end in valid padding. Another text or
	// key could do so by chance, so changing either may change the result.
	EXPECT_FALSE(decrypt(key("another key of thirty-two bytes!"), cipher, plain));
	// A damaged last block fails the padding check.
	cipher[cipher.size() - 1] ^= 0x5A;
	// In CBC a change in the last block scrambles that whole block of the text, its padding
	// included.
	EXPECT_FALSE(decrypt(key(KEY32), cipher, plain));
}

TEST(Cipher, InputAndOutputMayBeOneArray)
{
	lang::Array<unsigned char> a = bytes("in place");
	// The text has 8 bytes and its ciphertext 16, so the array changes size while it is also the
	// input.
	ASSERT_TRUE(encrypt(key(KEY32), a, a));
	EXPECT_EQ(a.size(), 16);
	ASSERT_TRUE(decrypt(key(KEY32), a, a));
	EXPECT_EQ(text(a), "in place");
}

TEST(Cipher, ReplaceableCallReportsFailure)
{
	CipherFunction previous = setCipherFunction(
		[](platform::AesCryptOperation, const unsigned char*, const void*, size_t, void*, size_t, size_t* produced)
		{
			*produced = 0;
			return static_cast<int>(platform::AES_MEMORY_FAILURE);
		});
	lang::Array<unsigned char> out;
	EXPECT_FALSE(encrypt(key(KEY32), bytes("x"), out));
	// Put back before the last check, or later tests would run with the failing function. The
	// check above is an EXPECT so that its failure cannot skip this line.
	setCipherFunction(previous);
	EXPECT_TRUE(encrypt(key(KEY32), bytes("x"), out));
}

TEST(AesCrypt, StatusCodes)
{
	const unsigned char k[32] = {0};
	unsigned char in[32] = {0};
	unsigned char out[64];
	// Starts at a value other than 0, so the check after the first call shows that the count is
	// written on failure too.
	size_t produced = 99;

	// Sixteen bytes encrypt to 32, so 31 is one byte short.
	EXPECT_EQ(platform::aesCrypt(platform::AES_ENCRYPT, k, in, 16, out, 31, &produced), platform::AES_BUFFER_TOO_SMALL);
	EXPECT_EQ(produced, 0u);
	EXPECT_EQ(platform::aesCrypt(platform::AES_ENCRYPT, k, in, 16, out, 32, &produced), platform::AES_SUCCESS);
	EXPECT_EQ(produced, 32u);
	EXPECT_EQ(platform::aesCrypt(platform::AES_ENCRYPT, nullptr, in, 16, out, 32, &produced), platform::AES_PARAM_ERROR);
	EXPECT_EQ(platform::aesCrypt(platform::AES_ENCRYPT, k, nullptr, 16, out, 32, &produced), platform::AES_PARAM_ERROR);
	EXPECT_EQ(platform::aesCrypt(static_cast<platform::AesCryptOperation>(7), k, in, 16, out, 32, &produced),
		platform::AES_PARAM_ERROR);
	EXPECT_EQ(platform::aesCrypt(platform::AES_DECRYPT, k, in, 17, out, 64, &produced), platform::AES_ALIGNMENT_ERROR);
	EXPECT_EQ(platform::aesCrypt(platform::AES_DECRYPT, k, in, 0, out, 64, &produced), platform::AES_ALIGNMENT_ERROR);
	// Sixteen zero bytes decrypt to a last byte that is no valid padding.
	EXPECT_EQ(platform::aesCrypt(platform::AES_DECRYPT, k, in, 16, out, 64, &produced), platform::AES_DECODE_ERROR);
	EXPECT_EQ(produced, 0u);
	// The block that just failed its padding check now reports the missing room instead.
	EXPECT_EQ(platform::aesCrypt(platform::AES_DECRYPT, k, in, 16, out, 15, &produced), platform::AES_BUFFER_TOO_SMALL);
}

TEST(AesCrypt, DecryptingNeedsRoomForTheCiphertextOnly)
{
	const unsigned char k[32] = {1, 2, 3};
	unsigned char cipher[32];
	size_t produced = 0;
	// Fifteen characters and one padding byte exactly fill the 16 bytes of room.
	ASSERT_EQ(platform::aesCrypt(platform::AES_ENCRYPT, k, "fifteen bytes!!", 15, cipher, 16, &produced),
		platform::AES_SUCCESS);
	ASSERT_EQ(produced, 16u);
	char plain[16];
	ASSERT_EQ(platform::aesCrypt(platform::AES_DECRYPT, k, cipher, 16, plain, 16, &produced), platform::AES_SUCCESS);
	// The output has no terminating zero, so the string is built from the reported length.
	EXPECT_EQ(std::string(plain, produced), "fifteen bytes!!");
}
