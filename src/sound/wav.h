// The offline path: a mixer's timeline rendered up to a point and kept,
// and the samples written as a 16-bit PCM WAV file (mono, 44,100 Hz).
#ifndef ROLLAWAY_SOUND_WAV_H
#define ROLLAWAY_SOUND_WAV_H

#include <cstdint>
#include <string>
#include <vector>

#include "mixer.h"

// Renders the mixer on until `samples` holds `count` samples (nothing when
// it holds that many already).
void renderSoundTo(SoundMixer& mixer, std::vector<std::int16_t>& samples, std::uint64_t count);

// The bytes of a WAV file of the samples.
std::string soundWavBytes(const std::vector<std::int16_t>& samples);

// Writes them to a new file beside `path`, flushed, then renamed into its
// place. False with the reason in *why.
bool writeSoundWav(const std::string& path, const std::vector<std::int16_t>& samples, std::string* why);

#endif
