// Input scripts that finish a level: which arrow keys are held over time.
// The format is told in tests/solutions/README.md:
//
//   # comment
//   <ms> <keys>      keys held from <ms> after play begins; keys is "-" or
//                    any of L R U D (left, right, up, down)
//
// Written by levelsolve, read by snapshot and the tests. Header-only, as
// every file of tools/ is a program of its own.
#ifndef ROLLAWAY_INPUT_SCRIPT_H
#define ROLLAWAY_INPUT_SCRIPT_H

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/game.h"
#include "level/guardedfile.h"
#include "level/terminaltext.h"

// The most bytes of a script: a line for every step of the longest run the
// game records is a small part of it.
const FileLimit SCRIPT_FILE_LIMIT = {16L << 20, "an input script"};

struct SolutionMove {
    int ms; // time since play began at which these keys are held
    bool left, right, up, down;
};

// Reads a script. Returns false with a message in *error when the file
// cannot be read, a line is malformed or the times do not increase. Lines
// may be of any length.
inline bool readSolution(const char* path, std::vector<SolutionMove>& moves, std::string* error)
{
    moves.clear();
    // Read as every file the game did not write is read: a FIFO or a device
    // in its place is refused, not waited on or read without end.
    std::string bytes, why;
    switch (readGuardedFile(path, SCRIPT_FILE_LIMIT, bytes, &why)) {
    case GUARDED_READ: break;
    case GUARDED_MISSING: *error = std::string("cannot open ") + path + ": " + why; return false;
    default: *error = std::string("cannot read ") + path + ": " + why; return false;
    }
    std::string text;
    int number = 0;
    bool ok = true;
    size_t at = 0;
    while (ok && at < bytes.size()) {
        const size_t lineEnd = std::min(bytes.find('\n', at), bytes.size());
        text.assign(bytes, at, lineEnd - at);
        at = lineEnd + 1;
        ++number;
        const char* p = text.c_str();
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '#' || *p == '\r' || *p == '\0')
            continue;
        const char* start = p;
        char* end = nullptr;
        long ms = std::strtol(start, &end, 10);
        SolutionMove move{static_cast<int>(ms), false, false, false, false};
        p = end;
        while (*p == ' ' || *p == '\t')
            ++p;
        bool any = false, none = false;
        for (; *p && *p != '\r' && *p != ' ' && *p != '\t' && *p != '#'; ++p) {
            any = true;
            switch (*p) {
            case 'L': move.left = true; break;
            case 'R': move.right = true; break;
            case 'U': move.up = true; break;
            case 'D': move.down = true; break;
            case '-': none = true; break;
            default: ok = false; break;
            }
        }
        while (*p == ' ' || *p == '\t')
            ++p;
        bool rest = *p != '\0' && *p != '\r' && *p != '#';
        if (rest || end == start || ms < 0 || ms > 2147483647L || !any ||
            (none && (move.left || move.right || move.up || move.down)) || (!moves.empty() && ms <= moves.back().ms))
            ok = false;
        if (!ok)
            *error = std::string(path) + ":" + std::to_string(number) + ": expected \"<ms> <keys>\" with rising times";
        else
            moves.push_back(move);
    }
    return ok;
}

// A text for the script's comment line, whatever bytes it holds: each
// control byte (a line end, say) and each backslash written as \xNN, so
// that the comment stays one line and a script shown on a terminal does
// nothing to it.
inline std::string scriptCommentText(const char* text)
{
    return terminalText(text);
}

// The keys of a script line: "-" for none, else the held ones in L R U D order.
inline std::string scriptKeys(bool left, bool right, bool up, bool down)
{
    std::string text;
    if (left)
        text += 'L';
    if (right)
        text += 'R';
    if (up)
        text += 'U';
    if (down)
        text += 'D';
    return text.empty() ? "-" : text;
}

// The first line, which records what the script does; the tests hold the
// level to its time and coins. One line, whatever the name and title hold.
inline void writeScriptRecord(std::FILE* out, const char* fileName, const char* title, int timeLimit, int exitMs,
                              int coinsTaken, int coinCount)
{
    std::fprintf(out, "# %s \"%s\" (time limit %d s): reaches the exit %d ms into play, taking %d of %d coins.\n",
                 scriptCommentText(fileName).c_str(), scriptCommentText(title).c_str(), timeLimit, exitMs, coinsTaken,
                 coinCount);
}

// One line: the keys held from `ms` after play begins.
inline void writeScriptMove(std::FILE* out, int ms, bool left, bool right, bool up, bool down)
{
    std::fprintf(out, "%d %s\n", ms, scriptKeys(left, right, up, down).c_str());
}

// Sets the game's four key flags to what the script holds at `ms` after play
// began (nothing before its first line).
inline void holdSolutionKeys(const std::vector<SolutionMove>& moves, int ms)
{
    const SolutionMove* held = nullptr;
    for (const SolutionMove& move : moves) {
        if (move.ms > ms)
            break;
        held = &move;
    }
    game.keyLeft = held && held->left;
    game.keyRight = held && held->right;
    game.keyUp = held && held->up;
    game.keyDown = held && held->down;
}

#endif
