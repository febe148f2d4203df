// A run played back headless and heard: the real phase machine, physics and
// frames, one 10 ms step a frame, with the game's sound listening, the
// mixer rendering the timeline as the frames go. Shared by runsound, the
// desktop's --write-sound and the sound's tests, which replay runs as
// --replay does but with a clock of their own, so that the samples are the
// run's alone.
//
// The game's assets must be loaded (loadAssets, with a screen) first.
#ifndef ROLLAWAY_PLAY_RUN_SOUND_H
#define ROLLAWAY_PLAY_RUN_SOUND_H

#include <cstdint>
#include <string>
#include <vector>

#include "../game/clock.h"
#include "../game/events.h"
#include "../game/game.h"
#include "../level/level.h"
#include "../level/runfile.h"
#include "../sim/steps.h"
#include "../sound/cues.h"
#include "../sound/mixer.h"
#include "../sound/wav.h"
#include "phases.h"

struct RunSoundOptions {
    bool music = true;
    bool muted = false;
    int volume = 100;
    // Hears every game event of the replay as well (tests look at them).
    GameEventListener listener = nullptr;
    void* context = nullptr;
};

struct RunSound {
    std::vector<std::int16_t> samples;
    int originMs = 0;       // the game's clock at sample 0
    std::uint32_t late = 0; // cues that came after their sample: none, or the tape ran ahead
};

// Silence before the first frame, so that the first tick is heard whole.
const int RUN_SOUND_LEAD_MS = 100;
// How long the sound goes on after the attempt has ended (the fanfare, the
// fall), unless the game leaves the phase first.
const int RUN_SOUND_TAIL_MS = 1500;
// The tape stays this far behind the frames, so that every cue of a frame
// (a step's come up to 10 ms before the frame's clock) is in before its
// sample is rendered.
const int RUN_SOUND_LAG_MS = 100;

namespace run_sound_detail {

inline int& clockNow()
{
    static int now = 0;
    return now;
}

inline Uint32 ticks()
{
    return static_cast<Uint32>(clockNow());
}

} // namespace run_sound_detail

// False with the reason in *why when the run never ends.
inline bool renderRunSound(const RunRecord& run, const RunSoundOptions& options, RunSound& out, std::string* why)
{
    using run_sound_detail::clockNow;
    Uint32 (*const previousTicks)() = tickSource;
    tickSource = run_sound_detail::ticks;
    clockNow() = 0;
    out = RunSound();
    out.originMs = clockNow() - RUN_SOUND_LEAD_MS;

    SoundCueQueue queue;
    SoundCues cues(queue);
    SoundMixer mixer(queue, SOUND_EXACT);
    mixer.setMusic(options.music);
    mixer.setMuted(options.muted);
    mixer.setVolume(options.volume);
    cues.listen(out.originMs);
    if (options.listener)
        listenToGameEvents(options.listener, options.context);

    const std::string title = run.title;
    untitledLevelName = title.c_str();
    playLevelBytes(&run.level);
    playSteps(run.steps.data(), static_cast<int>(run.steps.size()));
    game.score = 0;
    startPhases();

    // Get ready, Go, the steps and the end: far fewer frames than this.
    const long bound = static_cast<long>(run.steps.size()) + 100000;
    int endedAt = -1;
    bool ended = false;
    for (long frame = 0; frame < bound; ++frame) {
        if (endedAt >= 0 && (game.nextPhase != game.phase || clockNow() - endedAt >= RUN_SOUND_TAIL_MS)) {
            ended = true;
            break;
        }
        advanceFrame();
        cues.afterFrame();
        if (endedAt < 0 && (game.phase == PHASE_FINISHED || game.phase == PHASE_FALLING))
            endedAt = clockNow();
        const int behind = clockNow() - RUN_SOUND_LAG_MS;
        if (behind > out.originMs)
            renderSoundTo(mixer, out.samples, soundSampleAt(cues.stamp(behind)));
        clockNow() += 10;
    }
    if (ended)
        renderSoundTo(mixer, out.samples, soundSampleAt(cues.stamp(clockNow())));
    out.late = mixer.lateCues();

    if (options.listener)
        stopListeningToGameEvents(options.listener, options.context);
    cues.stopListening();
    playSteps(nullptr, 0);
    playLevelBytes(nullptr);
    untitledLevelName = nullptr;
    tickSource = previousTicks;
    if (!ended && why)
        *why = "the run never ends";
    return ended;
}

#endif
