// Runs a built tool as a level maker does, through the emulator of a cross
// build when there is one, and keeps its exit status and output.
#ifndef ROLLAWAY_TESTS_TOOL_RUN_H
#define ROLLAWAY_TESTS_TOOL_RUN_H

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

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

// A tool that does not end by itself (the game playing on the dummy video
// driver), run until its output (standard output and error together) holds
// `awaited`, then stopped; status TIMED_OUT_WAITING when that did not come
// within `seconds` (nor did the tool end by itself), else how it ended.
const int TIMED_OUT_WAITING = 124;
// The same, until `seen` says what the tool has done is there, then stopped
// with `stop` (SIGKILL: as by a crash).
inline ToolRun runToolUntil(const char* tool, const std::string& arguments,
                            const std::function<bool(const std::string& output)>& seen, int seconds,
                            const std::string& front = "", int stop = SIGTERM);
inline ToolRun runToolUntil(const char* tool, const std::string& arguments, const std::string& awaited, int seconds,
                            const std::string& front = "")
{
    return runToolUntil(
        tool, arguments, [&](const std::string& output) { return output.find(awaited) != std::string::npos; }, seconds,
        front);
}
inline ToolRun runToolUntil(const char* tool, const std::string& arguments,
                            const std::function<bool(const std::string& output)>& seenIt, int seconds,
                            const std::string& front, int stop)
{
    const std::string command =
        front + std::string(ROLLAWAY_RUN_PREFIX ROLLAWAY_BINARY_DIR "/") + tool + " " + arguments + " 2>&1";
    ToolRun result{-1, ""};
    char name[] = "/tmp/rollaway-tool-output-XXXXXX";
    const int out = mkstemp(name);
    if (out < 0)
        return result;
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        dup2(out, 1);
        dup2(out, 2);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(child, child);
    auto readOutput = [&]() {
        result.output.clear();
        char chunk[4096];
        ssize_t n;
        for (off_t at = 0; (n = pread(out, chunk, sizeof chunk, at)) > 0; at += n)
            result.output.append(chunk, static_cast<size_t>(n));
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool seen = false, ended = false;
    int status = 0;
    while (!seen && !ended && std::chrono::steady_clock::now() < deadline) {
        readOutput();
        seen = seenIt(result.output);
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!seen && !ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const bool byItself = ended;
    if (!ended) {
        kill(-child, stop);
        // A game that does not go at SIGTERM within the bound is made to.
        const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!(ended = waitpid(child, &status, WNOHANG) == child) && std::chrono::steady_clock::now() < stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!ended) {
            kill(-child, SIGKILL);
            waitpid(child, &status, 0);
        }
    }
    readOutput();
    close(out);
    unlink(name);
    if (!byItself && !seen)
        result.status = TIMED_OUT_WAITING;
    else
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
