// Where an installed game finds its files when started from any folder.
#ifndef ROLLAWAY_DESKTOP_DATAFOLDER_H
#define ROLLAWAY_DESKTOP_DATAFOLDER_H

#include <string>
#include <vector>

// The data folder installed beside the program, or nullptr when there is none
// (a program run from its build tree).
const char* installedDataFolder();

// The data folder that belongs to the program at programPath (an absolute
// path): ../share/games/rollaway from the program's folder, as installed
// under PREFIX/games and PREFIX/share/games/rollaway. Empty unless that
// folder exists and holds level0.txt.
std::string dataFolderBeside(const std::string& programPath);

// True when folder holds the three images the game loads at start-up.
bool holdsImages(const std::string& folder);

// The folders, in order, where a program at programPath (an absolute path)
// looks for images for levels that have none beside them: the installed
// game's data folder (installed, when there is one), data/ beside the
// program's folder (BUILD/../data in a source tree), and, for a program that
// is still in the build folder it was built in (buildFolder), that build's
// source data folder (sourceData), wherever the build was made. An
// installed copy of the program never uses the build's folders.
std::vector<std::string> imageFoldersFor(const std::string& programPath, const std::string& installed,
                                         const std::string& buildFolder, const std::string& sourceData);

// Those folders for this program.
const std::vector<std::string>& imageFolders();

// The first of them that holds the images (its real path), or nullptr.
const char* imagesFolder();

// A private folder in which level0.txt is a link to levelPath (an absolute
// path), so that the game plays that file as its level 0 and sees every
// change to it. Removed at exit. Empty, with the reason in *error, when it
// cannot be made.
std::string makeLevelFileFolder(const std::string& levelPath, std::string* error);

#endif
