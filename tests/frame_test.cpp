// Whole frames: board, coins, ball, texts and the timed phase requests.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/cells.h"
#include "game/clock.h"
#include "game/game.h"
#include "play/frame.h"
#include "render/font.h"
#include "render/frame.h"
#include "render/tunnel.h"
#include "render_helpers.h"

// A screen whose lock fails, as a lost display surface's may: while set,
// every lock of this program fails; otherwise SDL locks as usual.
bool locksFail = false;
extern "C" int SDL_LockSurface(SDL_Surface* surface)
{
    using Lock = int (*)(SDL_Surface*);
    static const Lock sdl = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "SDL_LockSurface"));
    return locksFail ? -1 : sdl(surface);
}

namespace {

// Colour expected where the ball's body shows. Its green and blue parts are not zero, so isTunnel
// does not take the body for background.
const Uint32 BODY = 0x003F9F;

// Time in ms that the game's clock reads during a test. It stands still while a frame is drawn,
// and frame() sets phase starts relative to it.
int fakeNow = 0;
// Counts the calls of fakeTicks, so that a test can tell how often one frame asks for the time.
int readings = 0;
Uint32 fakeTicks()
{
    ++readings;
    return static_cast<Uint32>(fakeNow);
}

// Gives each tile image a colour of its own, so one pixel tells which image was drawn: image 0 is
// 0x00A001, image 9 is 0x00A091. The low 16 bits are never zero, which keeps tiles apart from the
// tunnel.
Uint32 tileColour(int index)
{
    return 0x00A000u | static_cast<Uint32>(index * 16 + 1);
}

// The tunnel of a one-colour red texture is red only and the same at every
// time, so frames differ only in what lies over it.
bool isTunnel(Uint32 pixel)
{
    // Tests that green and blue are both zero. Black passes as well, so a black shadow counts as
    // tunnel here.
    return (pixel & 0xFFFF) == 0;
}

// Fixture that fills the global game record with small hand-made surfaces and a clock that stands
// still. Tests set a board, coins and positions, call frame() to draw one frame through drawFrame,
// and then read pixels back from game.screen.
class Frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last argument 0 keeps a driver already chosen in the environment; without one, the
        // dummy driver lets the tests run with no display.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        game = Game();
        // This surface belongs to SDL, so TearDown leaves it to SDL_Quit and does not free it.
        game.screen = SDL_SetVideoMode(320, 240, 32, 0);
        ASSERT_NE(game.screen, nullptr) << SDL_GetError();
        // grab(), put() and the pixel checks touch the pixels without locking, which is only
        // allowed on a surface that needs no lock.
        ASSERT_FALSE(SDL_MUSTLOCK(game.screen));
        game.tunnelMap = map;
        game.tunnelShade = shade;
        game.texture = makeSurface(256, 256);
        forgetTunnelTexture();
        SDL_FillRect(game.texture, nullptr, 0xFF0000);
        // Images are stacked in one column, image i starting at row 32 * i.
        game.tileSheet = makeSurface(32, 32 * TILE_IMAGES);
        for (int i = 0; i < TILE_IMAGES; ++i) {
            SDL_Rect tile = {0, static_cast<Sint16>(32 * i), 32, 32};
            SDL_FillRect(game.tileSheet, &tile, tileColour(i));
        }
        makeFonts();
        // Starting without ink keeps the status lines from changing pixels that a test checks.
        // Tests of text switch to inkFont themselves.
        useFont(blankFont);
        // Ten dots of three floats each, x, y and z. It comes from new[], to match the delete[] in
        // TearDown.
        game.ballDots = new float[30];
        resetDots();
        tickSource = fakeTicks;
        fakeNow = 100000;
        readings = 0;
        setText("Test");
        game.timeLimit = 10;
        // The ball far off the screen unless a test places it.
        game.ballX = -5000;
        game.ballY = -5000;
    }

    // Frees what the fixture and its helpers allocated. Both fonts are freed through their own
    // members, because game.font merely points to one of them, and the tunnel tables stay because
    // they are shared.
    void TearDown() override
    {
        delete[] game.tiles;
        delete[] game.coins;
        delete[] game.levelName;
        delete[] game.ballDots;
        SDL_FreeSurface(game.texture);
        SDL_FreeSurface(game.tileSheet);
        SDL_FreeSurface(blankFont);
        SDL_FreeSurface(inkFont);
        // Drops the pointers just freed. setBoard, setCoins and setText begin by deleting what the
        // record holds, so a stale pointer would be deleted twice.
        game = Game();
        SDL_Quit();
    }

    // Two fonts of 8-pixel cells for codes 33 to 126: one without ink, and
    // one whose glyphs are 6 columns wide, each in its own colour.
    void makeFonts()
    {
        // Codes 33 to 126 make 94 cells, stacked in one column 752 rows high.
        blankFont = makeSurface(8, 8 * 94);
        inkFont = makeSurface(8, 8 * 94);
        SDL_FillRect(blankFont, nullptr, 0);
        SDL_FillRect(inkFont, nullptr, 0);
        for (int k = 0; k < 94; ++k) {
            // Seven columns of ink give a glyph six wide, because the last inked column of a cell
            // is not drawn.
            SDL_Rect ink = {0, static_cast<Sint16>(8 * k), 7, 7};
            // 53 is odd, so k * 53 modulo 256 gives a different red for each of the 94 glyphs, and
            // a wrong letter shows up in the comparison. The fixed blue part keeps ink from being
            // 0, the value of an empty pixel.
            SDL_FillRect(inkFont, &ink, ((k * 53) & 0xFF) << 16 | ((k * 97 + 1) & 0xFF) << 8 | 0x80);
        }
    }

    // Switches the record to another font without taking ownership of it. The tables are cleared
    // before measuring, so no width of the previous font can remain.
    void useFont(SDL_Surface* font)
    {
        game.font = font;
        std::memset(game.glyphLeft, 0, sizeof game.glyphLeft);
        std::memset(game.glyphWidth, 0, sizeof game.glyphWidth);
        measureGlyphs();
    }

    // Every dot in the middle of the ball's face.
    void resetDots()
    {
        // Drawing a frame can turn the dots in place, so a test that draws several frames calls
        // this before each one to start from the same state. The vector (0, 0, 1) has length one
        // and points at the viewer.
        for (int i = 0; i < 10; ++i) {
            game.ballDots[3 * i] = 0;
            game.ballDots[3 * i + 1] = 0;
            game.ballDots[3 * i + 2] = 1;
        }
    }

    // Replaces levelName with a fresh copy, terminator included, which the record owns until the
    // next call or TearDown.
    void setText(const std::string& title)
    {
        delete[] game.levelName;
        game.levelName = new char[title.size() + 1];
        std::memcpy(game.levelName, title.c_str(), title.size() + 1);
    }

    // Replaces the board with cells given row by row. An empty list makes all cells void; any
    // other list must hold at least width * height codes, as its size is not checked. The extra
    // byte means that a board of no cells still has an allocated grid.
    void setBoard(int width, int height, const std::vector<int>& cells)
    {
        delete[] game.tiles;
        game.levelWidth = width;
        game.levelHeight = height;
        game.tiles = new unsigned char[width * height + 1];
        for (int i = 0; i < width * height; ++i)
            game.tiles[i] = static_cast<unsigned char>(cells.empty() ? TILE_VOID : cells[i]);
    }

    // Replaces the coins with a copy of the list. coinsTaken is not touched, so tests that show a
    // percentage set it themselves.
    void setCoins(const std::vector<Coin>& coins)
    {
        delete[] game.coins;
        game.coinCount = static_cast<int>(coins.size());
        game.coins = new Coin[coins.size() + 1];
        std::copy(coins.begin(), coins.end(), game.coins);
    }

    // Draws one frame `inPhase` ms into the phase.
    void frame(Phase phase, int inPhase)
    {
        game.phase = phase;
        // Starts out equal to the phase, so any difference after drawFrame is a request made by
        // that frame.
        game.nextPhase = phase;
        // Puts the start of the phase back in time instead of moving the clock: 500 ms into the
        // phase gives a start of 99500 with the clock at 100000.
        game.phaseStartTime = fakeNow - inPhase;
        drawFrame();
    }

    // Copies the screen row by row, so pixel (x, y) is at index y * 320 + x. put() writes the same
    // layout back.
    std::vector<Uint32> grab()
    {
        std::vector<Uint32> all;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                all.push_back(pixelAt(game.screen, x, y));
        return all;
    }

    void put(const std::vector<Uint32>& all)
    {
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                pixelAt(game.screen, x, y) = all[y * 320 + x];
    }

    SDL_Surface* blankFont = nullptr;
    SDL_Surface* inkFont = nullptr;
    // Taken from shared tables, so the fixture lends them to the record and never frees them.
    Uint16* map = sharedTunnelTables().map;
    Uint32* shade = sharedTunnelTables().shade;
};

} // namespace

TEST_F(Frame, EachCellCodeShowsItsTile)
{
    // Every row of the cell table, then codes no row has, which show as floor.
    struct Cell {
        int code, index; // index -1: the background shows
    };
    std::vector<Cell> cells;
    for (const CellKind& kind : CELL_KINDS)
        cells.push_back({kind.code, kind.image});
    cells.push_back({4, 0});
    cells.push_back({200, 0});
    std::vector<int> codes;
    for (const Cell& c : cells)
        codes.push_back(c.code);
    const int rows = static_cast<int>(cells.size() + 6) / 7;
    ASSERT_LE(60 + 32 * rows, 240) << "the board no longer fits the frame: make it wider";
    codes.resize(static_cast<size_t>(7 * rows), TILE_VOID);
    setBoard(7, rows, {});
    game.cameraX = 20.5f;
    game.cameraY = 60.9f;
    frame(PHASE_GO, 0);
    const std::vector<Uint32> background = grab();
    setBoard(7, rows, codes);
    frame(PHASE_GO, 0);
    for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
        // Cells land at trunc(column * 32 + camera): x 20 + 32 column, y 60 + 32 row.
        const int left = 20 + 32 * (i % 7), top = 60 + 32 * (i / 7);
        for (int y = top; y < top + 32; ++y) {
            for (int x = left; x < left + 32; ++x) {
                const Cell& c = cells[static_cast<size_t>(i)];
                const Uint32 expected = c.index < 0 ? background[y * 320 + x] : tileColour(c.index);
                ASSERT_EQ(pixelAt(game.screen, x, y), expected) << "code " << c.code << " at " << x << "," << y;
            }
        }
    }
    // Around the board the tunnel shows.
    EXPECT_TRUE(isTunnel(pixelAt(game.screen, 19, 100)));
    EXPECT_TRUE(isTunnel(pixelAt(game.screen, 100, 59)));
    EXPECT_TRUE(isTunnel(pixelAt(game.screen, 100, 124)));
}

TEST_F(Frame, EveryCellKindShowsTheImageItsRowNames)
{
    // The board holds the cell table's kinds in rows of six, holes after them.
    const int kinds = static_cast<int>(sizeof CELL_KINDS / sizeof CELL_KINDS[0]);
    // Rounds up, so a last row that is not full still gets its place: 13 kinds need 3 rows.
    const int rows = (kinds + 5) / 6;
    std::vector<int> codes(static_cast<size_t>(6 * rows), TILE_VOID);
    for (int i = 0; i < kinds; ++i)
        codes[static_cast<size_t>(i)] = CELL_KINDS[i].code;
    setBoard(6, rows, {});
    game.cameraX = 0;
    game.cameraY = 0;
    frame(PHASE_GO, 0);
    const std::vector<Uint32> background = grab();
    setBoard(6, rows, codes);
    frame(PHASE_GO, 0);
    // The checks below read one pixel per kind, so the rows must fit on the screen: at most 7
    // rows, or 42 kinds.
    ASSERT_LE(32 * rows, 240);
    for (int i = 0; i < kinds; ++i) {
        const CellKind& kind = CELL_KINDS[i];
        // The middle pixel of the tile is enough, since each image has one flat colour.
        const int x = 32 * (i % 6) + 16, y = 32 * (i / 6) + 16;
        const Uint32 expected = kind.image < 0 ? background[y * 320 + x] : tileColour(kind.image);
        EXPECT_EQ(pixelAt(game.screen, x, y), expected) << "cell '" << kind.character << "'";
    }
}

TEST_F(Frame, PaintingChangesNothingInTheRecord)
{
    // Every phase that paints, with a board, a coin, the ball, the ghost and
    // the result lines: the record and its grids stay as they were, byte for
    // byte, but for the ball's dots, which turn by the roll as the ball is
    // drawn; from the same dots, painting again gives the same pixels.
    setBoard(4, 3,
             {TILE_FLOOR, TILE_WALL, TILE_EXIT, TILE_VOID, TILE_COIN, TILE_PUSH_LEFT, TILE_SLIPPERY, TILE_ROUGH,
              TILE_START, TILE_FLOOR, TILE_FLOOR, TILE_PUSH_UP});
    setCoins({Coin{48, 16, 0xFFFF00, 8, 0}});
    game.ballX = 40;
    game.ballY = 50;
    game.cameraX = 30;
    game.cameraY = 20;
    game.driveX = 0.5f;
    game.rollDistance = 7;
    game.coinsTaken = 1;
    useFont(inkFont);
    for (Phase phase : {PHASE_GET_READY, PHASE_GO, PHASE_PLAYING, PHASE_FALLING, PHASE_FINISHED}) {
        SCOPED_TRACE(phase);
        // Set before the snapshot is taken, so these writes are not seen as a change made by
        // painting.
        game.phase = game.nextPhase = phase;
        const FramePaint paint = {fakeNow, 2600, phase, true, 70.0f, 60.0f};
        std::vector<unsigned char> before(sizeof game);
        // Copies the raw bytes of the record. For the grids and dots these hold just the pointers,
        // so their contents are copied and compared separately.
        std::memcpy(before.data(), &game, sizeof game);
        const std::vector<unsigned char> tiles(game.tiles, game.tiles + 12);
        const std::vector<float> dots(game.ballDots, game.ballDots + 30);
        // Calls paintFrame directly, because drawFrame does write to the record: it clears
        // rollDistance and may set nextPhase.
        paintFrame(paint);
        const std::vector<Uint32> first = grab();
        const std::vector<float> turned(game.ballDots, game.ballDots + 30);
        // The first painting may have turned the dots. Without putting them back, the second would
        // start from another position and could give other pixels.
        std::copy(dots.begin(), dots.end(), game.ballDots);
        paintFrame(paint);
        EXPECT_TRUE(grab() == first);
        EXPECT_TRUE(std::vector<float>(game.ballDots, game.ballDots + 30) == turned);
        EXPECT_EQ(std::memcmp(before.data(), &game, sizeof game), 0);
        EXPECT_TRUE(std::vector<unsigned char>(game.tiles, game.tiles + 12) == tiles);
        EXPECT_EQ(game.coins[0].taken, 0);
        std::copy(dots.begin(), dots.end(), game.ballDots);
    }
}

TEST_F(Frame, TunnelFollowsTheCameraAcrossTheBoard)
{
    // clang-format off
    struct Case {
        int width, height;
        float cameraX, cameraY;
        // Expected view: (160 - cameraX) * 320 / (32 * width) across and (120 - cameraY) * 240 /
        // (32 * height) down, cut toward zero. In the third row -40 * 320 / 96 = -133.3 gives
        // -133, and 220 * 240 / 160 gives 330. If either side is 0, both offsets are those of the
        // centre, as the 4 by 0 board shows.
        int offsetX, offsetY;
    } cases[] = {
        {10, 10, 0.0f, -40.0f, 160, 120},
        {3, 5, 101.0f, 40.0f, 196, 120},   // 59 * 320 / 96 = 196.67
        {3, 5, 200.0f, -100.0f, -133, 330}, // clamped by the tunnel
        {0, 0, 75.0f, -20.0f, 160, 120},   // no cells: the centred view
        {4, 0, 0.0f, 0.0f, 160, 120},
    };
    // clang-format on
    for (const Case& c : cases) {
        setBoard(c.width, c.height, {});
        game.cameraX = c.cameraX;
        game.cameraY = c.cameraY;
        frame(PHASE_FINISHED, 0);
        const std::vector<Uint32> drawn = grab();
        // With void cells, a font without ink and the ball far away, the frame holds nothing but
        // the tunnel, so drawing the tunnel alone must give the same screen.
        drawTunnel(fakeNow, c.offsetX, c.offsetY);
        EXPECT_EQ(drawn, grab()) << c.width << "x" << c.height;
    }
}

TEST_F(Frame, TakenCoinsAreNotDrawn)
{
    setBoard(5, 3, std::vector<int>(15, TILE_FLOOR));
    // The last value marks a coin as taken, here the second one. The value before it is the
    // radius: 8 covers x 40 to 55 around 48.
    setCoins({{48, 48, 0xFFFF00, 8, 0}, {112, 48, 0xFFFF00, 8, 1}, {80, 80, 0xFF00FF, 4, 0}});
    frame(PHASE_FINISHED, 0);
    EXPECT_EQ(pixelAt(game.screen, 48, 48), 0xFFFF00u);
    EXPECT_EQ(pixelAt(game.screen, 55, 48), 0xFFFF00u);
    // The shadow is centred on (50, 50) and covers x 42 to 57, so 57 is its last column and 58
    // shows the floor again.
    EXPECT_EQ(pixelAt(game.screen, 57, 50), 0x000000u); // the shadow, 2 right and 2 down
    EXPECT_EQ(pixelAt(game.screen, 49, 57), 0x000000u);
    EXPECT_EQ(pixelAt(game.screen, 58, 50), tileColour(0));
    EXPECT_EQ(pixelAt(game.screen, 112, 48), tileColour(0));
    // Nine columns right of the taken coin's centre, where the first coin has its shadow: a taken
    // coin must leave no shadow either.
    EXPECT_EQ(pixelAt(game.screen, 121, 50), tileColour(0));
    EXPECT_EQ(pixelAt(game.screen, 80, 80), 0xFF00FFu);
    EXPECT_EQ(pixelAt(game.screen, 85, 82), 0x000000u);
}

TEST_F(Frame, FallingBallGoesUnderTheBoard)
{
    // Floor, hole, floor; the ball sits on the hole's left edge.
    setBoard(3, 1, {TILE_FLOOR, TILE_VOID, TILE_FLOOR});
    // Puts the ball's centre at (132, 116) on the screen. With radius 12 it covers x 120 to 143:
    // pixel 126 lies over the first floor tile, pixel 137 over the hole.
    game.cameraX = 100;
    game.cameraY = 100;
    game.ballX = 32;
    game.ballY = 16;
    frame(PHASE_FALLING, 0);
    EXPECT_EQ(pixelAt(game.screen, 126, 116), tileColour(0));
    EXPECT_EQ(pixelAt(game.screen, 137, 116), BODY);
    // Any other phase draws the ball over the board.
    frame(PHASE_FINISHED, 0);
    EXPECT_EQ(pixelAt(game.screen, 126, 116), BODY);
    EXPECT_EQ(pixelAt(game.screen, 137, 116), BODY);
    // Past one second of falling the ball is gone.
    frame(PHASE_FALLING, 1001);
    EXPECT_TRUE(isTunnel(pixelAt(game.screen, 137, 116)));
}

// The ball on an empty board with the tunnel's centre under it, so that it
// stays in place while it falls.
TEST_F(Frame, BallSizeThroughThePhases)
{
    // clang-format off
    struct Case {
        Phase phase;
        // Radius in pixels. The drop-in shrinks with the square of the time left until 1000 ms and
        // then stays at 12; the fall shrinks from 12 to 0 in the same way.
        int inPhase, radius;
    } cases[] = {
        {PHASE_GET_READY, 500, 62}, // 0.5 * 0.5 * 200 + 12
        {PHASE_GET_READY, 1000, 12},
        {PHASE_GET_READY, 5000, 12},
        {PHASE_GO, 0, 12},
        {PHASE_FINISHED, 3000, 12},
        {PHASE_FALLING, 0, 12},
        {PHASE_FALLING, 500, 3}, // 12 * 0.25
        {PHASE_FALLING, 1000, 0},
    };
    // clang-format on
    setBoard(10, 10, {});
    game.cameraX = 0;
    // With the ball at (160, 160) this puts it at (160, 120), the middle of the screen, where the
    // tunnel is centred for this camera too.
    game.cameraY = -40;
    game.ballX = 160;
    game.ballY = 160;
    for (const Case& c : cases) {
        resetDots();
        frame(c.phase, c.inPhase);
        int across = 0;
        for (int x = 0; x < 320; ++x)
            across += !isTunnel(pixelAt(game.screen, x, 120));
        // A ball of radius r covers x 160 - r to 160 + r - 1 on its middle row, which is 2 * r
        // pixels.
        EXPECT_EQ(across, 2 * c.radius) << c.phase << " at " << c.inPhase;
        // Checks the leftmost ball pixel, so a ball of the right width but shifted sideways fails.
        // With radius 0 this is the centre, where the tunnel must show.
        EXPECT_EQ(isTunnel(pixelAt(game.screen, 160 - c.radius, 120)), c.radius == 0);
    }
}

TEST_F(Frame, DotsTurnByTheFramesRoll)
{
    // clang-format off
    struct Case {
        Phase phase;
        int inPhase;
        // The roll turns the dots by a tenth of a radian per unit, in the direction of the drive.
        // A dot that faced the viewer then lies at the sine of that angle: roll 2 gives sin 0.2 =
        // 0.1986693.
        float roll, driveX, driveY;
        float x, y; // the middle dot afterwards
    } cases[] = {
        {PHASE_GO, 0, 5.0f, 0.0f, 1.0f, 0.0f, 0.4794255f},    // half a radian down
        {PHASE_FINISHED, 0, 2.0f, -1.0f, 0.0f, -0.1986693f, 0.0f},
        {PHASE_GO, 0, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f},
        {PHASE_GET_READY, 500, 0.0f, 0.0f, 0.0f, 0.0f, 0.1986693f}, // the drop-in spins
        {PHASE_GET_READY, 1000, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},     // and has landed
        {PHASE_FALLING, 300, 5.0f, 1.0f, 0.0f, 0.0f, 0.0f},        // a falling ball does not turn
    };
    // clang-format on
    setBoard(1, 1, {TILE_FLOOR});
    for (const Case& c : cases) {
        resetDots();
        game.rollDistance = c.roll;
        game.driveX = c.driveX;
        game.driveY = c.driveY;
        frame(c.phase, c.inPhase);
        EXPECT_NEAR(game.ballDots[0], c.x, 1e-6) << c.phase << " roll " << c.roll;
        EXPECT_NEAR(game.ballDots[1], c.y, 1e-6) << c.phase << " roll " << c.roll;
        // The frame uses up the roll, even while falling when no dot turns, so it is not applied
        // again in the next frame.
        EXPECT_EQ(game.rollDistance, 0.0f);
    }
}

TEST_F(Frame, EachTimedPhaseAsksForTheNextOnceItsTimeIsUpReadingTheClockOnce)
{
    // The limits are exclusive: at exactly 1000 ms a phase still stays, and at 1001 it asks for
    // the next. PHASE_FINISHED has no limit and waits.
    struct Case {
        Phase phase;
        int inPhase;
        Phase next;
    } cases[] = {
        {PHASE_GET_READY, 1000, PHASE_GET_READY},
        {PHASE_GET_READY, 1001, PHASE_GO},
        {PHASE_GO, 500, PHASE_GO},
        {PHASE_GO, 501, PHASE_PLAYING},
        {PHASE_FALLING, 1000, PHASE_FALLING},
        {PHASE_FALLING, 1001, PHASE_GET_READY},
        {PHASE_FINISHED, 1000000, PHASE_FINISHED},
    };
    setBoard(2, 2, std::vector<int>(4, TILE_FLOOR));
    for (const Case& c : cases) {
        readings = 0;
        frame(c.phase, c.inPhase);
        EXPECT_EQ(game.nextPhase, c.next) << c.phase << " at " << c.inPhase;
        // drawFrame just makes the request in nextPhase; the current phase must stay as it was.
        EXPECT_EQ(game.phase, c.phase);
        EXPECT_EQ(readings, 1);
    }
}

// A frame that cannot be painted still runs the game: the timed phases
// move on and nothing is drawn.
TEST_F(Frame, TimedPhasesMoveOnWhenTheScreenCannotBeLocked)
{
    setBoard(2, 2, std::vector<int>(4, TILE_FLOOR));
    SDL_Surface* screen = game.screen;
    const Uint32 flags = screen->flags;
    screen->flags |= SDL_HWSURFACE; // a screen that must be locked
    ASSERT_TRUE(SDL_MUSTLOCK(screen));
    SDL_FillRect(screen, nullptr, 0x123456);
    locksFail = true;
    frame(PHASE_GET_READY, 1001);
    locksFail = false;
    screen->flags = flags;
    EXPECT_EQ(game.nextPhase, PHASE_GO);
    EXPECT_EQ(pixelAt(screen, 160, 120), 0x123456u) << "nothing is painted on a screen that is not locked";
}

// Each frame is drawn once with a font without ink and once with the real
// one; the difference must be exactly the expected lines, drawn in order.
TEST_F(Frame, StatusAndPhaseTexts)
{
    struct Line {
        int x, y;
        std::string text;
    };
    // With the opening quote this title needs 80 characters, one too many. What remains is the
    // quote and 78 letters, and the time limit after the title is lost.
    const std::string longTitle(79, 'W');
    // clang-format off
    struct Case {
        Phase phase;
        int inPhase;
        std::string title;
        // timeLimit is in seconds, elapsed in ms. The Time line subtracts whole seconds used and
        // stops at 0: 30 - 4 = 26 for 4999 ms. The bonus fits 25 per whole second left: 3400 ms of
        // 10 s leave 6.6 s, so 6 * 25 = 150. Coins are cut to whole percent: 2 of 3 give 66.
        int timeLimit, elapsed, score, taken, coins;
        // Result lines join one by one, after 500, 1000 and 2500 ms. The last one blinks: present
        // at 2501 and 3999, absent at 4500, back at 4501.
        std::vector<Line> lines;
    } cases[] = {
        {PHASE_GET_READY, 300, "Test", 10, 0, 0, 0, 0,
         {{5, 5, "'Test', time limit:10s"}, {5, 22, "Score:0"}, {5, 39, "Time:10"}, {200, 140, "Get ready!"}}},
        {PHASE_GO, 200, "Test", 10, 0, 25, 0, 0,
         {{5, 5, "'Test', time limit:10s"}, {5, 22, "Score:25"}, {5, 39, "Time:10"}, {200, 140, "Get ready!"},
          {230, 160, "Go!"}}},
        {PHASE_FALLING, 300, "Pit", 30, 4999, 7, 0, 0,
         {{5, 5, "'Pit', time limit:30s"}, {5, 22, "Score:7"}, {5, 39, "Time:26"}, {200, 140, "Fall off!"}}},
        {PHASE_FINISHED, 500, "Test", 10, 3400, 1234, 0, 0,
         {{5, 5, "'Test', time limit:10s"}, {5, 22, "Score:1234"}, {5, 39, "Time:7"},
          {160, 120, "Level finished!"}}},
        {PHASE_FINISHED, 501, "Test", 10, 3400, 0, 0, 0,
         {{5, 5, "'Test', time limit:10s"}, {5, 22, "Score:0"}, {5, 39, "Time:7"}, {160, 120, "Level finished!"},
          {160, 140, "Time:3.40s Bonus:150"}}},
        {PHASE_FINISHED, 1000, "Test", 10, 3000, 0, 0, 0,
         {{5, 5, "'Test', time limit:10s"}, {5, 22, "Score:0"}, {5, 39, "Time:7"}, {160, 120, "Level finished!"},
          {160, 140, "Time:3.00s Bonus:175"}}},
        {PHASE_FINISHED, 1001, "Test", 10, 3400, 0, 2, 3,
         {{5, 5, "'Test', time limit:10s"}, {5, 22, "Score:0"}, {5, 39, "Time:7"}, {160, 120, "Level finished!"},
          {160, 140, "Time:3.40s Bonus:150"}, {160, 160, "Coins:66%"}}},
        {PHASE_FINISHED, 2500, "Test", 10, 12000, 0, 3, 3,
         {{5, 5, "'Test', time limit:10s"}, {5, 22, "Score:0"}, {5, 39, "Time:0"}, {160, 120, "Level finished!"},
          {160, 140, "Time:12.00s Bonus:0"}, {160, 160, "Coins:100%"}}},
        // A board without coins has nothing left to collect.
        {PHASE_FINISHED, 2501, "Test", 10, 3400, 0, 0, 0,
         {{5, 5, "'Test', time limit:10s"}, {5, 22, "Score:0"}, {5, 39, "Time:7"}, {160, 120, "Level finished!"},
          {160, 140, "Time:3.40s Bonus:150"}, {160, 160, "Coins:100%"}, {100, 200, "Hit Start for next level!"}}},
        {PHASE_FINISHED, 3999, "Test", 10, 3400, 0, 0, 3,
         {{5, 5, "'Test', time limit:10s"}, {5, 22, "Score:0"}, {5, 39, "Time:7"}, {160, 120, "Level finished!"},
          {160, 140, "Time:3.40s Bonus:150"}, {160, 160, "Coins:0%"}, {100, 200, "Hit Start for next level!"}}},
        {PHASE_FINISHED, 4500, "Test", 10, 3400, 0, 0, 3,
         {{5, 5, "'Test', time limit:10s"}, {5, 22, "Score:0"}, {5, 39, "Time:7"}, {160, 120, "Level finished!"},
          {160, 140, "Time:3.40s Bonus:150"}, {160, 160, "Coins:0%"}}},
        {PHASE_FINISHED, 4501, "Test", 10, 3400, 0, 0, 3,
         {{5, 5, "'Test', time limit:10s"}, {5, 22, "Score:0"}, {5, 39, "Time:7"}, {160, 120, "Level finished!"},
          {160, 140, "Time:3.40s Bonus:150"}, {160, 160, "Coins:0%"}, {100, 200, "Hit Start for next level!"}}},
        // A title too long for the line is cut to the line's 79 characters.
        {PHASE_GO, 0, longTitle, 10, 0, 0, 0, 0,
         {{5, 5, ("'" + longTitle).substr(0, 79)}, {5, 22, "Score:0"}, {5, 39, "Time:10"}, {200, 140, "Get ready!"},
          {230, 160, "Go!"}}},
    };
    // clang-format on
    setBoard(10, 10, std::vector<int>(100, TILE_FLOOR));
    // Puts the ball where the result texts begin, so text is also checked on top of the ball.
    game.ballX = 160;
    game.ballY = 120;
    for (const Case& c : cases) {
        setText(c.title);
        game.timeLimit = c.timeLimit;
        game.levelStartTime = 50000;
        // Time used in the level is simClock minus levelStartTime, independent of the tick clock
        // that times the phases.
        game.simClock = 50000 + c.elapsed;
        game.score = c.score;
        game.coinsTaken = c.taken;
        // The coins lie off the screen, since only their number matters to the percentage.
        std::vector<Coin> coins(c.coins, Coin{-100, -100, 0xFFFF00, 8, 0});
        setCoins(coins);

        useFont(blankFont);
        resetDots();
        frame(c.phase, c.inPhase);
        const std::vector<Uint32> under = grab();
        useFont(inkFont);
        // The drop-in of PHASE_GET_READY turns the dots, so without this reset the two frames
        // would differ in the ball as well as in the text.
        resetDots();
        frame(c.phase, c.inPhase);
        const std::vector<Uint32> drawn = grab();
        // The expected picture is the frame without ink plus the lines. Glyphs blend with what
        // lies below them, so this matches only if the frame draws its text last, over the
        // finished picture.
        put(under);
        for (const Line& line : c.lines)
            drawText(line.x, line.y, line.text.c_str());
        EXPECT_EQ(drawn, grab()) << c.phase << " at " << c.inPhase << ": " << c.lines.back().text;
    }
}
