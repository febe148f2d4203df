#include "desktop_datafolder.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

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
        const std::string self = thisProgramPath();
        if (!self.empty())
            folder = dataFolderBeside(self);
    }
    return folder.empty() ? nullptr : folder.c_str();
}

const std::vector<std::string>& imageFolders()
{
    static std::vector<std::string> folders;
    static bool looked = false;
    if (!looked) {
        looked = true;
        const char* installed = installedDataFolder();
        folders = imageFoldersOfThisProgram(installed ? installed : "");
    }
    return folders;
}

const char* imagesFolder()
{
    static std::string folder;
    static bool looked = false;
    if (!looked) {
        looked = true;
        folder = firstFolderWithImages(imageFolders());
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
