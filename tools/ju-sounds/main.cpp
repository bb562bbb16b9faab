// ju-sounds: writes the demo game's sound effects as WAV files, synthesised
// from fixed recipes (the same bytes on every build).
//
//   ju-sounds <output folder>
//
// Writes hit.wav (a short knock with a crack of noise), roll.wav (a one-second
// rumble that loops without a seam) and launch.wav (a rising whoosh), each
// 22050 Hz, 16-bit, mono, at a fixed peak level. Exit status 0 on success, 1 on
// a failure (message on standard error), 2 on wrong usage.
#include <audio/AudioConfiguration.h>
#include <audio/AudioWriter.h>
#include <lang/Exception.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

const int RATE = 22050;
const double TWO_PI = 6.283185307179586;

// Peak levels, as parts of full scale. They leave the game's mix headroom for
// its loudest moment: four knocks at once (the voice limit of their track) at
// full volume, the rumble at full volume and the whoosh at 0.8 add up to 0.93
// of full scale, so overlapping sounds never clip.
const double HIT_PEAK = 0.18;
const double ROLL_PEAK = 0.09;
const double LAUNCH_PEAK = 0.15;

// A small repeatable noise source, -1 .. 1.
class Noise
{
public:
	explicit Noise( uint32_t seed ) : m_state(seed ? seed : 1) {}

	double next()
	{
		m_state ^= m_state << 13;
		m_state ^= m_state >> 17;
		m_state ^= m_state << 5;
		return double(m_state) / 2147483647.5 - 1.0;
	}

private:
	uint32_t m_state;
};

// The samples scaled so that the largest reaches peak (a part of full scale).
std::vector<int16_t> toPcm( const std::vector<double>& samples, double peak )
{
	double largest = 0.0;
	for (double v : samples)
		largest = std::fmax( largest, std::fabs(v) );
	const double scale = largest > 0.0 ? peak * 32767.0 / largest : 0.0;
	std::vector<int16_t> pcm( samples.size() );
	for (size_t i = 0; i < samples.size(); ++i)
		pcm[i] = int16_t( std::lround(samples[i] * scale) );
	return pcm;
}

// A knock: a low decaying tone under a short burst of low-passed noise.
std::vector<double> hit()
{
	const int n = RATE / 4;
	std::vector<double> out( n );
	Noise noise( 1234 );
	double low = 0.0;
	for (int i = 0; i < n; ++i)
	{
		const double t = double(i) / RATE;
		low += 0.35 * (noise.next() - low);
		const double crack = low * std::exp( -t * 40.0 );
		const double thump = std::sin( TWO_PI * (95.0 * t - 60.0 * t * t) ) * std::exp( -t * 14.0 );
		const double attack = std::fmin( 1.0, t * 800.0 );
		out[i] = attack * (0.55 * thump + 0.6 * crack);
	}
	return out;
}

// A rumble of tones whose frequencies are whole hertz, with an eight-per-second
// wobble: every part repeats after exactly one second, so the loop has no seam.
std::vector<double> roll()
{
	const int n = RATE;
	std::vector<double> out( n );
	const double tones[][3] = {{47, 0.30, 0.1}, {61, 0.25, 1.3}, {89, 0.18, 2.2}, {113, 0.12, 0.7}, {167, 0.06, 2.9}};
	for (int i = 0; i < n; ++i)
	{
		const double t = double(i) / RATE;
		double v = 0.0;
		for (const auto& tone : tones)
			v += tone[1] * std::sin( TWO_PI * tone[0] * t + tone[2] );
		const double wobble = 0.7 + 0.3 * std::sin( TWO_PI * 8.0 * t );
		out[i] = 0.9 * v * wobble;
	}
	return out;
}

// A whoosh: noise through a low-pass filter that opens and closes, under a swell.
std::vector<double> launch()
{
	const int n = RATE * 35 / 100;
	std::vector<double> out( n );
	Noise noise( 99 );
	double low = 0.0;
	for (int i = 0; i < n; ++i)
	{
		const double u = double(i) / n;
		const double open = 0.03 + 0.25 * std::sin( 3.14159265 * u );
		low += open * (noise.next() - low);
		out[i] = 1.4 * low * std::sin( 3.14159265 * u );
	}
	return out;
}

void writeSound( const std::string& folder, const char* name, const std::vector<double>& samples, double peak )
{
	const std::vector<int16_t> pcm = toPcm( samples, peak );
	const std::string path = folder + "/" + name;
	audio::AudioWriter::write( path.c_str(), audio::AudioConfiguration(1, 16, RATE), pcm.data(),
		int(pcm.size() * sizeof(int16_t)) );
}

} // namespace

int main( int argc, char** argv )
{
	if (argc != 2)
	{
		std::fprintf( stderr, "usage: ju-sounds <output folder>\n" );
		return 2;
	}
	try
	{
		writeSound( argv[1], "hit.wav", hit(), HIT_PEAK );
		writeSound( argv[1], "roll.wav", roll(), ROLL_PEAK );
		writeSound( argv[1], "launch.wav", launch(), LAUNCH_PEAK );
	}
	catch (const lang::Throwable& e)
	{
		std::fprintf( stderr, "ju-sounds: %s\n", e.getMessage().format().c_str() );
		return 1;
	}
	return 0;
}
