// Where the desktop game keeps what it remembers, and how it writes it.
#ifndef ROLLAWAY_DESKTOP_SAVEFILE_H
#define ROLLAWAY_DESKTOP_SAVEFILE_H

#include <string>

// $XDG_DATA_HOME/rollaway, or ~/.local/share/rollaway, made when missing;
// empty when there is no such folder and it cannot be made.
std::string desktopDataFolder();

// Writes bytes to a new file beside path, flushes it to the disk and renames
// it over path, so that path holds either the old bytes or the new, whole.
// False with the reason in error.
bool saveFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

#endif
