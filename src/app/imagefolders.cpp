/*
 * Finds a folder to take the images from by building a list of candidates and testing them in
 * order. The path behind /proc/self/exe is the starting point: dataFolderBeside derives the
 * installed folder from it, imageFoldersFor adds the others, and firstFolderWithImages picks one.
 * toolImagesFolder runs that whole chain. An empty string means "none" between these steps, and no
 * result is cached.
 */
#include "imagefolders.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

// The install rules put the programs and the data this far apart
// (cmake/Install.cmake); Debian's layout for games otherwise.
#ifndef ROLLAWAY_DATA_FROM_GAME
#define ROLLAWAY_DATA_FROM_GAME "../share/games/rollaway"
#endif
#ifndef ROLLAWAY_DATA_FROM_TOOLS
#define ROLLAWAY_DATA_FROM_TOOLS "../share/games/rollaway"
#endif

const char* const GAME_TO_DATA = ROLLAWAY_DATA_FROM_GAME;
const char* const TOOLS_TO_DATA = ROLLAWAY_DATA_FROM_TOOLS;

bool holdsImages(const std::string& folder)
{
    // An empty folder would test the root directory here, which is why imageFoldersFor leaves an
    // empty installed folder out.
    for (const char* name : {"texture17.bmp", "tiles2.bmp", "font.bmp"})
        if (access((folder + "/" + name).c_str(), R_OK) != 0)
            return false;
    return true;
}

std::string thisProgramPath()
{
    char self[PATH_MAX];
    // readlink writes no terminator, so one byte is kept back for it.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "";
    self[n] = '\0';
    return self;
}

std::string dataFolderBeside(const std::string& programPath, const char* fromProgram)
{
    size_t slash = programPath.rfind('/');
    if (slash == std::string::npos)
        return "";
    // The slash is kept: /opt/games/rollaway with ../share/games/rollaway gives
    // /opt/games/../share/games/rollaway, which realpath below shortens to
    // /opt/share/games/rollaway.
    std::string folder = programPath.substr(0, slash + 1) + fromProgram;
    // Level 0 is what the game cannot start without; a folder without it is
    // someone else's.
    struct stat level;
    if (stat((folder + "/level0.txt").c_str(), &level) != 0 || !S_ISREG(level.st_mode))
        return "";
    char resolved[PATH_MAX];
    return realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
}

std::vector<std::string> imageFoldersFor(const std::string& programPath, const std::string& installed,
                                         const std::string& buildFolder, const std::string& sourceData)
{
    std::vector<std::string> folders;
    if (!installed.empty())
        folders.push_back(installed);
    // Without a slash, as when the program's path is unknown, only the installed folder can be
    // offered.
    const size_t slash = programPath.rfind('/');
    if (slash == std::string::npos)
        return folders;
    const std::string programFolder = programPath.substr(0, slash);
    folders.push_back(programFolder + "/../data");
    // Only the build's own program knows where its source is: a copy
    // installed anywhere else is on its own.
    char here[PATH_MAX];
    char build[PATH_MAX];
    // Both sides are resolved first, so that symbolic links or ".." cannot make one folder look
    // like two. realpath fails for a folder that does not exist, which also leaves the source data
    // out.
    if (!buildFolder.empty() && !sourceData.empty() && realpath(programFolder.c_str(), here) &&
        realpath(buildFolder.c_str(), build) && std::strcmp(here, build) == 0)
        folders.push_back(sourceData);
    return folders;
}

std::vector<std::string> imageFoldersOfThisProgram(const std::string& installed)
{
    // Compiled in for the programs of a build folder (CMakeLists.txt).
#if defined(ROLLAWAY_BUILD_FOLDER) && defined(ROLLAWAY_SOURCE_DATA)
    const std::string buildFolder = ROLLAWAY_BUILD_FOLDER;
    const std::string sourceData = ROLLAWAY_SOURCE_DATA;
#else
    // Left empty, these make imageFoldersFor skip the source folder.
    const std::string buildFolder;
    const std::string sourceData;
#endif
    return imageFoldersFor(thisProgramPath(), installed, buildFolder, sourceData);
}

std::string firstFolderWithImages(const std::vector<std::string>& folders)
{
    char resolved[PATH_MAX];
    for (const std::string& candidate : folders)
        if (holdsImages(candidate) && realpath(candidate.c_str(), resolved))
            return resolved;
    return "";
}

std::string toolImagesFolder()
{
    const std::string self = thisProgramPath();
    const std::string installed = self.empty() ? "" : dataFolderBeside(self, TOOLS_TO_DATA);
    return firstFolderWithImages(imageFoldersOfThisProgram(installed));
}
