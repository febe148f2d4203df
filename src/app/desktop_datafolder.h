// Where an installed game finds its files when started from any folder.
#ifndef ROLLAWAY_DESKTOP_DATAFOLDER_H
#define ROLLAWAY_DESKTOP_DATAFOLDER_H

#include <string>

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

// Where images come from for levels that have none beside them: the
// installed game's folder, else the data folder of the source tree the
// program was built in (BUILD/../data). nullptr when neither holds them.
const char* imagesFolder();

// A private folder in which level0.txt is a link to levelPath (an absolute
// path), so that the game plays that file as its level 0 and sees every
// change to it. Removed at exit. Empty, with the reason in *error, when it
// cannot be made.
std::string makeLevelFileFolder(const std::string& levelPath, std::string* error);

#endif
