// The page's sound: the game's own cues and mixer, rendered on the page's
// thread into blocks that the page hands to its audio worklet.
#ifndef ROLLAWAY_APP_BROWSER_SOUND_H
#define ROLLAWAY_APP_BROWSER_SOUND_H

// At start-up: a page that asked to keep every sample (Module.keepSound, for
// tests) hears the game from its first frame on a timeline of its own.
void startBrowserSound();

// After each frame the game ran (not a paused pass).
void browserSoundAfterFrame();

#endif
