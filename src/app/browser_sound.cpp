// The page's sound. The same SoundCues and SoundMixer as the desktop's, so
// the page's samples are the desktop's for the same cues; only where they go
// differs. The page's thread renders a block after each pass (what the
// worklet played since, and a lead) and posts it to the worklet: nothing is
// shared between threads, so the page needs no cross-origin isolation, and a
// pass never waits for the audio's thread. The cues and the mixer start on
// the player's first tap or key (rollawaySoundStart), as browsers require.
#include "browser_sound.h"

#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "../game/clock.h"
#include "../sound/cues.h"
#include "../sound/mixer.h"
#include "../sound/synth.h"
#include "../sound/wav.h"

namespace {

// The most a block holds: 0.2 s, more than the page ever asks for after a
// pass (a stalled page jumps instead, in the mixer).
const int BLOCK_SAMPLES = 8820;
// Kept samples lag the frames as runsound's do, so that no cue is late.
const int KEPT_LAG_MS = 100;

SoundCueQueue* queue = nullptr;
SoundCues* cues = nullptr;
SoundMixer* mixer = nullptr;
bool keeping = false;
std::vector<std::int16_t> kept;
std::int16_t block[BLOCK_SAMPLES];

void listen(SoundTimeline timeline, int originMs)
{
    queue = new SoundCueQueue;
    cues = new SoundCues(*queue);
    mixer = new SoundMixer(*queue, timeline);
    cues->listen(originMs);
}

} // namespace

void startBrowserSound()
{
    // clang-format off
    keeping = EM_ASM_INT({ return Module.keepSound ? 1 : 0; }) != 0;
    // clang-format on
    if (keeping)
        listen(SOUND_EXACT, readTicks() - KEPT_LAG_MS);
}

void browserSoundAfterFrame()
{
    if (!cues)
        return;
    cues->afterFrame();
    if (keeping) {
        const int behind = readTicks() - KEPT_LAG_MS;
        renderSoundTo(*mixer, kept, soundSampleAt(cues->stamp(behind)));
    }
}

extern "C" {

// The first gesture: sound from now on, the live timeline `leadMs` behind
// the frames' clock more than the mixer's own delay, since the page renders
// that far ahead of what plays. 1 when it listens.
EMSCRIPTEN_KEEPALIVE int rollawaySoundStart(int leadMs)
{
    if (keeping)
        return 0;
    if (!cues) {
        listen(SOUND_LIVE, readTicks());
        mixer->setLiveDelay(SOUND_LIVE_DELAY_MS + leadMs);
    }
    return 1;
}

EMSCRIPTEN_KEEPALIVE void rollawaySoundSettings(int muted, int music)
{
    if (mixer) {
        mixer->setMuted(muted != 0);
        mixer->setMusic(music != 0);
    }
}

// Renders the next `count` samples (at most a block) into the block.
EMSCRIPTEN_KEEPALIVE int rollawaySoundRender(int count)
{
    if (!mixer || keeping || count <= 0)
        return 0;
    if (count > BLOCK_SAMPLES)
        count = BLOCK_SAMPLES;
    mixer->render(block, count);
    return count;
}

EMSCRIPTEN_KEEPALIVE const std::int16_t* rollawaySoundBlock()
{
    return block;
}

// Module.keepSound: every sample heard so far.
EMSCRIPTEN_KEEPALIVE int rollawaySoundKeptCount()
{
    return static_cast<int>(kept.size());
}

EMSCRIPTEN_KEEPALIVE const std::int16_t* rollawaySoundKept()
{
    return kept.data();
}
}
