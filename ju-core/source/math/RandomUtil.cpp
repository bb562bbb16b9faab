/*
 * Draws random scalars and points in 2D and 3D shapes, all of them from rand(), so they share its
 * global state and one srand() seed fixes the sequence. Disks and cylinders, flat or oriented,
 * reuse one planar sampler; the oriented ones map its x and y onto two basis columns perpendicular
 * to the normal or axis. Adding or reordering a draw changes the later results for a given seed.
 */
#include <math/RandomUtil.h>
#include <math/float3x3.h>
#include <stdlib.h>

namespace math
{

float RandomUtil::random()
{
	// Where RAND_MAX is 2^31-1, the largest product is just under 1 as a double but rounds to
	// exactly 1 in the cast, so callers must accept 1.
	return (float)( (double)rand() * 4.656612873077393e-10 );
}

float RandomUtil::getRandom( float a, float b )
{
	return random() * (b - a) + a;
}

void RandomUtil::getPointOnDisk( float inner, float outer, float* x, float* y )
{
	const float u1 = random();
	const float angle = random() * 6.2831855f;
	// Squaring u1 crowds points towards outer: u1 = 0 gives outer, 1 gives inner, and 0.5 with
	// radii 1 and 3 gives 0.25*-2 + 3 = 2.5.
	const float rho = u1*u1 * (inner - outer) + outer;
	*x = std::cos(angle) * rho;
	*y = rho * std::sin(angle);
}

float3 RandomUtil::getPointOnDisk( float inner, float outer )
{
	float x, y;
	getPointOnDisk( inner, outer, &x, &y );
	return float3( x, y, 0.f );
}

float2 RandomUtil::getPointOnDisk( const float2& centre, float inner, float outer )
{
	float x, y;
	getPointOnDisk( inner, outer, &x, &y );
	return centre + float2( x, y );
}

float3 RandomUtil::getPointOnDisk( const float3& centre, const float3& normal, float inner, float outer )
{
	float3x3 basis;
	basis.generateOrthonormalBasisFromZ( normalize0(normal) );
	float x, y;
	getPointOnDisk( inner, outer, &x, &y );
	return centre + basis.getColumn(0) * x + basis.getColumn(1) * y;
}

float3 RandomUtil::getPointInSphere( float inner, float outer )
{
	// A uniform z with a uniform angle spreads directions evenly over the sphere; picking two
	// uniform angles would crowd the poles.
	const float z = (random() - 0.5f) * 2.f;
	const float angle = random() * 6.2831855f;
	const float u3 = random();
	const float rho = (inner - outer) * (u3*u3*u3) + outer;
	const float s = std::sqrt( 1.f - z*z );
	return float3( std::cos(angle) * s * rho, s * std::sin(angle) * rho, z * rho );
}

float2 RandomUtil::getPointOnLine( const float2& a, const float2& b )
{
	return a + (b - a) * random();
}

float3 RandomUtil::getPointOnLine( const float3& a, const float3& b )
{
	return a + (b - a) * random();
}

float2 RandomUtil::getPointInBox( const float2& a, const float2& b )
{
	float2 p;
	p.x = a.x + random() * (b.x - a.x);
	p.y = a.y + random() * (b.y - a.y);
	return p;
}

float3 RandomUtil::getPointInBox( const float3& a, const float3& b )
{
	float3 p;
	p.x = a.x + random() * (b.x - a.x);
	p.y = a.y + random() * (b.y - a.y);
	p.z = a.z + random() * (b.z - a.z);
	return p;
}

float3 RandomUtil::getPointInCylinder( float h, float inner, float outer )
{
	float x, y;
	getPointOnDisk( inner, outer, &x, &y );
	const float z = random() * h;
	return float3( x, y, z );
}

float3 RandomUtil::getPointInCylinder( const float3& a, const float3& b, float inner, float outer )
{
	const float3 d = b - a;
	float3x3 basis;
	basis.generateOrthonormalBasisFromZ( normalize0(d) );
	float x, y;
	getPointOnDisk( inner, outer, &x, &y );
	const float u3 = random();
	// d keeps its full length here, so u3 spans a to b. If a equals b, the basis is the identity
	// and the points form a disk in the xy plane.
	return a + d * u3 + basis.getColumn(0) * x + basis.getColumn(1) * y;
}

float2 RandomUtil::getPointOnRectangle( const float2& corner, const float2& e1, const float2& e2 )
{
	const float u1 = random();
	const float u2 = random();
	return corner + e1 * u1 + e2 * u2;
}

float3 RandomUtil::getPointOnRectangle( const float3& corner, const float3& e1, const float3& e2 )
{
	const float u1 = random();
	const float u2 = random();
	return corner + e1 * u1 + e2 * u2;
}

namespace
{
	void triangleWeights( float* u1, float* u2 )
	{
		*u1 = RandomUtil::random();
		*u2 = RandomUtil::random();
		// Folds the far half of the parallelogram back into the triangle, keeping the spread even
		// without redrawing: 0.7 and 0.6 become 0.3 and 0.4.
		if ( *u1 + *u2 >= 1.f )
		{
			*u1 = 1.f - *u1;
			*u2 = 1.f - *u2;
		}
	}
}

float2 RandomUtil::getPointOnTriangle( const float2& a, const float2& e1, const float2& e2 )
{
	float u1, u2;
	triangleWeights( &u1, &u2 );
	return a + e1 * u1 + e2 * u2;
}

float3 RandomUtil::getPointOnTriangle( const float3& a, const float3& e1, const float3& e2 )
{
	float u1, u2;
	triangleWeights( &u1, &u2 );
	return a + e1 * u1 + e2 * u2;
}

} // math
