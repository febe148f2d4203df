// The desktop's sound: SDL's audio device fed by the game's own mixer, the
// player's sound settings (M, --mute, --no-music, --volume) kept in a small
// settings file beside the records, and a replay's sound written to a WAV
// file without a window or a device (--write-sound).
#ifndef ROLLAWAY_DESKTOP_SOUND_H
#define ROLLAWAY_DESKTOP_SOUND_H

#include <string>

#include "SDL.h"

struct SoundSettings {
    bool muted = false;
    bool music = true;
    int volume = 100; // 0 to 100
};

// The settings file's lines ("mute 0", "music 1", "volume 80"); lines it
// does not know, and values out of range, leave the defaults.
SoundSettings parseSoundSettings(const std::string& text);
std::string soundSettingsText(const SoundSettings& settings);

// Reads the kept settings (unless --no-records), lays the options over them
// and keeps the outcome when it changed; then opens the device. Without a
// device, one line on standard error and the game plays on silent.
void openDesktopSound();
// After each frame: the game side tells the mixer what the frame did.
void afterDesktopSoundFrame();
// While the game is paused the device stands still.
void pauseDesktopSound(bool paused);
// M mutes and unmutes (and keeps the choice): true when the event was it.
bool takeSoundEvent(const SDL_Event& event);
void closeDesktopSound();
// The settings in force (tests read them).
SoundSettings desktopSoundSettings();

// --replay RUN --write-sound FILE: plays the run back headless and writes
// its sound, then ends the game (status 0, or 1 with a message). Paths are
// taken from startFolder; the working folder holds the images.
[[noreturn]] void writeReplaySound(const std::string& startFolder);

#endif
