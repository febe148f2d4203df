#include "browser_levelcheck.h"

#include <cstdio>
#include <string>

#include "../level/levelcheck.h"

void printLevelCheck(const char* path)
{
    // The page checks one level at a time: what levelcheck says of a set of
    // files (a gap in their numbers) has no place here. The status line is
    // measured in the font the game shows it in, as the game measured it.
    LevelCheckOptions options;
    options.quiet = true;
    options.font = gameFontMetrics();
    std::string out;
    checkLevelFile(path, options, &out);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}
