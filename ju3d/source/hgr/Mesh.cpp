/*
 * Draws a list of primitives under one node transform, with optional skinning, billboarding and a
 * light list of its own. render() runs once per shader priority and draws the primitives whose
 * shader matches, preparing shared data such as sorted lights and bone matrices when the first one
 * is about to draw. The bone matrices and the pointers to them live in arrays owned by the camera,
 * so they are scratch data, valid for the current mesh only. computeBound() merges the primitives'
 * bounds, or gives up on a finite bound when one has bone weights.
 */
#include <hgr/Mesh.h>

#include <hgr/Camera.h>
#include <hgr/Light.h>
#include <gr/Context.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <gr/VertexFormat.h>
#include <lang/Exception.h>
#include <lang/Format.h>

#include <math.h>

namespace hgr
{

namespace
{

void checkIndex( int index, int count, const char* what )
{
	if (index < 0 || index >= count)
		throw lang::Exception( lang::Format("Mesh {0} index {1} out of range (count {2})", what, index, count) );
}

inline math::float3 minOf( const math::float3& a, const math::float3& b )
{
	return math::float3( a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z );
}

inline math::float3 maxOf( const math::float3& a, const math::float3& b )
{
	return math::float3( a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z );
}

} // namespace

Mesh::Mesh() :
	m_billBoard(false)
{
	setClassId( NODE_MESH );
}

// The copied lists hold the same pointers as the source, so the clone refers to the source's bone
// nodes and lights, not to copies of them.
Mesh::Mesh( const Mesh& other ) :
	Visual(other),
	m_primitives(other.m_primitives),
	m_lights(other.m_lights),
	m_bones(other.m_bones),
	m_billBoard(other.m_billBoard)
{
}

Mesh::~Mesh()
{
}

Node* Mesh::clone() const
{
	return new Mesh( *this );
}

void Mesh::addPrimitive( gr::Primitive* primitive )
{
	m_primitives.add( primitive );
}

void Mesh::removePrimitive( int index )
{
	checkIndex( index, m_primitives.size(), "primitive" );
	m_primitives.remove( index );
}

void Mesh::removePrimitives()
{
	m_primitives.clear();
}

gr::Primitive* Mesh::getPrimitive( int index ) const
{
	checkIndex( index, m_primitives.size(), "primitive" );
	return m_primitives[index];
}

// A bone's position in m_bones is the number that the primitives' used-bone arrays refer to, so
// bones must be added in the order those arrays expect.
void Mesh::addBone( Node* node, const math::float3x4& inverseRestTransform )
{
	Bone bone;
	bone.m_inverseRestTransform = inverseRestTransform;
	bone.m_node = node;
	m_bones.add( bone );
}

void Mesh::removeBone( int index )
{
	checkIndex( index, m_bones.size(), "bone" );
	m_bones.remove( index );
}

Node* Mesh::getBone( int index ) const
{
	checkIndex( index, m_bones.size(), "bone" );
	return m_bones[index].m_node;
}

const math::float3x4& Mesh::getBoneInverseRestTransform( int index ) const
{
	checkIndex( index, m_bones.size(), "bone" );
	return m_bones[index].m_inverseRestTransform;
}

void Mesh::addLight( Light* light )
{
	m_lights.add( light );
}

void Mesh::removeLight( int index )
{
	checkIndex( index, m_lights.size(), "light" );
	m_lights.remove( index );
}

void Mesh::removeLights()
{
	m_lights.clear();
}

Light* Mesh::getLight( int index ) const
{
	checkIndex( index, m_lights.size(), "light" );
	return m_lights[index];
}

// Writes at most count matrices, fewer if there are fewer bones. Each takes a vertex from the rest
// pose into the bone's space and then by the bone's current transform into the world; a bone
// without a node counts as identity there.
void Mesh::getBoneMatrix4x3Array( Camera* camera, math::float4x4* out, int count ) const
{
	if (count > m_bones.size())
		count = m_bones.size();
	for (int i = 0; i < count; ++i)
	{
		const Bone& bone = m_bones[i];
		const math::float3x4 world = bone.m_node ? camera->worldTransformOf( bone.m_node ) : math::float3x4( 1.f );
		const math::float3x4 m = world * bone.m_inverseRestTransform;
		math::float4x4& o = out[i];
		for (int r = 0; r < 3; ++r)
		{
			o.m[r][0] = m.m[r][0];
			o.m[r][1] = m.m[r][1];
			o.m[r][2] = m.m[r][2];
			o.m[r][3] = 0.f;
		}
		// The translation moves from the fourth column to the fourth row: (5, 6, 7) becomes the
		// row 5, 6, 7, 0. The fourth column is all 0.
		o.m[3][0] = m.m[0][3];
		o.m[3][1] = m.m[1][3];
		o.m[3][2] = m.m[2][3];
		o.m[3][3] = 0.f;
	}
}

// Checks each used-bone number before render() indexes the matrix array with it. With 3 bones, the
// numbers 0 and 2 pass and 3 fails. A primitive that uses no bones is valid, but a positive count
// without an array is not.
bool Mesh::usedBonesValid( const gr::Primitive* primitive ) const
{
	const int used = primitive->usedBones();
	if (used <= 0)
		return true;
	const unsigned char* array = primitive->usedBoneArray();
	if (!array)
		return false;
	const int bones = m_bones.size();
	for (int k = 0; k < used; ++k)
		if (int(array[k]) >= bones)
			return false;
	return true;
}

void Mesh::render( gr::Context* context, Camera* camera, int priority )
{
	const bool n3d = context->platform() == gr::Context::PLATFORM_N3D;
	const bool skinned = m_bones.size() > 0;

	math::float3x4 w = camera->worldTransformOf( this );
	const math::float4x4 v( camera->cachedViewTransform() );
	const math::float3x4& cameraWorld = camera->cachedWorldTransform();

	if (m_billBoard)
	{
		// The mesh takes over the camera's axes but keeps its own scale and position: only columns
		// 0 to 2 are replaced. This must come before world4 and total are derived from w.
		math::float3 s = w.scale();
		if (n3d)
			s.x = -s.x;
		for (int j = 0; j < 3; ++j)
			w.setColumn( j, cameraWorld.getColumn(j) * s[j] );
	}

	const math::float4x4 c( cameraWorld );
	const math::float4x4 world4( w );

	bool prepared = false;
	math::float4x4 total( 1.f );
	const lang::Array<Light*>* cameraLights = nullptr;

	for (int i = 0, count = m_primitives.size(); i < count; ++i)
	{
		gr::Primitive* primitive = m_primitives[i];
		gr::Shader* shader = primitive ? primitive->shader() : nullptr;
		if (!shader || shader->priority() != priority)
			continue;
		// A used-bone number past the bone list would address outside the bone matrices.
		if (skinned && !usedBonesValid(primitive))
			continue;

		const int passes = shader->begin();
		if (passes <= 0)
		{
			shader->end();
			continue;
		}

		// Done once per call and only when something will be drawn, so a priority without matching
		// primitives costs no light sorting or bone work.
		if (!prepared)
		{
			prepared = true;
			if (!n3d)
				total = camera->viewProjectionTransform() * w;
			// The mesh's own lights take precedence; the camera's lights, nearest to the mesh
			// first, are used only when it has none.
			if (m_lights.size() == 0)
				cameraLights = &camera->getLightsSortedByDistance( w.translation() );
			if (skinned)
			{
				lang::Array<math::float4x4>& matrices = camera->boneMatrices();
				matrices.resize( m_bones.size() );
				getBoneMatrix4x3Array( camera, matrices.data(), matrices.size() );
			}
		}

		if (!n3d)
		{
			shader->setVector( gr::Shader::CAMERAP, math::float4(cameraWorld.translation(), 1.f) );
			shader->setMatrix( gr::Shader::TOTALTM, total );
			shader->setMatrix( gr::Shader::VIEWTMINV, c );
			shader->setMatrix( gr::Shader::VIEWPROJTM, camera->viewProjectionTransform() );
		}

		// Slots follow the list position (a disabled light leaves its slot
		// unwritten); the shaders have MAX_LIGHTS of them.
		const int lightCount = cameraLights ? cameraLights->size() : m_lights.size();
		for (int k = 0; k < lightCount && k < MAX_LIGHTS; ++k)
		{
			const Light* light = cameraLights ? (*cameraLights)[k] : m_lights[k].ptr();
			if (!light || !light->enabled())
				continue;
			const math::float3 position = camera->worldTransformOf( light ).translation();
			// The slot is found by adding k to the first parameter, so the LIGHTP and LIGHTC
			// values must each be consecutive in the enum.
			shader->setVector( gr::Shader::ParamType(gr::Shader::LIGHTP0 + k), math::float4(position, 1.f) );
			shader->setVector( gr::Shader::ParamType(gr::Shader::LIGHTC0 + k), math::float4(light->m_color, 1.f) );
		}

		// Differs between primitives, so it is set for each one and not in the shared preparation.
		shader->setVector( "SCALEBIAS", primitive->vertexPositionScaleBias() );
		shader->setMatrix( gr::Shader::WORLDTM, world4 );
		shader->setMatrix( gr::Shader::VIEWTM, v );
		shader->setFloat( gr::Shader::TIME, context->time() );

		if (skinned)
		{
			lang::Array<math::float4x4>& matrices = camera->boneMatrices();
			lang::Array<math::float4x4*>& pointers = camera->boneMatrixPointers();
			const int used = primitive->usedBones() > 0 ? primitive->usedBones() : 0;
			const unsigned char* bones = primitive->usedBoneArray();
			pointers.resize( used );
			// Builds the primitive's own bone order: used bones 4 and 7 become shader entries 0
			// and 1. The pointers aim into the camera's matrix array, which must not be resized
			// before setMatrixArray has read them.
			for (int k = 0; k < used; ++k)
				pointers[k] = &matrices[bones[k]];
			shader->setMatrixArray( gr::Shader::BONEWORLDTM, pointers.data(), used );
		}

		for (int p = 0; p < passes; ++p)
		{
			shader->beginPass( p );
			primitive->render();
			shader->endPass();
		}
		shader->end();
	}
}

void Mesh::getShaders( lang::Array<gr::Shader*>& shaders )
{
	for (int i = 0, count = m_primitives.size(); i < count; ++i)
		if (m_primitives[i])
			shaders.add( m_primitives[i]->shader() );
}

void Mesh::computeBound()
{
	math::float3 min( MAX_BOUND, MAX_BOUND, MAX_BOUND );
	math::float3 max( -MAX_BOUND, -MAX_BOUND, -MAX_BOUND );
	float r = 0.f;
	bool first = true;
	for (int i = 0, count = m_primitives.size(); i < count; ++i)
	{
		const gr::Primitive* primitive = m_primitives[i];
		if (!primitive)
			continue;
		// Bones can carry vertices well outside the stored box, so one weighted primitive makes
		// the whole mesh unbounded.
		if (primitive->vertexFormat().getDataFormat(gr::VertexFormat::DT_BONEWEIGHTS) != gr::VertexFormat::NONE)
		{
			setBoundInfinity();
			return;
		}
		const math::float3& pmin = primitive->boundMin();
		const math::float3& pmax = primitive->boundMax();
		const math::float3 newMin = minOf( min, pmin );
		const math::float3 newMax = maxOf( max, pmax );
		const math::float3 c = (newMin + newMax) * .5f;
		// The sphere is centred on the merged box, so each older sphere must be grown by its
		// centre's shift. Spheres of radius 1 at x = 0 and x = 10, with boxes -1..1 and 9..11,
		// merge around x = 5 with radius 5 + 1 = 6.
		float d1 = ((pmin + pmax) * .5f - c).length() + primitive->boundRadius();
		// Before the first primitive the box is still inverted and has no meaningful centre to
		// measure from.
		if (!first)
		{
			const float d2 = ((min + max) * .5f - c).length() + r;
			if (d2 > d1)
				d1 = d2;
		}
		if (d1 > r)
			r = d1;
		min = newMin;
		max = newMax;
		first = false;
	}
	// Without a single primitive the box is still inverted, so it collapses to a point at the
	// origin with radius 0.
	if (min.x > max.x)
	{
		min = math::float3( 0.f, 0.f, 0.f );
		max = math::float3( 0.f, 0.f, 0.f );
	}
	setBoundBox( min, max );
	setBoundRadius( r );
}

} // hgr
