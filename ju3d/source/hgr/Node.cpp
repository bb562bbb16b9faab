#include <hgr/Node.h>

#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <stdio.h>
#include <string>
#include <utility>
#include <vector>

namespace hgr
{

namespace
{

/**
 * Set just before a subtree copy calls clone() on one child: the first Node
 * copy constructor that runs next (the clone's own base) copies that node
 * only, and the subtree copy links the clone's children itself.
 */
thread_local bool s_copyWithoutChildren = false;

/** Node search by name within the pre-order walk from start. */
Node* findByName( Node* start, const lang::String& name )
{
	for (Node* n = start; n; n = n->next(start))
		if (n->name() == name)
			return n;
	return nullptr;
}

lang::String idText( int id )
{
	char buf[16];
	snprintf( buf, sizeof(buf), "%d", id );
	return lang::String( buf );
}

} // namespace

Node::UserData::~UserData()
{
}

Node::Node() :
	m_transform(1.f),
	m_flags(NODE_DEFAULTFLAGS),
	m_cacheIndex(-1),
	m_parent(nullptr),
	m_prev(nullptr),
	m_userData(nullptr),
	m_id(0)
{
}

Node::Node( const Node& other ) :
	lang::Object(),
	m_transform(other.m_transform),
	m_flags(other.m_flags),
	m_cacheIndex(other.m_cacheIndex),
	m_parent(nullptr),
	m_prev(nullptr),
	m_name(other.m_name),
	m_userData(nullptr),
	m_id(0)
{
	if (s_copyWithoutChildren)
	{
		s_copyWithoutChildren = false;
		return;
	}

	// The subtree is copied one node at a time from a work list, so that a
	// chain nested many thousand levels deep costs no stack. For each copied
	// parent the children are cloned from the last to the first: linking
	// prepends, which restores the source's order.
	std::vector<std::pair<const Node*, Node*>> todo;
	todo.emplace_back( &other, this );
	try
	{
		for (size_t i = 0; i < todo.size(); ++i)
		{
			const Node* src = todo[i].first;
			Node* dst = todo[i].second;
			const Node* child = src->m_child;
			if (!child)
				continue;
			while (child->m_next)
				child = child->m_next;
			for (; child; child = child->m_prev)
			{
				s_copyWithoutChildren = true;
				Node* copy = child->clone();
				s_copyWithoutChildren = false;
				if (!copy)
					continue;
				copy->linkTo( dst );
				todo.emplace_back( child, copy );
			}
		}
	}
	catch ( ... )
	{
		s_copyWithoutChildren = false;
		releaseChildren();
		throw;
	}
}

Node::~Node()
{
	// The count stays above zero while the links are taken apart, so the
	// temporary references that unlink() takes cannot delete this node again.
	addReference();
	unlink();
	releaseChildren();
}

void Node::releaseChildren()
{
	if (!m_child)
		return;

	// Every node below that nothing else holds dies with this one. Those
	// nodes are first taken apart (their children detached into the same
	// list) and then released one by one, so that no destructor recurses into
	// a subtree however deep it is. A node held from elsewhere keeps its own
	// children and is only left without a parent.
	std::vector<Node*> doomed;
	Node* owner = this;
	size_t next = 0;
	for (;;)
	{
		while (Node* child = owner->m_child)
		{
			child->addReference();
			child->unlink();
			doomed.push_back( child );
		}
		owner = nullptr;
		while (next < doomed.size() && !owner)
		{
			Node* n = doomed[next++];
			if (n->references() == 1 && n->m_child)
				owner = n;
		}
		if (!owner)
			break;
	}
	for (Node* n : doomed)
		n->release();
}

Node* Node::clone() const
{
	return new Node( *this );
}

void Node::printHierarchy() const
{
	lang::Debug::printf( "---------------------------------------------------------\n" );

	// Pre-order walk of the subtree with the level kept along, so the
	// indentation costs nothing to find however deep the node sits.
	std::string indent;
	int level = depth();
	const Node* n = this;
	while (n)
	{
		indent.assign( static_cast<size_t>(level) * 4, ' ' );
		lang::Debug::printf( "%s%s\n", indent.c_str(), n->m_name.c_str() );
		if (n->m_child)
		{
			n = n->m_child;
			++level;
			continue;
		}
		while (n != this && !n->m_next)
		{
			n = n->m_parent;
			--level;
		}
		n = (n == this) ? nullptr : n->m_next.ptr();
	}
}

void Node::linkTo( Node* parent )
{
	lang::Ptr<Node> self( this );
	unlink();
	if (!parent)
		return;
	m_next = parent->m_child;
	if (m_next)
		m_next->m_prev = this;
	m_parent = parent;
	parent->m_child = this;
}

void Node::unlink()
{
	if (!m_parent)
		return;
	lang::Ptr<Node> self( this );
	if (m_parent->m_child == this)
	{
		m_parent->m_child = m_next;
		if (m_next)
			m_next->m_prev = nullptr;
	}
	else if (m_prev)
	{
		m_prev->m_next = m_next;
		if (m_next)
			m_next->m_prev = m_prev;
	}
	m_parent = nullptr;
	m_next = nullptr;
	m_prev = nullptr;
}

Node* Node::next( const Node* root ) const
{
	if (m_child)
		return m_child;
	for (const Node* n = this; n && n != root; n = n->m_parent)
		if (n->m_next)
			return n->m_next;
	return nullptr;
}

Node* Node::root() const
{
	const Node* n = this;
	while (n->m_parent)
		n = n->m_parent;
	return const_cast<Node*>( n );
}

int Node::depth() const
{
	int d = 0;
	for (const Node* n = m_parent; n; n = n->m_parent)
		++d;
	return d;
}

bool Node::hasParent( const Node* node ) const
{
	for (const Node* n = m_parent; n; n = n->m_parent)
		if (n == node)
			return true;
	return false;
}

math::float3x4 Node::worldTransform() const
{
	math::float3x4 world = m_transform;
	for (const Node* n = m_parent; n; n = n->m_parent)
		world = n->m_transform * world;
	return world;
}

void Node::lookAt( const math::float3& target, const math::float3& up )
{
	const math::float3x4 parentInverse = m_parent ? m_parent->worldTransform().inverse() : math::float3x4(1.f);
	const math::float3x4 world = worldTransform();
	const math::float3 position = world.translation();
	math::float3 dir = target - position;
	if (math::dot(dir, dir) < 1e-10f)
		return;
	dir = math::normalize0( dir );
	math::float3x3 rot( 1.f );
	rot.generateOrthonormalBasisFromZ( dir, up );
	m_transform = parentInverse * math::float3x4( rot, position );
}

void Node::lookAt( const Node* node, const math::float3& up )
{
	lookAt( node->worldTransform().translation(), up );
}

void Node::setClassId( NodeClassId id )
{
	m_flags = static_cast<uint16_t>( (m_flags & ~NODE_CLASSID_MASK) | (id & NODE_CLASSID_MASK) );
}

Node* Node::find( int id ) const
{
	Node* top = root();
	for (Node* n = top; n; n = n->next(top))
		if (n->m_id == id)
			return n;
	lang::throwError( lang::Exception(lang::Format("Node with id \"{0}\" not found in scene \"{1}\".",
		idText(id), top->m_name)) );
}

Node* Node::getNodeByName( const lang::String& name ) const
{
	Node* top = root();
	Node* n = findByName( top, name );
	if (!n)
		lang::throwError( lang::Exception(lang::Format("Node named \"{0}\" not found in scene \"{1}\".", name,
			top->m_name)) );
	return n;
}

Node* Node::getNodeByNameFromSubtree( const lang::String& name ) const
{
	Node* n = findByName( const_cast<Node*>(this), name );
	if (!n)
		lang::throwError( lang::Exception(lang::Format("Node named \"{0}\" not found in scene \"{1}\".", name,
			m_name)) );
	return n;
}

Node* Node::findNodeByName( const lang::String& name ) const
{
	return findByName( root(), name );
}

Node* Node::findNodeByNameFromSubtree( const lang::String& name ) const
{
	return findByName( const_cast<Node*>(this), name );
}

void Node::setEnabled( bool enabled )
{
	if (enabled)
		m_flags = static_cast<uint16_t>( m_flags | NODE_ENABLED );
	else
		m_flags = static_cast<uint16_t>( m_flags & ~NODE_ENABLED );
}

void Node::setEnabledHierarchy( bool enabled )
{
	for (Node* n = const_cast<Node*>(this); n; n = n->next(this))
		n->setEnabled( enabled );
}

} // hgr
