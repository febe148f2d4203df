// The mixer: renders the sound's timeline into 16-bit samples, mono, 44,100
// a second, from the cues the game side puts into a SoundCueQueue
// (cues.h). It runs on whatever thread asks for samples (a device's
// callback, a worklet, the offline path) and never waits for the game.
//
// Everything is integer arithmetic in a fixed order, so that the same cues
// give the same samples on every build; and each cue starts at its own
// sample, so that the samples do not depend on how many are asked for at
// a time.
#ifndef ROLLAWAY_SOUND_MIXER_H
#define ROLLAWAY_SOUND_MIXER_H

#include <atomic>
#include <cstdint>

#include "cues.h"
#include "synth.h"

enum SoundTimeline {
    // Sample n of the output is sample n of the timeline: the offline path.
    SOUND_EXACT,
    // A device: the output runs a little behind the game's clock (the
    // clock cues of the frames), and catches up with it when it falls far
    // behind or runs far ahead.
    SOUND_LIVE
};

// The effects that can sound at once; a new one takes the place of the
// oldest.
const int SOUND_VOICES = 8;
// How far behind the game's clock a live mixer plays, by default.
const int SOUND_LIVE_DELAY_MS = 60;
// Cues the mixer holds until their sample comes.
const int SOUND_WAITING_CUES = 1024;

class SoundMixer {
public:
    explicit SoundMixer(SoundCueQueue& queue, SoundTimeline timeline = SOUND_EXACT);
    SoundMixer(const SoundMixer&) = delete;
    SoundMixer& operator=(const SoundMixer&) = delete;

    // The next `count` samples. One thread at a time (the consumer).
    void render(std::int16_t* out, int count);

    // Settings, from any thread; they take effect at the next render, and
    // change the level over a few ms rather than at once.
    void setMuted(bool on) { mutedSetting.store(on, std::memory_order_relaxed); }
    bool muted() const { return mutedSetting.load(std::memory_order_relaxed); }
    void setMusic(bool on) { musicSetting.store(on, std::memory_order_relaxed); }
    bool music() const { return musicSetting.load(std::memory_order_relaxed); }
    // 0 (silent) to 100 (full); outside that, the nearest.
    void setVolume(int percent)
    {
        volumeSetting.store(percent < 0 ? 0 : percent > 100 ? 100 : percent, std::memory_order_relaxed);
    }
    int volume() const { return volumeSetting.load(std::memory_order_relaxed); }
    // The live timeline's distance behind the game's clock.
    void setLiveDelay(int ms) { liveDelay.store(ms < 0 ? 0 : ms, std::memory_order_relaxed); }

    // Consumer's thread only: the samples rendered so far, where the
    // timeline stands, cues applied after their sample had passed (none on
    // the offline path), and the effect voices sounding.
    std::uint64_t rendered() const { return renderedCount; }
    std::uint64_t position() const { return at; }
    std::uint32_t lateCues() const { return late; }
    int busyVoices() const;
    bool musicPlaying() const { return song.playing; }

private:
    enum VoiceKind : unsigned char { FREE, TICK, WALL, COIN, PUSH, FALL, FANFARE, WARNING };
    struct Voice {
        VoiceKind kind;
        std::uint32_t age;    // samples since it began
        std::uint32_t length; // samples it lasts
        std::uint64_t began;  // its first sample on the timeline
        std::uint32_t phase[2];
        std::uint32_t step[2];
        std::uint32_t amp[2]; // Q30
        std::uint32_t decay[2];
        std::uint32_t noise;
        std::int32_t low[2];
        int level; // of 256
        int tone;
    };
    struct Roll {
        std::int32_t speed; // 1/256 pixel a step, in Q16
        std::int32_t target;
        std::int32_t slope; // per sample while gliding
        std::int32_t glide; // samples left
        int floor;
        std::uint32_t noise;
        std::int32_t low[2];
        std::int32_t crackle;
    };
    struct Channel {
        std::uint32_t phase;
        std::uint32_t step;
        std::uint32_t amp;
        std::uint32_t decay;
        std::uint32_t pitchFall; // drums: the pitch's fall (Q24 a sample)
        std::uint32_t noise;
        std::int32_t low;
        int drum; // 0: tone; else the drum last struck
    };
    struct Song {
        bool playing;
        std::uint32_t tick;   // sixteenth of the loop
        std::uint32_t inTick; // samples into it
        std::uint32_t fade;   // Q16 while stopping, 65536 while playing
        bool stopping;
        Channel lead, bass, drums;
    };

    void take();
    void follow();
    void apply(const SoundCue& cue, std::uint64_t sample);
    Voice& freeVoice(std::uint64_t sample);
    void startVoice(VoiceKind kind, std::uint64_t sample, int value, int detail);
    void renderSpan(std::int16_t* out, int count);
    void renderVoice(Voice& v, std::int32_t* mix, int count);
    template <int KIND>
    static void renderKind(Voice& v, std::int32_t* mix, int count);
    template <int KIND>
    static int voiceSample(Voice& v);
    void renderRoll(std::int32_t* mix, int count);
    void renderSong(std::int32_t* mix, int count);
    void songTick();

    SoundCueQueue& queue;
    const SoundTimeline timeline;
    std::atomic<bool> mutedSetting{false};
    std::atomic<bool> musicSetting{true};
    std::atomic<int> volumeSetting{100};
    std::atomic<int> liveDelay{SOUND_LIVE_DELAY_MS};

    // The cues taken from the queue whose sample has not come, in the order
    // of their samples (cues of one sample in the order they came).
    SoundCue waiting[SOUND_WAITING_CUES];
    std::uint64_t waitingAt[SOUND_WAITING_CUES];
    int waitingCount = 0;
    bool clockSeen = false;
    std::uint64_t clockAt = 0;

    std::uint64_t at = 0; // the timeline's next sample
    std::uint64_t renderedCount = 0;
    std::uint32_t late = 0;
    bool paused = false;
    std::uint32_t seed = 0x9E3779B9u;
    std::int32_t gain = -1; // Q16, -1 until the first render
    std::int32_t musicGain = -1;

    Voice voices[SOUND_VOICES];
    Roll roll;
    Song song;
};

#endif
