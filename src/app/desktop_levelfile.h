// The player's own level file (rollaway FILE), played as level 0 and read
// afresh at each attempt. A version the game cannot play (unreadable, no
// board, no start cell) leaves the last version that could be played in
// play: the problem is said once on standard error under the name the
// player gave, and at the foot of the frame (footNote) until a version
// that plays is read.
#ifndef ROLLAWAY_DESKTOP_LEVELFILE_H
#define ROLLAWAY_DESKTOP_LEVELFILE_H

// From now on level 0 is the file linked as level0.txt in the working folder,
// named `path` in the messages and `title` when it has no "@" part. Both
// must stay as they are while the game runs.
void playLevelFile(const char* path, const char* title);

#endif
