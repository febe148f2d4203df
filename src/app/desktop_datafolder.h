// Where an installed game finds its files when started from any folder.
#ifndef ROLLAWAY_DESKTOP_DATAFOLDER_H
#define ROLLAWAY_DESKTOP_DATAFOLDER_H

// The data folder installed beside the program, or nullptr when there is none
// (a program run from its build tree).
const char* installedDataFolder();

#endif
