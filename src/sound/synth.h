// The synthesiser's parts, in integers only, so that every build makes the
// same samples: oscillators on 32-bit phases (a whole turn is 2^32), a
// noise source, one-pole filters and exponential envelopes.
#ifndef ROLLAWAY_SOUND_SYNTH_H
#define ROLLAWAY_SOUND_SYNTH_H

#include <cstdint>

const int SOUND_RATE = 44100;           // samples a second, one channel
const int SOUND_SAMPLES_PER_STEP = 441; // one 10 ms physics step

// Where `ms` on the timeline falls, in samples.
inline std::uint64_t soundSampleAt(std::uint32_t ms)
{
    return static_cast<std::uint64_t>(ms) * 441u / 10u;
}

// Milliseconds of sound in samples.
constexpr std::uint32_t soundMs(std::uint32_t ms)
{
    return ms * 441u / 10u;
}

// A sine from its phase, -32767 to 32767: a parabola with one correction,
// within 0.1 % of the true curve.
inline int soundSine(std::uint32_t phase)
{
    const int x = static_cast<std::int32_t>(phase) >> 16; // -32768..32767 for -pi..pi
    const int ax = x < 0 ? -x : x;
    int y = (x * (32768 - ax)) >> 13;
    if (y > 32767)
        y = 32767;
    const int ay = y < 0 ? -y : y;
    y += ((((y * ay) >> 15) - y) * 7373) >> 15;
    return y;
}

// A triangle, -32768 to 32767, rising through the phase's first half.
inline int soundTriangle(std::uint32_t phase)
{
    const int t = static_cast<int>(phase >> 16);
    return t < 32768 ? t * 2 - 32768 : 98303 - t * 2;
}

// A pulse of the given duty (of 2^32), high for that part of the turn, its
// two levels set so that it has no offset (a 25 % pulse is mostly low).
inline int soundSquare(std::uint32_t phase, std::uint32_t duty)
{
    const int high = static_cast<int>(duty >> 17); // the duty of 32768
    return phase < duty ? 32767 - high : -high;
}

// White noise, -32768 to 32767: a xorshift generator, one state a voice.
inline int soundNoise(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<std::int32_t>(state) >> 16;
}

// One-pole low pass: `a` of 32768 is the cutoff in Q15 (about 4.67 per Hz,
// at most 32767).
inline int soundLowPass(std::int32_t& state, int input, int a)
{
    state += ((input - state) * a) >> 15;
    return state;
}

// The low pass's coefficient for a cutoff in Hz (2 pi f / rate, in Q15).
constexpr int soundCutoff(int hz)
{
    return hz * 4669 / 1000 > 32767 ? 32767 : hz * 4669 / 1000;
}

// The phase step of a frequency in milli-hertz.
constexpr std::uint32_t soundStepOfMilliHz(std::uint64_t milliHz)
{
    return static_cast<std::uint32_t>((milliHz << 32) / (static_cast<std::uint64_t>(SOUND_RATE) * 1000u));
}

// The phase step of a note: 69 is the A at 440 Hz, 12 a an octave.
constexpr std::uint32_t soundNoteStep(int note)
{
    // The octave of C8 to B8 in milli-hertz; lower octaves halve it.
    constexpr std::uint64_t top[12] = {4186009, 4434922, 4698636, 4978032, 5274041, 5587652,
                                       5919911, 6271927, 6644875, 7040000, 7458620, 7902133};
    return note < 0 || note > 119 ? 0 : soundStepOfMilliHz(top[note % 12] >> (9 - note / 12));
}

// Envelopes are Q30 amplitudes (1 << 30 is full) times Q24 factors.
const std::uint32_t SOUND_FULL = 1u << 30;

inline std::uint32_t soundScale(std::uint32_t value, std::uint32_t factor)
{
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(value) * factor) >> 24);
}

// The Q24 factor that, applied once a sample, halves a value in `samples`
// samples.
constexpr std::uint32_t soundHalving(std::uint32_t samples)
{
    // The largest factor whose samples-th power is at most one half.
    std::uint32_t low = 1u << 23, high = 1u << 24;
    while (high - low > 1) {
        const std::uint32_t mid = low + (high - low) / 2;
        std::uint64_t power = 1u << 24, base = mid;
        for (std::uint32_t n = samples; n != 0; n >>= 1) {
            if (n & 1)
                power = (power * base) >> 24;
            base = (base * base) >> 24;
        }
        if (power <= (1u << 23))
            low = mid;
        else
            high = mid;
    }
    return low;
}

// The same, worked out by the compiler.
template <std::uint32_t SAMPLES>
constexpr std::uint32_t HALVING = soundHalving(SAMPLES);

// A Q15 oscillator value at a Q30 amplitude, still Q15.
inline int soundAt(int value, std::uint32_t amp)
{
    return (value * static_cast<int>(amp >> 15)) >> 15;
}

#endif
