#ifndef HGR_NODE_H
#define HGR_NODE_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float3.h>
#include <math/float3x3.h>
#include <math/float3x4.h>

#include <stdint.h>

namespace hgr
{

/**
 * A node of the scene tree: local transform, flag word, name, id and the
 * links to parent, first child and siblings.
 *
 * Ownership: a parent owns its first child, every child owns its next
 * sibling; the parent and previous-sibling links are plain pointers. A
 * subtree lives as long as its parent or some other lang::Ptr holds it.
 *
 * The class of a node is kept in bits 4-8 of m_flags (a NodeClassId, already
 * shifted), so cameras, light collection and scene loading select nodes by
 * comparing `m_flags & NODE_CLASSID_MASK` with a class id instead of using
 * run-time type information.
 *
 * Subtree walks start at a node and repeat next(start): that visits the start
 * node and its subtree in pre-order.
 *
 * Nodes are used from the thread that owns the rendering context; nothing is
 * locked.
 */
class Node : public lang::Object
{
public:
	/** Class ids as stored in bits 4-8 of the flag word. */
	enum NodeClassId
	{
		NODE_DEFAULT			= 0,
		NODE_CAMERA				= 16,
		NODE_CONSOLE			= 32,
		NODE_DUMMY				= 48,
		NODE_LIGHT				= 64,
		NODE_SCENE				= 80,
		NODE_LINES				= 96,
		NODE_MESH				= 112,
		/** Any other visual. */
		NODE_VISUAL				= 128,
		NODE_PARTICLESYSTEM		= 144
	};

	/** Bits of the flag word. */
	enum NodeFlags
	{
		/** Bit 0: the node takes part in culling and light collection. */
		NODE_ENABLED			= 0x001,
		/** Bits 2-3: the light type (hgr::Light only). */
		NODE_LIGHTTYPE_MASK		= 0x00C,
		NODE_LIGHTTYPE_SHIFT	= 2,
		/** Bits 4-8: the class id. */
		NODE_CLASSID_MASK		= 0x1F0,
		/** Bit 9: a visual's bound box is given in world space. */
		NODE_BOUNDWORLD			= 0x200,
		/** Flag word of a new node. */
		NODE_DEFAULTFLAGS		= NODE_ENABLED
	};

	/**
	 * Base of application data hung on a node with setUserData. The node
	 * never frees it.
	 */
	class UserData
	{
	public:
		virtual ~UserData();
	};

	/** Local transform relative to the parent (rotation and scale in columns 0-2, translation in column 3). */
	math::float3x4		m_transform;
	/** NodeFlags bits and the class id. */
	uint16_t			m_flags;
	/**
	 * Index of this node's world transform in the transform cache of the
	 * camera that cached last; written by hgr::Camera::cacheTransforms, -1
	 * until then. Wide enough for any number of nodes in one tree.
	 */
	int32_t				m_cacheIndex;

	/** Identity transform, flags NODE_DEFAULTFLAGS (enabled, class NODE_DEFAULT), no links, no name, id 0. */
	Node();

	/**
	 * Copies transform, flag word, cache index and name; the new node has no
	 * links, no user data and id 0. Then copies the source's whole subtree
	 * below it (a clone() of every node, in the same child order). Children
	 * whose clone() is null are left out. The copy takes no stack per level.
	 *
	 * How the subtree is copied without recursion: for each node below, the
	 * copy sets a thread-local flag and calls that node's clone(); the first
	 * Node copy constructor that runs while the flag is set copies its own
	 * node only (and clears the flag), and the copy links the clone's
	 * children itself. clone() and the copy constructors of the derived
	 * classes share that flag, so in a subclass clone() must make its result
	 * with the copy constructor before it copies any other node
	 * (`return new Class( *this );`), and the copy constructor must hand the
	 * source to its base class's copy constructor, not build its Node part
	 * with another constructor. Otherwise the flag reaches the wrong node:
	 * that node is copied without its children, and the clone gets its
	 * children twice (from its own copy constructor and from this copy).
	 */
	Node( const Node& other );

	/**
	 * Unlinks the node, then every child; children that nothing else holds
	 * are destroyed, the others are left without a parent. Takes no stack
	 * per level of the tree.
	 */
	~Node() override;

	/** A new node of the same class copy-constructed from this one (so with a copy of the subtree). */
	virtual Node*		clone() const;

	/**
	 * Writes the subtree through the debug log: a line of 57 dashes, then per
	 * node in pre-order "%s%s\n" with four spaces per ancestor (counted up to
	 * the root of the whole tree) and the node name. Any depth is indented.
	 */
	virtual void		printHierarchy() const;

	// --- tree -------------------------------------------------------------

	/**
	 * Unlinks this node and makes it the first child of parent (the last node
	 * linked is the first child). A null parent only unlinks.
	 */
	void				linkTo( Node* parent );

	/**
	 * Removes this node from its parent's children. A node that only its
	 * parent held is destroyed before this returns. Nothing happens without a
	 * parent.
	 */
	void				unlink();

	/**
	 * Pre-order successor bounded by root: the first child; else, walking up
	 * from this node while it is not root, the first next sibling found; null
	 * at root or at the top of the tree.
	 */
	Node*				next( const Node* root ) const;

	/** The topmost ancestor (this node without a parent). */
	Node*				root() const;

	/** Number of ancestors. */
	int					depth() const;

	/** True when node is one of the ancestors (the node itself does not count). */
	bool				hasParent( const Node* node ) const;

	Node*				parent() const					{return m_parent;}
	Node*				firstChild() const				{return m_child;}
	Node*				nextSibling() const				{return m_next;}
	Node*				previousSibling() const			{return m_prev;}

	// --- transforms ---------------------------------------------------------

	void				setTransform( const math::float3x4& transform )	{m_transform = transform;}
	/** Replaces the translation column only. */
	void				setPosition( const math::float3& position )		{m_transform.setTranslation( position );}
	/** Replaces the rotation part only. */
	void				setRotation( const math::float3x3& rotation )	{m_transform.setRotation( rotation );}

	const math::float3x4&	transform() const					{return m_transform;}
	math::float3		position() const					{return m_transform.translation();}
	math::float3x3		rotation() const					{return m_transform.rotation();}

	/** The local transform with each ancestor's local transform multiplied on the left. */
	math::float3x4		worldTransform() const;

	/**
	 * Turns the node so that its z axis points at target, keeping its world
	 * position: the local transform becomes the inverse of the parent's world
	 * transform times (basis from z = direction, up; world position). A
	 * target closer than 1e-5 changes nothing.
	 */
	void				lookAt( const math::float3& target, const math::float3& up = math::float3(0.f, 1.f, 0.f) );

	/** Looks at the translation of node's world transform. */
	void				lookAt( const Node* node, const math::float3& up = math::float3(0.f, 1.f, 0.f) );

	// --- identity and search --------------------------------------------------

	void				setID( int id )							{m_id = id;}
	int					id() const								{return m_id;}

	void				setName( const lang::String& name )		{m_name = name;}
	const lang::String&	name() const							{return m_name;}

	void				setUserData( UserData* data )			{m_userData = data;}
	UserData*			userData() const						{return m_userData;}

	/** Replaces bits 4-8 of the flag word. */
	void				setClassId( NodeClassId id );
	NodeClassId			classId() const							{return NodeClassId(m_flags & NODE_CLASSID_MASK);}

	/** True for an enabled hgr::Light (flags & 0x1F1 == 0x41). */
	bool				isEnabledLight() const
	{
		return (m_flags & (NODE_CLASSID_MASK | NODE_ENABLED)) == (NODE_LIGHT | NODE_ENABLED);
	}

	/**
	 * The first node in pre-order from root() with this id.
	 * @exception lang::Exception "Node with id \"{0}\" not found in scene \"{1}\"." (the root's name)
	 */
	Node*				find( int id ) const;

	/**
	 * The first node in pre-order from root() whose name has the same bytes.
	 * @exception lang::Exception "Node named \"{0}\" not found in scene \"{1}\"." (the root's name)
	 */
	Node*				getNodeByName( const lang::String& name ) const;

	/**
	 * As getNodeByName within this node's subtree (this node included).
	 * @exception lang::Exception as getNodeByName, with this node's name as {1}
	 */
	Node*				getNodeByNameFromSubtree( const lang::String& name ) const;

	/** As getNodeByName; null when no node matches. */
	Node*				findNodeByName( const lang::String& name ) const;

	/** As getNodeByNameFromSubtree; null when no node matches. */
	Node*				findNodeByNameFromSubtree( const lang::String& name ) const;

	// --- enabling ---------------------------------------------------------------

	/** Sets or clears the enabled bit of this node only. */
	void				setEnabled( bool enabled );

	/** Sets or clears the enabled bit of this node and of every node below it. */
	void				setEnabledHierarchy( bool enabled );

	bool				enabled() const							{return (m_flags & NODE_ENABLED) != 0;}

private:
	Node*				m_parent;
	lang::Ptr<Node>		m_child;
	lang::Ptr<Node>		m_next;
	Node*				m_prev;
	lang::String		m_name;
	UserData*			m_userData;
	int					m_id;

	/** Detaches every child and destroys the ones nothing else holds, without recursion. */
	void				releaseChildren();

	Node& operator=( const Node& );
};

} // hgr

#endif
