// Where an installed game finds its files when started from any folder.
#ifndef ROLLAWAY_DESKTOP_DATAFOLDER_H
#define ROLLAWAY_DESKTOP_DATAFOLDER_H

#include <string>
#include <vector>

#include "imagefolders.h"

// The data folder installed beside the game (dataFolderBeside), or nullptr
// when there is none (a program run from its build tree).
const char* installedDataFolder();

// The folders where the game looks for images (imageFoldersOfThisProgram).
const std::vector<std::string>& imageFolders();

// The first of them that holds the images (its real path), or nullptr.
const char* imagesFolder();

// A private folder in which level0.txt is a link to levelPath (an absolute
// path), so that the game plays that file as its level 0 and sees every
// change to it. Removed at exit. Empty, with the reason in *error, when it
// cannot be made.
std::string makeLevelFileFolder(const std::string& levelPath, std::string* error);

#endif
