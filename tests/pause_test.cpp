// Pausing, as every build that pauses uses it (the desktop's keys and focus,
// the page's hidden tab): the clocks stand still, the play goes on exactly
// where it was, and the paused frame is the last one dimmed under "Paused".
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/pause.h"
#include "app/startup.h"
#include "asset_fixture.h"
#include "game/clock.h"
#include "game/game.h"
#include "play/phases.h"
#include "play_moment.h"
#include "render_helpers.h"

namespace {

int clockValue = 0;
Uint32 testClock()
{
    return static_cast<Uint32>(clockValue);
}

class Pause : public AssetFolder {
protected:
    void SetUp() override
    {
        AssetFolder::SetUp();
        // One colour for the tunnel, so that its picture does not depend on
        // the time and frames of runs at other times can be compared.
        writeImage("texture17.bmp", 256, 256, 32, [](int, int) { return Uint32{0x4080C0}; });
        writeLevel(0, "S_o__o___o__E\n@20@Pausing@");
        tickSource = testClock;
    }
    void TearDown() override
    {
        resumeGame();
        releaseRecord();
        tickSource = SDL_GetTicks;
        AssetFolder::TearDown();
    }

    // Plays level 0 from a fresh start at `start` with the right arrow held,
    // a frame every 16 ms, until 3 s into its results; before the frames
    // listed the game is paused for that many ms (pausing twice, resuming
    // twice, as a platform may).
    std::vector<Moment> play(int start, const std::vector<std::pair<int, int>>& pauses)
    {
        releaseRecord();
        clockValue = start;
        std::srand(1);
        loadAssets();
        std::vector<Moment> moments;
        int finishedFrames = 0;
        for (int frame = 0; frame < 5000 && finishedFrames < 190; ++frame) {
            for (const auto& p : pauses) {
                if (p.first != frame)
                    continue;
                pauseGame();
                pauseGame();
                EXPECT_TRUE(gamePaused());
                clockValue += p.second;
                resumeGame();
                resumeGame();
                EXPECT_FALSE(gamePaused());
            }
            game.keyRight = 1;
            advanceFrame();
            moments.push_back({game.phase, game.ballX, game.ballY, game.score, game.coinsTaken,
                               game.simClock - game.levelStartTime, clockValue - game.phaseStartTime});
            clockValue += 16;
            finishedFrames += game.phase == PHASE_FINISHED;
        }
        return moments;
    }
};

std::vector<Uint32> framePixels()
{
    std::vector<Uint32> pixels;
    for (int y = 0; y < FRAME_H; ++y)
        for (int x = 0; x < FRAME_W; ++x)
            pixels.push_back(pixelAt(game.screen, x, y));
    return pixels;
}

TEST_F(Pause, PausesChangeNothingOfThePlay)
{
    const std::vector<Moment> plain = play(1000, {});
    ASSERT_EQ(plain.back().phase, PHASE_FINISHED);
    ASSERT_EQ(plain.back().coinsTaken, 3);
    const std::vector<Uint32> plainFrame = framePixels();

    // Pauses in Get ready, Go, play (twice, one frame apart) and the
    // results, in a run at another time of the clock.
    int goFrame = 0, playFrame = 0, finishedFrame = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        const int at = static_cast<int>(i);
        if (!goFrame && plain[i].phase == PHASE_GO)
            goFrame = at + 5;
        if (!playFrame && plain[i].phase == PHASE_PLAYING)
            playFrame = at + 20;
        if (!finishedFrame && plain[i].phase == PHASE_FINISHED)
            finishedFrame = at + 40;
    }
    const std::vector<Moment> paused =
        play(77777, {{10, 3000}, {goFrame, 3000}, {playFrame, 3000}, {playFrame + 1, 1234}, {finishedFrame, 3000}});
    ASSERT_EQ(paused.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(paused[i], plain[i]) << "frame " << i;
    // The results lines among it, the last frame is the same to the pixel.
    EXPECT_TRUE(framePixels() == plainFrame);
}

TEST_F(Pause, PausedFrameIsTheLastOneDimmedUnderPaused)
{
    clockValue = 1000;
    loadAssets();
    advanceFrame();
    const std::vector<Uint32> last = framePixels();
    drawPausedFrame();
    const std::vector<Uint32> shown = framePixels();
    // Away from the text at the foot every pixel is half as bright; the text
    // is there.
    int dimmed = 0;
    int text = 0;
    for (int y = 0; y < FRAME_H; ++y) {
        for (int x = 0; x < FRAME_W; ++x) {
            const size_t i = static_cast<size_t>(y * FRAME_W + x);
            const bool same = shown[i] == ((last[i] & 0xFEFEFEu) >> 1);
            if (y >= 212 && y < FRAME_H && x >= 60 && x < 260)
                text += !same;
            else
                dimmed += same;
        }
    }
    EXPECT_EQ(dimmed, FRAME_W * FRAME_H - 28 * 200);
    EXPECT_GT(text, 60);
}

} // namespace
