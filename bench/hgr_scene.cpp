// Loading a generated scene file of 10,000 nodes (meshes sharing one primitive,
// lights, dummies and plain nodes in a tree, each with a keyframe animation) on
// the recording fake context: bytes of file per second.
#include <hgr/DefaultResourceManager.h>
#include <hgr/Scene.h>
#include <lang/Ptr.h>
#include <benchmark/benchmark.h>

#include "gr/FakeContext.h"
#include "hgr/SceneFileBuilder.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{

const int NODES = 10000;

/** The file, written once; its size in bytes goes to size. */
const std::string& sceneFile( size_t* size )
{
	static std::string path;
	static size_t bytes = 0;
	if (path.empty())
	{
		char tmpl[] = "/tmp/ju-bench-scene-XXXXXX";
		const int fd = mkstemp( tmpl );
		if (fd >= 0)
			close( fd );
		path = tmpl;

		hgrtest::SceneFileBuilder b;
		b.addTriangleMesh( "mesh0" );
		const int meshes = NODES / 4;
		for (int i = 1; i < meshes; ++i)
		{
			hgrtest::MeshRecord m = b.meshes[0];
			m.node.name = "mesh" + std::to_string( i );
			b.meshes.push_back( m );
		}
		for (int i = 0; i < 16; ++i)
		{
			hgrtest::LightRecord l;
			l.node.name = "light" + std::to_string( i );
			l.node.transform.setTranslation( math::float3(float(i * 10), 0.f, 0.f) );
			b.lights.push_back( l );
		}
		for (int i = 0; i < NODES / 4; ++i)
		{
			hgrtest::DummyRecord d;
			d.node.name = "dummy" + std::to_string( i );
			b.dummies.push_back( d );
		}
		const int before = int(b.meshes.size() + b.lights.size() + b.dummies.size());
		for (int i = before; i < NODES; ++i)
		{
			hgrtest::NodeRecord n;
			n.name = "node" + std::to_string( i );
			n.transform.setTranslation( math::float3(float(i % 100), float(i / 100), 0.f) );
			// A tree: each plain node below an earlier node of the list.
			n.parent = i > before ? before + (i - before - 1) / 4 : -1;
			b.nodes.push_back( n );
		}
		// Parents of the other records: plain nodes.
		for (size_t i = 0; i < b.meshes.size(); ++i)
			b.meshes[i].node.parent = before + int(i % 100);
		for (size_t i = 0; i < b.dummies.size(); ++i)
			b.dummies[i].node.parent = before + int(i % 100);
		b.write( path );
		bytes = b.build().size();
	}
	*size = bytes;
	return path;
}

void BM_LoadScene10kNodes( benchmark::State& state )
{
	size_t size = 0;
	const std::string& path = sceneFile( &size );
	// The resource manager holds a reference to the context.
	lang::Ptr<testgr::FakeContext> context = new testgr::FakeContext;
	context->m_logging = false;
	lang::Ptr<hgr::DefaultResourceManager> resources = new hgr::DefaultResourceManager( context );
	for (auto _ : state)
	{
		lang::Ptr<hgr::Scene> scene = new hgr::Scene( context, path.c_str(), resources, "", "", "" );
		benchmark::DoNotOptimize( scene->firstChild() );
	}
	state.SetBytesProcessed( int64_t(state.iterations()) * int64_t(size) );
	state.counters["file_bytes"] = double(size);
}
BENCHMARK(BM_LoadScene10kNodes)->Unit(benchmark::kMillisecond);

} // namespace
