// The attempts the records count, heard from the game's events as every
// build that keeps records hears them: one finish per attempt, whatever
// pauses do to the phase's clock; its time and score its own attempt's; a
// run played back counts for nothing. Played on the real phase machine with a
// clock driven by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pause.h"
#include "app/startup.h"
#include "asset_fixture.h"
#include "game/clock.h"
#include "game/game.h"
#include "level/attempt.h"
#include "level/level.h"
#include "level/sha256.h"
#include "play/phases.h"
#include "sim/steps.h"

namespace {

const char LEVEL[] = "S_o__o___o__E\n@20@Watched@";

int clockValue = 0;
Uint32 testClock()
{
    return static_cast<Uint32>(clockValue);
}

// What the watch heard: each attempt begun, and each finish with what it
// earned and the play time and score the record showed then.
struct Seen {
    int begun = 0;
    std::vector<Finish> finishes;
    std::vector<int> shownMs, shownScore;
};

struct Hearing {
    AttemptWatch watch;
    Seen seen;
};

void hear(const GameEvent& event, void* context)
{
    Hearing& h = *static_cast<Hearing*>(context);
    switch (hearAttempt(h.watch, event)) {
    case ATTEMPT_BEGUN: ++h.seen.begun; break;
    case ATTEMPT_FINISHED:
        h.seen.finishes.push_back(finishOfAttempt(h.watch, 1234));
        h.seen.shownMs.push_back(game.simClock - game.levelStartTime);
        h.seen.shownScore.push_back(game.score);
        break;
    default: break;
    }
}

// Something done to the game before a frame: a pause of some ms, or a
// restart, first in the phase named, `after` frames into it.
struct Deed {
    Phase phase;
    int after;
    int pauseMs; // 0: a restart
};

class Attempt : public AssetFolder {
protected:
    void SetUp() override
    {
        AssetFolder::SetUp();
        writeLevel(0, LEVEL);
        tickSource = testClock;
    }
    void TearDown() override
    {
        resumeGame();
        playSteps(nullptr, 0);
        releaseRecord();
        tickSource = SDL_GetTicks;
        AssetFolder::TearDown();
    }

    // Level 0 from a fresh start, the right arrow held, a frame every 16 ms,
    // until 3 s into the last results; each deed done once.
    Seen play(const std::vector<Deed>& deeds, int score = 0)
    {
        releaseRecord();
        clockValue = 5000;
        loadAssets();
        game.score = score;
        Hearing hearing;
        Seen& seen = hearing.seen;
        listenToGameEvents(hear, &hearing);
        std::vector<bool> done(deeds.size(), false);
        int inPhase = 0;
        Phase last = PHASE_NONE;
        int finishedFrames = 0;
        for (int frame = 0; frame < 5000 && finishedFrames < 190; ++frame) {
            for (size_t i = 0; i < deeds.size(); ++i) {
                if (done[i] || game.phase != deeds[i].phase || inPhase != deeds[i].after)
                    continue;
                done[i] = true;
                finishedFrames = 0;
                if (deeds[i].pauseMs) {
                    pauseGame();
                    clockValue += deeds[i].pauseMs;
                    resumeGame();
                } else {
                    requestRestart();
                }
            }
            game.keyRight = 1;
            advanceFrame();
            inPhase = game.phase == last ? inPhase + 1 : 0;
            last = game.phase;
            clockValue += 16;
            finishedFrames += game.phase == PHASE_FINISHED;
        }
        stopListeningToGameEvents(hear, &hearing);
        for (size_t i = 0; i < deeds.size(); ++i)
            EXPECT_TRUE(done[i]) << "deed " << i << " never came";
        return seen;
    }
};

TEST_F(Attempt, EachGetReadyFinishesOnceWithWhatItsAttemptEarned)
{
    const Seen plain = play({});
    ASSERT_EQ(plain.finishes.size(), 1u);
    const int ms = plain.shownMs[0], score = plain.shownScore[0];
    ASSERT_GT(ms, 0);
    ASSERT_GT(score, 0);
    const std::string key = sha256Hex(LEVEL, sizeof LEVEL - 1);

    struct Case {
        const char* what;
        std::vector<Deed> deeds;
        int scoreBefore;
        int finishes;
    };
    // clang-format off
    const Case cases[] = {
        {"a plain attempt", {}, 0, 1},
        {"with a score from the levels before", {}, 5000, 1},
        {"paused in Get ready", {{PHASE_GET_READY, 5, 3000}}, 0, 1},
        {"paused in play", {{PHASE_PLAYING, 20, 3000}}, 0, 1},
        {"paused in the results", {{PHASE_FINISHED, 40, 3000}}, 0, 1},
        {"paused twice in the results", {{PHASE_FINISHED, 5, 100}, {PHASE_FINISHED, 80, 7000}}, 0, 1},
        {"started again from the results", {{PHASE_FINISHED, 40, 0}}, 0, 2},
        {"started again in play", {{PHASE_PLAYING, 20, 0}}, 0, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Seen seen = play(c.deeds, c.scoreBefore);
        EXPECT_GE(seen.begun, c.finishes) << c.what;
        ASSERT_EQ(seen.finishes.size(), static_cast<size_t>(c.finishes)) << c.what;
        for (size_t i = 0; i < seen.finishes.size(); ++i) {
            const Finish& f = seen.finishes[i];
            EXPECT_EQ(f.key, key) << c.what;
            EXPECT_EQ(f.title, "Watched") << c.what;
            EXPECT_EQ(f.shippedLevel, -1) << c.what << ": only the platform knows its shipped levels";
            EXPECT_EQ(f.when, 1234) << c.what;
            // Pauses change nothing of the play: the same time and score.
            EXPECT_EQ(f.ms, ms) << c.what;
            EXPECT_EQ(f.ms, seen.shownMs[i]) << c.what << ": the play time the results show";
            EXPECT_EQ(f.score, score) << c.what << ": each attempt's own score, finish " << i;
        }
    }
}

// A run played back is watched, not played: its attempt has no key, so
// no platform counts it, and playing live again counts again.
TEST_F(Attempt, ARunPlayedBackCountsForNothing)
{
    std::vector<StepInput> steps(3000, StepInput{STEP_RIGHT, 0, 0, 0});
    playSteps(steps.data(), static_cast<int>(steps.size()));
    const Seen watched = play({});
    ASSERT_EQ(watched.finishes.size(), 1u);
    EXPECT_TRUE(watched.finishes[0].key.empty());
    playSteps(nullptr, 0);
    const Seen played = play({});
    ASSERT_EQ(played.finishes.size(), 1u);
    EXPECT_FALSE(played.finishes[0].key.empty());
}

} // namespace
