// Things put where a level file should be that are no level files: the game
// and the level tools refuse each at once, with what it is, instead of
// waiting on it or reading it without end.
#ifndef ROLLAWAY_TESTS_HOSTILE_FILES_H
#define ROLLAWAY_TESTS_HOSTILE_FILES_H

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "level/level.h"
#include "tool_run.h"

struct HostileFile {
    const char* name;
    std::string path;
    std::string why; // what the refusal says, after "cannot read the file: "
};

// A tool given one of them must have ended well within this; one that waits
// or reads on is stopped here and fails with status 124.
const char* const HOSTILE_BOUND = "timeout -k 5 60 ";
const int TIMED_OUT = 124;

// Makes them in `folder`; the devices are the machine's own.
inline std::vector<HostileFile> makeHostileFiles(const std::string& folder)
{
    const std::string fifo = folder + "/fifo.txt", dir = folder + "/folder.txt", big = folder + "/big.txt";
    const std::string zeroLink = folder + "/zero-link.txt", fifoLink = folder + "/fifo-link.txt";
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(mkdir(dir.c_str(), 0700), 0);
    // One byte over the limit, all of it a hole: nothing is written.
    std::FILE* file = std::fopen(big.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file) {
        EXPECT_EQ(ftruncate(fileno(file), MAX_LEVEL_FILE_BYTES + 1), 0);
        std::fclose(file);
    }
    EXPECT_EQ(symlink("/dev/zero", zeroLink.c_str()), 0);
    EXPECT_EQ(symlink(fifo.c_str(), fifoLink.c_str()), 0);
    const std::string fifoWhy = "a FIFO (named pipe), not a regular file", device = "a device, not a regular file";
    return {
        {"a FIFO no one writes to", fifo, fifoWhy},
        {"/dev/zero", "/dev/zero", device},
        {"/dev/urandom", "/dev/urandom", device},
        {"a folder", dir, "Is a directory"},
        {"one byte over the limit", big,
         std::to_string(MAX_LEVEL_FILE_BYTES + 1) + " bytes, more than the " + std::to_string(MAX_LEVEL_FILE_BYTES) +
             " a level file may hold"},
        {"a link to /dev/zero", zeroLink, device},
        {"a link to a FIFO", fifoLink, fifoWhy},
    };
}

// A regular file of exactly the limit, every byte 'x': it is read, and its
// first line is too long for a board.
inline std::string makeFileAtTheLimit(const std::string& folder)
{
    const std::string path = folder + "/at-limit.txt";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file) {
        const std::string bytes(static_cast<size_t>(MAX_LEVEL_FILE_BYTES), 'x');
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

const char* const TOO_WIDE = "the first line is longer than 4194304 cells";

#endif
