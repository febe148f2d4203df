// The page's level editor reads a level file with the game's own reader, so
// that what a level maker sees in the editor is what the game plays. What
// it paints and writes back is its own (web/editor.js).
#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../game/cells.h"
#include "../game/game.h"
#include "../level/level.h"
#include "../level/levelfile.h"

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

} // extern "C"
