/*
 * Loads a node tree from a binary scene file and provides the operations that walk that tree:
 * animation, merging, bounds, fog and cleanup. The loading constructor reads the sections in their
 * fixed file order into flat lists and links the nodes only after the last section, since parent
 * and bone indices may point to nodes that come later. Bones, lights and user properties follow,
 * as they need the finished hierarchy. The tree walks use next(this), mostly starting at the scene
 * itself, and find animations and properties by node name. A copied scene shares its animation and
 * property sets with the source.
 */
#include <hgr/Scene.h>

#include <gr/BaseTexture.h>
#include <gr/Context.h>
#include <gr/CubeTexture.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <hgr/Camera.h>
#include <hgr/DefaultResourceManager.h>
#include <hgr/Dummy.h>
#include <hgr/Light.h>
#include <hgr/LightSorter.h>
#include <hgr/Lines.h>
#include <hgr/Mesh.h>
#include <hgr/ParticleSystem.h>
#include <hgr/ResourceManager.h>
#include <hgr/SceneInputStream.h>
#include <hgr/TransformAnimation.h>
#include <hgr/Visual.h>
#include <io/ByteArrayInputStream.h>
#include <io/DataCorruptedException.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <io/PropertyParser.h>
#include <lang/Array.h>
#include <lang/Debug.h>
#include <lang/Float.h>
#include <lang/Format.h>
#include <lang/Math.h>
#include <lang/throwError.h>

#include <memory>
#include <stdint.h>

namespace hgr
{

// No animation or property set exists after this constructor, so the methods below test both
// pointers before use.
Scene::Scene() :
	m_fogColor(1.f, 1.f, 1.f),
	m_fogStart(0.f),
	m_fogEnd(1000.f),
	m_fogType(FOG_NONE)
{
	setClassId( NODE_SCENE );
}

namespace
{

/** First check id of a scene file; every later section's id is one higher. */
const int FIRST_CHECK_ID = 0x12345600;

// Does not return, so the code after a failed check can rely on the value that was checked.
[[noreturn]] void fail( const lang::Format& message )
{
	lang::throwError( io::DataCorruptedException(message) );
}

} // namespace

// A null resources selects the default manager of the context. The file name becomes the name of
// the scene node, and with it the key under which the scene itself looks up its animation and user
// properties. Data that fails a check ends the constructor with an exception.
Scene::Scene( gr::Context* context, const lang::String& fileName, ResourceManager* resources,
	const lang::String& texturePath, const lang::String& shaderPath, const lang::String& particlePath ) :
	m_fogColor(1.f, 1.f, 1.f),
	m_fogStart(0.f),
	m_fogEnd(1000.f),
	m_fogType(FOG_NONE)
{
	setClassId( NODE_SCENE );
	setName( fileName );
	if (!resources)
		resources = DefaultResourceManager::get( context );

	// An empty path stands for the folder of the scene file.
	lang::String folder;
	if (texturePath.length() == 0 || shaderPath.length() == 0 || particlePath.length() == 0)
		folder = io::PathName( fileName ).parent().toString();
	// These three are references, not copies: each binds to the caller's string or to folder, so
	// folder has to stay alive and unchanged until the constructor ends.
	const lang::String& texPath = texturePath.length() > 0 ? texturePath : folder;
	const lang::String& shdPath = shaderPath.length() > 0 ? shaderPath : folder;
	const lang::String& prtPath = particlePath.length() > 0 ? particlePath : folder;

	// 1. The whole file in memory; the memory stream takes the file's name.
	std::unique_ptr<io::ByteArrayInputStream> memory;
	{
		// The file stream exists only in this block; all later reads come from the memory copy.
		io::FileInputStream file( fileName );
		memory.reset( new io::ByteArrayInputStream(file) );
	}
	// The constructor of this stream already consumes the tag, version, flags and platform, so the
	// next byte is the fog type.
	SceneInputStream in( memory.get() );

	// 2. Platform.
	if (in.platform() != context->platform())
		fail( lang::Format("Cannot load scene file {0}, invalid platform (file:{1}, current:{2})", fileName,
			lang::String(gr::Context::getString(in.platform())), lang::String(context->platformString())) );

	// 3. Fog.
	m_fogType = FogType( in.readByte() );
	m_fogStart = in.readFloat();
	m_fogEnd = in.readFloat();
	m_fogColor = in.readFloat3();

	int checkId = FIRST_CHECK_ID;
	// Check ids stand between sections and catch a reader that has lost its place. The counter is
	// captured by reference and steps up after a match: the first call expects 0x12345600, the
	// second 0x12345601. Adding or dropping a call shifts all ids after it.
	auto readCheckId = [&in, &checkId]()
	{
		const int id = in.readInt();
		if (id != checkId)
			fail( lang::Format("Failed to load scene file \"{0}\", check id was {1,x} but should be {2,x}",
				in.toString(), unsigned(id), unsigned(checkId)) );
		++checkId;
	};
	// The smallest node record: name length, transform, flags, id (191 and later), parent.
	const int nodeBytes = 2 + 48 + 4 + (in.version() >= 191 ? 4 : 0) + 4;

	// 4. Textures.
	readCheckId();
	int count = in.readInt();
	// The second argument is the smallest possible record, here a name length and a type. A count
	// of 1000 therefore needs 6000 bytes to be left, and a wrong count fails before the loop
	// starts.
	in.checkCount( count, 2 + 4 );
	// Kept in file order, because materials refer to their textures by position in this list.
	lang::Array< lang::Ptr<gr::BaseTexture> > textures;
	for (int i = 0; i < count; ++i)
	{
		const lang::String name = in.readUTF();
		const int type = in.readInt();
		const lang::String path = io::PathName( texPath, name ).toString();
		if (type == 0)
			textures.add( resources->getTexture(path) );
		else if (type == 1)
			textures.add( resources->getCubeTexture(path) );
		else
			fail( lang::Format("Failed to load scene \"{0}\". Invalid texture type (\"{1}\" type was {2})", fileName,
				path, type) );
	}

	// 5. Materials.
	count = in.readInt();
	// The smallest material has two empty strings, the flags and three zero parameter counts, 11
	// bytes in all.
	in.checkCount( count, 2 + 2 + 4 + 3 );
	lang::Array< lang::Ptr<gr::Shader> > shaders;
	for (int i = 0; i < count; ++i)
	{
		const lang::String name = in.readUTF();
		const lang::String shaderFile = in.readUTF();
		const int flags = in.readInt();
		lang::Ptr<gr::Shader> shader = resources->getShader( io::PathName(shdPath, shaderFile).toString(), flags );
		shaders.add( shader );
		shader->setName( name );
		// Three parameter lists follow in fixed order, textures, vectors and floats, each led by a
		// one-byte count that may be zero.
		for (int n = in.readByte(); n > 0; --n)
		{
			const lang::String param = in.readUTF();
			const int index = in.readShort();
			if (index < 0 || index >= textures.size())
				fail( lang::Format("Failed to load scene \"{0}\". Invalid texture index ({1}) in material \"{2}\"",
					fileName, index, name) );
			shader->setTexture( param.c_str(), textures[index] );
		}
		for (int n = in.readByte(); n > 0; --n)
		{
			const lang::String param = in.readUTF();
			shader->setVector( param.c_str(), in.readFloat4() );
		}
		for (int n = in.readByte(); n > 0; --n)
		{
			const lang::String param = in.readUTF();
			shader->setFloat( param.c_str(), in.readFloat() );
		}
	}

	// 6. Primitives.
	readCheckId();
	count = in.readInt();
	// The smallest primitive has both counts, an empty vertex format, material, type and bone
	// count. From version 190 the counts are wider and two scale and bias vectors are added, which
	// makes 46 bytes instead of 10.
	in.checkCount( count, in.version() >= 190 ? 4 + 4 + 1 + 2 + 2 + 32 + 1 : 2 + 2 + 1 + 2 + 2 + 1 );
	lang::Array< lang::Ptr<gr::Primitive> > primitives;
	for (int i = 0; i < count; ++i)
	{
		int material = -1;
		lang::Ptr<gr::Primitive> primitive = in.readPrimitive( context, &material );
		if (material < 0 || material >= shaders.size())
			fail( lang::Format("Failed to load scene \"{0}\". Invalid material index ({1}), maximum is {2}.", fileName,
				material, shaders.size()) );
		// Primitives with the same material index get the same shader object, so a later change to
		// it shows in all of them.
		primitive->setShader( shaders[material] );
		primitives.add( primitive );
	}

	// The node list in file order, with every node's parent index and name.
	lang::Array< lang::Ptr<Node> > nodes;
	lang::Array<int> parents;
	lang::Array<lang::String> names;
	// Adds to the three lists together, so index i means the same node in each. The index runs on
	// across sections: after 3 meshes and 2 cameras the first light is node 5. Parent and bone
	// indices count this way, so sections must not be reordered.
	auto readNode = [&](Node* node)
	{
		int parent = -1;
		in.readNode( node, &parent );
		nodes.add( node );
		parents.add( parent );
		names.add( node->name() );
	};

	// 7. Meshes.
	readCheckId();
	count = in.readInt();
	in.checkCount( count, nodeBytes + 4 + 4 );
	// Bones of all meshes go into one flat list, because their nodes may belong to sections not
	// read yet. Step 16 hands them out again with the help of the count kept for each mesh.
	lang::Array<MeshBone> meshBones;
	lang::Array<MeshBoneCount> meshBoneCounts;
	for (int i = 0; i < count; ++i)
	{
		lang::Ptr<Mesh> mesh = new Mesh;
		readNode( mesh );
		const int primitiveCount = in.readInt();
		in.checkCount( primitiveCount, 4 );
		for (int k = 0; k < primitiveCount; ++k)
		{
			const int index = in.readInt();
			if (index < 0 || index >= primitives.size())
				fail( lang::Format("Failed to load scene \"{0}\". Invalid primitive index ({1}) in primitive {2}.",
					fileName, index, i) );
			mesh->addPrimitive( primitives[index] );
		}
		const int boneCount = in.readInt();
		// A bone is a node index and a 3x4 float matrix.
		in.checkCount( boneCount, 4 + 48 );
		for (int k = 0; k < boneCount; ++k)
		{
			MeshBone bone;
			bone.nodeIndex = in.readInt();
			bone.inverseRestTransform = in.readFloat3x4();
			meshBones.add( bone );
		}
		MeshBoneCount bones;
		bones.mesh = mesh;
		bones.boneCount = boneCount;
		meshBoneCounts.add( bones );
		// Comes after the primitives are added; step 17 later takes the centre of the mesh's box.
		mesh->computeBound();
	}

	// 8. Cameras.
	readCheckId();
	count = in.readInt();
	in.checkCount( count, nodeBytes + 12 );
	for (int i = 0; i < count; ++i)
	{
		lang::Ptr<Camera> camera = new Camera;
		readNode( camera );
		const float front = in.readFloat();
		const float back = in.readFloat();
		const float fov = in.readFloat();
		// Written as the negation of the accepted range, so that NaN, which fails every
		// comparison, is refused too. The field of view and light cone tests below work the same
		// way.
		if (!(front >= 1e-4f && front <= back && back <= 1e9f))
			fail( lang::Format("Failed to load scene \"{0}\". Invalid front/back plane ({1}/{2}) in \"{3}\".",
				fileName, front, back, camera->name()) );
		// Read as radians, the limits are about 1.5 and 179 degrees.
		if (!(fov >= 0.02617994f && fov <= 3.1241393f))
			fail( lang::Format("Failed to load scene \"{0}\". Invalid horizontal field-of-view ({1}) in \"{2}\".",
				fileName, fov, camera->name()) );
		camera->setFront( front );
		camera->setBack( back );
		camera->setHorizontalFov( fov );
	}

	// 9. Lights.
	readCheckId();
	count = in.readInt();
	// After the node come the colour, six floats and the type byte.
	in.checkCount( count, nodeBytes + 12 + 24 + 1 );
	for (int i = 0; i < count; ++i)
	{
		lang::Ptr<Light> light = new Light;
		readNode( light );
		light->setColor( in.readFloat3() );
		// Two floats of the record are not used, but they must be read so that the next value is
		// the far attenuation start.
		in.readFloat();
		in.readFloat();
		light->setFarAttenStart( in.readFloat() );
		light->setFarAttenEnd( in.readFloat() );
		const float inner = in.readFloat();
		if (!(inner >= 0.f && inner <= lang::Math::PI))
			fail( lang::Format("Failed to load scene \"{0}\". Light inner cone ({1}) invalid in object \"{2}\".",
				fileName, inner, light->name()) );
		light->setInnerCone( inner );
		const float outer = in.readFloat();
		if (!(outer >= 0.f && outer <= lang::Math::PI))
			fail( lang::Format("Failed to load scene \"{0}\". Light outer cone ({1}) invalid in object \"{2}\".",
				fileName, outer, light->name()) );
		light->setOuterCone( outer );
		const int type = in.readByte();
		// Tested before the cast, so no other number reaches the light as a type.
		if (type < 1 || type > 3)
			fail( lang::Format("Failed to load scene \"{0}\". Light type ({1}) invalid in object \"{2}\".",
				fileName, type, light->name()) );
		light->setType( Light::Type(type) );
	}

	// 10. Dummies.
	readCheckId();
	count = in.readInt();
	in.checkCount( count, nodeBytes + 24 );
	for (int i = 0; i < count; ++i)
	{
		lang::Ptr<Dummy> dummy = new Dummy;
		readNode( dummy );
		const math::float3 boxMin = in.readFloat3();
		const math::float3 boxMax = in.readFloat3();
		dummy->setBox( boxMin, boxMax );
	}

	// 11. Line sets.
	readCheckId();
	count = in.readInt();
	in.checkCount( count, nodeBytes + 8 );
	for (int i = 0; i < count; ++i)
	{
		lang::Ptr<Lines> lines = new Lines( context, "lines-alpha" );
		readNode( lines );
		const int lineCount = in.readInt();
		const int pathCount = in.readInt();
		// Negative counts are refused first, then the limits apply, then both lists must fit in
		// the rest of the file. A line takes 24 bytes and a path 8, so 10 lines with 2 paths need
		// 256 bytes.
		if (lineCount < 0 || pathCount < 0 || lineCount > 100000 || pathCount > 100000 || pathCount > lineCount ||
			!in.canHold(lineCount, 24, 8LL * pathCount))
			fail( lang::Format("Failed to load scene \"{0}\". Invalid line/path count ({1}/{2})", fileName,
				lineCount, pathCount) );
		lines->reserve( lineCount, pathCount );
		// The file has no colours for lines, so they all become opaque white.
		const math::float4 white( 1.f, 1.f, 1.f, 1.f );
		for (int k = 0; k < lineCount; ++k)
		{
			const math::float3 start = in.readFloat3();
			const math::float3 end = in.readFloat3();
			lines->addLine( start, end, white );
		}
		for (int k = 0; k < pathCount; ++k)
		{
			const int value0 = in.readInt();
			const int value1 = in.readInt();
			lines->addPath( value0, value1 );
		}
		lines->computeBound();
	}

	// 12. Plain nodes.
	readCheckId();
	count = in.readInt();
	in.checkCount( count, nodeBytes );
	for (int i = 0; i < count; ++i)
	{
		lang::Ptr<Node> node = new Node;
		readNode( node );
	}

	// 13. Transform animations, one per node in node order (any number without nodes).
	readCheckId();
	count = in.readInt();
	in.checkCount( count, 2 + 4 + 1 );
	// Created even for a count of zero, so a loaded scene has a set that merge() can add to.
	m_animations = new TransformAnimationSet( count );
	if (nodes.size() > 0 && count != nodes.size())
		fail( lang::Format("Failed to load scene \"{0}\". Transform animation count ({1}) does not match node count ({2}).",
			fileName, count, nodes.size()) );
	for (int i = 0; i < count; ++i)
	{
		const lang::String name = in.readUTF();
		// Position and name must agree here because applyAnimations() later searches by name
		// alone. Nodes with equal names therefore get the same animation from the lookup.
		if (nodes.size() > 0 && name != names[i])
			fail( lang::Format("Failed to load scene \"{0}\". Transform animation ({1}) does not match node name ({2}).",
				fileName, name, names[i]) );
		lang::Ptr<TransformAnimation> animation = in.readTransformAnimation();
		m_animations->put( name, animation );
	}

	// 14. User properties.
	readCheckId();
	// Null if the file has no properties, which is why step 18 and printHierarchy() test the
	// pointer.
	m_userProperties = in.readUserPropertySet();

	// 15. Hierarchy. Parent links must lead up to the scene: an index past the
	// list or a cycle (which linking would turn into nodes owning themselves) fails.
	const int nodeCount = nodes.size();
	// Only the upper end is tested, since a negative parent index means the scene itself.
	for (int i = 0; i < nodeCount; ++i)
		if (parents[i] >= nodeCount)
			fail( lang::Format("Failed to load scene \"{0}\". Invalid node parent index ({1}) in \"{2}\".", fileName,
				parents[i], names[i]) );
	{
		// 0 not yet seen, 1 on the walk in progress, 2 known to reach the scene.
		lang::Array<uint8_t> state( nodeCount );
		lang::Array<int> walk;
		// Follows the parent links from each node until they reach the scene, a settled node or
		// the current walk. With parents {1, 2, -1} the first walk takes nodes 0, 1 and 2, ends at
		// -1 and settles all three. With {1, 0} it takes 0 and 1, then meets 0 again in state 1,
		// which is a cycle. A node joins a walk only once, so the cost grows in step with the node
		// count.
		for (int i = 0; i < nodeCount; ++i)
		{
			walk.resize( 0 );
			int j = i;
			while (j >= 0 && state[j] == 0)
			{
				state[j] = 1;
				walk.add( j );
				j = parents[j];
			}
			if (j >= 0 && state[j] == 1)
			{
				// The last node of the walk is the one whose parent link closes the cycle, so the
				// message names that one.
				const int k = walk.last();
				fail( lang::Format("Failed to load scene \"{0}\". Invalid node parent index ({1}) in \"{2}\".",
					fileName, parents[k], names[k]) );
			}
			// The walk ended at the scene or at a node known to reach it, so all nodes on it reach
			// the scene as well.
			for (int k = 0; k < walk.size(); ++k)
				state[walk[k]] = 2;
		}
	}
	// The links can be made in list order, even before a parent has been linked itself, because
	// the checks above have ruled out cycles.
	for (int i = 0; i < nodeCount; ++i)
	{
		const int parent = parents[i];
		nodes[i]->linkTo( parent < 0 ? static_cast<Node*>(this) : nodes[parent].ptr() );
	}

	// 16. Bones, and the bone numbers the primitives use must name bones of their mesh.
	int boneIndex = 0;
	// boneIndex is not reset between meshes: if the first mesh has 3 bones it takes entries 0 to
	// 2, and the second starts at 3.
	for (int i = 0; i < meshBoneCounts.size(); ++i)
	{
		Mesh* mesh = meshBoneCounts[i].mesh;
		for (int k = 0; k < meshBoneCounts[i].boneCount; ++k, ++boneIndex)
		{
			const MeshBone& bone = meshBones[boneIndex];
			if (bone.nodeIndex < 0 || bone.nodeIndex >= nodeCount)
				fail( lang::Format("Failed to load scene \"{0}\". Invalid bone index ({1}) in \"{2}\".", fileName,
					bone.nodeIndex, mesh->name()) );
			mesh->addBone( nodes[bone.nodeIndex], bone.inverseRestTransform );
		}
		for (int p = 0; p < mesh->primitives(); ++p)
		{
			const gr::Primitive* primitive = mesh->getPrimitive( p );
			// These numbers index the bone list of the mesh, so the test has to wait until its
			// bones are added. With 4 bones, 0 to 3 pass; in a mesh without bones, a used bone
			// fails.
			const unsigned char* used = primitive->usedBoneArray();
			for (int k = 0; used && k < primitive->usedBones(); ++k)
				if (int(used[k]) >= mesh->bones())
					fail( lang::Format("Failed to load scene \"{0}\". Invalid bone index ({1}) in \"{2}\".", fileName,
						int(used[k]), mesh->name()) );
		}
	}

	// 17. The one enabled light nearest to each mesh's box centre, in world space.
	{
		// Has to come after the linking, since world transforms depend on the parents.
		LightSorter sorter;
		sorter.collectLights( this );
		if (sorter.size() > 0)
		{
			for (int i = 0; i < meshBoneCounts.size(); ++i)
			{
				Mesh* mesh = meshBoneCounts[i].mesh;
				// The box is in the mesh's own space, so its centre goes through the world
				// transform before distances are compared.
				const math::float3 center = (mesh->m_boundMin + mesh->m_boundMax) * .5f;
				const lang::Array<Light*>& lights = sorter.getLightsByDistance( mesh->worldTransform().transform(center),
					Mesh::MAX_LIGHTS );
				if (lights.size() > 0)
					mesh->addLight( lights[0] );
			}
		}
	}

	// 18. User properties. The walk covers the nodes there were before it, so
	// the particle systems it attaches are not walked (an entry named like one
	// would attach systems without end).
	if (m_userProperties)
	{
		// Plain pointers are enough: the tree holds the nodes, and nothing is unlinked during the
		// loop.
		lang::Array<Node*> walk;
		for (Node* n = this; n; n = n->next(this))
			walk.add( n );
		io::PropertyParser parser;
		for (int i = 0; i < walk.size(); ++i)
		{
			Node* node = walk[i];
			parser.reset( m_userProperties->get(node->name()), node->name() );
			if (node->classId() == NODE_MESH)
			{
				Mesh* mesh = static_cast<Mesh*>( node );
				if (parser.hasKey("perspectivecorrection"))
				{
					// Starts out of range, so text that is not a number ends in the same error as
					// a number outside 0 to 100.
					float value = -1.f;
					try
					{
						value = parser.getFloat( "perspectivecorrection" );
					}
					catch ( io::IOException& )
					{
						value = -1.f;
					}
					// Checked before the truncation: NaN and values no int holds fail too.
					const int level = (value > -1.f && value < 101.f) ? int(value) : -1;
					// The fraction is dropped before this test: 100.9 becomes 100 and -0.5 becomes
					// 0, and both pass, while 101 was already turned into -1.
					if (level < 0 || level > 100)
						fail( lang::Format("Failed parse PerspectiveCorrection=<level 0-100> User Property field from object \"{0}\" in scene \"{1}\"",
							node->name(), fileName) );
					// The level is stored in the primitive, so if the file gives one primitive to
					// several meshes, it changes for all of them.
					for (int p = 0; p < mesh->primitives(); ++p)
						mesh->getPrimitive( p )->setPerspectiveCorrection( level );
				}
				// The key alone switches this on; its value is not looked at.
				if (parser.hasKey("billboard"))
					mesh->setBillBoard( true );
			}
			// Parsed whenever the key is there, but used only if the node also names a particle
			// system.
			const float delay = parser.hasKey("time") ? parser.getFloat("time") : 0.f;
			if (parser.hasKey("particle"))
			{
				// The property gives the name without its extension: smoke becomes smoke.prs in
				// the particle folder.
				const lang::String path = io::PathName( prtPath, lang::String(parser.getString("particle")) ).toString() +
					".prs";
				// Passes on the texture and shader paths as the caller gave them, so an empty one
				// stays empty and is not replaced by the scene's folder.
				lang::Ptr<ParticleSystem> system = resources->getParticleSystem( path, texturePath, shaderPath );
				// A null result is skipped without an error, and the node then simply has no
				// particle system.
				if (system)
				{
					system->setDelay( delay );
					system->linkTo( node );
				}
			}
		}
	}

	// 19. The lists and the memory copy of the file go with the locals.
}

// The animation and property sets are shared, not duplicated: a merge() that adds animations to
// the copy's set also shows in the source.
Scene::Scene( const Scene& other ) :
	Node(other),
	m_animations(other.m_animations),
	m_userProperties(other.m_userProperties),
	m_fogColor(other.m_fogColor),
	m_fogStart(other.m_fogStart),
	m_fogEnd(other.m_fogEnd),
	m_fogType(other.m_fogType)
{
	setClassId( NODE_SCENE );
}

Scene::~Scene()
{
	// A mesh holds references to its own lights, and a light holds its
	// children: a mesh below one of its own lights would keep that light, and
	// the light the mesh, for ever once the scene lets go of them. The loader
	// makes such pairs when a mesh's nearest light is an ancestor of it.
	for (Node* node = firstChild(); node; node = node->next( this ))
	{
		if (node->classId() != NODE_MESH)
			continue;
		Mesh* mesh = static_cast<Mesh*>( node );
		// Counts down, so that a removal leaves the indices still to be visited valid.
		for (int i = mesh->lights() - 1; i >= 0; --i)
			if (mesh->hasParent( mesh->getLight(i) ))
				mesh->removeLight( i );
	}
}

Node* Scene::clone() const
{
	return new Scene( *this );
}

void Scene::printHierarchy() const
{
	Node::printHierarchy();
	if (!m_userProperties)
		return;
	for (const Node* n = this; n; n = n->next(this))
	{
		// The texts come from the file: they go to the log as arguments, never as the format.
		const lang::String& text = m_userProperties->get( n->name() );
		lang::Debug::printf( "%s:\n%s\n", n->name().c_str(), text.c_str() );
	}
}

void Scene::setFog( FogType type, float start, float end, const math::float3& color )
{
	m_fogType = type;
	m_fogStart = start;
	m_fogEnd = end;
	m_fogColor = color;
}

// Returns the first camera in tree order. If there is none, it adds one below the scene, so the
// call can change the tree; later calls then find that camera. The scene keeps it alive, and the
// caller gets a plain pointer.
Camera* Scene::camera()
{
	for (Node* n = this; n; n = n->next(this))
		if (n->classId() == NODE_CAMERA)
			return static_cast<Camera*>( n );
	Camera* camera = new Camera;
	camera->linkTo( this );
	return camera;
}

// time is the position at which the animations are evaluated, while dt is the step by which the
// particle systems advance.
void Scene::applyAnimations( float time, float dt )
{
	if (m_animations)
	{
		math::float3x4 tm;
		for (Node* n = this; n; n = n->next(this))
		{
			// get() does not insert: names without an animation leave the set unchanged.
			TransformAnimation* animation = m_animations->get( n->name() );
			// Nodes without an animation keep the transform they have.
			if (animation)
			{
				animation->eval( time, &tm );
				n->setTransform( tm );
			}
		}
	}
	// A walk of its own, so that all transforms are set before a particle system is updated. It
	// also runs for a scene without animations.
	for (Node* n = this; n; n = n->next(this))
		if (n->classId() == NODE_PARTICLESYSTEM)
			static_cast<ParticleSystem*>( n )->update( dt );
}

// Moves the children of the other scene here instead of copying them, so that scene is left with
// just those that had to be skipped. Its fog and user properties are not taken over. Null or the
// scene itself does nothing.
void Scene::merge( Scene* other )
{
	if (!other || other == this)
		return;
	Node* child = other->firstChild();
	while (child)
	{
		// Fetched first, because linking the child here changes its siblings.
		Node* next = child->nextSibling();
		// Linking a child that holds this scene would make the scene its own ancestor.
		if (child != this && !hasParent(child))
			child->linkTo( this );
		child = next;
	}

	// A scene without a set takes over the other's set object, and from then on both scenes share
	// it. If only this scene has a set, it stays as it is.
	if (m_animations && other->m_animations)
		m_animations->merge( *other->m_animations );
	else if (!m_animations)
		m_animations = other->m_animations;
}

// A camera or light that has children stays, because unlinking it would take its subtree out of
// the scene. The choice is made before the children are visited, so a camera whose only child is a
// light stays even though the light goes. Only the tree link is cut: a mesh still holds its own
// references to its lights.
void Scene::removeLightsAndCameras()
{
	Node* n = this;
	while (n)
	{
		// A node without children continues with its next sibling (or an
		// ancestor's), which unlinking it does not touch.
		Node* next = n->next( this );
		const NodeClassId id = n->classId();
		if ((id == NODE_CAMERA || id == NODE_LIGHT) && !n->firstChild() && n != this)
			n->unlink();
		n = next;
	}
}

// The result is in the scene's own space. Visuals with a world bound or a radius of MAX_BOUND do
// not count, and if none is left the box is zero at the origin.
void Scene::getBoundBox( math::float3* boxMin, math::float3* boxMax ) const
{
	// The scene can have a transform and parents of its own; the inverse takes world positions
	// back into its space.
	const math::float3x4 sceneInverse = worldTransform().inverse();
	const float big = lang::Float::MAX_VALUE;
	// Starts inside out, so the first point replaces both ends. If no point comes, the box stays
	// inverted, which the test after the loop detects.
	math::float3 mn( big, big, big );
	math::float3 mx( -big, -big, -big );

	for (const Node* n = this; n; n = n->next(this))
	{
		const NodeClassId id = n->classId();
		// Only nodes of these classes may be cast to Visual below.
		if (id != NODE_LINES && id != NODE_MESH && id != NODE_VISUAL && id != NODE_PARTICLESYSTEM)
			continue;
		const Visual* visual = static_cast<const Visual*>( n );
		if (visual->boundWorld() || visual->m_boundRadius == Visual::MAX_BOUND)
			continue;

		const math::float3x4 tm = sceneInverse * visual->worldTransform();
		const math::float3& a = visual->m_boundMin;
		const math::float3& b = visual->m_boundMax;
		// The three bits of corner pick the low or high end for x, y and z: corner 5 is binary 101
		// and gives b.x, a.y, b.z. All eight corners are needed, because a rotation can make any
		// of them the outermost.
		for (int corner = 0; corner < 8; ++corner)
		{
			const math::float3 p = tm.transform( math::float3(
				(corner & 1) ? b.x : a.x, (corner & 2) ? b.y : a.y, (corner & 4) ? b.z : a.z) );
			for (int k = 0; k < 3; ++k)
			{
				// Two separate tests instead of an else, since the first point has to set both
				// ends.
				if (p[k] < mn[k])
					mn[k] = p[k];
				if (p[k] > mx[k])
					mx[k] = p[k];
			}
		}
	}

	if (mx.x < mn.x)
	{
		mn = math::float3( 0.f, 0.f, 0.f );
		mx = math::float3( 0.f, 0.f, 0.f );
	}
	*boxMin = mn;
	*boxMax = mx;
}

} // hgr
