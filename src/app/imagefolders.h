// Where the game's programs (the game, levelcheck, snapshot) find the
// game's images when the folder they work in has none: the installed data
// folder, data/ beside the program's folder, and, for a program still in the
// build folder it was built in, wherever that was made, its source tree's
// data/. Shared by every program, so that a level tool measures with the
// font the game would draw with.
#ifndef ROLLAWAY_IMAGEFOLDERS_H
#define ROLLAWAY_IMAGEFOLDERS_H

#include <string>
#include <vector>

// How far the installed data folder is from the folder the game is installed
// in (PREFIX/games), and from the level tools' (PREFIX/bin).
extern const char* const GAME_TO_DATA;
extern const char* const TOOLS_TO_DATA;

// True when folder holds the three images the game loads at start-up.
bool holdsImages(const std::string& folder);

// The path of the program running (an absolute path); empty when unknown.
std::string thisProgramPath();

// The data folder that belongs to the program at programPath (an absolute
// path): fromProgram (relative) from the program's folder, as installed.
// Empty unless that folder exists and holds level0.txt.
std::string dataFolderBeside(const std::string& programPath, const char* fromProgram = GAME_TO_DATA);

// The folders, in order, where a program at programPath (an absolute path)
// looks for images for levels that have none beside them: the installed
// game's data folder (installed, when there is one), data/ beside the
// program's folder (BUILD/../data in a source tree), and, for a program that
// is still in the build folder it was built in (buildFolder), that build's
// source data folder (sourceData), wherever the build was made. An
// installed copy of the program never uses the build's folders.
std::vector<std::string> imageFoldersFor(const std::string& programPath, const std::string& installed,
                                         const std::string& buildFolder, const std::string& sourceData);

// Those folders for the program running, whose installed data folder is
// installed (empty: none), with the build and source folders it was built
// with.
std::vector<std::string> imageFoldersOfThisProgram(const std::string& installed);

// The first of folders that holds the images, by its real path; empty when
// none does.
std::string firstFolderWithImages(const std::vector<std::string>& folders);

// The folder a level tool takes the game's images from: the first of its
// folders (installed in PREFIX/bin) that holds them; empty when none does.
std::string toolImagesFolder();

#endif
