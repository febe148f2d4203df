// Runs a built tool as a level maker does, through the emulator of a cross
// build when there is one, and keeps its exit status and output.
#ifndef ROLLAWAY_TESTS_TOOL_RUN_H
#define ROLLAWAY_TESTS_TOOL_RUN_H

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "level_fixture.h"

struct ToolRun {
    int status;
    std::string output;
};

// Standard output, and standard error after it unless `withErrors` is false.
// `front` goes before the command (variables, a time bound).
inline ToolRun runTool(const char* tool, const std::string& arguments, bool withErrors = true,
                       const std::string& front = "")
{
    const std::string command = front + std::string(ROLLAWAY_RUN_PREFIX ROLLAWAY_BINARY_DIR "/") + tool + " " +
        arguments + (withErrors ? " 2>&1" : " 2>/dev/null");
    ToolRun result{-1, ""};
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char chunk[512];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        result.output.append(chunk, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A throwaway folder for the level files a tool is run on; write() gives
// the file's full path for the command line.
class ToolFolder : public LevelFolder {
protected:
    std::string write(const std::string& name, const std::string& bytes)
    {
        writeFile(name, bytes);
        return folder + "/" + name;
    }
};

#endif
