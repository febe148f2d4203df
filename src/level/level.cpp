#include "level.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../game/clock.h"
#include "../game/game.h"
#include "../game/hint.h"
#include "../game/input.h"

namespace {

const int BUFFER_BYTES = MAX_FIELD_BYTES + 1;

// The cell kinds' codes by character, -1 for the bytes that are none.
struct CellCodes {
    signed char code[256];
    constexpr CellCodes() : code()
    {
        for (signed char& c : code)
            c = -1;
        for (const CellKind& cell : CELL_KINDS)
            code[static_cast<unsigned char>(cell.character)] = static_cast<signed char>(cell.code);
    }
};
constexpr CellCodes cellCodes;

} // namespace

int cellCode(int c)
{
    return static_cast<unsigned>(c) < 256u ? cellCodes.code[c] : -1;
}

namespace {

char* copyText(const char* text)
{
    size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// A stream read byte by byte, never more than MAX_LEVEL_FILE_BYTES of it:
// past that it reads as ended, and `over` tells that there was more.
struct BoundedReader {
    std::FILE* file;
    long left;
    bool over;

    int get()
    {
        if (left > 0) {
            --left;
            return std::fgetc(file);
        }
        if (!over && std::fgetc(file) != EOF)
            over = true;
        return EOF;
    }

    void rewind()
    {
        std::rewind(file);
        left = MAX_LEVEL_FILE_BYTES;
    }
};

const char* const TOO_LONG = "the file is longer than the 4200448 bytes a level file may hold";
static_assert(MAX_LEVEL_FILE_BYTES == 4200448, "TOO_LONG names the limit");

// Reads one field (up to the next "@", which is consumed, or the end of the
// file) into buffer. Bytes past the buffer's room are skipped, not stored.
// Returns true when the field was cut; *ended is set when the file ended.
bool readField(BoundedReader& in, char* buffer, bool* ended)
{
    int length = 0;
    bool cut = false;
    *ended = false;
    for (;;) {
        int c = in.get();
        if (c == EOF) {
            *ended = true;
            break;
        }
        if (c == '@')
            break;
        if (length < MAX_FIELD_BYTES)
            buffer[length++] = static_cast<char>(c);
        else
            cut = true;
    }
    buffer[length] = '\0';
    return cut;
}

} // namespace

bool readLevel(std::FILE* file, const char* name, LevelFile& level, const char** error)
{
    level = LevelFile();
    char buffer[BUFFER_BYTES];
    std::snprintf(buffer, sizeof buffer, "%s", name);
    BoundedReader in{file, MAX_LEVEL_FILE_BYTES, false};

    // Width: the bytes before the first line end. A file without any line
    // end has one row that ends with the file. A line longer than the
    // largest board is not read to its end.
    long width = 0;
    int rowEnd = EOF;
    for (;;) {
        int c = in.get();
        if (c == EOF)
            break;
        if (c == '\n' || c == '\r') {
            rowEnd = c;
            break;
        }
        if (++width > MAX_LEVEL_CELLS)
            break;
    }
    // A file that cannot be read (a folder of that name, say) ends the scan
    // at once; its reason is the read error, not an empty line.
    if (std::ferror(file)) {
        *error = std::strerror(errno);
        return false;
    }
    if (width == 0) {
        *error = "the first line is empty, so the board has no cells";
        return false;
    }
    if (width > MAX_LEVEL_CELLS) {
        *error = "the first line is longer than 4194304 cells";
        return false;
    }

    // Height: one plus every row end up to the first "@" after the first line.
    long height = 1;
    int last = rowEnd;
    while (last != EOF && last != '@') {
        last = in.get();
        if (last == rowEnd) {
            ++height;
            if (height * width > MAX_LEVEL_CELLS) {
                *error = "the board has more than 4194304 cells";
                return false;
            }
        }
    }
    if (std::ferror(file)) {
        *error = std::strerror(errno);
        return false;
    }
    if (in.over) {
        *error = TOO_LONG;
        return false;
    }
    in.rewind();

    long cells = width * height;
    level.width = static_cast<int>(width);
    level.height = static_cast<int>(height);
    // Cells the file leaves unset play as plain floor, the same on every run.
    level.tiles = new unsigned char[cells];
    std::memset(level.tiles, TILE_FLOOR, cells);

    // Fill from the cell bytes alone, in file order; blanks are skipped.
    long index = 0;
    while (index < cells) {
        int c = in.get();
        if (c == EOF)
            break;
        if (c <= 0x20)
            continue;
        int code = cellCode(c);
        if (code >= 0)
            level.tiles[index] = static_cast<unsigned char>(code);
        ++index;
    }

    // Sections: skip to the next "@", then the time limit and the title.
    level.timeLimit = 10;
    int c;
    do {
        c = in.get();
    } while (c != EOF && c != '@');
    if (c == '@') {
        level.hasSections = true;
        bool ended = false;
        level.fieldCut = readField(in, buffer, &ended);
        long limit = std::strtol(buffer, nullptr, 10);
        if (limit > MAX_TIME_LIMIT)
            limit = MAX_TIME_LIMIT;
        if (limit < -MAX_TIME_LIMIT)
            limit = -MAX_TIME_LIMIT;
        level.timeLimit = static_cast<int>(limit);
        // A file that ends inside the time-limit field has no title: it gets
        // an empty one, as a file that ends right after that field does.
        if (readField(in, buffer, &ended))
            level.fieldCut = true;
    }
    if (std::ferror(file) || in.over) {
        *error = in.over ? TOO_LONG : std::strerror(errno);
        delete[] level.tiles;
        level = LevelFile();
        return false;
    }
    level.title = copyText(buffer);
    return true;
}

std::string sizeRefusal(long long bytes)
{
    return sizeRefusal(bytes, LEVEL_FILE_LIMIT);
}

std::FILE* openLevelFile(const char* path, std::string* why, bool* refused)
{
    return openGuardedFile(path, LEVEL_FILE_LIMIT, why, refused);
}

bool readLevelBytes(std::FILE* file, std::vector<unsigned char>& bytes, std::string* why)
{
    std::string read;
    bytes.clear();
    if (!readGuardedBytes(file, LEVEL_FILE_LIMIT, read, why))
        return false;
    bytes.assign(read.begin(), read.end());
    std::rewind(file);
    return true;
}

void freeLevel(LevelFile& level)
{
    delete[] level.tiles;
    delete[] level.title;
    level.tiles = nullptr;
    level.title = nullptr;
}

bool hasStartCell(const LevelFile& level)
{
    const long cells = static_cast<long>(level.width) * level.height;
    for (long i = 0; i < cells; ++i)
        if (cellRoles(level.tiles[i]) & ROLE_START)
            return true;
    return false;
}

Coin coinOnCell(int column, int row)
{
    Coin coin;
    coin.x = static_cast<float>(column * CELL_SIZE + CELL_SIZE / 2);
    coin.y = static_cast<float>(row * CELL_SIZE + CELL_SIZE / 2);
    coin.color = 0xFFFF00;
    coin.radius = 8;
    coin.taken = 0;
    return coin;
}

void installLevel(LevelFile& level)
{
    game.rollDistance = 0;
    game.keyDown = 0;
    game.velX = 0;
    game.velY = 0;
    game.driveX = 0;
    game.driveY = 0;
    game.keyLeft = 0;
    game.keyRight = 0;
    game.keyUp = 0;

    delete[] game.tiles;
    delete[] game.wallMask;
    delete[] game.levelName;
    game.levelWidth = level.width;
    game.levelHeight = level.height;
    game.tiles = level.tiles;
    game.levelName = level.title;
    game.timeLimit = level.timeLimit;
    level.tiles = nullptr;
    level.title = nullptr;

    const int w = game.levelWidth;
    const int h = game.levelHeight;
    const int cells = w * h;
    game.wallMask = new unsigned char[cells]();
    unsigned char* tiles = game.tiles;
    unsigned char* mask = game.wallMask;

    // One pass: the start cell (the last one wins), the wall bits each wall
    // gives its neighbours on the board, and the number of coins.
    game.coinCount = 0;
    for (int i = 0; i < cells; ++i) {
        const unsigned roles = cellRoles(tiles[i]);
        if (!roles)
            continue;
        const int column = i % w;
        const int row = i / w;
        if (roles & ROLE_START) {
            game.startX = static_cast<float>(column * CELL_SIZE + CELL_SIZE / 2);
            game.startY = static_cast<float>(row * CELL_SIZE + CELL_SIZE / 2);
        }
        if (roles & ROLE_WALL) {
            const bool up = row > 0, down = row < h - 1;
            const bool left = column > 0, right = column < w - 1;
            if (up && left)
                mask[i - w - 1] |= WALL_SE;
            if (up)
                mask[i - w] |= WALL_S;
            if (up && right)
                mask[i - w + 1] |= WALL_SW;
            if (left)
                mask[i - 1] |= WALL_E;
            if (right)
                mask[i + 1] |= WALL_W;
            if (down && left)
                mask[i + w - 1] |= WALL_NE;
            if (down)
                mask[i + w] |= WALL_N;
            if (down && right)
                mask[i + w + 1] |= WALL_NW;
        }
        if (roles & ROLE_COIN)
            ++game.coinCount;
    }

    delete[] game.coins;
    game.coins = new Coin[game.coinCount];
    game.coinCount = 0;
    for (int i = 0; i < cells; ++i) {
        if (!(cellRoles(tiles[i]) & ROLE_COIN))
            continue;
        game.coins[game.coinCount++] = coinOnCell(i % w, i / w);
    }

    if (game.ballDots && game.ballDotsRest)
        std::memcpy(game.ballDots, game.ballDotsRest, 30 * sizeof(float));

    game.coinsTaken = 0;
    game.ballX = game.startX;
    game.ballY = game.startY;
    game.cameraX = 160 - game.startX;
    game.cameraY = 120 - game.startY;
    game.simClock = readTicks();
    game.levelStartTime = readTicks();
}

bool readBackLevelBytes(std::FILE* file, std::string& bytes)
{
    bytes.clear();
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return false;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, n);
    if (std::ferror(file))
        bytes.clear();
    return !bytes.empty();
}

const char* untitledLevelName = nullptr;
void (*loadLevelZero)() = nullptr;
void (*levelLoaded)() = nullptr;

namespace {

std::string loadedBytes;
const std::string* givenLevel = nullptr;

} // namespace

std::FILE* openLevelBytes(const std::string& bytes)
{
    if (bytes.empty())
        return nullptr;
    return fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
}

const std::string& loadedLevelBytes()
{
    return loadedBytes;
}

void keepLoadedLevelBytes(const std::string& bytes)
{
    loadedBytes = bytes;
}

void playLevelBytes(const std::string* bytes)
{
    givenLevel = bytes;
}

void loadLevel()
{
    char name[BUFFER_BYTES];
    for (;;) {
        std::snprintf(name, sizeof name, "level%d.txt", game.levelNumber);
        if (loadLevelZero && game.levelNumber == 0 && !givenLevel) {
            loadLevelZero();
            takeHeldDirections();
            if (levelLoaded)
                levelLoaded();
            return;
        }
        if (givenLevel)
            std::snprintf(name, sizeof name, "%s", untitledLevelName ? untitledLevelName : "level0.txt");
        std::string why = "the run holds no level";
        bool refused = false;
        std::FILE* file = givenLevel ? openLevelBytes(*givenLevel) : openLevelFile(name, &why, &refused);
        if (!file && !refused) {
            // After the last level the game starts again at level 0.
            if (game.levelNumber != 0 && !givenLevel) {
                game.levelNumber = 0;
                continue;
            }
            std::fprintf(stderr, "Unable to open %s: %s\n", name, why.c_str());
            printMissingFileHint();
            std::exit(1);
        }
        LevelFile level;
        const char* error = why.c_str();
        bool ok = file && readLevel(file, untitledLevelName ? untitledLevelName : name, level, &error);
        // The whole file as read, for a run of the attempt to carry; a file
        // that cannot be read again leaves the bytes empty, and no run is
        // made of it.
        if (ok)
            readBackLevelBytes(file, loadedBytes);
        if (file)
            std::fclose(file);
        if (ok) {
            installLevel(level);
            takeHeldDirections();
            if (levelLoaded)
                levelLoaded();
            return;
        }
        std::fprintf(stderr, "Unable to read %s: %s\n", name, error);
        if (game.levelNumber == 0 || givenLevel)
            std::exit(1);
        game.levelNumber = 0;
    }
}
