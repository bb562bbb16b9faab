#include "MathTestUtil.h"

using namespace math;
using namespace mathtest;

TEST(Quaternion, AxisAngleTurnsTheOppositeWay)
{
	const quaternion q( float3(0,0,1), PI/2 );
	EXPECT_TRUE( nearQ(quaternion(0, 0, -0.7071068f, 0.7071068f), q, 1e-6f) );
	// its matrix turns x to -y: the opposite of the float3x3 axis-angle constructor
	EXPECT_TRUE( near3(float3(0,-1,0), float3x3(q) * float3(1,0,0)) );
	EXPECT_TRUE( nearM(float3x3(float3(0,0,1), -PI/2), float3x3(q)) );

	// the axis is not normalised
	const quaternion q2( float3(0,0,2), PI/2 );
	EXPECT_NEAR( -2*0.7071068f, q2.z, 1e-6f );
	EXPECT_NEAR( 0.7071068f, q2.w, 1e-6f );
}

TEST(Quaternion, MatrixOfQuaternion)
{
	struct Case { quaternion q; float3 in; float3 out; };
	const float h = 0.70710678f;
	const Case cases[] =
	{
		{ quaternion(0,0,0,1), float3(1,2,3), float3(1,2,3) },
		{ quaternion(0,0,h,h), float3(1,0,0), float3(0,1,0) },
		// a non-unit quaternion gives the rotation of its normalised form
		{ quaternion(0,0,2*h,2*h), float3(1,0,0), float3(0,1,0) },
		{ quaternion(h,0,0,h), float3(0,1,0), float3(0,0,1) },
		{ quaternion(0,h,0,h), float3(0,0,1), float3(1,0,0) },
		{ quaternion(1,0,0,0), float3(0,1,0), float3(0,-1,0) },
	};
	for ( const Case& c : cases )
		EXPECT_TRUE( near3(c.out, float3x3(c.q) * c.in) ) << c.q.x << " " << c.q.y << " " << c.q.z << " " << c.q.w;

	EXPECT_TRUE( nearM(float3x3(quaternion(0,0,h,h)), float3x3(quaternion(0,0,2*h,2*h)), 1e-6f) );
	EXPECT_FALSE( float3x3(quaternion(0,0,0,0)).finite() );
}

TEST(Quaternion, FromMatrix)
{
	EXPECT_EQ( quaternion(0,0,0,1), quaternion(float3x3(1.f)) );

	// half turn about x: trace -1, second branch with i = 0
	EXPECT_EQ( quaternion(1,0,0,0), quaternion(float3x3(1,0,0, 0,-1,0, 0,0,-1)) );
	// half turns about y and z take i = 1 and i = 2
	EXPECT_EQ( quaternion(0,1,0,0), quaternion(float3x3(-1,0,0, 0,1,0, 0,0,-1)) );
	EXPECT_EQ( quaternion(0,0,1,0), quaternion(float3x3(-1,0,0, 0,-1,0, 0,0,1)) );

	// round trips through the matrix, including traces at or below zero
	const float3 axes[] = { float3(1,0,0), float3(0,1,0), float3(0,0,1), normalize0(float3(1,-2,3)) };
	const float angles[] = { 0.3f, 1.5f, 2.5f, 3.0f, -2.8f };
	for ( const float3& axis : axes )
	{
		for ( float angle : angles )
		{
			const float3x3 m( axis, angle );
			const quaternion q( m );
			EXPECT_NEAR( 1.f, q.length(), 1e-5f );
			EXPECT_TRUE( nearM(m, float3x3(q), 2e-5f) ) << angle;
		}
	}
}

TEST(Quaternion, ProductAndInverse)
{
	// composing two quarter turns about z gives a half turn
	const quaternion a( 0, 0, 0.70710678f, 0.70710678f );
	EXPECT_TRUE( nearQ(quaternion(0,0,1,0), a*a) );
	// Hamilton product: i*j = k
	EXPECT_EQ( quaternion(0,0,1,0), quaternion(1,0,0,0) * quaternion(0,1,0,0) );
	EXPECT_EQ( quaternion(0,0,-1,0), quaternion(0,1,0,0) * quaternion(1,0,0,0) );
	// the product's matrix is the product of the matrices
	const quaternion p( float3(1,2,3), 0.7f ), r( float3(-1,0,2), 1.9f );
	EXPECT_TRUE( nearM(float3x3(p) * float3x3(r), float3x3(p*r)) );

	EXPECT_EQ( quaternion(0,0,0,1), quaternion(0,0,0,2).inverse() );
	const quaternion c = quaternion(0,0,0,2).conjugate();
	EXPECT_EQ( quaternion(0,0,0,2), c );
	EXPECT_TRUE( std::signbit(c.x) && std::signbit(c.y) && std::signbit(c.z) );
	EXPECT_EQ( quaternion(-1,-2,-3,4), quaternion(1,2,3,4).conjugate() );

	const quaternion n = quaternion(1,2,2,4).normalize();
	EXPECT_TRUE( nearQ(quaternion(0.2f,0.4f,0.4f,0.8f), n, 1e-6f) );
	const quaternion z = quaternion(0,0,0,0).normalize();
	EXPECT_TRUE( std::isnan(z.x) && std::isnan(z.w) );
	// the inverse is divided by the length: the unit quaternion of the inverse rotation
	EXPECT_TRUE( nearQ(quaternion(0,0,0,1), p.normalize() * p.inverse()) );
	EXPECT_TRUE( nearQ(quaternion(0,0,0,p.length()), p * p.inverse(), 1e-5f) );
}

TEST(Quaternion, ExpLogPow)
{
	EXPECT_EQ( quaternion(0,0,0,0), quaternion(0,0,0,1).log() );
	EXPECT_EQ( quaternion(0,0,0,1), quaternion(0,0,0,5).exp() );
	// w outside (-1, 1) keeps (x, y, z, 0)
	EXPECT_EQ( quaternion(1,2,3,0), quaternion(1,2,3,-1).log() );
	EXPECT_EQ( quaternion(1,2,3,0), quaternion(1,2,3,NaN).log() );

	const quaternion qs[] = { quaternion(float3(0,0,1), 1.f), quaternion(float3(0.6f,0,0.8f), -2.f),
		quaternion(0.5f,0.5f,0.5f,0.5f) };
	for ( const quaternion& q : qs )
		EXPECT_TRUE( nearQ(q, q.log().exp()) );

	// pow takes |v| as the angle
	const quaternion v( 0.5f, 0, 0, 0.9f );
	const quaternion p = v.pow( 2.f );
	EXPECT_NEAR( std::cos(1.f), p.w, 1e-6f );
	EXPECT_NEAR( 0.5f * std::sin(1.f) / 0.5f, p.x, 1e-6f );
	EXPECT_EQ( quaternion(0,0,0,1), quaternion(0,0,0,0.3f).pow(3.f) );
}

TEST(Quaternion, Slerp)
{
	const quaternion id( 0, 0, 0, 1 );
	const quaternion qz( float3(0,0,1), 1.2f );

	// dot exactly 1: this quaternion exactly
	EXPECT_EQ( id, id.slerp(0.3f, id) );
	// q and -q (dot -1): this quaternion unchanged
	EXPECT_EQ( qz, qz.slerp(0.5f, -qz) );

	EXPECT_TRUE( nearQ(id, id.slerp(0.f, qz), 1e-6f) );
	EXPECT_TRUE( nearQ(qz, id.slerp(1.f, qz), 1e-6f) );
	EXPECT_TRUE( nearQ(quaternion(float3(0,0,1), 0.6f), id.slerp(0.5f, qz), 1e-6f) );

	// no shortest-path correction: towards -q the long way round
	const quaternion neg = -qz;
	const quaternion mid = id.slerp( 0.5f, neg );
	EXPECT_NEAR( std::cos(0.5f * std::acos(neg.w)), mid.w, 1e-5f );
	EXPECT_LT( mid.w, std::cos(0.3f) );

	// squad with the control quaternions on the path stays on it
	const quaternion s = id.squad( 0.5f, id.slerp(1.f/3, qz), id.slerp(2.f/3, qz), qz );
	EXPECT_TRUE( nearQ(id.slerp(0.5f, qz), s, 1e-5f) );
	EXPECT_TRUE( nearQ(id, id.squad(0.f, qz, qz, qz), 1e-6f) );
}
