// The desktop's records: read at start-up from the data folder, a finish
// counted once its results screen shows, saved on a thread of its own so
// that no frame waits for the disk, merged under a lock with what another
// game saved meanwhile.
#ifndef ROLLAWAY_DESKTOP_RECORDS_H
#define ROLLAWAY_DESKTOP_RECORDS_H

#include <cstdio>
#include <string>

// Reads the records (a damaged file is set aside, a folder that cannot be
// used is warned of once; play goes on either way). shippedLevels: the
// folder's levels are played, so their finishes count toward the furthest.
void openDesktopRecords(bool shippedLevels);
// Waits for the last save; called when the player leaves.
void closeDesktopRecords();
// The table --records prints; levelsFolder holds level0.txt, level1.txt, ...
void printDesktopRecords(std::FILE* out, const std::string& levelsFolder);
// The first level of levelsFolder that has never been finished (0 when all have).
int firstUnfinishedLevel(const std::string& levelsFolder);

#endif
