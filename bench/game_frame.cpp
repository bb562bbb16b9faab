// The game's frame (GameLua::update) over a level of 300 stacked boxes (ten
// towers of thirty on a static ground) hit by a circle bird, stepped at
// 1/30 s per frame, so one physics step per frame; the recording fake context
// with logging off. 300 frames per run:
//
// - FrameEmptyCallbacks: every script callback is an empty function.
// - FrameBlockCollisionTableWork: blockCollision counts the hits of both
//   blocks in a table and stores the damage in the blocks' tables.
//
// Counters: "mean ms" and "worst ms" per frame over the 300 frames, "allocs"
// the heap allocations per steady frame (frames 100 to 299; counted at
// operator new and, in builds without AddressSanitizer, at malloc, calloc
// and realloc, which Lua's allocator uses), "contacts" the blockCollision
// calls of the run.
#include <benchmark/benchmark.h>

#include "support/AllocationCounter.h"

#include "Cipher.h"
#include "GameKeys.h"
#include "GameLua.h"

#include <framework/FakeApp.h>
#include <framework/FakeOSInterface.h>
#include <game/LuaResources.h>
#include <gr/FakeContext.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{

const int kFrames = 300;
const int kSteadyFrom = 100;
const float kFrameTime = 1.f / 30.f;

/** The script callbacks, every one empty. */
const char kEmptyCallbacks[] =
	"function calculatePlaytime() end\n"
	"function applyForcesAtPhysicsStep() end\n"
	"function waterUpdate() end\n"
	"function removeBlocks() end\n"
	"function clearLuaForceFunctions() end\n"
	"function update(dt) end\n"
	"function birdCollision() end\n"
	"contacts = 0\n"
	"function blockCollision() contacts = contacts + 1 end\n";

/** blockCollision doing table work. */
const char kTableWork[] =
	"hits = {}\n"
	"function blockCollision(a, b, damage, damaged)\n"
	"  contacts = contacts + 1\n"
	"  hits[a] = (hits[a] or 0) + 1\n"
	"  hits[b] = (hits[b] or 0) + 1\n"
	"  local A, B = objects.world[a], objects.world[b]\n"
	"  if A and B then A.lastDamage = damage B.lastDamage = damage A.lastHit = b B.lastHit = a end\n"
	"end\n";

/** The level: ground, ten towers of thirty 1 x 1 boxes, a circle bird flying at them. */
const char kLevel[] =
	"objects.world = {} objects.joints = {} deadBlocks = {}\n"
	"scoreTable = {blocks = {score = 0}}\n"
	"scriptPath = 'scripts'\n"
	"loadLevel('levels/bench')\n"
	"createBox('ground', '', 20, 21, 80, 2, 0, 0.8, 0, true, false, 1)\n"
	"for c = 0, 9 do\n"
	"  for r = 0, 29 do\n"
	"    local name = 'b' .. c .. '_' .. r\n"
	"    createBox(name, '', 10 + c * 2.5, 19.5 - r, 1, 1, 1, 0.8, 0, true, false, 1)\n"
	"    local t = objects.world[name]\n"
	"    t.strength = 1000 t.defence = 1 t.materialName = 'wood'\n"
	"  end\n"
	"end\n"
	"createCircle('bird', '', 0, 10, 0.5, 5, 0.5, 0.2, true, 1)\n"
	"objects.world.bird.damageFactors = 'red'\n"
	"setVelocity('bird', 40, -3)\n"
	"setPhysicsEnabled(true)\n";

void writeEncrypted( const std::string& path, const std::string& plain )
{
	std::filesystem::create_directories( std::filesystem::path(path).parent_path() );
	lang::Array<unsigned char> in;
	for (char c : plain)
		in.add( static_cast<unsigned char>(c) );
	lang::Array<unsigned char> out;
	if (!encrypt(getStaticKey(), in, out))
		abort();
	std::ofstream file( path, std::ios::binary );
	file.write( reinterpret_cast<const char*>(out.begin()), out.size() );
}

/** The host over the fakes, in a temporary data and save folder. */
class Scene
{
public:
	explicit Scene( bool tableWork )
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "ju-bench-frame-XXXXXX").string();
		std::vector<char> buffer( pattern.begin(), pattern.end() );
		buffer.push_back( 0 );
		if (!mkdtemp(buffer.data()))
			abort();
		m_dir = buffer.data();
		std::filesystem::create_directories( m_dir + "/save" );
		io::AppDataInputStream::setRootPath( (m_dir + "/save").c_str() );
		io::AppDataOutputStream::setRootPath( (m_dir + "/save").c_str() );
		writeEncrypted( m_dir + "/bundle/data/scripts/blocks.lua",
			"damageFactors = {red = {damageMultiplier = {wood = 1}, velocityMultiplier = {wood = 0.5}}}" );
		writeEncrypted( m_dir + "/bundle/data/scripts/particles.lua", "particles = {}" );
		writeEncrypted( m_dir + "/bundle/data/levels/bench.lua", "filename = 'bench.lua'" );
		m_os.setDefaultDataPath( m_dir + "/bundle" );

		m_context = new testgr::FakeContext( 1024, 768 );
		m_context->m_logging = false;
		m_state = new lua::LuaState;
		m_res = new game::LuaResources( m_state, m_context );
		m_app.reset( new frameworktest::FakeApp(&m_os) );
		m_app->setDataPath( "data" );
		m_host = new GameLua( m_app.get(), m_res->getResources(), m_state, m_context );

		run( kEmptyCallbacks );
		if (tableWork)
			run( kTableWork );
		run( kLevel );
	}

	~Scene()
	{
		m_host = nullptr;
		m_res = nullptr;
		m_app.reset();
		m_state = nullptr;
		m_context = nullptr;
		io::AppDataInputStream::setRootPath( "" );
		io::AppDataOutputStream::setRootPath( "" );
		std::error_code ignored;
		std::filesystem::remove_all( m_dir, ignored );
	}

	void run( const std::string& chunk )
	{
		m_state->compile( chunk.c_str(), int(chunk.size()), "bench", m_host );
	}

	GameLua*	host()			{return m_host;}
	int			contacts()		{return int(m_host->getNumber("contacts"));}

private:
	std::string									m_dir;
	frameworktest::FakeOSInterface				m_os;
	lang::Ptr<testgr::FakeContext>				m_context;
	lang::Ptr<lua::LuaState>					m_state;
	lang::Ptr<game::LuaResources>				m_res;
	std::unique_ptr<frameworktest::FakeApp>		m_app;
	lang::Ptr<GameLua>							m_host;
};

void runFrames( benchmark::State& state, bool tableWork )
{
	for (auto _ : state)
	{
		state.PauseTiming();
		Scene scene( tableWork );
		std::vector<double> ms;
		ms.reserve( kFrames );
		long steadyAllocations = 0;
		state.ResumeTiming();

		for (int i = 0; i < kFrames; ++i)
		{
			const long before = benchsupport::allocations();
			const auto start = std::chrono::steady_clock::now();
			scene.host()->update( kFrameTime );
			ms.push_back( std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() );
			if (i >= kSteadyFrom)
				steadyAllocations += benchsupport::allocations() - before;
		}

		state.PauseTiming();
		double sum = 0.0;
		for (double v : ms)
			sum += v;
		state.counters["mean ms"] = sum / kFrames;
		state.counters["worst ms"] = *std::max_element( ms.begin(), ms.end() );
		state.counters["allocs"] = double(steadyAllocations) / double(kFrames - kSteadyFrom);
		state.counters["contacts"] = scene.contacts();
		if (scene.contacts() == 0)
			state.SkipWithError( "the bird hit nothing" );
		state.ResumeTiming();
	}
}

void FrameEmptyCallbacks( benchmark::State& state )
{
	runFrames( state, false );
}
BENCHMARK(FrameEmptyCallbacks)->Iterations(1)->Unit(benchmark::kMillisecond);

void FrameBlockCollisionTableWork( benchmark::State& state )
{
	runFrames( state, true );
}
BENCHMARK(FrameBlockCollisionTableWork)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
