/*
 * Holds the optional hint line, null until something sets it, and prints it to standard error.
 */
#include "hint.h"

#include <cstdio>

const char* missingFileHint = nullptr;

void printMissingFileHint()
{
    if (missingFileHint)
        std::fprintf(stderr, "%s\n", missingFileHint);
}
