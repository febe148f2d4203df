// The page's level editor reads a level file with the game's own reader and
// shows each kind of cell as the game draws it, so that what a level maker
// sees in the editor is what the game plays. What it paints and writes back
// is its own (web/editor.js).
#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../game/cells.h"
#include "../game/game.h"
#include "../level/level.h"
#include "../level/levelfile.h"
#include "../render/frame.h"
#include "../render/pixels.h"

namespace {

// What rollawayReadEditorLevel tells the page: 32-bit words it reads in
// this order.
struct EditorLevel {
    int width; // 0 when the game reads no board from the file: see error
    int height;
    int timeLimit;
    const unsigned char* cells; // width x height cell characters, as the game plays them
    const char* title;          // as the game reads it, NUL-terminated
    int otherBytes;             // board cells of bytes that are no cell character
    int starts;                 // start cells on the board
    int fieldsChanged;          // a field was cut, or the time limit is not as written
    int startCell;              // the one the ball starts on, or -1
    const char* error;          // the game's reason, when it reads no board
};

EditorLevel told;
std::string refused;
std::vector<unsigned char> cells;
char title[MAX_FIELD_BYTES + 1];
// Where rollawayDrawCells draws.
Uint32* frame = nullptr;

// The character of each cell code, from the cell table.
struct CellCharacters {
    char of[256];
    constexpr CellCharacters() : of()
    {
        for (const CellKind& kind : CELL_KINDS)
            of[kind.code] = kind.character;
    }
};
constexpr CellCharacters cellCharacters;

// The time-limit field says exactly the number the game reads from it.
bool timeAsWritten(const LevelFileView& view)
{
    const ByteSpan field = view.timeField();
    if (field.from < 0)
        return true;
    char number[16];
    const int length = std::snprintf(number, sizeof number, "%d", view.level().timeLimit);
    return field.to - field.from == length && std::memcmp(view.bytes().data() + field.from, number, length) == 0;
}

const int KINDS = sizeof CELL_KINDS / sizeof CELL_KINDS[0];
const int ACROSS = FRAME_W / CELL_SIZE;
static_assert(KINDS <= ACROSS * (FRAME_H / CELL_SIZE), "every cell kind has its place in one frame");

} // namespace

extern "C" {

// Reads size bytes as the game reads a level file, name titling a file
// without sections (UTF-8; what the player's file is called).
EMSCRIPTEN_KEEPALIVE const EditorLevel* rollawayReadEditorLevel(const unsigned char* bytes, int size, const char* name)
{
    told = EditorLevel();
    // The game opens no level file bigger than this.
    refused = sizeRefusal(size);
    if (!refused.empty()) {
        told.error = refused.c_str();
        return &told;
    }
    std::vector<unsigned char> fileBytes(static_cast<size_t>(size));
    if (size > 0)
        std::memcpy(fileBytes.data(), bytes, fileBytes.size());
    LevelFileView view;
    const char* error = nullptr;
    if (!view.read(fileBytes, name ? name : "level0.txt", &error)) {
        told.error = error;
        return &told;
    }
    const LevelFile& level = view.level();
    const size_t count = static_cast<size_t>(level.width) * static_cast<size_t>(level.height);
    cells.resize(count);
    for (size_t i = 0; i < count; ++i)
        cells[i] = static_cast<unsigned char>(cellCharacters.of[level.tiles[i]]);
    for (long offset : view.cells())
        if (offset >= 0 && cellCode(fileBytes[static_cast<size_t>(offset)]) < 0)
            ++told.otherBytes;
    std::snprintf(title, sizeof title, "%s", level.title);
    told.width = level.width;
    told.height = level.height;
    told.timeLimit = level.timeLimit;
    told.cells = cells.data();
    told.title = title;
    told.starts = static_cast<int>(view.startCount());
    told.fieldsChanged = level.fieldCut || !timeAsWritten(view);
    told.startCell = static_cast<int>(view.startCell());
    return &told;
}

// Every row of the cell table drawn as the game draws that cell on the board
// (its tile, then its coin), in a frame of the game's size and format beside
// its own: row k of the table at column k % 10, row k / 10, each 32 pixels
// square. A word with bits 24-31 set (no painting writes one) was not drawn
// on: a hole's background is the tunnel's.
EMSCRIPTEN_KEEPALIVE const Uint32* rollawayDrawCells()
{
    if (!frame)
        frame = new Uint32[FRAME_W * FRAME_H];
    for (int i = 0; i < FRAME_W * FRAME_H; ++i)
        frame[i] = 0xFF000000u;
    SDL_Surface scratch = SDL_Surface();
    scratch.w = FRAME_W;
    scratch.h = FRAME_H;
    scratch.pitch = FRAME_W * 4;
    scratch.pixels = frame;
    SDL_Surface* const screen = game.screen;
    game.screen = &scratch;
    for (int k = 0; k < KINDS; ++k) {
        const CellKind& kind = CELL_KINDS[k];
        const int x = k % ACROSS * CELL_SIZE, y = k / ACROSS * CELL_SIZE;
        if (kind.image >= 0 && game.tileSheet)
            drawTile(x, y, kind.image);
        if (kind.coin)
            drawCoin(coinOnCell(0, 0), static_cast<float>(x), static_cast<float>(y));
    }
    game.screen = screen;
    return frame;
}

} // extern "C"
