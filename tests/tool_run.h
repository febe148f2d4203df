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
// driver), run in the background with its standard output and error
// together in a file, watched and stopped by the test.
class RunningTool {
public:
    // `front` goes before the command (cd, variables); the tool is exec'd,
    // so that a signal to it is the tool's alone to handle.
    RunningTool(const char* tool, const std::string& arguments, const std::string& front = "")
    {
        const std::string command =
            front + "exec " + std::string(ROLLAWAY_RUN_PREFIX ROLLAWAY_BINARY_DIR "/") + tool + " " + arguments;
        out = mkstemp(name);
        if (out < 0)
            return;
        child = fork();
        if (child == 0) {
            setpgid(0, 0);
            dup2(out, 1);
            dup2(out, 2);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (child > 0)
            setpgid(child, child);
    }

    ~RunningTool()
    {
        stop(SIGKILL);
        if (out >= 0) {
            close(out);
            unlink(name);
        }
    }

    std::string output() const
    {
        std::string text;
        char chunk[4096];
        ssize_t n;
        for (off_t at = 0; out >= 0 && (n = pread(out, chunk, sizeof chunk, at)) > 0; at += n)
            text.append(chunk, static_cast<size_t>(n));
        return text;
    }

    // Waits up to `seconds` for `seen` to hold of its output; false when it
    // did not (or the tool ended first).
    bool waitFor(const std::function<bool(const std::string& output)>& seen, int seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            if (seen(output()))
                return true;
            if (ended() || std::chrono::steady_clock::now() >= deadline)
                return seen(output());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    bool waitFor(const std::string& text, int seconds)
    {
        return waitFor([&](const std::string& said) { return said.find(text) != std::string::npos; }, seconds);
    }

    bool ended()
    {
        if (!done && child > 0 && waitpid(child, &status, WNOHANG) == child)
            done = true;
        return done || child <= 0;
    }

    // Sends `signal` unless it has ended, and waits for its end: `seconds`
    // at most, then it is killed. How it ended (128 + the signal for one).
    int stop(int signal = SIGTERM, int seconds = 30)
    {
        if (!ended()) {
            kill(-child, signal);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
            while (!ended() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!ended()) {
                kill(-child, SIGKILL);
                waitpid(child, &status, 0);
                done = true;
            }
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    char name[40] = "/tmp/rollaway-tool-output-XXXXXX";
    int out = -1;
    pid_t child = -1;
    int status = 0;
    bool done = false;
};

// Runs the tool until its output holds `awaited` (or `seen` says what it
// has done is there), then stops it with `stop` (SIGKILL: as by a crash);
// status TIMED_OUT_WAITING when that did not come within `seconds` (nor did
// the tool end by itself), else how it ended.
const int TIMED_OUT_WAITING = 124;
inline ToolRun runToolUntil(const char* tool, const std::string& arguments,
                            const std::function<bool(const std::string& output)>& seen, int seconds,
                            const std::string& front = "", int stop = SIGTERM)
{
    RunningTool running(tool, arguments, front);
    const bool came = running.waitFor(seen, seconds);
    const bool byItself = running.ended();
    ToolRun result{running.stop(stop), ""};
    result.output = running.output();
    if (!came && !byItself)
        result.status = TIMED_OUT_WAITING;
    return result;
}
inline ToolRun runToolUntil(const char* tool, const std::string& arguments, const std::string& awaited, int seconds,
                            const std::string& front = "")
{
    return runToolUntil(
        tool, arguments, [&](const std::string& output) { return output.find(awaited) != std::string::npos; }, seconds,
        front);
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
