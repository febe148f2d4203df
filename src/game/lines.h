// The texts of the lines the frame shows, formatted in one place so that the
// tools that measure or print them say exactly what the game draws. Inline,
// as they were when the frame wrote them itself.
#ifndef ROLLAWAY_LINES_H
#define ROLLAWAY_LINES_H

#include <cstddef>
#include <cstdio>

// Room for one shown line; snprintf cuts a longer one (a long title, say)
// here, on the screen as in the tools.
const int LINE_BYTES = 80;

// The status lines at the top left: "'TITLE', time limit:Ns", "Score:N" and
// "Time:N", the whole seconds left.
inline void formatTitleLine(char* line, std::size_t size, const char* title, int timeLimit)
{
    std::snprintf(line, size, "'%s', time limit:%ds", title, timeLimit);
}

inline void formatScoreLine(char* line, std::size_t size, int score)
{
    std::snprintf(line, size, "Score:%d", score);
}

inline void formatTimeLeftLine(char* line, std::size_t size, int secondsLeft)
{
    std::snprintf(line, size, "Time:%d", secondsLeft);
}

// The results of a finished level: "Time:S.SSs Bonus:N" and "Coins:N%".
inline void formatResultTimeLine(char* line, std::size_t size, float seconds, int bonus)
{
    std::snprintf(line, size, "Time:%0.2fs Bonus:%d", static_cast<double>(seconds), bonus);
}

inline void formatCoinsLine(char* line, std::size_t size, int percent)
{
    std::snprintf(line, size, "Coins:%d%%", percent);
}

#endif
