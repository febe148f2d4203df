#include "frame.h"

#include <cmath>

#include "../game/cells.h"
#include "../game/game.h"
#include "../game/lines.h"
#include "ball.h"
#include "font.h"
#include "opening.h"
#include "pixels.h"
#include "tunnel.h"

void drawCoin(const Coin& coin, float cameraX, float cameraY)
{
    fillCircle(static_cast<int>((coin.x + 2.0f) + cameraX), static_cast<int>((coin.y + 2.0f) + cameraY), coin.radius,
               0x000000);
    fillCircle(static_cast<int>(coin.x + cameraX), static_cast<int>(coin.y + cameraY), coin.radius, coin.color);
}

namespace {

const Uint32 BALL_BODY = 0x003F9F;
const Uint32 BALL_FAR_DOTS = 0x7F7FFF;
const Uint32 BALL_NEAR_DOTS = 0xFFFFFF;

// Tile image of each cell code, from the cell table; -1 leaves the cell to
// the background.
struct TileImages {
    signed char index[256];
    constexpr TileImages() : index()
    {
        for (int code = 0; code < 256; ++code)
            index[code] = cellKind(code).image;
    }
};
constexpr TileImages tileImages;

// The platform's line under the results; empty on machines that keep no records.
char resultsNote[LINE_BYTES];

// Milliseconds played in this attempt, worked modulo 2^32 like the time in
// a phase, so the clock's wrap cannot overflow it.
int playTime()
{
    return static_cast<int>(static_cast<Uint32>(game.simClock) - static_cast<Uint32>(game.levelStartTime));
}

// Progress through a drop-in or a fall: 1 after one second, and no further.
float progress(int inPhase)
{
    const float p = static_cast<float>(inPhase) / 1000.0f;
    return p > 1.0f ? 1.0f : p;
}

// Tunnel offsets that follow the camera across the board. A board without
// cells has no place to follow, so it keeps the vanishing point centred.
void tunnelOffsets(float* x, float* y)
{
    if (game.levelWidth == 0 || game.levelHeight == 0) {
        *x = 160.0f;
        *y = 120.0f;
        return;
    }
    *x = (160.0f - game.cameraX) * static_cast<float>(FRAME_W) / static_cast<float>(game.levelWidth * CELL_SIZE);
    *y = (120.0f - game.cameraY) * static_cast<float>(FRAME_H) / static_cast<float>(game.levelHeight * CELL_SIZE);
}

// The ball sinks from its place on the board into the tunnel's centre.
void drawFallingBall(int inPhase, float offsetX, float offsetY)
{
    const float p = progress(inPhase);
    const float k = (1.0f - p) * (1.0f - p);
    const int tx = static_cast<int>(320.0f - offsetX);
    const int ty = static_cast<int>(240.0f - offsetY);
    const int cx = static_cast<int>(static_cast<float>(tx) * (1.0f - k) + (game.ballX + game.cameraX) * k);
    const int cy = static_cast<int>(static_cast<float>(ty) * (1.0f - k) + (game.ballY + game.cameraY) * k);
    drawBall(cx, cy, static_cast<int>(12.0f * k), BALL_BODY, BALL_FAR_DOTS, BALL_NEAR_DOTS, 0.0f, 0.0f);
}

// Cells first .. end - 1 of a line of `count` cells.
struct CellRun {
    int first;
    int end;
};

// The cells of a line (a row or a column of the board) whose tiles show in
// a frame `size` pixels long. Places grow with the cell, so these are one
// run: found once a frame, not tested tile by tile, and none when the last
// tile ends before the frame or the first starts past it.
CellRun cellsInFrame(int count, float camera, int size)
{
    if (count <= 0 || tilePlace(count - 1, camera) <= -CELL_SIZE || tilePlace(0, camera) >= size)
        return {0, 0};
    CellRun run = {0, 0};
    while (tilePlace(run.first, camera) <= -CELL_SIZE)
        ++run.first;
    run.end = run.first;
    while (run.end < count && tilePlace(run.end, camera) < size)
        ++run.end;
    return run;
}

void drawBoard()
{
    const CellRun rows = cellsInFrame(game.levelHeight, game.cameraY, FRAME_H);
    if (rows.first == rows.end)
        return;
    const CellRun columns = cellsInFrame(game.levelWidth, game.cameraX, FRAME_W);
    const size_t width = static_cast<size_t>(game.levelWidth);
    for (int row = rows.first; row < rows.end; ++row) {
        const unsigned char* cell = game.tiles + static_cast<size_t>(row) * width;
        const int y = tilePlace(row, game.cameraY);
        for (int column = columns.first; column < columns.end; ++column) {
            const int index = tileImages.index[cell[column]];
            if (index < 0)
                continue;
            drawTile(tilePlace(column, game.cameraX), y, index);
        }
    }
}

void drawCoins()
{
    for (int i = 0; i < game.coinCount; ++i)
        if (!game.coins[i].taken)
            drawCoin(game.coins[i], game.cameraX, game.cameraY);
}

void drawPlayerBall(int inPhase, Phase phase)
{
    const int cx = static_cast<int>(game.ballX + game.cameraX);
    const int cy = static_cast<int>(game.ballY + game.cameraY);
    if (phase == PHASE_GET_READY) {
        // The drop-in: large and spinning at first, landing at radius 12.
        const float u = 1.0f - progress(inPhase);
        drawBall(cx, cy, static_cast<int>(u * u * 200.0f + 12.0f), BALL_BODY, BALL_FAR_DOTS, BALL_NEAR_DOTS, u * 0.4f,
                 u * 3.1415927f);
        return;
    }
    const float direction =
        static_cast<float>(std::atan2(static_cast<double>(game.driveY), static_cast<double>(game.driveX)));
    drawBall(cx, cy, 12, BALL_BODY, BALL_FAR_DOTS, BALL_NEAR_DOTS, game.rollDistance / 10.0f, direction);
}

// The best run's ball, see-through and without dots, under the player's.
void drawGhost(float x, float y)
{
    blendCircle(static_cast<int>(x + game.cameraX), static_cast<int>(y + game.cameraY), 12, BALL_BODY);
}

} // namespace

void setResultsNote(const char* text)
{
    std::snprintf(resultsNote, sizeof resultsNote, "%s", text);
}

namespace {

void drawResultLines(int inPhase)
{
    char line[LINE_BYTES];
    if (inPhase > 500) {
        // Not the score's bonus, on purpose: the score took 100 plus 25 for
        // each second left counting the one under way, from the clock at the
        // step that reached the exit; this line shows the time at the end of
        // that step and 25 for each whole second left after it, without the
        // 100. Within the limit it is 25 less than the seconds part scored.
        const float elapsed = static_cast<float>(playTime()) / 1000.0f;
        int bonus = 25 * static_cast<int>(static_cast<float>(game.timeLimit) - elapsed);
        if (bonus < 0)
            bonus = 0;
        formatResultTimeLine(line, sizeof line, elapsed, bonus);
        drawText(160, 140, line);
    }
    if (inPhase > 1000) {
        // A board without coins left nothing uncollected.
        const int percent = game.coinCount > 0 ? 100 * game.coinsTaken / game.coinCount : 100;
        formatCoinsLine(line, sizeof line, percent);
        drawText(160, 160, line);
        if (resultsNote[0])
            drawText(160, 180, resultsNote);
    }
    if (inPhase > 2000 && inPhase % 2000 > 500)
        drawText(100, 200, "Hit Start for next level!");
}

} // namespace

void paintFrame(const FramePaint& paint)
{
    const int now = paint.now;
    const int inPhase = paint.inPhase;
    const Phase phase = paint.phase;
    float offsetX;
    float offsetY;
    tunnelOffsets(&offsetX, &offsetY);
    // Only where the board will not paint over it; the falling ball, drawn
    // before the board, is covered by the same tiles.
    static TunnelOpening opening;
    findTunnelOpening(&opening);
    drawTunnelOpening(now, static_cast<int>(offsetX), static_cast<int>(offsetY), opening);

    // The falling ball goes under the board: it shows only through holes and
    // around the board's edge.
    if (phase == PHASE_FALLING)
        drawFallingBall(inPhase, offsetX, offsetY);
    drawBoard();
    drawCoins();
    if (paint.ghost)
        drawGhost(paint.ghostX, paint.ghostY);
    if (phase != PHASE_FALLING)
        drawPlayerBall(inPhase, phase);

    drawStatusLines();
    if (phase == PHASE_GET_READY || phase == PHASE_GO)
        drawText(200, 140, "Get ready!");
    if (phase == PHASE_GO)
        drawText(230, 160, "Go!");
    if (phase == PHASE_FALLING)
        drawText(200, 140, "Fall off!");
    if (phase == PHASE_FINISHED) {
        drawText(160, 120, "Level finished!");
        drawResultLines(inPhase);
    }
}

void drawStatusLines()
{
    char line[LINE_BYTES];
    formatTitleLine(line, sizeof line, game.levelName, game.timeLimit);
    drawText(5, 5, line);
    formatScoreLine(line, sizeof line, game.score);
    drawText(5, 22, line);
    int left = game.timeLimit - playTime() / 1000;
    if (left < 0)
        left = 0;
    formatTimeLeftLine(line, sizeof line, left);
    drawText(5, 39, line);
}
