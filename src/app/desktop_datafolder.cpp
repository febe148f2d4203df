#include "desktop_datafolder.h"

#include <climits>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

// The install rules put the game and its data this far apart.
#ifndef ROLLAWAY_DATA_FROM_GAME
#define ROLLAWAY_DATA_FROM_GAME "../share/games/rollaway"
#endif

std::string dataFolderBeside(const std::string& programPath)
{
    size_t slash = programPath.rfind('/');
    if (slash == std::string::npos)
        return "";
    std::string folder = programPath.substr(0, slash + 1) + ROLLAWAY_DATA_FROM_GAME;
    // Level 0 is what the game cannot start without; a folder without it is
    // someone else's.
    struct stat level;
    if (stat((folder + "/level0.txt").c_str(), &level) != 0 || !S_ISREG(level.st_mode))
        return "";
    char resolved[PATH_MAX];
    return realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
}

const char* installedDataFolder()
{
    static std::string folder;
    static bool looked = false;
    if (!looked) {
        looked = true;
        char self[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n > 0) {
            self[n] = '\0';
            folder = dataFolderBeside(self);
        }
    }
    return folder.empty() ? nullptr : folder.c_str();
}
