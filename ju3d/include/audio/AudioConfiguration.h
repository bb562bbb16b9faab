#ifndef AUDIO_AUDIOCONFIGURATION_H
#define AUDIO_AUDIOCONFIGURATION_H

namespace audio
{

/**
 * Sample format of an output, an input, a raw clip or a file to write:
 * channel count, bits per sample and samples per second, in this order.
 */
struct AudioConfiguration
{
	int channels;
	int bitsPerSample;
	int samplesPerSecond;

	AudioConfiguration() : channels(0), bitsPerSample(0), samplesPerSecond(0) {}

	AudioConfiguration(int channels_, int bitsPerSample_, int samplesPerSecond_) :
		channels(channels_), bitsPerSample(bitsPerSample_), samplesPerSecond(samplesPerSecond_) {}

	bool operator==(const AudioConfiguration& o) const
	{
		return channels == o.channels && bitsPerSample == o.bitsPerSample && samplesPerSecond == o.samplesPerSecond;
	}

	bool operator!=(const AudioConfiguration& o) const {return !(*this == o);}
};

} // audio

#endif
