// The light sorter: collection of enabled lights and the nearest-first query.
#include <gtest/gtest.h>
#include <hgr/Dummy.h>
#include <hgr/Light.h>
#include <hgr/LightSorter.h>
#include <lang/Ptr.h>

namespace
{

// Checks how a light sorter gathers lights from a node tree and hands them out nearest first to a
// query point. A test builds lights with lightAt, fills a sorter through collectLights or
// addLight, and compares the answer of getLightsByDistance as a list of names. A query writes the
// squared distances into the sorter's entries but leaves the entries in collection order, which
// the tests read through lights().
lang::Ptr<hgr::Light> lightAt( hgr::Node* parent, const math::float3& position, const char* name )
{
	lang::Ptr<hgr::Light> light = new hgr::Light;
	light->setName( name );
	light->setPosition( position );
	// Without a parent the returned pointer is the only owner, so the caller must keep it or hand
	// it on. With one, the tree holds the light and the result may be dropped.
	if (parent)
		light->linkTo( parent );
	return light;
}

std::vector<std::string> names( const lang::Array<hgr::Light*>& lights )
{
	std::vector<std::string> out;
	for (hgr::Light* l : lights)
		out.push_back( l->name().c_str() );
	return out;
}

} // namespace

TEST(LightSorter, NearestFirstUpToTheLimit)
{
	lang::Ptr<hgr::Node> root = new hgr::Node;
	// World positions must count: with the local ones the squared distances would be 104, 121 and
	// 109, and "four" would come first.
	root->setPosition( math::float3(0.f, 10.f, 0.f) );
	// Squared distances 4, 1 and 9 from the query point (world positions below a moved root).
	lightAt( root, math::float3(2.f, -10.f, 0.f), "four" );
	lightAt( root, math::float3(0.f, -11.f, 0.f), "one" );
	lightAt( root, math::float3(0.f, -10.f, -3.f), "nine" );

	hgr::LightSorter sorter;
	sorter.collectLights( root );
	EXPECT_EQ( sorter.size(), 3 );
	const math::float3 q( 0.f, 0.f, 0.f );
	EXPECT_EQ( names(sorter.getLightsByDistance(q, 8)), (std::vector<std::string>{"one", "four", "nine"}) );
	EXPECT_EQ( names(sorter.getLightsByDistance(q, 2)), (std::vector<std::string>{"one", "four"}) );
	EXPECT_TRUE( sorter.getLightsByDistance(q, 0).empty() );
	EXPECT_TRUE( sorter.getLightsByDistance(q, -1).empty() );
	// Children linked later are collected first, so the entries are nine, one, four, and entry 1
	// keeps the distance of "one" after the queries.
	EXPECT_EQ( sorter.lights()[1].distanceSquared, 1.f );
	// Another point, another order.
	EXPECT_EQ( names(sorter.getLightsByDistance(math::float3(0.f, 0.f, -3.f), 8)),
		(std::vector<std::string>{"nine", "one", "four"}) );

	hgr::LightSorter empty;
	EXPECT_TRUE( empty.getLightsByDistance(q, 8).empty() );
	sorter.removeLights();
	EXPECT_EQ( sorter.size(), 0 );
	EXPECT_TRUE( sorter.getLightsByDistance(q, 8).empty() );
}

TEST(LightSorter, CollectsEnabledLightsOfTheSubtreeInPreOrder)
{
	lang::Ptr<hgr::Light> root = lightAt( nullptr, math::float3(), "root" );
	lang::Ptr<hgr::Dummy> disabledGroup = new hgr::Dummy;
	disabledGroup->linkTo( root );
	// Being disabled takes a light out of the result, but a disabled node does not hide the lights
	// below it.
	disabledGroup->setEnabled( false );
	lightAt( disabledGroup, math::float3(), "under disabled" );
	lightAt( root, math::float3(), "disabled" )->setEnabled( false );
	lightAt( root, math::float3(), "plain" );
	lang::Ptr<hgr::Node> node = new hgr::Node;
	node->linkTo( root );

	hgr::LightSorter sorter;
	// collectLights replaces the list, so this light must not show up among the three below.
	sorter.addLight( lightAt(nullptr, math::float3(), "replaced") );
	sorter.collectLights( root );
	ASSERT_EQ( sorter.size(), 3 );
	EXPECT_EQ( std::string(sorter.lights()[0].light->name().c_str()), "root" );
	EXPECT_EQ( std::string(sorter.lights()[1].light->name().c_str()), "plain" );
	EXPECT_EQ( std::string(sorter.lights()[2].light->name().c_str()), "under disabled" );

	// From inside the tree: that subtree only.
	sorter.collectLights( disabledGroup );
	ASSERT_EQ( sorter.size(), 1 );
	EXPECT_EQ( std::string(sorter.lights()[0].light->name().c_str()), "under disabled" );
}

TEST(LightSorter, KeepsThePositionFromWhenTheLightWasAddedAndHoldsTheLight)
{
	lang::Ptr<hgr::Light> near = lightAt( nullptr, math::float3(1.f, 0.f, 0.f), "near" );
	lang::Ptr<hgr::Light> far = lightAt( nullptr, math::float3(5.f, 0.f, 0.f), "far" );
	hgr::LightSorter sorter;
	sorter.addLight( near );
	sorter.addLight( far );
	EXPECT_EQ( near->references(), 2 );
	// The entry still holds (1, 0, 0), squared distance 1 against 25 for the other; the new
	// position would give 10000 and lose.
	near->setPosition( math::float3(100.f, 0.f, 0.f) );
	EXPECT_EQ( names(sorter.getLightsByDistance(math::float3(), 1)), (std::vector<std::string>{"near"}) );

	// A raw pointer adds no reference, so the sorter alone keeps the light alive until
	// removeLights, after which held dangles.
	hgr::Light* held = far;
	far = nullptr;
	EXPECT_EQ( held->references(), 1 );
	EXPECT_EQ( sorter.getLightsByDistance(math::float3(6.f, 0.f, 0.f), 1)[0], held );
	sorter.removeLights();
	EXPECT_EQ( near->references(), 1 );
}
