// Scene-tree nodes: links and ownership, copying, transforms, search, enabling,
// the hierarchy print-out, and trees far deeper than the stack allows recursion for.
#include <gtest/gtest.h>
#include <hgr/Dummy.h>
#include <hgr/Light.h>
#include <hgr/Node.h>
#include <hgr/Visual.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{

/** A node that counts its destruction. */
class CountedNode : public hgr::Node
{
public:
	// The counter belongs to the test and is reached through a plain pointer, so it must outlive
	// the nodes and their clones. The tests declare the int before the pointers that hold the
	// nodes, and locals die in reverse order.
	explicit CountedNode( int* destroyed, const char* name = "" ) : m_destroyed(destroyed)	{setName(name);}
	// A copy shares the source's counter, so destroying a clone adds to the same total as
	// destroying the original.
	CountedNode( const CountedNode& other ) : hgr::Node(other), m_destroyed(other.m_destroyed)	{}
	~CountedNode() override																{++*m_destroyed;}
	// Copying a tree goes through this virtual call. Without the override a clone would be some
	// other node type, and the deep-chain test could not count the copies' destruction.
	hgr::Node* clone() const override													{return new CountedNode(*this);}

	int* m_destroyed;
};

/** The smallest concrete visual (its clone() stays the abstract visual's: null). */
class PlainVisual : public hgr::Visual
{
public:
	// The bodies stay empty because the tests look only at node state, bounds and transforms.
	// Overriding clone() here as well would break the copy test, which needs a visual whose clone
	// is null.
	void render( gr::Context*, hgr::Camera*, int ) override		{}
	void getShaders( lang::Array<gr::Shader*>& ) override		{}
	void computeBound() override								{}
};

// The returned pointer may be a temporary, as in named("B1")->linkTo(b). The node outlives that
// statement because the parent takes its own reference while linking.
lang::Ptr<hgr::Node> named( const char* name )
{
	lang::Ptr<hgr::Node> n = new hgr::Node;
	n->setName( name );
	return n;
}

// Follows the forward links only, so the result is sibling order with the most recently linked
// child first. The tests check previousSibling() separately.
std::vector<std::string> childNames( const hgr::Node* parent )
{
	std::vector<std::string> names;
	for (const hgr::Node* c = parent->firstChild(); c; c = c->nextSibling())
		names.push_back( c->name().c_str() );
	return names;
}

/** Names of start's subtree in the order next(start) visits it. */
std::vector<std::string> walk( hgr::Node* start )
{
	// The start is passed to each next() call as the limit. That ends the walk at the last node
	// below start instead of going on to start's own siblings.
	std::vector<std::string> names;
	for (hgr::Node* n = start; n; n = n->next(start))
		names.push_back( n->name().c_str() );
	return names;
}

// Compares element by element with an absolute tolerance, for transforms whose float products may
// be grouped or rounded differently. The message names the row and column that differ.
void expectNear( const math::float3x4& a, const math::float3x4& b, float eps = 1e-5f )
{
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 4; ++c)
			EXPECT_NEAR( a(r, c), b(r, c), eps ) << "element " << r << "," << c;
}

// Shared between captureLog, which appends to it, and LogCapture, which empties it. The sink is a
// plain function, so the text has to live outside the capture object.
std::string s_log;

// Appends rather than assigns, so the collected text is the same however many pieces the output
// arrives in.
void captureLog( const char* text, void* )
{
	s_log += text;
}

/** Attaches the capture sink for one scope. */
struct LogCapture
{
	// Clearing before attaching lets each scope compare s_log with a complete expected text.
	// Captures must not be nested: the inner destructor detaches the sink, and the outer one would
	// collect nothing more.
	LogCapture()	{s_log.clear(); lang::Debug::setSink(&captureLog, nullptr);}
	~LogCapture()	{lang::Debug::setSink(nullptr, nullptr);}
};

} // namespace

TEST(Node, NewNodeAndClassIds)
{
	hgr::Node n;
	// Bit 0 is the enabled flag, so a new node starts enabled and with class id 0.
	EXPECT_EQ( n.m_flags, 1 );
	EXPECT_EQ( n.m_cacheIndex, -1 );
	EXPECT_EQ( n.classId(), hgr::Node::NODE_DEFAULT );
	EXPECT_EQ( n.id(), 0 );
	EXPECT_EQ( n.userData(), nullptr );
	EXPECT_EQ( n.transform(), math::float3x4(1.f) );

	const hgr::Node::NodeClassId ids[] = {hgr::Node::NODE_DEFAULT, hgr::Node::NODE_CAMERA, hgr::Node::NODE_CONSOLE,
		hgr::Node::NODE_DUMMY, hgr::Node::NODE_LIGHT, hgr::Node::NODE_SCENE, hgr::Node::NODE_LINES,
		hgr::Node::NODE_MESH, hgr::Node::NODE_VISUAL, hgr::Node::NODE_PARTICLESYSTEM};
	// Class ids are stored already shifted into place, four bits up: the tenth entry is 16 * 9 =
	// 0x90. They can be combined with the flag bits without further shifting.
	for (int i = 0; i < 10; ++i)
		EXPECT_EQ( int(ids[i]), 16 * i );

	// The class id replaces bits 4-8 only.
	n.m_flags = 0xFFFF;
	// Clearing bits 4-8 (0x1F0) turns 0xFFFF into 0xFE0F, and the light's id 16 * 4 = 0x40 then
	// gives 0xFE4F. The flags on both sides of the field stay set.
	n.setClassId( hgr::Node::NODE_LIGHT );
	EXPECT_EQ( n.m_flags, 0xFE4F );
	EXPECT_EQ( n.classId(), hgr::Node::NODE_LIGHT );

	EXPECT_EQ( hgr::Dummy().classId(), hgr::Node::NODE_DUMMY );
	EXPECT_EQ( hgr::Light().classId(), hgr::Node::NODE_LIGHT );
	PlainVisual v;
	// 0x80 is the visual's class id (16 * 8) and 0x01 the enabled bit.
	EXPECT_EQ( v.m_flags, 0x81 );
}

TEST(Node, LinkingPrependsAndRelinkingMovesToTheFront)
{
	lang::Ptr<hgr::Node> parent = named( "P" );
	lang::Ptr<hgr::Node> a = named( "A" ), b = named( "B" ), c = named( "C" );
	a->linkTo( parent );
	b->linkTo( parent );
	c->linkTo( parent );
	EXPECT_EQ( childNames(parent), (std::vector<std::string>{"C", "B", "A"}) );
	EXPECT_EQ( a->parent(), parent.ptr() );
	EXPECT_EQ( a->previousSibling(), b.ptr() );
	EXPECT_EQ( c->previousSibling(), nullptr );

	// From the end, from the middle, and the first child itself.
	for (const char* name : {"A", "B", "B"})
	{
		// The order goes from C, B, A to A, C, B, then to B, A, C. The second "B" relinks the node
		// that is already first, which must leave the list as it is and not tie the node to
		// itself.
		hgr::Node* n = parent->findNodeByNameFromSubtree( name );
		n->linkTo( parent );
		EXPECT_EQ( parent->firstChild(), n );
		EXPECT_EQ( n->previousSibling(), nullptr );
	}
	EXPECT_EQ( childNames(parent), (std::vector<std::string>{"B", "A", "C"}) );
	// The back links agree with the forward ones.
	EXPECT_EQ( c->previousSibling(), a.ptr() );
	EXPECT_EQ( a->previousSibling(), b.ptr() );

	// Moving to another parent.
	lang::Ptr<hgr::Node> other = named( "Q" );
	// The node leaves the middle of B, A, C, so both neighbours have to be joined: B's next
	// becomes C, and C's previous becomes B.
	a->linkTo( other );
	EXPECT_EQ( childNames(parent), (std::vector<std::string>{"B", "C"}) );
	EXPECT_EQ( c->previousSibling(), b.ptr() );
	EXPECT_EQ( a->parent(), other.ptr() );
	a->unlink();
	EXPECT_EQ( a->parent(), nullptr );
	EXPECT_EQ( other->firstChild(), nullptr );
	// A node without a parent may be unlinked again; the call does nothing.
	a->unlink();
}

TEST(Node, UnlinkingDestroysANodeOnlyItsParentHeld)
{
	int destroyed = 0;
	lang::Ptr<hgr::Node> parent = named( "P" );
	// A plain pointer is enough here: the node starts with no references, and linking gives the
	// parent the only one.
	hgr::Node* child = new CountedNode( &destroyed, "only" );
	child->linkTo( parent );
	(new CountedNode( &destroyed, "grandchild" ))->linkTo( child );
	EXPECT_EQ( child->references(), 1 );
	// Dropping the parent's reference deletes the child, and the grandchild goes with it, so the
	// count rises by two. The child pointer dangles from here on and must not be used.
	child->unlink();
	EXPECT_EQ( destroyed, 2 );
	EXPECT_EQ( parent->firstChild(), nullptr );

	// This node has a second holder. Linking raises its count to 2 and unlinking brings it back to
	// 1, so it survives.
	lang::Ptr<hgr::Node> kept = new CountedNode( &destroyed, "kept" );
	kept->linkTo( parent );
	kept->unlink();
	EXPECT_EQ( destroyed, 2 );
	EXPECT_EQ( kept->references(), 1 );
}

TEST(Node, DestroyedParentLeavesSurvivingChildrenParentless)
{
	int destroyed = 0;
	lang::Ptr<hgr::Node> survivor = new CountedNode( &destroyed, "survivor" );
	lang::Ptr<hgr::Node> survivorChild = nullptr;
	{
		lang::Ptr<hgr::Node> parent = new CountedNode( &destroyed, "parent" );
		(new CountedNode( &destroyed, "a" ))->linkTo( parent );
		// Linked between a and b, the survivor has a sibling on each side when the parent dies.
		// Both of those siblings are destroyed while it lives on.
		survivor->linkTo( parent );
		(new CountedNode( &destroyed, "b" ))->linkTo( parent );
		(new CountedNode( &destroyed, "below survivor" ))->linkTo( survivor );
		(new CountedNode( &destroyed, "below a" ))->linkTo( parent->findNodeByName("a") );
	}
	// parent, a, b and the node below a are gone; the survivor keeps its child.
	EXPECT_EQ( destroyed, 4 );
	// The survivor's parent and sibling links must be cleared, since they would otherwise point to
	// freed nodes. Its own subtree is left alone.
	EXPECT_EQ( survivor->parent(), nullptr );
	EXPECT_EQ( survivor->nextSibling(), nullptr );
	EXPECT_EQ( survivor->previousSibling(), nullptr );
	ASSERT_NE( survivor->firstChild(), nullptr );
	EXPECT_EQ( std::string(survivor->firstChild()->name().c_str()), "below survivor" );
	// Six counted nodes were made and four are already gone. The last reference to the survivor
	// takes it and its child, which makes six.
	survivor = nullptr;
	EXPECT_EQ( destroyed, 6 );
}

TEST(Node, PreOrderWalkIsBoundedByItsStart)
{
	// R(A(A1, A2), B(B1), C)
	lang::Ptr<hgr::Node> r = named( "R" );
	lang::Ptr<hgr::Node> a = named( "A" ), b = named( "B" ), c = named( "C" );
	// Linking prepends, so the children are linked last to first to get the order A, B, C. The
	// same goes for A2 and A1.
	c->linkTo( r );
	b->linkTo( r );
	a->linkTo( r );
	named( "B1" )->linkTo( b );
	named( "A2" )->linkTo( a );
	named( "A1" )->linkTo( a );

	EXPECT_EQ( walk(r), (std::vector<std::string>{"R", "A", "A1", "A2", "B", "B1", "C"}) );
	// A2 is the last node below A. The walk stops there although A has the sibling B, because A is
	// the limit.
	EXPECT_EQ( walk(a), (std::vector<std::string>{"A", "A1", "A2"}) );
	EXPECT_EQ( walk(c), (std::vector<std::string>{"C"}) );

	hgr::Node* a2 = r->findNodeByName( "A2" );
	EXPECT_EQ( a2->root(), r.ptr() );
	EXPECT_EQ( r->root(), r.ptr() );
	EXPECT_EQ( a2->depth(), 2 );
	EXPECT_EQ( r->depth(), 0 );
	// hasParent() accepts ancestors at more than one level, such as the grandparent R, but not the
	// node itself.
	EXPECT_TRUE( a2->hasParent(r) );
	EXPECT_TRUE( a2->hasParent(a) );
	EXPECT_FALSE( a2->hasParent(a2) );
	EXPECT_FALSE( a2->hasParent(b) );
}

TEST(Node, CopyKeepsChildOrderAndLeavesIdAndUserDataEmpty)
{
	hgr::Node::UserData data;
	lang::Ptr<hgr::Node> src = named( "src" );
	src->setID( 7 );
	src->setUserData( &data );
	// The cache index is copied along with the node, unlike the id and the user data, which start
	// empty in the copy.
	src->m_cacheIndex = 3;
	src->setPosition( math::float3(1.f, 2.f, 3.f) );
	src->setEnabled( false );
	// children A, B, C in that order, A with its own child, and an abstract visual among them
	lang::Ptr<hgr::Node> c = named( "C" );
	// The links are made in the order C, V, B, A, which gives the children A, B, V, C. V sits in
	// the middle, so leaving it out of the copy must still join B to C.
	c->linkTo( src );
	lang::Ptr<PlainVisual> visual = new PlainVisual;
	visual->setName( "V" );
	visual->linkTo( src );
	lang::Ptr<hgr::Light> b = new hgr::Light;
	b->setName( "B" );
	b->setType( hgr::Light::TYPE_SPOT );
	b->setColor( math::float3(.5f, .25f, 1.f) );
	b->setID( 9 );
	b->linkTo( src );
	lang::Ptr<hgr::Dummy> a = new hgr::Dummy;
	a->setName( "A" );
	a->setBox( math::float3(-1.f, -2.f, -3.f), math::float3(4.f, 5.f, 6.f) );
	a->linkTo( src );
	named( "A1" )->linkTo( a );
	ASSERT_EQ( childNames(src), (std::vector<std::string>{"A", "B", "V", "C"}) );

	lang::Ptr<hgr::Node> copy = src->clone();
	EXPECT_EQ( copy->id(), 0 );
	EXPECT_EQ( copy->userData(), nullptr );
	EXPECT_EQ( copy->parent(), nullptr );
	EXPECT_EQ( copy->m_cacheIndex, 3 );
	// The flags are copied whole, so the copy of a disabled node is disabled too.
	EXPECT_EQ( copy->m_flags, src->m_flags );
	EXPECT_EQ( copy->position(), math::float3(1.f, 2.f, 3.f) );
	EXPECT_EQ( std::string(copy->name().c_str()), "src" );
	// The visual's clone is null: it is left out, not linked.
	EXPECT_EQ( childNames(copy), (std::vector<std::string>{"A", "B", "C"}) );
	EXPECT_EQ( walk(copy), (std::vector<std::string>{"src", "A", "A1", "B", "C"}) );

	hgr::Node* a2 = copy->firstChild();
	EXPECT_NE( a2, a.ptr() );
	// The class id is checked before the casts below. They are valid only if each child was copied
	// through its own virtual clone() and kept its derived type.
	EXPECT_EQ( a2->classId(), hgr::Node::NODE_DUMMY );
	EXPECT_EQ( static_cast<hgr::Dummy*>(a2)->boxMax(), math::float3(4.f, 5.f, 6.f) );
	hgr::Node* b2 = a2->nextSibling();
	EXPECT_EQ( b2->classId(), hgr::Node::NODE_LIGHT );
	// The id is dropped for the nodes below as well, not just for the top of the copy: the source
	// light had id 9.
	EXPECT_EQ( b2->id(), 0 );
	EXPECT_EQ( static_cast<hgr::Light*>(b2)->type(), hgr::Light::TYPE_SPOT );
	EXPECT_EQ( static_cast<hgr::Light*>(b2)->color(), math::float3(.5f, .25f, 1.f) );
	EXPECT_EQ( b2->nextSibling()->previousSibling(), b2 );
	// The source is untouched.
	EXPECT_EQ( childNames(src), (std::vector<std::string>{"A", "B", "V", "C"}) );
	EXPECT_EQ( src->id(), 7 );
}

TEST(Node, WorldTransformMultipliesAncestorsOnTheLeft)
{
	lang::Ptr<hgr::Node> root = new hgr::Node, mid = new hgr::Node, leaf = new hgr::Node;
	mid->linkTo( root );
	leaf->linkTo( mid );
	// Rotations about different axes, together with translations and a scale, do not commute. A
	// product taken in the wrong order would therefore give a visibly different matrix.
	const math::float3x4 r( math::float3x3(math::float3(0.f, 0.f, 1.f), 1.f), math::float3(10.f, 0.f, 0.f) );
	const math::float3x4 m( math::float3x3(math::float3(1.f, 0.f, 0.f), .5f), math::float3(0.f, 2.f, 0.f),
		math::float3(2.f, 2.f, 2.f) );
	const math::float3x4 l( math::float3x3(1.f), math::float3(0.f, 0.f, 3.f) );
	root->setTransform( r );
	mid->setTransform( m );
	leaf->setTransform( l );
	// With no parent there is nothing to multiply by, so the root's transform is compared exactly;
	// the leaf's goes through two products and gets a tolerance.
	EXPECT_EQ( root->worldTransform(), r );
	expectNear( leaf->worldTransform(), r * (m * l) );

	// setPosition and setRotation each touch only their part.
	leaf->setRotation( math::float3x3(math::float3(0.f, 1.f, 0.f), .3f) );
	EXPECT_EQ( leaf->position(), math::float3(0.f, 0.f, 3.f) );
	leaf->setPosition( math::float3(1.f, 1.f, 1.f) );
	// The rotations are wrapped into 3x4 matrices with zero translation so that expectNear() can
	// compare them.
	expectNear( math::float3x4(leaf->rotation(), math::float3()), math::float3x4(math::float3x3(math::float3(0.f, 1.f, 0.f),
		.3f), math::float3()) );
}

TEST(Node, LookAtTurnsZToTheTargetAndKeepsTheWorldPosition)
{
	lang::Ptr<hgr::Node> parent = new hgr::Node, node = new hgr::Node;
	node->linkTo( parent );
	// A rotated and moved parent makes world space differ from the node's own space. lookAt()
	// takes a world target, so it has to convert its result into the parent's space.
	parent->setTransform( math::float3x4(math::float3x3(math::float3(0.f, 1.f, 0.f), 1.f), math::float3(5.f, 0.f, 0.f)) );
	node->setPosition( math::float3(1.f, 2.f, 3.f) );
	const math::float3 position = node->worldTransform().translation();

	const math::float3 target( -4.f, 7.f, 2.f );
	node->lookAt( target );
	const math::float3x4 w = node->worldTransform();
	// The expected z axis is the unit vector from the node's world position to the target. Column
	// 2 of the world transform must equal it.
	const math::float3 z = math::normalize0( target - position );
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_NEAR( w.translation()[i], position[i], 1e-4f );
		EXPECT_NEAR( w.getColumn(2)[i], z[i], 1e-5f );
	}
	// x is perpendicular to the up vector (0, 1, 0).
	EXPECT_NEAR( w.getColumn(0).y, 0.f, 1e-5f );

	// Looking at a node does the same with its world position.
	lang::Ptr<hgr::Node> other = new hgr::Node;
	other->setPosition( math::float3(0.f, 0.f, -50.f) );
	node->lookAt( other.ptr() );
	const math::float3 z2 = math::normalize0( math::float3(0.f, 0.f, -50.f) - position );
	for (int i = 0; i < 3; ++i)
		EXPECT_NEAR( node->worldTransform().getColumn(2)[i], z2[i], 1e-5f );

	// Targets within 1e-5 of the node change nothing; one a little farther does.
	const math::float3x4 before = node->transform();
	// 9e-6 is below the 1e-5 limit, where the direction would be mostly rounding noise. The
	// transform is therefore compared for exact equality, with no tolerance.
	node->lookAt( position + math::float3(9e-6f, 0.f, 0.f) );
	EXPECT_EQ( node->transform(), before );
	node->lookAt( position );
	EXPECT_EQ( node->transform(), before );
	// This target lies straight above the node, parallel to the up vector (0, 1, 0) used above.
	// Another up vector is passed, because two parallel vectors define no x axis.
	node->lookAt( position + math::float3(0.f, 2e-5f, 0.f), math::float3(1.f, 0.f, 0.f) );
	EXPECT_NE( node->transform(), before );
}

TEST(Node, SearchesStartAtTheRootAndCompareNamesByteForByte)
{
	lang::Ptr<hgr::Node> root = named( "scene" );
	lang::Ptr<hgr::Node> abcd = named( "abcd" ), upper = named( "ABC" ), sub = named( "sub" ), abc = named( "abc" );
	abcd->linkTo( root );
	upper->linkTo( root );
	sub->linkTo( root );
	abc->linkTo( sub );
	abcd->setID( 4 );
	abc->setID( 4 );
	upper->setID( 12345678 );

	// From anywhere in the tree, the whole tree in pre-order: sub, abc, ABC, abcd.
	EXPECT_EQ( abcd->find(4), abc.ptr() );
	EXPECT_EQ( abc->find(12345678), upper.ptr() );
	EXPECT_EQ( abcd->getNodeByName("abc"), abc.ptr() );
	EXPECT_EQ( abc->findNodeByName("abcd"), abcd.ptr() );

	// abc matches neither abcd nor ABC.
	abc->setName( "other" );
	EXPECT_EQ( root->findNodeByName("abc"), nullptr );
	EXPECT_EQ( root->findNodeByName("ab"), nullptr );
	EXPECT_EQ( root->findNodeByNameFromSubtree("abc"), nullptr );

	struct Case
	{
		std::string	expected;
		std::function<void()>	call;
	};
	// find() and the getNode calls throw when nothing matches, while the findNode calls return
	// null. The message names the node where the search began: the root "scene" for whole-tree
	// searches, "sub" for the subtree one.
	const Case cases[] = {
		{"Node with id \"99\" not found in scene \"scene\".", [&]{ abc->find(99); }},
		{"Node with id \"12345679\" not found in scene \"scene\".", [&]{ abc->find(12345679); }},
		{"Node named \"abc\" not found in scene \"scene\".", [&]{ abc->getNodeByName("abc"); }},
		{"Node named \"abcd\" not found in scene \"sub\".", [&]{ sub->getNodeByNameFromSubtree("abcd"); }},
	};
	for (const Case& c : cases)
	{
		try
		{
			c.call();
			// This records a failure without leaving the test, so the remaining cases still run.
			ADD_FAILURE() << "no exception for " << c.expected;
		}
		catch ( const lang::Exception& e )
		{
			EXPECT_EQ( std::string(e.getMessage().format().c_str()), c.expected );
		}
	}

	// The subtree search includes the node itself and stays inside it.
	EXPECT_EQ( sub->getNodeByNameFromSubtree("sub"), sub.ptr() );
	EXPECT_EQ( sub->getNodeByNameFromSubtree("other"), abc.ptr() );
	EXPECT_EQ( sub->findNodeByNameFromSubtree("ABC"), nullptr );
}

TEST(Node, SetEnabledTouchesOneNodeAndTheHierarchyFormEveryNodeBelow)
{
	lang::Ptr<hgr::Node> root = named( "r" ), child = named( "c" ), grandchild = named( "g" ), sibling = named( "s" );
	lang::Ptr<hgr::Node> outside = named( "o" );
	child->linkTo( root );
	grandchild->linkTo( child );
	outside->linkTo( root );
	// Despite its name, this node is linked below the grandchild. The tree is r(o, c(g(s))), so
	// the hierarchy form has to reach two levels below c.
	sibling->linkTo( grandchild );
	// An extra flag bit that enabling and disabling must leave alone: the flags become 0x200 when
	// disabled and 0x201 when enabled again.
	child->m_flags |= 0x200;

	child->setEnabled( false );
	EXPECT_FALSE( child->enabled() );
	EXPECT_EQ( child->m_flags, 0x200 );
	EXPECT_TRUE( grandchild->enabled() );

	child->setEnabledHierarchy( false );
	EXPECT_FALSE( grandchild->enabled() );
	EXPECT_FALSE( sibling->enabled() );
	EXPECT_TRUE( root->enabled() );
	EXPECT_TRUE( outside->enabled() );

	child->setEnabledHierarchy( true );
	EXPECT_TRUE( child->enabled() );
	EXPECT_TRUE( sibling->enabled() );
	EXPECT_EQ( child->m_flags, 0x201 );
}

TEST(Node, PrintHierarchyIndentsByTheDepthInTheWholeTree)
{
	lang::Ptr<hgr::Node> root = named( "root" ), a = named( "a" ), b = named( "b" ), a1 = named( "a1" ), c = named( "c" );
	b->linkTo( root );
	a->linkTo( root );
	a1->linkTo( a );
	c->linkTo( root );
	// c is moved before printing, so the output also shows that a relinked node appears once,
	// under its new parent b.
	c->unlink();
	c->linkTo( b );
	const std::string dashes( 57, '-' );
	{
		LogCapture capture;
		root->printHierarchy();
		EXPECT_EQ( s_log, dashes + "\nroot\n    a\n        a1\n    b\n        c\n" );
	}
	{
		// From a node inside the tree: its subtree only, indented by its depth in the whole tree.
		LogCapture capture;
		a->printHierarchy();
		EXPECT_EQ( s_log, dashes + "\n    a\n        a1\n" );
	}
	{
		// Deeper than a 256-byte line could indent.
		lang::Ptr<hgr::Node> top = named( "n0" );
		hgr::Node* last = top;
		for (int i = 1; i < 100; ++i)
		{
			// The local pointer lets go at the end of each pass. The node stays alive through its
			// parent's reference, so the plain pointer last remains valid while top is held.
			lang::Ptr<hgr::Node> n = named( ("n" + std::to_string(i)).c_str() );
			n->linkTo( last );
			last = n;
		}
		LogCapture capture;
		// Prints n98 and n99 only, at depths 98 and 99. The first line alone needs 98 * 4 = 392
		// blanks.
		last->parent()->printHierarchy();
		EXPECT_EQ( s_log, dashes + "\n" + std::string(98 * 4, ' ') + "n98\n" + std::string(99 * 4, ' ') + "n99\n" );
	}
}

TEST(Node, DeepChainsAreDestroyedAndCopiedWithoutRecursion)
{
	// A scene file may nest this deep; a recursion per level would overflow the stack.
	const int depth = 100000;
	int destroyed = 0;
	lang::Ptr<hgr::Node> top = new CountedNode( &destroyed, "top" );
	lang::Ptr<hgr::Node> middle;
	hgr::Node* last = top;
	for (int i = 1; i < depth; ++i)
	{
		hgr::Node* n = new CountedNode( &destroyed );
		n->linkTo( last );
		// Holds the node at depth 50000 by a second reference, so that destroying the chain from
		// the top has to stop there.
		if (i == depth / 2)
			middle = n;
		last = n;
	}
	last->setName( "bottom" );
	EXPECT_EQ( last->depth(), depth - 1 );

	lang::Ptr<hgr::Node> copy = top->clone();
	// Copying must not create and throw away temporary nodes, since those would show up in the
	// shared counter.
	EXPECT_EQ( destroyed, 0 );
	hgr::Node* bottom = copy->findNodeByNameFromSubtree( "bottom" );
	ASSERT_NE( bottom, nullptr );
	EXPECT_EQ( bottom->depth(), depth - 1 );
	EXPECT_EQ( bottom->root(), copy.ptr() );

	copy = nullptr;
	EXPECT_EQ( destroyed, depth );

	// The upper half dies with the top; the half below the held node survives.
	top = nullptr;
	// The copy accounted for 100000. The top now takes the nodes at depths 0 to 49999, which makes
	// 150000.
	EXPECT_EQ( destroyed, depth + depth / 2 );
	EXPECT_EQ( middle->parent(), nullptr );
	// The middle node is a root now, so the bottom's depth drops from 99999 to 99999 - 50000 =
	// 49999.
	EXPECT_EQ( middle->findNodeByNameFromSubtree("bottom")->depth(), depth - 1 - depth / 2 );
	middle = nullptr;
	EXPECT_EQ( destroyed, 2 * depth );
}

TEST(Visual, BoundsAndBodyTransform)
{
	PlainVisual v;
	EXPECT_EQ( v.classId(), hgr::Node::NODE_VISUAL );
	EXPECT_TRUE( v.enabled() );
	EXPECT_EQ( v.m_planeIndex, 0 );
	EXPECT_EQ( v.boundRadius(), hgr::Visual::MAX_BOUND );
	EXPECT_EQ( hgr::Visual::MAX_BOUND, 1e10f );
	EXPECT_EQ( v.boundMin(), math::float3(-1e10f, -1e10f, -1e10f) );
	EXPECT_EQ( v.boundMax(), math::float3(1e10f, 1e10f, 1e10f) );
	EXPECT_EQ( v.clone(), nullptr );

	v.setBoundBoxWorld( math::float3(1.f, 1.f, 1.f), math::float3(2.f, 2.f, 2.f) );
	EXPECT_TRUE( v.boundWorld() );
	EXPECT_EQ( v.m_flags & 0x200, 0x200 );
	v.setBoundRadius( 3.f );
	// Resets only the box. The radius and the world flag (0x200) keep their values; setBoundBox()
	// below is what clears the flag.
	v.setBoundInfinity();
	EXPECT_EQ( v.boundMin(), math::float3(-1e10f, -1e10f, -1e10f) );
	EXPECT_EQ( v.boundRadius(), 3.f );
	EXPECT_TRUE( v.boundWorld() );
	v.setBoundBox( math::float3(0.f, 2.f, 4.f), math::float3(2.f, 4.f, 8.f) );
	EXPECT_FALSE( v.boundWorld() );

	// A scaled, rotated, translated node: the body keeps the rotation without the scale.
	const math::float3x3 rot( math::float3(0.f, 0.f, 1.f), .7f );
	v.setTransform( math::float3x4(rot, math::float3(10.f, 20.f, 30.f), math::float3(2.f, 3.f, 4.f)) );
	math::float3x4 body, bodyToNode, nodeToBody;
	v.getBodyTransform( &body, &bodyToNode, &nodeToBody );
	// (1, 3, 6) is the middle of the box from (0, 2, 4) to (2, 4, 8). The body sits at that point
	// taken through the node's transform, not at the node's origin.
	const math::float3 centre = v.transform().transform( math::float3(1.f, 3.f, 6.f) );
	expectNear( body, math::float3x4(rot, centre), 1e-4f );
	// bodyToNode leads from body space to node space, so the node's transform times it gives the
	// body. nodeToBody is the way back, and it carries the scale that the body lacks.
	expectNear( v.transform() * bodyToNode, body, 1e-4f );
	expectNear( body * nodeToBody, v.transform(), 1e-4f );
	// Each output is optional. Asking for one alone must give the same bits as asking for all
	// three, hence the exact comparison below.
	v.getBodyTransform( nullptr, nullptr, nullptr );
	math::float3x4 onlyLast;
	v.getBodyTransform( nullptr, nullptr, &onlyLast );
	EXPECT_EQ( onlyLast, nodeToBody );
}
