// Things put where a file the game reads should be that are no such files
// (a level file, the records, a run, a kept run, an input script): the game
// and the tools refuse each at once, with what it is, instead of waiting on
// it or reading it without end. Every reader is walked with the same table.
#ifndef ROLLAWAY_TESTS_HOSTILE_FILES_H
#define ROLLAWAY_TESTS_HOSTILE_FILES_H

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "level/guardedfile.h"
#include "level/level.h"
#include "tool_run.h"

struct HostileFile {
    std::string name;
    std::string path;
    std::string why;        // what the refusal says, after "cannot read the file: " for a level file
    bool overLimit = false; // a regular file, only larger than the reader's limit
};

// A tool given one of them must have ended well within this; one that waits
// or reads on is stopped here and fails with status 124.
const char* const HOSTILE_BOUND = "timeout -k 5 60 ";
const int TIMED_OUT = 124;

const char* const FIFO_WHY = "a FIFO (named pipe), not a regular file";
const char* const DEVICE_WHY = "a device, not a regular file";
const char* const FOLDER_WHY = "Is a directory";

// Makes them in `folder` (made when missing) for a reader of files of at
// most limit.most bytes; the devices are the machine's own, and each of the
// others is there as itself and behind a link.
inline std::vector<HostileFile> makeHostileFiles(const std::string& folder, const FileLimit& limit = LEVEL_FILE_LIMIT)
{
    mkdir(folder.c_str(), 0700);
    const std::string fifo = folder + "/fifo.txt", dir = folder + "/folder.txt", big = folder + "/big.txt";
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(mkdir(dir.c_str(), 0700), 0);
    // One byte over the limit, all of it a hole: nothing is written.
    std::FILE* file = std::fopen(big.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file) {
        EXPECT_EQ(ftruncate(fileno(file), static_cast<off_t>(limit.most + 1)), 0);
        std::fclose(file);
    }
    const std::string bigWhy = sizeRefusal(limit.most + 1, limit);
    // clang-format off
    std::vector<HostileFile> files = {
        {"a FIFO no one writes to", fifo, FIFO_WHY},
        {"/dev/zero", "/dev/zero", DEVICE_WHY},
        {"/dev/urandom", "/dev/urandom", DEVICE_WHY},
        {"a folder", dir, FOLDER_WHY},
        {"one byte over the limit", big, bigWhy, true},
    };
    // clang-format on
    const size_t plain = files.size();
    for (size_t i = 0; i < plain; ++i) {
        const HostileFile target = files[i];
        const std::string link = folder + "/link-" + std::to_string(i) + ".txt";
        EXPECT_EQ(symlink(target.path.c_str(), link.c_str()), 0);
        files.push_back({"a link to " + target.name, link, target.why, target.overLimit});
    }
    return files;
}

// Puts a hostile file where a reader looks for its file: the one made in
// the folder moved there, a device linked there.
inline void placeHostileFile(const HostileFile& f, const std::string& place)
{
    unlink(place.c_str());
    if (f.path.compare(0, 5, "/dev/") == 0)
        EXPECT_EQ(symlink(f.path.c_str(), place.c_str()), 0) << place;
    else
        EXPECT_EQ(rename(f.path.c_str(), place.c_str()), 0) << f.path << " -> " << place;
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
