// The stored seeds of the scene-file fuzzer are the test builder's sample scene
// at every version (plus four damaged ones) and must stay exactly that; with
// JU_UPDATE_FUZZ_SEEDS=1 in the environment the test writes them instead.
#include <gtest/gtest.h>
#include <hgr/Scene.h>
#include <lang/Ptr.h>

#include "gr/FakeContext.h"
#include "hgr/ParticleTestSupport.h"
#include "hgr/RecordingResourceManager.h"
#include "hgr/SceneFileBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{

std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds()
{
	std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
	for (int version : {170, 179, 180, 189, 190, 191, 192, 193})
		out.push_back( {"v" + std::to_string(version) + ".hgr", hgrtest::SceneFileBuilder::sample(version).build()} );
	hgrtest::SceneFileBuilder b = hgrtest::SceneFileBuilder::sample( 193 );
	std::vector<uint8_t> bytes = b.build();
	hgrtest::putInt32( bytes, b.at("node0.parent"), 0 );
	out.push_back( {"self-parent.hgr", bytes} );
	bytes = b.build();
	hgrtest::putInt32( bytes, b.at("primitive0.indices"), 0x7FFFFFF0 );
	out.push_back( {"index-count-past-end.hgr", bytes} );
	// The first animation's position keys: 2^29 of four components, whose
	// size overflows 32 bits; in the new form (count, dimension) and in the
	// old one (count, then the format name "V3_32" made "V4_32").
	bytes = b.build();
	hgrtest::putInt32( bytes, b.at("animation0") + 5, 1 << 29 );
	hgrtest::putInt32( bytes, b.at("animation0") + 9, 4 );
	out.push_back( {"keyframe-count-2p29.hgr", bytes} );
	hgrtest::SceneFileBuilder old = hgrtest::SceneFileBuilder::sample( 191 );
	bytes = old.build();
	hgrtest::putInt32( bytes, old.at("animation0") + 4, 1 << 29 );
	hgrtest::putByte( bytes, old.at("animation0") + 11, '4' );
	out.push_back( {"keyframe-count-2p29-v191.hgr", bytes} );
	return out;
}

TEST(SceneFuzzSeeds, AreTheBuildersSamples)
{
	const std::string dir = std::string(JU_SOURCE_DIR) + "/fuzz/corpus/hgr_scene_file/";
	const bool update = getenv( "JU_UPDATE_FUZZ_SEEDS" ) != nullptr;
	for (const auto& seed : seeds())
	{
		const std::string path = dir + seed.first;
		if (update)
		{
			FILE* f = fopen( path.c_str(), "wb" );
			ASSERT_NE( nullptr, f ) << path;
			fwrite( seed.second.data(), 1, seed.second.size(), f );
			fclose( f );
		}
		std::ifstream in( path, std::ios::binary );
		const std::vector<uint8_t> stored( (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>() );
		EXPECT_EQ( seed.second, stored ) << seed.first << " (JU_UPDATE_FUZZ_SEEDS=1 rewrites the seeds)";
	}
}

TEST(SceneFuzzSeeds, SamplesLoadAtEveryVersion)
{
	for (int version : {170, 179, 180, 189, 190, 191, 192, 193})
	{
		const std::string path = ::testing::TempDir() + "hgr-sample-" + std::to_string(version) + ".hgr";
		hgrtest::SceneFileBuilder::sample( version ).write( path );
		testgr::FakeContext context;
		context.m_platform = version < 180 ? gr::Context::PLATFORM_DX : gr::Context::PLATFORM_GL2;
		lang::Ptr<hgrtest::RecordingResourceManager> resources =
			new hgrtest::RecordingResourceManager( &context, particletest::simpleDescription() );
		lang::Ptr<hgr::Scene> scene = new hgr::Scene( &context, path.c_str(), resources, "", "", "" );
		EXPECT_TRUE( scene->findNodeByName("box") ) << version;
		EXPECT_EQ( 6, scene->transformAnimations()->size() ) << version;
		std::remove( path.c_str() );
	}
}

} // namespace
