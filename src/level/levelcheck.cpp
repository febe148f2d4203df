#include "levelcheck.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../game/cells.h"
#include "../game/game.h"
#include "../game/lines.h"
#include "level.h"
#include "levelfile.h"
#include "playable.h"
#include "terminaltext.h"

FontMetrics fontMetricsOf(int cellWidth, int cells, const int* glyphWidth)
{
    FontMetrics font;
    font.cellWidth = cellWidth;
    font.cells = cells > 223 ? 223 : cells; // codes 33 to 255
    // An empty cell advances by nothing: the widest reading.
    for (int k = 0; k < font.cells; ++k)
        font.advance[33 + k] = glyphWidth[k];
    font.advance[32] = cellWidth / 2;
    font.loaded = true;
    return font;
}

FontMetrics gameFontMetrics()
{
    if (!game.font || game.font->w <= 0)
        return FontMetrics();
    return fontMetricsOf(game.font->w, game.font->h / game.font->w, game.glyphWidth);
}

namespace {

struct Problem {
    bool error;
    long offset; // byte offset in the file, or -1 when it has no place
    long order;  // the how-manieth report of the file, for problems at one place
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

void appendf(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// What levelcheck prints, gathered for its caller to print.
void appendf(std::string* out, const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < static_cast<int>(sizeof line)) {
        out->append(line, n < 0 ? 0 : static_cast<size_t>(n));
        return;
    }
    std::string longer(static_cast<size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(&longer[0], longer.size(), format, args);
    va_end(args);
    out->append(longer, 0, static_cast<size_t>(n));
}

std::string baseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class Checker {
public:
    Checker(const char* path, const std::vector<unsigned char>& bytes, const LevelCheckOptions& options,
            std::string* out)
        : path(path), bytes(bytes), options(options), font(options.font), out(out)
    {
        // Warnings that come from the folder rather than the file.
        for (const std::string& note : options.notes)
            report(false, -1, note);
    }

    // A file whose bytes cannot be read: LEVELCHECK_UNREADABLE.
    int unreadable(const std::string& why)
    {
        report(true, -1, cannotReadFileText(why));
        finish();
        return LEVELCHECK_UNREADABLE;
    }

    // 0 or LEVELCHECK_ERRORS.
    int run()
    {
        const char* reason = "";
        const std::string name = baseName(path);
        if (!view.read(bytes, name.c_str(), &reason)) {
            report(true, 0, cannotReadBoardText(reason));
            return finish() ? LEVELCHECK_ERRORS : 0;
        }
        summary();
        checkLines();
        checkBoardEnd();
        checkCells();
        checkSections();
        return finish() ? LEVELCHECK_ERRORS : 0;
    }

private:
    const char* path;
    const std::vector<unsigned char>& bytes;
    const LevelCheckOptions& options;
    const FontMetrics& font;
    std::string* out;
    LevelFileView view;
    const LevelFile& level = view.level();
    // The problems listed: of each kind the first MAX_LISTED in the file,
    // kept as a heap whose top is the last of them; every one is counted.
    std::vector<Problem> kept[2];
    long counted[2] = {0, 0};
    long reports = 0;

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
            if (p.offset >= 0) {
                const FilePlace at = view.place(p.offset);
                appendf(out, "%s:%d:%d: %s: %s\n", path, at.line, at.column, p.error ? "error" : "warning",
                        p.text.c_str());
            } else
                appendf(out, "%s: %s: %s\n", path, p.error ? "error" : "warning", p.text.c_str());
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
            appendf(out, "%s: note: %s not listed (at most %d problems are listed for a file, errors first)\n", path,
                    more.c_str(), MAX_LISTED);
        }
        if (!options.quiet)
            appendf(out, "%s: %ld error%s, %ld warning%s\n", path, errors, errors == 1 ? "" : "s", warnings,
                    warnings == 1 ? "" : "s");
        return errors > 0;
    }

    void summary()
    {
        const long cells = static_cast<long>(level.width) * level.height;
        int exits = 0, coins = 0;
        for (long i = 0; i < cells; ++i) {
            const CellKind& kind = cellKind(level.tiles[i]);
            exits += kind.effect == EFFECT_EXIT;
            coins += kind.coin;
        }
        const long starts = view.startCount(), start = view.startCell();
        const int startColumn = start >= 0 ? static_cast<int>(start % level.width) : -1;
        const int startRow = start >= 0 ? static_cast<int>(start / level.width) : -1;
        if (!options.quiet) {
            appendf(out, "%s: board %dx%d, time limit %ds, title %s", path, level.width, level.height, level.timeLimit,
                    quoted(level.title).c_str());
            if (start >= 0)
                appendf(out, ", start at %s", placeText(view.cells()[start]).c_str());
            else
                appendf(out, ", no start");
            appendf(out, ", %d exit%s, %d coin%s\n", exits, exits == 1 ? "" : "s", coins, coins == 1 ? "" : "s");
        }

        if (starts == 0)
            report(true, -1, NO_START_TEXT);
        if (starts > 1) {
            // Once for each line of the file that holds start cells besides the last.
            const std::vector<long>& offsets = view.cells();
            const std::string text =
                "several start cells: the ball starts on the last one, at " + placeText(offsets[start]);
            long first = -1, times = 0;
            int firstLine = 0;
            for (long i = 0; i < cells; ++i) {
                if (!cellKind(level.tiles[i]).start || i == start)
                    continue;
                const int line = view.lineOf(offsets[i]);
                if (first >= 0 && line != firstLine) {
                    report(false, first, text + timesOnLine(times));
                    times = 0;
                }
                if (times++ == 0) {
                    first = offsets[i];
                    firstLine = line;
                }
            }
            if (times > 0)
                report(false, first, text + timesOnLine(times));
        }
        if (exits == 0)
            report(true, -1, "no exit 'E': the level cannot be finished");
        if (starts > 0 && exits > 0 && !exitReachable(startColumn, startRow))
            report(true, view.cells()[start],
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
        if (view.rowEnd() < 0)
            return;
        const long boardEnd = view.boardEnd();
        const std::vector<ByteSpan>& rows = view.rows();
        bool emptyReported = false;
        for (size_t r = 0; r < rows.size(); ++r) {
            long from = rows[r].from, to = rows[r].to;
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
                       "line " + std::to_string(view.lineOf(firstCell)) + " has " + std::to_string(cells) + " cell" +
                           (cells == 1 ? "" : "s") + ", the first line " + std::to_string(level.width) +
                           ": every cell after it moves to another place on the board" +
                           (cells < level.width ? " (a tab or blank typed in place of a cell?)" : ""));
        }
        // Cell bytes after the last line end but before "@" make no row.
        for (long i = view.tail().from; i < boardEnd; ++i)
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
        const long boardEnd = view.boardEnd();
        const std::vector<long>& offsets = view.cells();
        if (boardEnd >= static_cast<long>(bytes.size()) || offsets.empty() ||
            (offsets.back() >= 0 && offsets.back() < boardEnd))
            return;
        long taken = 0;
        for (long offset : offsets)
            taken += offset >= 0 && offset < boardEnd;
        report(true, boardEnd,
               "the board runs into the \"@\" part: its lines hold " + std::to_string(taken) + " cells, " +
                   std::to_string(level.width) + " x " + std::to_string(level.height) + " = " +
                   std::to_string(offsets.size()) + " needed, so the rest are taken from the time limit and title");
    }

    // "line L column C", the place of a byte as the messages count it.
    std::string placeText(long offset) const
    {
        const FilePlace at = view.place(offset);
        return "line " + std::to_string(at.line) + " column " + std::to_string(at.column);
    }

    // Once for each byte that is no cell character on each line it is on.
    void checkCells()
    {
        long first[256], times[256] = {};
        std::vector<unsigned char> found;
        auto reportLine = [&]() {
            for (unsigned char c : found) {
                report(false, first[c],
                       showByte(c) + " is not a cell character: its cell plays as floor" + timesOnLine(times[c]));
                times[c] = 0;
            }
            found.clear();
        };
        const long boardEnd = view.boardEnd();
        const std::vector<long>& starts = view.lineStarts();
        for (size_t l = 0; l < starts.size() && starts[l] < boardEnd; ++l) {
            const long to = l + 1 < starts.size() ? std::min(starts[l + 1], boardEnd) : boardEnd;
            for (long i = starts[l]; i < to; ++i) {
                const unsigned char c = bytes[i];
                if (c > 0x20 && !isCellByte(c) && times[c]++ == 0) {
                    first[c] = i;
                    found.push_back(c);
                }
            }
            reportLine();
        }
    }

    void checkSections()
    {
        const ByteSpan time = view.timeField(), title = view.titleField();
        if (time.from < 0) {
            report(false, -1,
                   "no \"@\" section: the time limit is 10 and the title the file name; end the board with "
                   "\"@TIME@TITLE@\"");
            return;
        }
        checkFieldLength(time, "the time-limit field");
        checkTimeLimit();
        if (title.from < 0)
            return;
        checkFieldLength(title, "the title");
        for (long i = title.from; i < title.to; ++i)
            if (bytes[i] < 0x20 || bytes[i] == 0x7F) {
                std::string what = bytes[i] == '\n' || bytes[i] == '\r' ? "a line end" : showByte(bytes[i]);
                report(false, i,
                       "the title holds " + what + ", which the status line cannot show" +
                           (view.titleClosed() ? "" : "; close the title with \"@\""));
                break;
            }
        checkStatusWidth();
    }

    // The game cuts a longer field.
    void checkFieldLength(ByteSpan field, const char* what)
    {
        if (field.to - field.from > MAX_FIELD_BYTES)
            report(true, field.from,
                   std::string(what) + " is " + std::to_string(field.to - field.from) + " bytes long, more than " +
                       std::to_string(MAX_FIELD_BYTES));
    }

    // The game reads the field's first bytes with strtol: blanks and a sign,
    // then digits up to the first other byte; no digits give 0.
    void checkTimeLimit()
    {
        const ByteSpan time = view.timeField();
        const long end = std::min(time.to, time.from + MAX_FIELD_BYTES);
        const std::string field(bytes.begin() + time.from, bytes.begin() + end);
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
            report(false, time.from,
                   (from == to ? std::string("the time-limit field is empty")
                               : "the time limit " + quoted(field.substr(from, to - from)) + " is not a whole number") +
                       ": the game reads it as " + std::to_string(level.timeLimit));
        errno = 0;
        const long long read = std::strtoll(field.c_str(), nullptr, 10);
        if (errno == ERANGE || read != level.timeLimit)
            report(false, time.from,
                   "the time limit " + quoted(field.substr(from, to - from)) + " is beyond " +
                       std::to_string(level.timeLimit < 0 ? -MAX_TIME_LIMIT : MAX_TIME_LIMIT) +
                       " s: the game reads it as " + std::to_string(level.timeLimit));
        if (level.timeLimit <= 0)
            report(false, time.from,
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
            report(false, view.titleField().from,
                   "the status line \"" + terminalText(line) + "\" is " + std::to_string(width) +
                       " pixels wide and runs " + std::to_string(end - FRAME_W) +
                       " pixels past the right edge of the screen");
    }
};

} // namespace

int checkLevelBytes(const std::vector<unsigned char>& bytes, const char* path, const LevelCheckOptions& options,
                    std::string* out)
{
    return Checker(path, bytes, options, out).run();
}

int checkLevelFile(const char* path, const LevelCheckOptions& options, std::string* out)
{
    // Opened once, as the game opens level files; then the bytes are checked.
    std::vector<unsigned char> bytes;
    std::string why;
    bool refused = false;
    std::FILE* file = openLevelFile(path, &why, &refused);
    const bool read = file && readLevelBytes(file, bytes, &why);
    if (file)
        std::fclose(file);
    if (!read)
        return Checker(path, bytes, options, out).unreadable(why);
    return checkLevelBytes(bytes, path, options, out);
}
