// levelcheck: reads level files the way the game does and reports what a
// level maker would want to know before playing them.
//
// For each file it prints the board size, time limit, title, start cell and
// the number of exits and coins, then every problem as
// "FILE:LINE:COLUMN: error|warning: text". The usage text below tells the
// options and the exit statuses.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "SDL.h"
#include "game/game.h"
#include "level/level.h"
#include "level/playable.h"
#include "render/font.h"
#include "render/lines.h"
#include "app/startup.h"

namespace {

bool quiet = false;

// Glyph advances of the shipped font, measured the way the game measures
// them at start-up.
struct FontMetrics {
    bool loaded = false;
    int cellWidth = 0;
    int cells = 0;
    int advance[256] = {};
};

struct Problem {
    bool error;
    long offset;   // byte offset in the file, or -1 when it has no place
    long order;    // the how-manieth report of the file, for problems at one place
    std::string text;
};

// In file order; problems of the file as a whole first, and problems at one
// place in the order they were found.
bool earlier(const Problem& a, const Problem& b)
{
    return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
}

// The list of a file's problems is cut here: a board of 2048 x 2048 stray
// bytes would otherwise give millions of lines. A warning repeated on one
// line is given once, with how often.
const int MAX_LISTED = 100;

std::string timesOnLine(long times)
{
    return times > 1 ? " (" + std::to_string(times) + " times on this line)" : "";
}

bool isCellByte(int c)
{
    return cellCode(c) >= 0;
}

std::string showByte(unsigned char c)
{
    char text[16];
    if (c > 0x20 && c < 0x7F)
        std::snprintf(text, sizeof text, "'%c'", c);
    else
        std::snprintf(text, sizeof text, "byte 0x%02X", c);
    return text;
}

std::string quoted(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return "'" + out + "'";
}

// Exit statuses, the same as levelsolve's where they mean the same.
const int ERRORS = 1;       // a file has an error: the game cannot read it, or it cannot be finished
const int UNREADABLE = 2;   // bad arguments, or a file that cannot be read

// Line and column (both from 1) of every byte. A line end belongs to the line
// it ends; "\r\n" is one line end.
struct Lines {
    std::vector<int> line;
    std::vector<int> column;
    void build(const std::vector<unsigned char>& bytes)
    {
        int l = 1, c = 1;
        line.resize(bytes.size() + 1);
        column.resize(bytes.size() + 1);
        for (size_t i = 0; i < bytes.size(); ++i) {
            line[i] = l;
            column[i] = c++;
            bool ends = bytes[i] == '\n' ||
                        (bytes[i] == '\r' && !(i + 1 < bytes.size() && bytes[i + 1] == '\n'));
            if (ends) {
                ++l;
                c = 1;
            }
        }
        line[bytes.size()] = l;
        column[bytes.size()] = c;
    }
};

bool loadFont(const std::string& path, FontMetrics& font)
{
    // The game's font loading and measuring, in the game's screen format:
    // ink is every pixel whose word is not 0.
    SDL_Surface* format = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    if (!format)
        return false;
    bool notFound = false;
    SDL_Surface* strip = readImage(path.c_str(), format->format, &notFound);
    SDL_FreeSurface(format);
    if (!strip)
        return false;
    if (!fontHasCells(strip)) {
        SDL_FreeSurface(strip);
        return false;
    }
    // In the page the game's own font and metrics are in use: keep them.
    SDL_Surface* const gameFont = game.font;
    int gameLeft[256], gameWidth[256];
    std::memcpy(gameLeft, game.glyphLeft, sizeof gameLeft);
    std::memcpy(gameWidth, game.glyphWidth, sizeof gameWidth);
    game.font = strip;
    measureGlyphs();
    game.font = gameFont;
    font.cellWidth = strip->w;
    font.cells = strip->h / strip->w;
    if (font.cells > 223)
        font.cells = 223;   // codes 33 to 255
    // An empty cell advances by nothing: the widest reading.
    for (int k = 0; k < font.cells; ++k)
        font.advance[33 + k] = game.glyphWidth[k];
    std::memcpy(game.glyphLeft, gameLeft, sizeof gameLeft);
    std::memcpy(game.glyphWidth, gameWidth, sizeof gameWidth);
    SDL_FreeSurface(strip);
    font.advance[32] = font.cellWidth / 2;
    font.loaded = true;
    return true;
}

std::string baseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class Checker {
public:
    Checker(const char* path, const FontMetrics& font) : path(path), font(font) {}

    // Warnings that come from the folder rather than the file.
    void addWarning(const std::string& text) { report(false, -1, text); }

    // 0, ERRORS or UNREADABLE.
    int run()
    {
        // Opened once: its bytes for the places, then the game's reading.
        std::string why;
        bool refused = false;
        std::FILE* file = openLevelFile(path, &why, &refused);
        if (file && !readLevelBytes(file, bytes, &why)) {
            std::fclose(file);
            file = nullptr;
        }
        if (!file) {
            report(true, -1, cannotReadFileText(why));
            finish();
            return UNREADABLE;
        }
        lines.build(bytes);
        const char* reason = "";
        const std::string name = baseName(path);
        bool ok = readLevel(file, name.c_str(), level, &reason);
        std::fclose(file);
        if (!ok) {
            report(true, 0, cannotReadBoardText(reason));
            return finish() ? ERRORS : 0;
        }
        scanBoard();
        summary();
        checkLines();
        checkBoardEnd();
        checkCells();
        checkSections();
        freeLevel(level);
        return finish() ? ERRORS : 0;
    }

private:
    const char* path;
    const FontMetrics& font;
    std::vector<unsigned char> bytes;
    Lines lines;
    LevelFile level = LevelFile();
    // The problems listed: of each kind the first MAX_LISTED in the file,
    // kept as a heap whose top is the last of them; every one is counted.
    std::vector<Problem> kept[2];
    long counted[2] = {0, 0};
    long reports = 0;

    // Where the game's reading puts things, as byte offsets.
    long boardEnd = 0;           // the "@" that ends the board, or the file's size
    int rowEnd = -1;
    std::vector<long> cellOffset;  // byte of each filled cell
    long timeStart = -1, timeEnd = -1, titleStart = -1, titleEnd = -1;
    bool titleClosed = false;

    // Later in the file than every problem of its kind kept so far, when
    // as many are kept as can be listed: counted, not kept.
    bool beyondList(bool error, long offset) const
    {
        const std::vector<Problem>& list = kept[error];
        return list.size() >= static_cast<size_t>(MAX_LISTED) && !earlier({error, offset, reports, ""}, list.front());
    }

    // The number of problems of one kind, for a problem that is not kept.
    void count(bool error) { ++counted[error]; }

    void report(bool error, long offset, const std::string& text)
    {
        ++counted[error];
        std::vector<Problem>& list = kept[error];
        const Problem problem{error, offset, reports++, text};
        if (list.size() < static_cast<size_t>(MAX_LISTED)) {
            list.push_back(problem);
            std::push_heap(list.begin(), list.end(), earlier);
        } else if (earlier(problem, list.front())) {
            std::pop_heap(list.begin(), list.end(), earlier);
            list.back() = problem;
            std::push_heap(list.begin(), list.end(), earlier);
        }
    }

    long cellAt(int column, int row) const { return cellOffset[static_cast<size_t>(row) * level.width + column]; }

    bool finish()
    {
        // Errors first, then warnings, up to MAX_LISTED; shown in file
        // order, the problems of the file as a whole first.
        std::vector<Problem> problems = kept[true];
        std::vector<Problem> warningsKept = kept[false];
        std::sort(warningsKept.begin(), warningsKept.end(), earlier);
        for (const Problem& p : warningsKept)
            if (problems.size() < static_cast<size_t>(MAX_LISTED))
                problems.push_back(p);
        std::sort(problems.begin(), problems.end(), earlier);
        const long errors = counted[true], warnings = counted[false];
        long listedErrors = 0;
        for (const Problem& p : problems) {
            listedErrors += p.error;
            if (p.offset >= 0)
                std::printf("%s:%d:%d: %s: %s\n", path, lines.line[p.offset], lines.column[p.offset],
                            p.error ? "error" : "warning", p.text.c_str());
            else
                std::printf("%s: %s: %s\n", path, p.error ? "error" : "warning", p.text.c_str());
        }
        const long moreErrors = errors - listedErrors;
        const long moreWarnings = warnings - (static_cast<long>(problems.size()) - listedErrors);
        if (moreErrors > 0 || moreWarnings > 0) {
            std::string more;
            if (moreErrors > 0)
                more = std::to_string(moreErrors) + " more error" + (moreErrors == 1 ? "" : "s");
            if (moreErrors > 0 && moreWarnings > 0)
                more += " and ";
            if (moreWarnings > 0)
                more += std::to_string(moreWarnings) + " more warning" + (moreWarnings == 1 ? "" : "s");
            std::printf("%s: note: %s not listed (at most %d problems are listed for a file, errors first)\n",
                        path, more.c_str(), MAX_LISTED);
        }
        if (!quiet)
            std::printf("%s: %ld error%s, %ld warning%s\n", path, errors, errors == 1 ? "" : "s", warnings,
                        warnings == 1 ? "" : "s");
        return errors > 0;
    }

    // Follows the game's reading over the raw bytes to learn where each
    // filled cell and each field lies.
    void scanBoard()
    {
        const long size = static_cast<long>(bytes.size());
        long i = 0;
        while (i < size && bytes[i] != '\n' && bytes[i] != '\r')
            ++i;
        boardEnd = size;
        if (i < size) {
            rowEnd = bytes[i];
            for (long j = i + 1; j < size; ++j)
                if (bytes[j] == '@') {
                    boardEnd = j;
                    break;
                }
        }
        const long cells = static_cast<long>(level.width) * level.height;
        cellOffset.assign(cells, -1);
        long index = 0, pos = 0;
        while (index < cells && pos < size) {
            if (bytes[pos] > 0x20)
                cellOffset[index++] = pos;
            ++pos;
        }
        while (pos < size && bytes[pos] != '@')
            ++pos;
        if (pos >= size)
            return;
        timeStart = ++pos;
        while (pos < size && bytes[pos] != '@')
            ++pos;
        timeEnd = pos;
        if (pos >= size)
            return;
        titleStart = ++pos;
        while (pos < size && bytes[pos] != '@')
            ++pos;
        titleEnd = pos;
        titleClosed = pos < size;
    }

    void summary()
    {
        int starts = 0, exits = 0, coins = 0;
        int startColumn = -1, startRow = -1;
        for (int row = 0; row < level.height; ++row)
            for (int column = 0; column < level.width; ++column) {
                const CellKind& kind = cellKind(level.tiles[static_cast<size_t>(row) * level.width + column]);
                if (kind.start) {
                    ++starts;
                    startColumn = column;
                    startRow = row;
                }
                exits += kind.effect == EFFECT_EXIT;
                coins += kind.coin;
            }
        if (!quiet) {
            std::printf("%s: board %dx%d, time limit %ds, title %s", path, level.width, level.height,
                        level.timeLimit, quoted(level.title).c_str());
            if (startColumn >= 0)
                std::printf(", start at %s", placeText(cellAt(startColumn, startRow)).c_str());
            else
                std::printf(", no start");
            std::printf(", %d exit%s, %d coin%s\n", exits, exits == 1 ? "" : "s", coins, coins == 1 ? "" : "s");
        }

        if (starts == 0)
            report(true, -1, NO_START_TEXT);
        if (starts > 1) {
            // Once for each line of the file that holds start cells besides the last.
            const std::string text =
                "several start cells: the ball starts on the last one, at " + placeText(cellAt(startColumn, startRow));
            long first = -1, times = 0;
            for (int i = 0; i < level.width * level.height; ++i) {
                if (!cellKind(level.tiles[i]).start || (i % level.width == startColumn && i / level.width == startRow))
                    continue;
                if (first >= 0 && lines.line[cellOffset[i]] != lines.line[first]) {
                    report(false, first, text + timesOnLine(times));
                    times = 0;
                }
                if (times++ == 0)
                    first = cellOffset[i];
            }
            if (times > 0)
                report(false, first, text + timesOnLine(times));
        }
        if (exits == 0)
            report(true, -1, "no exit 'E': the level cannot be finished");
        if (starts > 0 && exits > 0 && !exitReachable(startColumn, startRow))
            report(true, cellAt(startColumn, startRow),
                   "no exit can be reached from the start over cells that are neither holes nor walls");
    }

    bool exitReachable(int startColumn, int startRow) const
    {
        const int w = level.width, h = level.height;
        std::vector<char> seen(static_cast<size_t>(w) * h, 0);
        std::vector<int> queue;
        queue.push_back(startRow * w + startColumn);
        seen[queue[0]] = 1;
        for (size_t q = 0; q < queue.size(); ++q) {
            int i = queue[q];
            if (cellKind(level.tiles[i]).effect == EFFECT_EXIT)
                return true;
            int column = i % w, row = i / w;
            const int next[4][2] = {{column - 1, row}, {column + 1, row}, {column, row - 1}, {column, row + 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[0] >= w || n[1] < 0 || n[1] >= h)
                    continue;
                int j = n[1] * w + n[0];
                if (seen[j] || !ballCanCross(cellKind(level.tiles[j])))
                    continue;
                seen[j] = 1;
                queue.push_back(j);
            }
        }
        return false;
    }

    // Board lines as the game splits them: at each row-end byte up to the
    // "@" that ends the board.
    void checkLines()
    {
        if (rowEnd < 0)
            return;
        std::vector<long> rowStart{0};
        std::vector<long> rowStop;
        for (long i = 0; i < boardEnd; ++i)
            if (bytes[i] == rowEnd) {
                rowStop.push_back(i);
                rowStart.push_back(i + 1);
            }
        bool emptyReported = false;
        for (size_t r = 0; r < rowStop.size(); ++r) {
            long from = rowStart[r], to = rowStop[r];
            long cells = 0, firstCell = -1, firstBlank = -1;
            for (long i = from; i < to; ++i) {
                if (bytes[i] > 0x20) {
                    ++cells;
                    if (firstCell < 0)
                        firstCell = i;
                } else if (firstBlank < 0) {
                    firstBlank = i;
                }
            }
            if (r == 0) {
                if (firstBlank >= 0)
                    report(false, firstBlank,
                           "blank in the first line: every byte there counts, so the board is " +
                               std::to_string(level.width) + " cells wide and the rows no longer line up");
                continue;
            }
            if (cells == 0) {
                if (!emptyReported)
                    report(false, to,
                           boardEnd < static_cast<long>(bytes.size())
                               ? "empty line before \"@\": every line end adds a board row, so the board runs on "
                                 "into the time limit and title"
                               : "empty line in the board: every line end adds a board row, which has no cells");
                emptyReported = true;
                continue;
            }
            // The game fills the board from the cells in file order, so one
            // cell too few or too many moves every cell after it.
            if (cells != level.width && beyondList(true, firstCell))
                count(true);
            else if (cells != level.width)
                report(true, firstCell,
                       "line " + std::to_string(lines.line[firstCell]) + " has " + std::to_string(cells) +
                           " cell" + (cells == 1 ? "" : "s") + ", the first line " + std::to_string(level.width) +
                           ": every cell after it moves to another place on the board" +
                           (cells < level.width ? " (a tab or blank typed in place of a cell?)" : ""));
        }
        // Cell bytes after the last line end but before "@" make no row.
        long from = rowStart.back();
        for (long i = from; i < boardEnd; ++i)
            if (bytes[i] > 0x20) {
                report(false, i,
                       std::string(boardEnd < static_cast<long>(bytes.size()) ? "no line end before \"@\""
                                                                              : "no line end at the end of the file") +
                           ": this row is not part of the board; every row ends with a line end");
                break;
            }
    }

    // Fewer cells than the board holds: the game goes on filling it past
    // the "@", and the time limit and title are read from the wrong place.
    void checkBoardEnd()
    {
        if (boardEnd >= static_cast<long>(bytes.size()) || cellOffset.empty() ||
            (cellOffset.back() >= 0 && cellOffset.back() < boardEnd))
            return;
        long taken = 0;
        for (long offset : cellOffset)
            taken += offset >= 0 && offset < boardEnd;
        report(true, boardEnd,
               "the board runs into the \"@\" part: its lines hold " + std::to_string(taken) + " cells, " +
                   std::to_string(level.width) + " x " + std::to_string(level.height) + " = " +
                   std::to_string(cellOffset.size()) +
                   " needed, so the rest are taken from the time limit and title");
    }

    // "line L column C", the place of a byte as the messages count it.
    std::string placeText(long offset) const
    {
        return "line " + std::to_string(lines.line[offset]) + " column " + std::to_string(lines.column[offset]);
    }

    // Once for each byte that is no cell character on each line it is on.
    void checkCells()
    {
        long first[256], times[256] = {};
        std::vector<unsigned char> found;
        int line = 0;
        auto reportLine = [&]() {
            for (unsigned char c : found) {
                report(false, first[c],
                       showByte(c) + " is not a cell character: its cell plays as floor" + timesOnLine(times[c]));
                times[c] = 0;
            }
            found.clear();
        };
        for (long i = 0; i < boardEnd; ++i) {
            if (lines.line[i] != line) {
                reportLine();
                line = lines.line[i];
            }
            const unsigned char c = bytes[i];
            if (c > 0x20 && !isCellByte(c) && times[c]++ == 0) {
                first[c] = i;
                found.push_back(c);
            }
        }
        reportLine();
    }

    void checkSections()
    {
        if (timeStart < 0) {
            report(false, -1,
                   "no \"@\" section: the time limit is 10 and the title the file name; end the board with "
                   "\"@TIME@TITLE@\"");
            return;
        }
        if (timeEnd - timeStart > MAX_FIELD_BYTES)
            report(true, timeStart,
                   "the time-limit field is " + std::to_string(timeEnd - timeStart) + " bytes long, more than " +
                       std::to_string(MAX_FIELD_BYTES));
        checkTimeLimit();
        if (titleStart < 0)
            return;
        if (titleEnd - titleStart > MAX_FIELD_BYTES)
            report(true, titleStart,
                   "the title is " + std::to_string(titleEnd - titleStart) + " bytes long, more than " +
                       std::to_string(MAX_FIELD_BYTES));
        for (long i = titleStart; i < titleEnd; ++i)
            if (bytes[i] < 0x20 || bytes[i] == 0x7F) {
                std::string what = bytes[i] == '\n' || bytes[i] == '\r' ? "a line end" : showByte(bytes[i]);
                report(false, i,
                       "the title holds " + what + ", which the status line cannot show" +
                           (titleClosed ? "" : "; close the title with \"@\""));
                break;
            }
        checkStatusWidth();
    }

    // The game reads the field's first bytes with strtol: blanks and a sign,
    // then digits up to the first other byte; no digits give 0.
    void checkTimeLimit()
    {
        const long end = std::min(timeEnd, timeStart + MAX_FIELD_BYTES);
        const std::string field(bytes.begin() + timeStart, bytes.begin() + end);
        size_t from = 0, to = field.size();
        while (from < to && static_cast<unsigned char>(field[from]) <= 0x20)
            ++from;
        while (to > from && static_cast<unsigned char>(field[to - 1]) <= 0x20)
            --to;
        size_t digits = from < to && (field[from] == '-' || field[from] == '+') ? from + 1 : from;
        bool plain = digits < to;
        for (size_t i = digits; i < to; ++i)
            plain = plain && field[i] >= '0' && field[i] <= '9';
        if (!plain)
            report(false, timeStart,
                   (from == to ? std::string("the time-limit field is empty")
                               : "the time limit " + quoted(field.substr(from, to - from)) + " is not a whole number") +
                       ": the game reads it as " + std::to_string(level.timeLimit));
        errno = 0;
        const long long read = std::strtoll(field.c_str(), nullptr, 10);
        if (errno == ERANGE || read != level.timeLimit)
            report(false, timeStart,
                   "the time limit " + quoted(field.substr(from, to - from)) + " is beyond " +
                       std::to_string(level.timeLimit < 0 ? -MAX_TIME_LIMIT : MAX_TIME_LIMIT) +
                       " s: the game reads it as " + std::to_string(level.timeLimit));
        if (level.timeLimit <= 0)
            report(false, timeStart,
                   "the time limit is " + std::to_string(level.timeLimit) +
                       " s: finishing earns no time bonus, only the 100 points");
    }

    void checkStatusWidth()
    {
        if (!font.loaded)
            return;
        char line[LINE_BYTES];
        formatTitleLine(line, sizeof line, level.title, level.timeLimit);
        long width = 0;
        for (const char* p = line; *p; ++p)
            width += font.advance[static_cast<unsigned char>(*p)];
        // The line starts at x 5 and its shadow reaches one column past the
        // pen's end; that column must still be on the 320-pixel screen.
        const long end = 5 + width + 1;
        if (end > FRAME_W)
            report(false, titleStart,
                   "the status line \"" + std::string(line) + "\" is " + std::to_string(width) +
                       " pixels wide and runs " + std::to_string(end - FRAME_W) +
                       " pixels past the right edge of the screen");
    }
};

const char USAGE[] =
    "usage: levelcheck [--quiet] [--font PATH] FILE...\n"
    "\n"
    "Reads each level file exactly as the game does and prints its board size,\n"
    "time limit, title, start cell and the number of exits and coins, then every\n"
    "problem as FILE:LINE:COLUMN: error|warning: text.\n"
    "\n"
    "  --quiet       print only the problems\n"
    "  --font PATH   measure the status line with this font (default: font.bmp\n"
    "                beside the level, else the game's data/font.bmp)\n"
    "  -h, --help    print this text\n"
    "\n"
    "Exit status:\n"
    "  0  no file has an error (warnings may have been printed)\n"
    "  1  a file has an error: the game cannot read its board, a line holds\n"
    "     more or fewer cells than the first, it has no start or no way to an\n"
    "     exit, or a field is too long\n"
    "  2  bad arguments, or a file that cannot be read\n";

int usageError(const char* what)
{
    // The first line of the usage, and where the rest is.
    const char* end = std::strchr(USAGE, '\n');
    std::fprintf(stderr, "levelcheck: %s\n%.*s\n(levelcheck --help tells more)\n", what, static_cast<int>(end - USAGE), USAGE);
    return UNREADABLE;
}

#ifndef LEVELCHECK_ONE_FILE
std::string directoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string programDirectory(const char* argv0)
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        return directoryOf(self);
    }
    return directoryOf(argv0);
}

bool fileExists(const std::string& path)
{
    return access(path.c_str(), R_OK) == 0;
}

// The number N of a file named levelN.txt (no leading zeros), or -1.
long levelNumberOf(const std::string& name)
{
    if (name.compare(0, 5, "level") != 0 || name.size() < 10 || name.compare(name.size() - 4, 4, ".txt") != 0)
        return -1;
    const std::string digits = name.substr(5, name.size() - 9);
    if (digits.empty() || digits.size() > 9 || (digits[0] == '0' && digits.size() > 1) ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::strtol(digits.c_str(), nullptr, 10);
}

// The folder of every file given, sorted, to tell how many share one.
struct FolderCounts {
    std::vector<std::string> folders;

    explicit FolderCounts(const std::vector<const char*>& files)
    {
        for (const char* file : files)
            folders.push_back(directoryOf(file));
        std::sort(folders.begin(), folders.end());
    }

    long count(const std::string& folder) const
    {
        const auto range = std::equal_range(folders.begin(), folders.end(), folder);
        return range.second - range.first;
    }
};

// Given several files of one folder, a levelN.txt whose level(N-1).txt is
// missing there is never played: the game goes back to level 0 at the gap.
std::string gapWarning(const FolderCounts& folders, const char* file)
{
    const long number = levelNumberOf(baseName(file));
    if (number < 1)
        return "";
    const std::string folder = directoryOf(file);
    if (folders.count(folder) < 2)
        return "";
    const std::string before = "level" + std::to_string(number - 1) + ".txt";
    if (fileExists(folder + "/" + before))
        return "";
    return "there is no " + before + " beside it, so the game never reaches this level" +
           (number == 1 ? " (and does not start at all)" : "");
}

// The font at a path, measured once for the files that look there in a row
// (those of one folder, and the game's own font): levelcheck tries the same
// few paths for every file.
const FontMetrics& fontAt(const std::string& path, int slot)
{
    static std::string paths[3];
    static bool looked[3] = {false, false, false};
    static FontMetrics fonts[3];
    if (!looked[slot] || paths[slot] != path) {
        looked[slot] = true;
        paths[slot] = path;
        fonts[slot] = FontMetrics();
        if (fileExists(path))
            loadFont(path, fonts[slot]);
    }
    return fonts[slot];
}

// The font for a file's status line without --font: beside the level, in
// the source tree (build/levelcheck), as installed (PREFIX/bin beside
// PREFIX/share/games/rollaway). Said once when there is none.
FontMetrics fontFor(const char* file, const std::string& program, bool* noted)
{
    const std::string candidates[] = {directoryOf(file) + "/font.bmp", program + "/../data/font.bmp",
                                      program + "/../share/games/rollaway/font.bmp"};
    for (int slot = 0; slot < 3; ++slot) {
        const FontMetrics& font = fontAt(candidates[slot], slot);
        if (font.loaded)
            return font;
    }
    if (!*noted) {
        std::fprintf(stderr, "levelcheck: note: no font.bmp found (try --font PATH); "
                             "the status-line width is not checked\n");
        *noted = true;
    }
    return FontMetrics();
}
#endif

} // namespace

int main(int argc, char** argv)
{
    std::string fontPath;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (std::strcmp(argv[i], "--quiet") == 0) {
            quiet = true;
        } else if (std::strcmp(argv[i], "--font") == 0 && i + 1 < argc) {
            fontPath = argv[++i];
        } else if (std::strcmp(argv[i], "--") == 0) {
            for (++i; i < argc; ++i)
                files.push_back(argv[i]);
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return usageError((std::string("unknown option ") + argv[i]).c_str());
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty())
        return usageError("no level file given");

    // One font for all files when it is named; otherwise the one beside each
    // level file, then the one shipped with the game.
    FontMetrics named;
    if (!fontPath.empty() && !loadFont(fontPath, named)) {
        std::fprintf(stderr, "levelcheck: cannot read the font %s: %s\n", fontPath.c_str(), SDL_GetError());
        return UNREADABLE;
    }
    int status = 0;
#ifndef LEVELCHECK_ONE_FILE
    const FolderCounts folders(files);
    const std::string program = programDirectory(argv[0]);
    bool noted = false;
#endif
    for (const char* file : files) {
        FontMetrics found;
#ifndef LEVELCHECK_ONE_FILE
        if (fontPath.empty())
            found = fontFor(file, program, &noted);
#endif
        Checker checker(file, fontPath.empty() ? found : named);
#ifndef LEVELCHECK_ONE_FILE
        const std::string gap = gapWarning(folders, file);
        if (!gap.empty())
            checker.addWarning(gap);
#endif
        // An unreadable file outranks an error in another.
        status = std::max(status, checker.run());
    }
    return status;
}
