/*
 * Turns timed game events into one stream of samples. render() drives it all: take() empties the
 * queue into a list sorted by sample, then each pass applies the cues that are due and lets
 * renderSpan() fill the output up to the next one. renderSpan() sums effect voices and the rolling
 * ball in one buffer and the looping song in another, so that the music switch touches the tune
 * alone, and applies the volume last. Voices, roll, song and timeline position are plain members
 * without locks, so they belong to the rendering thread; settings arrive through atomics.
 */
#include "mixer.h"

#include <cstring>

#include "../game/cells.h"

namespace {

// ---------------------------------------------------------------- the score

// One loop of four bars, a sixteenth a token: a note (C4 is middle C),
// "-" to hold the one before, "." for silence; the drums strike k (kick),
// s (snare) or h (hat). A minor: Am, F, C, G, 125 beats a minute.
constexpr const char* LEAD_PART =
    "E5 - - C5 - - A4 - B4 - C5 - E5 - D5 - "
    "C5 - - A4 - - F4 - A4 - C5 - F5 - E5 - "
    "E5 - - G5 - - E5 - C5 - D5 - E5 - G5 - "
    "D5 - - B4 - - G4 - A4 - B4 - D5 - . . ";
constexpr const char* BASS_PART =
    "A2 - A3 - A2 - A3 - A2 - A3 - A2 - E3 - "
    "F2 - F3 - F2 - F3 - F2 - F3 - F2 - C3 - "
    "C3 - C4 - C3 - C4 - C3 - C4 - C3 - G3 - "
    "G2 - G3 - G2 - G3 - G2 - G3 - B2 - D3 - ";
constexpr const char* DRUM_PART =
    "k . h . s . h . k . h k s . h h "
    "k . h . s . h . k . h k s . h h "
    "k . h . s . h . k . h k s . h h "
    "k . h . s . h . k . h k s h s s ";

const int SONG_TICKS = 64;
const std::uint32_t TICK_SAMPLES = 5292; // a sixteenth at 125 a minute: 120 ms
// HOLD and REST are negative so that they can share a signed char with note numbers, which
// songTick() tells apart by testing for zero or more.
const signed char HOLD = -1;
const signed char REST = -2;
// Counted from 1, because a zeroed Channel has drum 0, meaning that nothing has been struck yet.
enum Drum { KICK = 1, SNARE, HAT };

struct Part {
    signed char at[SONG_TICKS];
};

constexpr bool isSpace(char c)
{
    return c == ' ';
}

// The tokens of a part, worked out by the compiler: a part that does not
// hold exactly SONG_TICKS tokens does not build.
constexpr Part readPart(const char* text)
{
    // Runs during compilation, where reaching a throw is a build error rather than an exception at
    // run time.
    Part part{};
    int n = 0;
    int i = 0;
    while (text[i] != '\0') {
        while (isSpace(text[i]))
            ++i;
        // The parts end in a space, so skipping spaces can land on the terminator; without this
        // test it would be read as a token.
        if (text[i] == '\0')
            break;
        signed char value = REST;
        const char c = text[i];
        if (c == '-') {
            value = HOLD;
            ++i;
        } else if (c == '.') {
            value = REST;
            ++i;
        } else if (c == 'k' || c == 's' || c == 'h') {
            value = c == 'k' ? KICK : c == 's' ? SNARE : HAT;
            ++i;
        } else {
            // Indexed by letter, and the octave starts at C, hence A at 9 and C at 0. A letter
            // outside A to G would index past the table, which constant evaluation also refuses to
            // build.
            constexpr int semitone[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
            int note = semitone[c - 'A'];
            ++i;
            if (text[i] == '#') {
                ++note;
                ++i;
            }
            const int octave = text[i] - '0';
            ++i;
            // C4 gives 12 * 5 + 0 = 60 and A2 gives 12 * 3 + 9 = 45, the numbering soundNoteStep()
            // expects. The octave is a single digit.
            value = static_cast<signed char>(12 * (octave + 1) + note);
        }
        if (n >= SONG_TICKS)
            throw "a part longer than the loop";
        part.at[n++] = value;
    }
    if (n != SONG_TICKS)
        throw "a part shorter than the loop";
    return part;
}

constexpr Part LEAD = readPart(LEAD_PART);
constexpr Part BASS = readPart(BASS_PART);
constexpr Part DRUMS = readPart(DRUM_PART);

// ---------------------------------------------------------------- levels

// Of 256, at the voice's loudest. The music sits well under the effects.
const int TICK_LEVEL = 100;
const int COIN_LEVEL = 80;
const int PUSH_LEVEL = 160;
const int FALL_LEVEL = 110;
const int FANFARE_LEVEL = 100;
const int WARNING_LEVEL = 60;
const int WALL_QUIETEST = 50;
const int WALL_LOUDEST = 230;
const int WALL_LOUDEST_SPEED = 1024; // 4 pixels a step
const int LEAD_LEVEL = 12;
const int BASS_LEVEL = 22;
const int DRUM_LEVEL = 18;
// Indexed by Roll::floor, so the order must match the floor rule values, and apply() keeps the
// index in range.
const int ROLL_LEVEL[FLOOR_RULE_COUNT] = {60, 45, 70};
// Below this speed (1/256 pixel a step) the ball rolls without a sound;
// from it to the loudest, louder and brighter.
const int ROLL_QUIET = 26;
// Compared with the speed above ROLL_QUIET, not the speed itself, so the loudest roll is reached
// at 26 + 1280 = 1306.
const int ROLL_LOUDEST = 1280;

// The first and last samples of every voice are ramped, so none clicks.
const int ATTACK_SHIFT = 6;  // 64 samples
const int RELEASE_SHIFT = 9; // 512 samples
// How fast the volume and the music's level follow their settings: Q16 a
// sample, all the way in 23 ms.
const std::int32_t GAIN_GLIDE = 64;
// A live timeline further than this from where it should be jumps there.
const std::uint32_t LIVE_SLACK = soundMs(150);

// Semitones above the first coin's note: a major scale that ends on the octave. It needs one entry
// for each run length from 0 to COIN_RUN_TOP.
const int COIN_SCALE[COIN_RUN_TOP + 1] = {0, 2, 4, 5, 7, 9, 11, 12};
const int FANFARE_NOTES[4] = {79, 84, 88, 91};
const std::uint32_t FANFARE_STARTS[4] = {0, soundMs(90), soundMs(180), soundMs(270)};

// The size of renderSpan()'s stack buffers, and so the longest stretch render() may ask of it at
// once.
const int SPAN = 256;

inline int clampSample(std::int64_t v)
{
    return v > 32767 ? 32767 : v < -32768 ? -32768 : static_cast<int>(v);
}

// Moves one sample's worth towards the target and lands on it exactly, since a remainder below
// GAIN_GLIDE is taken whole. From 0 to 65536 takes 1024 calls.
inline std::int32_t glideTo(std::int32_t value, std::int32_t target)
{
    if (value < target)
        return target - value < GAIN_GLIDE ? target : value + GAIN_GLIDE;
    return value - target < GAIN_GLIDE ? target : value - GAIN_GLIDE;
}

} // namespace

SoundMixer::SoundMixer(SoundCueQueue& queue, SoundTimeline timeline) : queue(queue), timeline(timeline)
{
    // All zero is a valid idle state here: FREE is the first VoiceKind, and a zero Song is not
    // playing.
    std::memset(voices, 0, sizeof voices);
    std::memset(&roll, 0, sizeof roll);
    std::memset(&song, 0, sizeof song);
    std::memset(waiting, 0, sizeof waiting);
    std::memset(waitingAt, 0, sizeof waitingAt);
    // The xorshift in soundNoise() stays at zero for good if it starts there, so the state needs a
    // non-zero value after the memset.
    roll.noise = 0x2545F491u;
}

int SoundMixer::busyVoices() const
{
    int busy = 0;
    for (const Voice& v : voices)
        busy += v.kind != FREE;
    return busy;
}

// Everything the game side has put in: the clock noted, the rest held in
// the order of their samples.
void SoundMixer::take()
{
    SoundCue cue;
    bool clocked = false;
    // The room test comes before pop(), so that no cue is taken out without a place to hold it.
    // What does not fit stays in the queue for a later render.
    while (waitingCount < SOUND_WAITING_CUES && queue.pop(cue)) {
        const std::uint64_t sample = soundSampleAt(cue.ms);
        // Clock cues take no slot in the waiting list; the last one popped wins.
        if (cue.kind == CUE_CLOCK) {
            clockAt = sample;
            clocked = true;
            continue;
        }
        int i = waitingCount;
        // The strict comparison stops behind cues of the same sample, which keeps them in order of
        // arrival. Both arrays shift together because they share an index.
        while (i > 0 && waitingAt[i - 1] > sample) {
            waiting[i] = waiting[i - 1];
            waitingAt[i] = waitingAt[i - 1];
            --i;
        }
        waiting[i] = cue;
        waitingAt[i] = sample;
        ++waitingCount;
    }
    if (clocked && timeline == SOUND_LIVE) {
        // Only a frame's clock moves the live timeline: while the game
        // stands still, the sound plays on from where it is.
        const std::uint64_t delay =
            soundSampleAt(static_cast<std::uint32_t>(liveDelay.load(std::memory_order_relaxed)));
        // Unsigned, so a clock still short of the delay is held at 0 instead of wrapping. With a
        // 60 ms delay, a clock of 1000 ms wants sample 44100 - 2646 = 41454.
        const std::uint64_t want = clockAt > delay ? clockAt - delay : 0;
        const std::uint64_t off = want > at ? want - at : at - want;
        // The first clock places the timeline outright. After that, differences up to 6615 samples
        // are left alone, since each jump would shift the cues still waiting against the sound
        // already playing.
        if (!clockSeen || off > LIVE_SLACK)
            at = want;
        clockSeen = true;
    }
}

// Takes the first free voice, or else the one with the earliest start, cutting it off. The voice
// comes back zeroed and still FREE, so the caller must set its kind.
SoundMixer::Voice& SoundMixer::freeVoice(std::uint64_t sample)
{
    Voice* chosen = &voices[0];
    for (Voice& v : voices) {
        if (v.kind == FREE) {
            chosen = &v;
            break;
        }
        if (v.began < chosen->began)
            chosen = &v;
    }
    std::memset(chosen, 0, sizeof *chosen);
    chosen->began = sample;
    seed = seed * 1664525u + 1013904223u;
    // The low bit is forced on so that the noise state cannot be zero; stepping the seed gives
    // successive voices different noise.
    chosen->noise = seed | 1u;
    return *chosen;
}

// The meaning of step, decay, amp and tone depends on the kind, so each case here must agree with
// the matching branch of voiceSample(). Fields a case does not set are zero from freeVoice().
void SoundMixer::startVoice(VoiceKind kind, std::uint64_t sample, int value, int detail)
{
    Voice& v = freeVoice(sample);
    v.kind = kind;
    v.amp[0] = SOUND_FULL;
    switch (kind) {
    case TICK:
        v.length = soundMs(60);
        v.step[0] = soundNoteStep(detail ? 88 : 81);
        v.decay[0] = HALVING<soundMs(8)>;
        v.level = TICK_LEVEL;
        break;
    case WALL: {
        const int over = value - WALL_CLICK_MIN_SPEED;
        const int range = WALL_LOUDEST_SPEED - WALL_CLICK_MIN_SPEED;
        // Halfway through the range gives 50 + 180 / 2 = 140. The level also sets the knock's
        // cutoff below, from 2500 Hz at the quietest to 6100 Hz at the loudest.
        v.level = over >= range ? WALL_LOUDEST
                                : WALL_QUIETEST + (WALL_LOUDEST - WALL_QUIETEST) * (over < 0 ? 0 : over) / range;
        // Harder hits are brighter too.
        v.tone = soundCutoff(1500 + v.level * 20);
        v.length = soundMs(70);
        v.step[0] = soundNoteStep(57);
        v.decay[0] = HALVING<soundMs(10)>;
        v.decay[1] = HALVING<soundMs(25)>; // the thud's pitch falls
        break;
    }
    case COIN: {
        const int run = value < 0 ? 0 : value > COIN_RUN_TOP ? COIN_RUN_TOP : value;
        v.length = soundMs(400);
        v.step[0] = soundNoteStep(88 + COIN_SCALE[run]);
        // Three times the frequency, a bright overtone that dies away faster than the note under
        // it.
        v.step[1] = v.step[0] * 3;
        v.amp[1] = SOUND_FULL;
        v.decay[0] = HALVING<soundMs(70)>;
        v.decay[1] = HALVING<soundMs(25)>;
        v.level = COIN_LEVEL;
        break;
    }
    case PUSH: {
        v.length = soundMs(300);
        // Overrides the full amplitude set above, because this sound swells from silence over its
        // first 60 ms.
        v.amp[0] = 0;
        // The amplitude's rise and fall per sample, and the sweep's.
        v.step[0] = SOUND_FULL / soundMs(60);
        v.step[1] = SOUND_FULL / (soundMs(300) - soundMs(60));
        // The filter coefficient is kept in Q16 here. The sweep climbs 12607 over 13230 samples,
        // less than one a sample, which plain integers would round down to no movement.
        v.tone = soundCutoff(300) << 16;
        v.decay[0] =
            static_cast<std::uint32_t>(((soundCutoff(3000) - soundCutoff(300)) << 16) / static_cast<int>(v.length));
        v.level = PUSH_LEVEL;
        break;
    }
    case FALL:
        v.length = soundMs(1000);
        v.step[0] = soundNoteStep(79);
        // Subtracted from the amplitude each sample, not multiplied like the decays of most other
        // kinds.
        v.decay[0] = SOUND_FULL / v.length; // a straight fade
        v.decay[1] = HALVING<soundMs(300)>; // an octave down every 0.3 s
        v.level = FALL_LEVEL;
        break;
    case FANFARE:
        // No pitch is set here: voiceSample() starts the four notes by age, counting them in tone,
        // which begins at 0.
        v.length = soundMs(720);
        v.level = FANFARE_LEVEL;
        break;
    case WARNING:
        v.length = soundMs(120);
        v.step[0] = soundNoteStep(value == 1 ? 88 : 83);
        v.decay[0] = HALVING<soundMs(40)>;
        v.level = WARNING_LEVEL;
        break;
    case FREE: break;
    }
}

// The sample passed in is where the mixer stands, so a late effect starts from its beginning now
// instead of partway through.
void SoundMixer::apply(const SoundCue& cue, std::uint64_t sample)
{
    switch (cue.kind) {
    case CUE_TICK: startVoice(TICK, sample, cue.value, cue.detail); break;
    case CUE_WALL: startVoice(WALL, sample, cue.value, cue.detail); break;
    case CUE_COIN: startVoice(COIN, sample, cue.value, cue.detail); break;
    case CUE_PUSH: startVoice(PUSH, sample, cue.value, cue.detail); break;
    case CUE_FALL: startVoice(FALL, sample, cue.value, cue.detail); break;
    case CUE_FINISH: startVoice(FANFARE, sample, cue.value, cue.detail); break;
    case CUE_WARNING: startVoice(WARNING, sample, cue.value, cue.detail); break;
    case CUE_ROLL:
    case CUE_PLAY_OVER: {
        // The rolling glides to its new speed over one step (or fades out).
        const int speed = cue.kind == CUE_ROLL ? cue.value : 0;
        // The cap of 32 pixels a step keeps the shifted value at 2^29 or less, so it and the
        // differences taken from it fit in 32 bits.
        roll.target = (speed < 0 ? 0 : speed > 32 * 256 ? 32 * 256 : speed) << 16;
        roll.glide = cue.kind == CUE_ROLL ? SOUND_SAMPLES_PER_STEP : static_cast<std::int32_t>(soundMs(30));
        // Starts from the present speed, even in the middle of an earlier glide, so a new cue
        // causes no jump. The division truncates; renderRoll() makes up the remainder at the end.
        roll.slope = (roll.target - roll.speed) / roll.glide;
        // The floor changes with rolling cues alone, so the fade at the end of play keeps the
        // sound of the last floor. Values beyond the table fall back to plain.
        if (cue.kind == CUE_ROLL)
            roll.floor = cue.detail < FLOOR_RULE_COUNT ? static_cast<int>(cue.detail) : static_cast<int>(FLOOR_PLAIN);
        break;
    }
    case CUE_MUSIC_START:
        std::memset(&song, 0, sizeof song);
        song.playing = true;
        song.fade = 65536;
        // Set after the memset, which would otherwise leave the drums' noise stuck at zero.
        song.drums.noise = 0x6C8E9CF5u;
        break;
    case CUE_MUSIC_STOP: song.stopping = song.playing; break;
    // Pausing freezes voices, roll and song where they are, while the timeline and its cues go on.
    // An effect cued during a pause is heard from its start after the resume.
    case CUE_PAUSE: paused = true; break;
    case CUE_RESUME: paused = false; break;
    case CUE_CLOCK: break;
    }
}

void SoundMixer::render(std::int16_t* out, int count)
{
    // Done once a call, before any sample is made: cues put in while this call is rendering wait
    // for the next one.
    take();
    while (count > 0) {
        // The cues whose sample has come; on the live path some come late.
        int due = 0;
        while (due < waitingCount && waitingAt[due] <= at) {
            if (waitingAt[due] < at && timeline == SOUND_EXACT)
                ++late;
            apply(waiting[due], at);
            ++due;
        }
        if (due > 0) {
            waitingCount -= due;
            // The remaining cues move down over the ones just applied; source and destination can
            // overlap, hence memmove.
            std::memmove(waiting, waiting + due, sizeof waiting[0] * static_cast<size_t>(waitingCount));
            std::memmove(waitingAt, waitingAt + due, sizeof waitingAt[0] * static_cast<size_t>(waitingCount));
        }
        int span = count < SPAN ? count : SPAN;
        // Everything due has been removed, so the first waiting cue lies ahead of the position:
        // the subtraction cannot wrap and the span is at least 1. With 512 samples wanted and a
        // cue 100 ahead, the spans are 100, 256 and 156.
        if (waitingCount > 0 && waitingAt[0] - at < static_cast<std::uint64_t>(span))
            span = static_cast<int>(waitingAt[0] - at);
        renderSpan(out, span);
        out += span;
        count -= span;
        at += static_cast<std::uint64_t>(span);
        renderedCount += static_cast<std::uint64_t>(span);
    }
}

// The count must not exceed SPAN, the size of both buffers. Both are cleared first because the
// renderers add to them and may stop early.
void SoundMixer::renderSpan(std::int16_t* out, int count)
{
    std::int32_t effects[SPAN];
    std::int32_t tune[SPAN];
    std::memset(effects, 0, sizeof effects);
    std::memset(tune, 0, sizeof tune);
    if (!paused) {
        for (Voice& v : voices)
            if (v.kind != FREE)
                renderVoice(v, effects, count);
        renderRoll(effects, count);
        renderSong(tune, count);
    }
    const std::int32_t gainWanted = muted() ? 0 : volume() * 65536 / 100;
    // Switching the music off lowers its gain but does not stop the song, which runs on unheard
    // and comes back further along.
    const std::int32_t musicWanted = music() ? 65536 : 0;
    // The first render takes the settings as they are, without a glide. Targets are not negative,
    // so this does not happen again.
    if (gain < 0) {
        gain = gainWanted;
        musicGain = musicWanted;
    }
    for (int i = 0; i < count; ++i) {
        gain = glideTo(gain, gainWanted);
        musicGain = glideTo(musicGain, musicWanted);
        const std::int64_t mixed =
            static_cast<std::int64_t>(effects[i]) + ((static_cast<std::int64_t>(tune[i]) * musicGain) >> 16);
        out[i] = static_cast<std::int16_t>(clampSample((mixed * gain) >> 16));
    }
}

// One sample of a voice of the kind, before its level and its edges.
template <int KIND>
inline int SoundMixer::voiceSample(Voice& v)
{
    // The kind is a template argument, so each instance holds one branch. Each branch makes its
    // sample from the present state, then advances phases and envelopes for the next.
    int s = 0;
    if constexpr (KIND == TICK) {
        s = soundAt(soundSine(v.phase[0]), v.amp[0]);
        if (v.age < 88)
            s += soundNoise(v.noise) >> 2; // the tick's edge
        v.phase[0] += v.step[0];
        v.amp[0] = soundScale(v.amp[0], v.decay[0]);
    } else if constexpr (KIND == WALL) {
        const int thud = soundSine(v.phase[0]);
        const int knock = soundLowPass(v.low[0], soundNoise(v.noise), v.tone);
        s = soundAt((thud >> 1) + (knock >> 1), v.amp[0]);
        v.phase[0] += v.step[0];
        // Scaling the step rather than the phase lowers the pitch while the wave itself stays
        // continuous.
        v.step[0] = soundScale(v.step[0], v.decay[1]);
        v.amp[0] = soundScale(v.amp[0], v.decay[0]);
    } else if constexpr (KIND == COIN) {
        s = soundAt(soundSine(v.phase[0]), v.amp[0]) + (soundAt(soundSine(v.phase[1]), v.amp[1]) >> 1);
        v.phase[0] += v.step[0];
        v.phase[1] += v.step[1];
        v.amp[0] = soundScale(v.amp[0], v.decay[0]);
        v.amp[1] = soundScale(v.amp[1], v.decay[1]);
    } else if constexpr (KIND == PUSH) {
        // Noise through a band that sweeps up: a rush of air.
        const int bright = soundLowPass(v.low[0], soundNoise(v.noise), v.tone >> 16);
        // What passes the moving filter minus what also passes 250 Hz leaves a band between the
        // two.
        const int band = bright - soundLowPass(v.low[1], bright, soundCutoff(250));
        s = soundAt(band, v.amp[0]);
        v.tone += static_cast<int>(v.decay[0]);
        if (v.age < soundMs(60))
            v.amp[0] += v.step[0];
        else
            v.amp[0] = v.amp[0] > v.step[1] ? v.amp[0] - v.step[1] : 0;
    } else if constexpr (KIND == FALL) {
        s = soundAt((soundTriangle(v.phase[0]) >> 1) + (soundTriangle(v.phase[0]) >> 2) +
                        (soundSquare(v.phase[0], 1u << 31) >> 3),
                    v.amp[0]);
        v.phase[0] += v.step[0];
        v.step[0] = soundScale(v.step[0], v.decay[1]);
        v.amp[0] = v.amp[0] > v.decay[0] ? v.amp[0] - v.decay[0] : 0;
    } else if constexpr (KIND == FANFARE) {
        // The age grows by one a sample, so the equality test hits each start exactly once. Phases
        // carry on from note to note; tone is raised after use, and at 4 the search ends.
        if (v.tone < 4 && v.age == FANFARE_STARTS[v.tone]) {
            v.step[0] = soundNoteStep(FANFARE_NOTES[v.tone]);
            v.step[1] = v.step[0] >> 1;
            v.amp[0] = SOUND_FULL;
            v.decay[0] = v.tone == 3 ? HALVING<soundMs(200)> : HALVING<soundMs(100)>;
            ++v.tone;
        }
        s = soundAt((soundSquare(v.phase[0], 1u << 30) >> 1) + (soundTriangle(v.phase[1]) >> 1), v.amp[0]);
        v.phase[0] += v.step[0];
        v.phase[1] += v.step[1];
        v.amp[0] = soundScale(v.amp[0], v.decay[0]);
    } else if constexpr (KIND == WARNING) {
        s = soundAt(soundTriangle(v.phase[0]), v.amp[0]);
        v.phase[0] += v.step[0];
        v.amp[0] = soundScale(v.amp[0], v.decay[0]);
    }
    return s;
}

// The voice's samples of the span, or up to its end. The first and last
// samples of a voice ramp in and out; a span clear of both skips the test.
template <int KIND>
void SoundMixer::renderKind(Voice& v, std::int32_t* mix, int count)
{
    const std::uint32_t left = v.length - v.age;
    const int n = static_cast<std::uint32_t>(count) < left ? count : static_cast<int>(left);
    const int level = v.level;
    // The second test asks how much is left after this span. For a tick of 2646 samples, a span
    // from 256 to 512 leaves 2134, so neither ramp is touched.
    const bool edges = v.age < (1u << ATTACK_SHIFT) || left - static_cast<std::uint32_t>(n) < (1u << RELEASE_SHIFT);
    for (int i = 0; i < n; ++i) {
        int s = (voiceSample<KIND>(v) * level) >> 8;
        if (edges) {
            if (v.age < (1u << ATTACK_SHIFT))
                s = (s * static_cast<int>(v.age)) >> ATTACK_SHIFT;
            // Counts down to 1 on the last sample, so the voice ends at 1/512 of its level,
            // whatever its envelope still holds.
            const std::uint32_t end = v.length - v.age;
            if (end < (1u << RELEASE_SHIFT))
                s = (s * static_cast<int>(end)) >> RELEASE_SHIFT;
        }
        mix[i] += s;
        ++v.age;
    }
    // Frees the slot for freeVoice(). A voice that ends inside the span leaves the rest of the mix
    // as it was.
    if (v.age >= v.length)
        v.kind = FREE;
}

void SoundMixer::renderVoice(Voice& v, std::int32_t* mix, int count)
{
    // Turns the run-time kind into a template argument, so that the choice is made once a span
    // instead of once a sample.
    switch (v.kind) {
    case TICK: renderKind<TICK>(v, mix, count); break;
    case WALL: renderKind<WALL>(v, mix, count); break;
    case COIN: renderKind<COIN>(v, mix, count); break;
    case PUSH: renderKind<PUSH>(v, mix, count); break;
    case FALL: renderKind<FALL>(v, mix, count); break;
    case FANFARE: renderKind<FANFARE>(v, mix, count); break;
    case WARNING: renderKind<WARNING>(v, mix, count); break;
    case FREE: break;
    }
}

void SoundMixer::renderRoll(std::int32_t* mix, int count)
{
    Roll& r = roll;
    // A speed of zero is not enough to stop here: a glide from rest begins at zero.
    if (r.speed == 0 && r.glide == 0)
        return;
    for (int i = 0; i < count; ++i) {
        if (r.glide > 0) {
            r.speed += r.slope;
            // Lands on the exact target, dropping the rounding error of the slope.
            if (--r.glide == 0)
                r.speed = r.target;
        }
        int e = (r.speed >> 16) - ROLL_QUIET;
        if (e <= 0) {
            // Still: nothing, and the filters start afresh.
            r.low[0] = r.low[1] = r.crackle = 0;
            continue;
        }
        // This cap also bounds the gain below: 1280 * 51 / 2 = 32640, just under full scale in
        // Q15.
        if (e > ROLL_LOUDEST)
            e = ROLL_LOUDEST;
        int noise = soundNoise(r.noise);
        int y;
        if (r.floor == FLOOR_ROUGH) {
            // Grit: sharp grains, more of them the faster the ball goes.
            if (static_cast<int>(r.noise & 0xFFFF) < e / 2)
                r.crackle = (r.noise & 0x10000) ? 32000 : -32000;
            // A grain starts when the low 16 bits of the noise state fall below e / 2, about one
            // sample in a hundred at top speed, and shrinks by an eighth each sample. The sum is
            // clamped to stay a 16-bit value.
            int x = (noise >> 2) + r.crackle;
            x = x > 32767 ? 32767 : x < -32768 ? -32768 : x;
            r.crackle = (r.crackle * 7) >> 3;
            y = soundLowPass(r.low[0], x, soundCutoff(300) + e * 12);
        } else if (r.floor == FLOOR_SLIPPERY) {
            // Ice: darker and smoother.
            const int a = soundCutoff(80) + e * 3;
            y = soundLowPass(r.low[1], soundLowPass(r.low[0], noise, a), a);
        } else {
            const int a = soundCutoff(150) + e * 9;
            // Two filters in series cut the highs more steeply than one; each needs its own state.
            y = soundLowPass(r.low[1], soundLowPass(r.low[0], noise, a), a);
        }
        // Louder with the speed.
        const int s = (y * ((e * 51) >> 1)) >> 15;
        mix[i] += (s * ROLL_LEVEL[r.floor]) >> 8;
    }
    if (r.speed == 0)
        r.low[0] = r.low[1] = r.crackle = 0;
}

// Reads one sixteenth of the three parts into the channels. HOLD matches no branch, so the note
// rings on with its own decay; REST keeps the pitch but fades it quickly instead of cutting it
// dead.
void SoundMixer::songTick()
{
    const int t = static_cast<int>(song.tick);
    const int lead = LEAD.at[t];
    if (lead >= 0) {
        song.lead.step = soundNoteStep(lead);
        song.lead.amp = SOUND_FULL;
        song.lead.decay = HALVING<soundMs(140)>;
    } else if (lead == REST) {
        song.lead.decay = HALVING<soundMs(8)>;
    }
    const int bass = BASS.at[t];
    if (bass >= 0) {
        song.bass.step = soundNoteStep(bass);
        song.bass.amp = SOUND_FULL;
        song.bass.decay = HALVING<soundMs(300)>;
    } else if (bass == REST) {
        song.bass.decay = HALVING<soundMs(8)>;
    }
    const int drum = DRUMS.at[t];
    Channel& d = song.drums;
    // The three drums share one channel, so a new stroke replaces the last. HOLD and REST are both
    // below zero and let the last stroke ring out.
    if (drum > 0) {
        d.drum = drum;
        d.phase = 0;
        d.amp = drum == HAT ? SOUND_FULL >> 1 : SOUND_FULL;
        if (drum == KICK) {
            d.step = soundStepOfMilliHz(150000);
            d.pitchFall = HALVING<soundMs(40)>;
            d.decay = HALVING<soundMs(45)>;
        } else if (drum == SNARE) {
            d.step = soundStepOfMilliHz(190000);
            // A Q24 factor of one: the snare's pitch stays put.
            d.pitchFall = 1u << 24;
            d.decay = HALVING<soundMs(50)>;
        } else {
            d.decay = HALVING<soundMs(12)>;
        }
    }
}

void SoundMixer::renderSong(std::int32_t* mix, int count)
{
    if (!song.playing)
        return;
    for (int i = 0; i < count; ++i) {
        // True on the first sample after the song starts, since apply() zeroes the song, and then
        // at every sixteenth.
        if (song.inTick == 0)
            songTick();
        if (++song.inTick == TICK_SAMPLES) {
            song.inTick = 0;
            // Wraps from 63 to 0, so the loop repeats every 64 * 5292 samples, 7.68 seconds.
            song.tick = (song.tick + 1) % SONG_TICKS;
        }
        Channel& lead = song.lead;
        Channel& bass = song.bass;
        Channel& d = song.drums;
        const int l = soundAt(soundSquare(lead.phase, 1u << 30), lead.amp);
        lead.phase += lead.step;
        lead.amp = soundScale(lead.amp, lead.decay);
        const int b = soundAt(soundTriangle(bass.phase), bass.amp);
        bass.phase += bass.step;
        bass.amp = soundScale(bass.amp, bass.decay);
        int k = 0;
        if (d.drum == KICK) {
            k = soundAt(soundSine(d.phase), d.amp);
            d.phase += d.step;
            d.step = soundScale(d.step, d.pitchFall);
        } else if (d.drum == SNARE) {
            const int rattle = soundLowPass(d.low, soundNoise(d.noise), soundCutoff(3500));
            k = soundAt((rattle >> 1) + (soundSine(d.phase) >> 2), d.amp);
            d.phase += d.step;
        } else if (d.drum == HAT) {
            const int n = soundNoise(d.noise);
            // Noise minus its own low-passed copy leaves the highs.
            k = soundAt((n - soundLowPass(d.low, n, soundCutoff(6000))) >> 1, d.amp);
        }
        d.amp = soundScale(d.amp, d.decay);
        int s = (l * LEAD_LEVEL + b * BASS_LEVEL + k * DRUM_LEVEL) >> 8;
        if (song.stopping) {
            // A tenth of a second's fade, then the loop stops.
            s = static_cast<int>((static_cast<std::int64_t>(s) * song.fade) >> 16);
            // 65536 / 4410 is 14 in integers; adding one makes it 15, so the fade is over after
            // about 4370 samples, just inside the tenth of a second.
            const std::uint32_t fadeStep = 65536 / soundMs(100) + 1;
            // Tested before subtracting, because fade is unsigned and would wrap below zero.
            if (song.fade <= fadeStep) {
                song.playing = false;
                mix[i] += s;
                return;
            }
            song.fade -= fadeStep;
        }
        mix[i] += s;
    }
}
