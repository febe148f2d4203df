#include "handset.h"

#include <unistd.h>

#include "desktop_datafolder.h"

ZApplication::ZApplication(int& argc, char** argv, int type)
{
    (void)argc;
    (void)argv;
    (void)type;
    // Stand-in until the desktop options take this over: a game started
    // away from its files plays the data installed beside it.
    if (access("level0.txt", F_OK) != 0) {
        if (const char* folder = installedDataFolder())
            (void)chdir(folder);
    }
}

ZApplication::~ZApplication() {}
