/*
 * Checks the two fixed keys, the identifier and the legacy key made from them. The getters hand
 * out references to shared arrays, so addresses are compared as well as contents, also when two
 * threads make the first call together. The legacy key is then recomputed byte by byte from the
 * same getters and compared with what GameLua builds.
 */
#include "support/gamehost/GameHostFixture.h"

#include "GameKeys.h"
#include "GameLua.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using gamehosttest::text;

namespace
{

// The range 0x20 to 0x7E is inclusive. An empty array passes, so callers check the size
// separately.
bool printable( const lang::Array<unsigned char>& key )
{
	for (int i = 0; i < key.size(); ++i)
		if (key[i] < 0x20 || key[i] > 0x7E)
			return false;
	return true;
}

} // namespace

TEST(GameKeys, EachKeyIsThirtyTwoPrintableCharactersAndTheTwoDiffer)
{
	const lang::Array<unsigned char>& staticKey = getStaticKey();
	const lang::Array<unsigned char>& variableKey = getVariableKey();
	EXPECT_EQ(staticKey.size(), 32);
	EXPECT_EQ(variableKey.size(), 32);
	EXPECT_TRUE(printable(staticKey));
	EXPECT_TRUE(printable(variableKey));
	EXPECT_NE(text(staticKey), text(variableKey));
}

TEST(GameKeys, EveryCallReturnsTheSameArray)
{
	EXPECT_EQ(&getStaticKey(), &getStaticKey());
	EXPECT_EQ(&getVariableKey(), &getVariableKey());
	EXPECT_NE(static_cast<const void*>(&getStaticKey()), static_cast<const void*>(&getVariableKey()));
}

TEST(GameKeys, TwoThreadsAskingFirstGetOneArray)
{
	// Run in a process of its own (ctest runs every case alone), so these
	// are the first calls.
	std::atomic<int> ready(0);
	const lang::Array<unsigned char>* seen[2] = {nullptr, nullptr};
	auto body = [&](int i)
	{
		++ready;
		// Each thread spins until both have counted themselves in, so the two calls below start as
		// close together as possible.
		while (ready.load() < 2)
		{
		}
		seen[i] = &getVariableKey();
	};
	std::thread a(body, 0);
	std::thread b(body, 1);
	a.join();
	b.join();
	EXPECT_EQ(seen[0], seen[1]);
	EXPECT_EQ(seen[0]->size(), 32);
	EXPECT_EQ(seen[0], &getVariableKey());
}

TEST(GameKeys, UniqueIDIsThirteenLowerCaseLetters)
{
	const lang::String id = getUniqueID();
	ASSERT_EQ(id.length(), 13);
	for (int i = 0; i < id.length(); ++i)
		EXPECT_TRUE(id.charAt(i) >= 'a' && id.charAt(i) <= 'z') << i;
	EXPECT_TRUE(id == getUniqueID());
}

TEST(GameKeys, LegacyKeyMixesTheIdentifierIntoTheStaticKey)
{
	const lang::Array<unsigned char> legacy = GameLua::makeLegacyKey(getUniqueID(), getStaticKey());
	ASSERT_EQ(legacy.size(), 32);
	const lang::String id = getUniqueID();
	// The xor promotes to int, so the result is cast back to a byte before comparing.
	for (int i = 0; i < 13; ++i)
		EXPECT_EQ(legacy[i], static_cast<unsigned char>(static_cast<unsigned char>(id.charAt(i)) ^ getStaticKey()[i])) << i;
	for (int i = 13; i < 32; ++i)
		EXPECT_EQ(legacy[i], 0) << i;

	// The shorter of the two decides; the rest stays zero.
	lang::Array<unsigned char> shortKey;
	shortKey.add(0x0F);
	const lang::Array<unsigned char> mixed = GameLua::makeLegacyKey("ab", shortKey);
	// The single key byte limits the mix: 0x61 xor 0x0F gives 0x6E, and 'b' has no partner, so its
	// place stays zero.
	EXPECT_EQ(mixed[0], 'a' ^ 0x0F);
	EXPECT_EQ(mixed[1], 0);
	EXPECT_EQ(text(GameLua::makeLegacyKey("", getStaticKey())), std::string(32, '\0'));
}
