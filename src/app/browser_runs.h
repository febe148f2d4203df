// The page's runs, beside its main loop.
#ifndef ROLLAWAY_BROWSER_RUNS_H
#define ROLLAWAY_BROWSER_RUNS_H

#include "SDL.h"

// Recording on, and the ghost looked up at each level load.
void startBrowserRuns();
// The ghost control (G) shows or hides the ghost; a replay has no next
// level. True when taken.
bool takeBrowserRunEvent(const SDL_Event& event);

#endif
