// The desktop's own files: where the state the game keeps lives, and how a
// file is written so that a crash, a full disk or a second game running at
// the same time never leaves it broken or loses what another one wrote.
#ifndef ROLLAWAY_DESKTOP_SAVEFILE_H
#define ROLLAWAY_DESKTOP_SAVEFILE_H

#include <string>

// $XDG_DATA_HOME/rollaway, or ~/.local/share/rollaway when XDG_DATA_HOME is
// unset, empty or not absolute. Made with its parents (0700) when missing.
// Empty when it cannot be found or made.
std::string desktopDataFolder();

// Replaces the file at path with bytes: a new file written beside it,
// flushed to disk, renamed over the old one, and the folder flushed. On any
// failure the old file stays as it was, the new one is removed, and error
// says why (false).
bool saveFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

// How long a game waits for a lock another game holds before it goes on
// without it: that game may be stopped (a debugger, SIGSTOP, a closed lid).
const int LOCK_WAIT_MS = 2000;

// An exclusive lock on the file at path (made when missing), for a
// read-merge-write that another game may do at the same moment. Waits at
// most LOCK_WAIT_MS for it; returns the descriptor to hand to unlockFile,
// or -1 with error (and *busy true when another held it all that time).
int lockFile(const std::string& path, std::string& error, bool* busy = nullptr);
// Removes the new files matching pattern that saves cut off (a crash, a
// kill) left behind: those no save holds (a save holds its new file until
// it is in place); an empty one only once it is a minute old.
void removeAbandonedFiles(const std::string& pattern);
// True only the first time it is asked in a game: a folder that cannot be
// written is told once, whichever of the records and the runs finds it.
bool firstSaveWarning();
void unlockFile(int descriptor);

#endif
