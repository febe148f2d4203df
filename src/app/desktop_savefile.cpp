#include "desktop_savefile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <glob.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string describe(const std::string& what, const std::string& path, int error)
{
    return what + " " + path + ": " + std::strerror(error);
}

// Makes folder and every missing parent, new ones private to the user.
bool makeFolders(const std::string& folder)
{
    // Each turn makes one longer prefix: "/home/u/x" gives "/home", "/home/u", then the whole path
    // once no slash is found.
    for (size_t slash = 1; slash != std::string::npos;) {
        slash = folder.find('/', slash + 1);
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST also comes back for a plain file of that name, so the end result must be checked.
    struct stat info;
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool writeAll(int descriptor, const std::string& bytes)
{
    // Tests make a full disk without one: the write fails as it would.
    if (const char* fail = std::getenv("ROLLAWAY_TEST_WRITE_ERROR")) {
        // Values other than "EROFS", even an empty one, act as a full disk.
        errno = std::strcmp(fail, "EROFS") == 0 ? EROFS : ENOSPC;
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(descriptor, bytes.data() + done, bytes.size() - done);
        // A write may be cut short by a signal or take only part of the bytes; the loop carries on
        // from done.
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno, so one is supplied for the caller's message.
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Tests kill the game here, with the new file written and flushed but not
// yet in place: they wait for the marker file, then kill -9.
void stopBeforeRenameForTests()
{
    const char* marker = std::getenv("ROLLAWAY_TEST_STOP_BEFORE_RENAME");
    if (!marker || !*marker)
        return;
    FILE* file = std::fopen(marker, "w");
    if (file)
        std::fclose(file);
    // Waits up to 600 x 0.1 s, a minute, after which the save goes on.
    for (int i = 0; i < 600; ++i)
        usleep(100000);
}

} // namespace

std::string desktopDataFolder()
{
    std::string base;
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            const struct passwd* user = getpwuid(getuid());
            home = user ? user->pw_dir : nullptr;
        }
        if (!home || home[0] != '/')
            return "";
        base = std::string(home) + "/.local/share";
    }
    // "/data//" becomes "/data"; a lone "/" stays and is dropped below, so that the path doesn't
    // start with two slashes.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string folder = (base == "/" ? "" : base) + "/rollaway";
    return makeFolders(folder) ? folder : "";
}

bool saveFileAtomically(const std::string& path, const std::string& bytes, std::string& error)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    // A name of its own for each writer, so that two never write one file.
    std::vector<char> name(path.begin(), path.end());
    const char suffix[] = ".new-XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    const int descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) {
        error = describe("cannot make a new file beside", path, errno);
        return false;
    }
    const std::string temporary = name.data();
    // Locked before its first byte and until it is in place or gone: a new
    // file no save holds is one a save cut off left (removeAbandonedFiles).
    const int holder = dup(descriptor);
    if (holder >= 0)
        flock(holder, LOCK_EX);
    int failure = 0;
    std::string what;
    if (!writeAll(descriptor, bytes)) {
        failure = errno;
        what = "cannot write";
    } else if (fsync(descriptor) != 0) {
        failure = errno;
        what = "cannot flush";
    }
    if (close(descriptor) != 0 && !failure) {
        failure = errno;
        what = "cannot write";
    }
    if (!failure) {
        stopBeforeRenameForTests();
        if (rename(temporary.c_str(), path.c_str()) != 0) {
            failure = errno;
            what = "cannot put in place";
        }
    }
    if (failure) {
        unlink(temporary.c_str());
        if (holder >= 0)
            close(holder);
        error = describe(what, path, failure);
        return false;
    }
    if (holder >= 0)
        close(holder);
    // The rename itself is on disk only once the folder is.
    const int folderDescriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folderDescriptor >= 0) {
        fsync(folderDescriptor);
        close(folderDescriptor);
    }
    return true;
}

void removeAbandonedFiles(const std::string& pattern)
{
    glob_t found;
    if (glob(pattern.c_str(), 0, nullptr, &found) != 0)
        return;
    const std::time_t now = std::time(nullptr);
    for (size_t i = 0; i < found.gl_pathc; ++i) {
        const char* path = found.gl_pathv[i];
        const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        struct stat info;
        // A save holds its new file from before its first byte: one held is
        // being written, and an empty one may be in the instant before.
        const bool abandoned = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
            (info.st_size > 0 || now - info.st_mtime > 60) && flock(descriptor, LOCK_EX | LOCK_NB) == 0;
        if (abandoned)
            unlink(path);
        close(descriptor);
    }
    globfree(&found);
}

bool firstSaveWarning()
{
    static bool warned = false;
    const bool first = !warned;
    warned = true;
    return first;
}

int lockFile(const std::string& path, std::string& error, bool* busy)
{
    if (busy)
        *busy = false;
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        error = describe("cannot open the lock", path, errno);
        return -1;
    }
    // Asked again every few milliseconds, never waited on without end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LOCK_WAIT_MS);
    while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            error = describe("cannot lock", path, errno);
            close(descriptor);
            return -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            error = path + " is held by another game";
            if (busy)
                *busy = true;
            close(descriptor);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return descriptor;
}

void unlockFile(int descriptor)
{
    // Takes the -1 of a failed lockFile, so callers needn't check first.
    if (descriptor < 0)
        return;
    flock(descriptor, LOCK_UN);
    close(descriptor);
}
