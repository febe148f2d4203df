// Reading a file the game did not write this instant: a level file, the
// records, a run, a kept run, an input script. Any of them may be something
// else put in its place (a FIFO no one writes to, a link to /dev/zero, a
// folder, a file of gigabytes), so each is opened one way: only a regular
// file or a link to one, of at most the bytes such a file may hold, opened
// once without waiting; anything else is refused with what it is.
#ifndef ROLLAWAY_GUARDEDFILE_H
#define ROLLAWAY_GUARDEDFILE_H

#include <cstdio>
#include <string>

// What a kind of file may be: its most bytes, and its name as the refusal
// says it ("4200449 bytes, more than the 4200448 a level file may hold").
struct FileLimit {
    long long most;
    const char* holds;
};

// Why a file of this many bytes is more than limit allows; empty when it is not.
std::string sizeRefusal(long long bytes, const FileLimit& limit);

// Opens path for reading: looked at before it is opened (opening a device
// may do something of its own), opened with O_NONBLOCK (a FIFO put in its
// place since cannot make open() wait), looked at again on the descriptor
// and O_NONBLOCK cleared. On failure returns nullptr with the reason in
// *why: the system's when the file cannot be opened (*refused false, errno
// kept: ENOENT for a missing one), else what the file is instead (*refused
// true). overLimitToo: a regular file over the limit is opened as well, for
// a reader that keeps what it can of it (*refused stays false, *why says
// how large it is); else it is refused.
std::FILE* openGuardedFile(const char* path, const FileLimit& limit, std::string* why, bool* refused,
                           bool overLimitToo = false);

// Reads an open file from where it is, at most limit.most bytes. False
// with the reason in *why when it cannot be read, or when it holds more
// (a file grown since it was opened): bytes then holds the first
// limit.most of them and *longer is true.
bool readGuardedBytes(std::FILE* file, const FileLimit& limit, std::string& bytes, std::string* why,
                      bool* longer = nullptr);

// What became of reading a file whole.
enum GuardedRead {
    GUARDED_READ,    // bytes holds it all
    GUARDED_MISSING, // no such file (ENOENT)
    GUARDED_FAILED,  // refused, or cannot be opened or read: *why says why
    GUARDED_LONGER,  // with overLimitToo: bytes holds its first limit.most bytes, *why says how large it is
};

// Opens (openGuardedFile), reads and closes the file at path.
GuardedRead readGuardedFile(const char* path, const FileLimit& limit, std::string& bytes, std::string* why,
                            bool overLimitToo = false);

// Opens path for writing a file the game or a tool makes (made when
// missing, else emptied), without waiting: a FIFO or a folder in its place
// is refused with what it is, as a reader refuses it; a device (/dev/null)
// may be written. nullptr with the reason in *why.
std::FILE* openOutputFile(const char* path, std::string* why);
// Why openOutputFile would refuse what is at path now; empty when it would
// not (nothing there, a regular file, a device): for a tool that should say
// so before its work rather than after it.
std::string outputRefusal(const char* path);

#endif
