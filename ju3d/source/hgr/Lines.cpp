/*
 * Collects coloured line segments, including ones generated for boxes, spheres, cylinders and
 * axes, and draws them together as one dynamic line primitive. The add methods only append to
 * m_lines in the node's local space; render() copies the whole list into vertices on each draw.
 * m_maxLines is the line capacity requested for that primitive: reserve() sets it, and render()
 * raises it when the list has outgrown it.
 */
#include <hgr/Lines.h>

#include <hgr/Camera.h>
#include <gr/Context.h>
#include <gr/ContextObject.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <gr/VertexFormat.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Math.h>

#include <math.h>

namespace hgr
{

namespace
{

/** A colour (red, green, blue, alpha) in 0..1 as the 8-bit vertex colour (blue, green, red, alpha) in 0..255. */
inline math::float4 vertexColor( const math::float4& c )
{
	// Orange (1, 0.5, 0, 1) becomes (0, 127.5, 255, 255).
	return math::float4( c.z * 255.f, c.y * 255.f, c.x * 255.f, c.w * 255.f );
}

void checkIndex( int index, int count, const char* what )
{
	if (index < 0 || index >= count)
		throw lang::Exception( lang::Format("Lines {0} index {1} out of range (count {2})", what, index, count) );
}

} // namespace

// Without a context, or on the software platform, there is no shader to draw with, so the node
// starts disabled. render() also checks for the null shader, since the node can be enabled again
// later.
Lines::Lines( gr::Context* context, const lang::String& shaderName ) :
	m_maxLines(0)
{
	setClassId( NODE_LINES );
	if (context && context->platform() != gr::Context::PLATFORM_SW)
		m_shader = context->createShader( shaderName, 0 );
	else
		setEnabled( false );
}

Lines::Lines( const Lines& other ) :
	Visual(other),
	m_shader(other.m_shader),
	m_lines(other.m_lines),
	m_paths(other.m_paths),
	m_maxLines(other.m_maxLines)
{
}

Lines::~Lines()
{
}

Node* Lines::clone() const
{
	return new Lines( *this );
}

// Empties both lists as well as making room, so call it before adding lines. Negative counts are
// taken as 0, and capacity already larger than asked for is kept.
void Lines::reserve( int lines, int paths )
{
	if (lines < 0)
		lines = 0;
	if (paths < 0)
		paths = 0;
	if (m_lines.capacity() < lines)
		m_lines.setNewCapacity( lines );
	if (m_paths.capacity() < paths)
		m_paths.setNewCapacity( paths );
	m_lines.clear();
	m_paths.clear();
	m_maxLines = lines;
}

// Leaves m_maxLines alone, so refilling the list keeps requesting the same primitive size.
void Lines::removeLines()
{
	m_lines.clear();
	m_paths.clear();
}

void Lines::addLine( const math::float3& start, const math::float3& end, const math::float4& color )
{
	addLine( start, end, color, color );
}

void Lines::addLine( const math::float3& start, const math::float3& end, const math::float4& startColor,
	const math::float4& endColor )
{
	Line line;
	line.m_start = start;
	line.m_end = end;
	line.m_startColor = startColor;
	line.m_endColor = endColor;
	m_lines.add( line );
}

void Lines::addPath( int value0, int value1 )
{
	Path path;
	path.m_value0 = value0;
	path.m_value1 = value1;
	m_paths.add( path );
}

// The reference points into the list and should not be held across calls that add or remove lines.
const Lines::Line& Lines::getLine( int index ) const
{
	checkIndex( index, m_lines.size(), "line" );
	return m_lines[index];
}

const Lines::Path& Lines::getPath( int index ) const
{
	checkIndex( index, m_paths.size(), "path" );
	return m_paths[index];
}

void Lines::addBox( const math::float3x4& tm, const math::float3& min, const math::float3& max,
	const math::float4& color )
{
	// Corners 0 to 3 go round the min.z face and 4 to 7 follow the same order on the max.z face,
	// so corner i + 4 lies opposite corner i. The edge table depends on this order.
	const math::float3 corners[8] = {
		tm.transform( math::float3(min.x, max.y, min.z) ),
		tm.transform( math::float3(max.x, max.y, min.z) ),
		tm.transform( math::float3(max.x, min.y, min.z) ),
		tm.transform( math::float3(min.x, min.y, min.z) ),
		tm.transform( math::float3(min.x, max.y, max.z) ),
		tm.transform( math::float3(max.x, max.y, max.z) ),
		tm.transform( math::float3(max.x, min.y, max.z) ),
		tm.transform( math::float3(min.x, min.y, max.z) ),
	};
	// The rows are the min.z ring, the max.z ring and the four edges joining them.
	static const int edges[12][2] = {
		{0, 1}, {1, 2}, {2, 3}, {3, 0},
		{4, 5}, {5, 6}, {6, 7}, {7, 4},
		{0, 4}, {1, 5}, {2, 6}, {3, 7},
	};
	for (int i = 0; i < 12; ++i)
		addLine( corners[edges[i][0]], corners[edges[i][1]], color );
}

// Draws two circles, in the local xy and yz planes. segments is the total shared between them: 24
// gives 12 chords of 30 degrees per circle. An odd count loses one, and a count below 2 would
// leave n at 0 and divide by it.
void Lines::addSphere( const math::float3x4& tm, float radius, const math::float4& color, int segments )
{
	if (segments < 2)
		return;
	const int n = segments / 2;
	const float step = 2.f * lang::Math::PI / float(n);
	float a0 = 0.f;
	for (int k = 0; k < n; ++k)
	{
		const float a1 = a0 + step;
		const float c0 = radius * cosf( a0 );
		const float s0 = radius * sinf( a0 );
		const float c1 = radius * cosf( a1 );
		const float s1 = radius * sinf( a1 );
		addLine( tm.transform(math::float3(c0, s0, 0.f)), tm.transform(math::float3(c1, s1, 0.f)), color );
		addLine( tm.transform(math::float3(0.f, s0, c0)), tm.transform(math::float3(0.f, s1, c1)), color );
		a0 = a1;
	}
}

// The base circle lies at local y = 0 and the top at y = height. Each segment adds three lines, so
// 8 segments give 24.
void Lines::addCylinder( const math::float3x4& tm, float radius, float height, const math::float4& color,
	int segments )
{
	if (segments < 1)
		return;
	const float step = 2.f * lang::Math::PI / float(segments);
	float a0 = 0.f;
	for (int k = 0; k < segments; ++k)
	{
		const float a1 = a0 + step;
		const math::float3 p0 = tm.transform( math::float3(radius * cosf(a0), 0.f, radius * sinf(a0)) );
		const math::float3 p1 = tm.transform( math::float3(radius * cosf(a1), 0.f, radius * sinf(a1)) );
		const math::float3 p2 = tm.transform( math::float3(radius * cosf(a0), height, radius * sinf(a0)) );
		const math::float3 p3 = tm.transform( math::float3(radius * cosf(a1), height, radius * sinf(a1)) );
		addLine( p0, p1, color );
		addLine( p2, p3, color );
		// Only the side line at the start of the segment is added; the one at its end belongs to
		// the next segment.
		addLine( p0, p2, color );
		a0 = a1;
	}
}

void Lines::addBasis( const math::float3x4& tm, float scale )
{
	static const math::float4 colors[3] = {
		math::float4( 1.f, 0.f, 0.f, 0.f ),
		math::float4( 0.f, 1.f, 0.f, 0.f ),
		math::float4( 0.f, 0.f, 1.f, 0.f ),
	};
	const math::float3 origin = tm.translation();
	// The column is not normalized, so any scale in tm shows in the line: a column of length 2
	// with scale 0.5 draws a line of length 1.
	for (int i = 0; i < 3; ++i)
		addLine( origin, origin + tm.getColumn(i) * scale, colors[i] );
}

// Draws only in the pass whose priority equals the shader's, so a caller going through the
// priorities gets the lines once.
void Lines::render( gr::Context* context, Camera* camera, int priority )
{
	const int count = m_lines.size();
	if (!m_shader || count == 0 || m_shader->priority() != priority)
		return;

	const bool n3d = context->platform() == gr::Context::PLATFORM_N3D;
	const math::float3x4 w = camera->worldTransformOf( this );
	math::float4x4 total( 1.f );
	if (!n3d)
		total = camera->viewProjectionTransform() * w;
	const math::float4x4 view( camera->cachedViewTransform() );
	const math::float4x4 world( w );

	if (count > m_maxLines)
		m_maxLines = count;
	// Two vertices are needed per line, and 2 * 0x3FFFFFFF = 2147483646 is the largest even count
	// that fits a 32-bit int.
	if (m_maxLines > 0x3FFFFFFF)
		throw lang::Exception( lang::Format("Too many lines to draw ({0})", m_maxLines) );

	gr::VertexFormat format;
	format.addPosition( gr::VertexFormat::V3_32 ).addDiffuse( gr::VertexFormat::V4_8 );
	gr::Primitive* primitive = context->getDynamicPrimitive( gr::Primitive::PRIM_LINE, format, 2 * m_maxLines, 0 );
	primitive->setVertexRangeBegin( 0 );
	// The primitive is sized for m_maxLines but only the vertices written below are drawn: 10
	// lines in a primitive for 100 use vertices 0 to 19 of 200.
	primitive->setVertexRangeEnd( 2 * count );
	primitive->setShader( m_shader );

	{
		// The inner block ends the lock's lifetime, and with it the write access, before the
		// primitive is rendered.
		gr::ContextObject::Lock lock( primitive, gr::ContextObject::LOCK_WRITE );
		for (int i = 0; i < count; ++i)
		{
			const Line& line = m_lines[i];
			const math::float4 positions[2] = {math::float4(line.m_start, 1.f), math::float4(line.m_end, 1.f)};
			const math::float4 colors[2] = {vertexColor(line.m_startColor), vertexColor(line.m_endColor)};
			// Line i owns vertices 2 * i and 2 * i + 1.
			primitive->setVertexPositions( 2 * i, positions, 2 );
			primitive->setVertexDiffuseColors( 2 * i, colors, 2 );
		}
	}

	const int passes = m_shader->begin();
	if (passes > 0)
	{
		if (!n3d)
			m_shader->setMatrix( gr::Shader::TOTALTM, total );
		m_shader->setMatrix( gr::Shader::WORLDTM, world );
		m_shader->setMatrix( gr::Shader::VIEWTM, view );
		for (int p = 0; p < passes; ++p)
		{
			m_shader->beginPass( p );
			primitive->render();
			m_shader->endPass();
		}
	}
	// end() pairs with begin() even when begin() reported no passes.
	m_shader->end();
}

void Lines::getShaders( lang::Array<gr::Shader*>& shaders )
{
	if (m_shader)
		shaders.add( m_shader );
}

void Lines::computeBound()
{
	// The box starts inverted so that the first point replaces both limits. The two tests below
	// are independent because one point can set the minimum and the maximum.
	math::float3 min( MAX_BOUND, MAX_BOUND, MAX_BOUND );
	math::float3 max( -MAX_BOUND, -MAX_BOUND, -MAX_BOUND );
	for (int i = 0, count = m_lines.size(); i < count; ++i)
	{
		const math::float3* points[2] = {&m_lines[i].m_start, &m_lines[i].m_end};
		for (const math::float3* p : points)
		{
			for (int k = 0; k < 3; ++k)
			{
				if ((*p)[k] < min[k])
					min[k] = (*p)[k];
				if ((*p)[k] > max[k])
					max[k] = (*p)[k];
			}
		}
	}
	setBoundBox( min, max );
}

} // hgr
