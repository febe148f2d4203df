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

#endif
