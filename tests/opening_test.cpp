// The tunnel's opening: where the board leaves the tunnel in sight, worked
// out per row of cells, against the plain rule pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/game.h"
#include "random_boards.h"
#include "render/opening.h"
#include "render/pixels.h"
#include "render_helpers.h"

namespace {

// The rule, in its plain form: the tunnel pixel (x, y) of the frame is
// drawn unless the tile of a board cell that is not TILE_VOID covers it,
// placed as the board is drawn (the cell's top-left corner at
// trunc(column * 32 + cameraX), trunc(row * 32 + cameraY)). A tile sheet
// that must be locked may fail to lock, and then no tile is drawn: it
// covers nothing, unless its platform keeps it locked, as no lock can fail
// then. Sets shows[320 * y + x] for each of the 76800 pixels.
void markShownTunnelPixels(bool* shows)
{
    for (int i = 0; i < FRAME_W * FRAME_H; ++i)
        shows[i] = true;
    if (!game.tiles || game.levelWidth <= 0 || game.levelHeight <= 0 || !game.tileSheet ||
        (SDL_MUSTLOCK(game.tileSheet) && !lockKept(game.tileSheet)))
        return;
    for (int row = 0; row < game.levelHeight; ++row) {
        for (int column = 0; column < game.levelWidth; ++column) {
            if (game.tiles[row * game.levelWidth + column] == TILE_VOID)
                continue;
            const long long left = static_cast<int>(static_cast<float>(column * CELL_SIZE) + game.cameraX);
            const long long top = static_cast<int>(static_cast<float>(row * CELL_SIZE) + game.cameraY);
            for (long long y = top; y < top + CELL_SIZE; ++y)
                for (long long x = left; x < left + CELL_SIZE; ++x)
                    if (x >= 0 && x < FRAME_W && y >= 0 && y < FRAME_H)
                        shows[FRAME_W * y + x] = false;
        }
    }
}

// What the opening shows, pixel by pixel, after checking that its bands
// lie top to bottom over the whole frame and its spans left to right.
std::vector<bool> openedPixels(const TunnelOpening& opening)
{
    std::vector<bool> open(320 * 240, false);
    int row = 0;
    for (int b = 0; b < opening.bandCount; ++b) {
        const OpenBand& band = opening.band[b];
        EXPECT_EQ(band.top, row);
        EXPECT_LT(band.top, band.bottom);
        row = band.bottom;
        int column = 0;
        for (int i = band.first; i < band.first + band.count; ++i) {
            const OpenSpan& span = opening.span[i];
            EXPECT_LE(column, span.left);
            EXPECT_LT(span.left, span.right);
            EXPECT_LE(span.right, 320);
            column = span.right;
            for (int y = band.top; y < band.bottom; ++y)
                for (int x = span.left; x < span.right; ++x)
                    open[static_cast<size_t>(320 * y + x)] = true;
        }
    }
    EXPECT_EQ(row, 240);
    return open;
}

} // namespace

// The opening the frame works out per row of cells is, pixel for pixel,
// what the plain rule leaves to the tunnel: never less (a pixel left
// undrawn would show the last frame), and for every ordinary board no more.
TEST(TunnelOpening, ShowsExactlyThePixelsTheBoardLeaves)
{
    game = Game();
    Image sheet(32, 320, 136);
    game.tileSheet = sheet.surface;
    Random random(23);
    std::vector<bool> shows(320 * 240);
    bool rule[320 * 240];
    static TunnelOpening opening;
    int partly = 0;
    for (int round = 0; round < 400; ++round) {
        const int width = 1 + random.below(round % 3 == 0 ? 4 : 30);
        const int height = 1 + random.below(round % 3 == 0 ? 4 : 24);
        const int voids[] = {0, 0, 20, 50, 90, 100};
        std::vector<unsigned char> tiles = randomBoard(random, width, height, voids[random.below(6)]);
        game.tiles = tiles.data();
        game.levelWidth = width;
        game.levelHeight = height;
        randomCamera(random, width, height);
        markShownTunnelPixels(rule);
        findTunnelOpening(&opening);
        const std::vector<bool> open = openedPixels(opening);
        int wrong = 0;
        int shown = 0;
        for (int i = 0; i < 320 * 240; ++i) {
            shown += rule[i];
            if (open[static_cast<size_t>(i)] != rule[i] && ++wrong <= 3)
                ADD_FAILURE() << width << "x" << height << " board, camera " << game.cameraX << "," << game.cameraY
                              << ": pixel " << i % 320 << "," << i / 320 << (rule[i] ? " shows" : " is covered")
                              << " but the opening " << (rule[i] ? "leaves it out" : "shows it");
        }
        ASSERT_EQ(wrong, 0);
        partly += shown > 0 && shown < 320 * 240;
    }
    EXPECT_GT(partly, 150);

    // A sheet that must be locked may fail to lock and then covers nothing;
    // so does a board without cells.
    std::vector<unsigned char> floor(4, TILE_FLOOR);
    game.tiles = floor.data();
    game.levelWidth = game.levelHeight = 2;
    game.cameraX = game.cameraY = 10;
    sheet.surface->offset = 4;
    ASSERT_TRUE(SDL_MUSTLOCK(sheet.surface));
    markShownTunnelPixels(rule);
    findTunnelOpening(&opening);
    EXPECT_EQ(std::count(rule, rule + 320 * 240, true), 320 * 240);
    EXPECT_EQ(opening.bandCount, 1);
    EXPECT_EQ(opening.band[0].count, 1);
    // Kept locked by its platform (the browser's sheet), the same sheet
    // covers its cells: the 2x2 cells at 10,10 leave the rest open.
    keepLocked(sheet.surface);
    markShownTunnelPixels(rule);
    findTunnelOpening(&opening);
    EXPECT_EQ(std::count(rule, rule + 320 * 240, true), 320 * 240 - 64 * 64);
    EXPECT_EQ(openedPixels(opening), std::vector<bool>(rule, rule + 320 * 240));
    endKeptLock(sheet.surface);
    EXPECT_FALSE(lockKept(sheet.surface));
    sheet.surface->offset = 0;
    for (int size : {0, -1}) {
        game.levelWidth = size;
        findTunnelOpening(&opening);
        EXPECT_EQ(openedPixels(opening), std::vector<bool>(320 * 240, true));
    }
    game = Game();
}
