#include "desktop_datafolder.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

// The install rules put the game and its data this far apart.
#ifndef ROLLAWAY_DATA_FROM_GAME
#define ROLLAWAY_DATA_FROM_GAME "../share/games/rollaway"
#endif

std::string dataFolderBeside(const std::string& programPath)
{
    size_t slash = programPath.rfind('/');
    if (slash == std::string::npos)
        return "";
    std::string folder = programPath.substr(0, slash + 1) + ROLLAWAY_DATA_FROM_GAME;
    // Level 0 is what the game cannot start without; a folder without it is
    // someone else's.
    struct stat level;
    if (stat((folder + "/level0.txt").c_str(), &level) != 0 || !S_ISREG(level.st_mode))
        return "";
    char resolved[PATH_MAX];
    return realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
}

namespace {

std::string programPath()
{
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "";
    self[n] = '\0';
    return self;
}

// What makeLevelFileFolder made, for the exit handler.
char madeFolder[PATH_MAX];
char madeLink[PATH_MAX];

void removeLevelFileFolder()
{
    if (madeLink[0])
        unlink(madeLink);
    if (madeFolder[0])
        rmdir(madeFolder);
    madeLink[0] = madeFolder[0] = '\0';
}

// A closed terminal, Ctrl+C, Ctrl+\ (quit), a kill, a reader gone from the other
// end of standard error: each ends the game at once, so the folder goes
// first (unlink and rmdir may be called here), then the signal does what it
// would have done.
const int ENDING_SIGNALS[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM};

void removeAndEnd(int signal)
{
    removeLevelFileFolder();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void removeOnEndingSignals()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = removeAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signal : ENDING_SIGNALS)
        sigaddset(&action.sa_mask, signal);
    for (int signal : ENDING_SIGNALS)
        sigaction(signal, &action, nullptr);
}

} // namespace

const char* installedDataFolder()
{
    static std::string folder;
    static bool looked = false;
    if (!looked) {
        looked = true;
        const std::string self = programPath();
        if (!self.empty())
            folder = dataFolderBeside(self);
    }
    return folder.empty() ? nullptr : folder.c_str();
}

bool holdsImages(const std::string& folder)
{
    for (const char* name : {"texture17.bmp", "tiles2.bmp", "font.bmp"})
        if (access((folder + "/" + name).c_str(), R_OK) != 0)
            return false;
    return true;
}

std::vector<std::string> imageFoldersFor(const std::string& programPath, const std::string& installed,
                                         const std::string& buildFolder, const std::string& sourceData)
{
    std::vector<std::string> folders;
    if (!installed.empty())
        folders.push_back(installed);
    const size_t slash = programPath.rfind('/');
    if (slash == std::string::npos)
        return folders;
    const std::string programFolder = programPath.substr(0, slash);
    folders.push_back(programFolder + "/../data");
    // Only the build's own program knows where its source is: a copy
    // installed anywhere else is on its own.
    char here[PATH_MAX];
    char build[PATH_MAX];
    if (!buildFolder.empty() && !sourceData.empty() && realpath(programFolder.c_str(), here) &&
        realpath(buildFolder.c_str(), build) && std::strcmp(here, build) == 0)
        folders.push_back(sourceData);
    return folders;
}

const std::vector<std::string>& imageFolders()
{
    static std::vector<std::string> folders;
    static bool looked = false;
    if (!looked) {
        looked = true;
        const char* installed = installedDataFolder();
        // Compiled in for the build tree's program (cmake/Install.cmake).
#if defined(ROLLAWAY_BUILD_FOLDER) && defined(ROLLAWAY_SOURCE_DATA)
        const std::string buildFolder = ROLLAWAY_BUILD_FOLDER;
        const std::string sourceData = ROLLAWAY_SOURCE_DATA;
#else
        const std::string buildFolder;
        const std::string sourceData;
#endif
        folders = imageFoldersFor(programPath(), installed ? installed : "", buildFolder, sourceData);
    }
    return folders;
}

const char* imagesFolder()
{
    static std::string folder;
    static bool looked = false;
    if (!looked) {
        looked = true;
        char resolved[PATH_MAX];
        for (const std::string& candidate : imageFolders())
            if (holdsImages(candidate) && realpath(candidate.c_str(), resolved)) {
                folder = resolved;
                break;
            }
    }
    return folder.empty() ? nullptr : folder.c_str();
}

std::string makeLevelFileFolder(const std::string& levelPath, std::string* error)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    // The game changes folder before it ends: a relative TMPDIR is taken
    // from where it started.
    if (base[0] != '/') {
        char here[PATH_MAX];
        if (!getcwd(here, sizeof here)) {
            *error = std::string("cannot tell the working folder for TMPDIR '") + base + "': " + std::strerror(errno);
            return "";
        }
        base = std::string(here) + "/" + base;
    }
    std::string pattern = base + "/rollaway-level.XXXXXX";
    if (pattern.size() + 12 >= sizeof madeFolder) {
        *error = "the temporary folder's name is too long";
        return "";
    }
    std::strcpy(madeFolder, pattern.c_str());
    if (!mkdtemp(madeFolder)) {
        *error = std::string("cannot make a temporary folder ") + pattern + ": " + std::strerror(errno);
        madeFolder[0] = '\0';
        return "";
    }
    std::atexit(removeLevelFileFolder);
    removeOnEndingSignals();
    const std::string link = std::string(madeFolder) + "/level0.txt";
    if (symlink(levelPath.c_str(), link.c_str()) != 0) {
        *error = std::string("cannot make ") + link + ": " + std::strerror(errno);
        removeLevelFileFolder();
        return "";
    }
    std::strcpy(madeLink, link.c_str());
    return madeFolder;
}
