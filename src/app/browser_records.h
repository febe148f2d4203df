// The page's records: the desktop's records and their text, kept in the
// browser's storage, a finish counted once its results show.
#ifndef ROLLAWAY_BROWSER_RECORDS_H
#define ROLLAWAY_BROWSER_RECORDS_H

// Reads the records, unless the page set Module.keepRecords to false: then
// none are read, counted or written. A damaged text is set aside, and the
// records an older page kept are counted in.
void openBrowserRecords();
// The finish of the attempt under way, told by the game: sets the results'
// line, counts it in, saves and tells the page's Levels list.
void browserLevelFinished();

#endif
