#include "guardedfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why a file of this kind is not read; empty for a regular file.
std::string kindRefusal(const struct stat& info)
{
    if (S_ISDIR(info.st_mode))
        return std::strerror(EISDIR);
    if (S_ISFIFO(info.st_mode))
        return "a FIFO (named pipe), not a regular file";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return "a device, not a regular file";
    if (S_ISSOCK(info.st_mode))
        return "a socket, not a regular file";
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    return "";
}

std::FILE* cannotOpen(std::string* why)
{
    const int error = errno;
    *why = std::strerror(error);
    errno = error;
    return nullptr;
}

std::FILE* closeAndFail(int fd, std::string* why, bool systemError)
{
    const int error = errno;
    if (systemError)
        *why = std::strerror(error);
    close(fd);
    errno = error;
    return nullptr;
}

// The file as opened, or nullptr with *refused set when it is not what a
// reader takes (overLimit: a regular file over the limit is taken too).
bool acceptable(const struct stat& info, const FileLimit& limit, bool overLimitToo, std::string* why)
{
    *why = kindRefusal(info);
    if (!why->empty())
        return false;
    *why = sizeRefusal(static_cast<long long>(info.st_size), limit);
    return why->empty() || overLimitToo;
}

} // namespace

std::string sizeRefusal(long long bytes, const FileLimit& limit)
{
    if (bytes > limit.most)
        return std::to_string(bytes) + " bytes, more than the " + std::to_string(limit.most) + " " + limit.holds +
            " may hold";
    return "";
}

std::FILE* openGuardedFile(const char* path, const FileLimit& limit, std::string* why, bool* refused, bool overLimitToo)
{
    *refused = false;
    struct stat info;
    if (stat(path, &info) != 0)
        return cannotOpen(why);
    if (!acceptable(info, limit, overLimitToo, why)) {
        *refused = true;
        return nullptr;
    }
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return cannotOpen(why);
    // What counts is the file that was opened: another may have taken the
    // name's place since.
    if (fstat(fd, &info) != 0)
        return closeAndFail(fd, why, true);
    if (!acceptable(info, limit, overLimitToo, why)) {
        *refused = true;
        return closeAndFail(fd, why, false);
    }
    // Reads of a regular file never wait; cleared all the same, so that the
    // stream reads as any other.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return closeAndFail(fd, why, true);
    std::FILE* file = fdopen(fd, "rb");
    if (!file)
        return closeAndFail(fd, why, true);
    return file;
}

bool readGuardedBytes(std::FILE* file, const FileLimit& limit, std::string& bytes, std::string* why, bool* longer)
{
    if (longer)
        *longer = false;
    const size_t most = static_cast<size_t>(limit.most);
    const size_t chunk = 65536;
    bytes.clear();
    size_t n;
    // One byte more than the limit tells a file grown past it.
    do {
        const size_t had = bytes.size();
        const size_t room = most + 1 - had < chunk ? most + 1 - had : chunk;
        bytes.resize(had + room);
        n = std::fread(&bytes[had], 1, room, file);
        bytes.resize(had + n);
    } while (n > 0 && bytes.size() <= most);
    if (std::ferror(file)) {
        *why = std::strerror(errno);
        bytes.clear();
        return false;
    }
    if (bytes.size() > most) {
        bytes.resize(most);
        *why = "the file is longer than the " + std::to_string(limit.most) + " bytes " + limit.holds + " may hold";
        if (longer)
            *longer = true;
        return false;
    }
    return true;
}

GuardedRead readGuardedFile(const char* path, const FileLimit& limit, std::string& bytes, std::string* why,
                            bool overLimitToo)
{
    bytes.clear();
    bool refused = false;
    std::FILE* file = openGuardedFile(path, limit, why, &refused, overLimitToo);
    if (!file)
        return !refused && errno == ENOENT ? GUARDED_MISSING : GUARDED_FAILED;
    // Over the limit when opened: how large it was is the reason.
    const std::string opened = *why;
    bool longer = false;
    const bool whole = readGuardedBytes(file, limit, bytes, why, &longer);
    std::fclose(file);
    if (whole && opened.empty())
        return GUARDED_READ;
    if (!longer && !whole)
        return GUARDED_FAILED;
    if (!opened.empty())
        *why = opened;
    if (!overLimitToo) {
        bytes.clear();
        return GUARDED_FAILED;
    }
    return GUARDED_LONGER;
}

namespace {

// What openOutputFile writes into: a regular file, or a device.
std::string outputKindRefusal(const struct stat& info)
{
    return S_ISREG(info.st_mode) || S_ISCHR(info.st_mode) ? "" : kindRefusal(info);
}

} // namespace

std::string outputRefusal(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 ? outputKindRefusal(info) : "";
}

std::FILE* openOutputFile(const char* path, std::string* why)
{
    *why = outputRefusal(path);
    if (!why->empty())
        return nullptr;
    // A FIFO put in its place since: open() fails at once (ENXIO) when no
    // one reads it, rather than waiting for a reader.
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        return cannotOpen(why);
    struct stat info;
    if (fstat(fd, &info) != 0)
        return closeAndFail(fd, why, true);
    *why = outputKindRefusal(info);
    if (!why->empty())
        return closeAndFail(fd, why, false);
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return closeAndFail(fd, why, true);
    std::FILE* file = fdopen(fd, "wb");
    if (!file)
        return closeAndFail(fd, why, true);
    return file;
}
