// The desktop's own command-line options, taken out of argc and argv by the
// application object before the game starts, and the settings they give.
#ifndef ROLLAWAY_DESKTOP_OPTIONS_H
#define ROLLAWAY_DESKTOP_OPTIONS_H

#include <string>

struct DesktopOptions {
    int scale = 0;               // each frame pixel a scale x scale block; 0: the largest that fits
    bool fullscreen = false;     // the whole screen, the frame centred on black
    int fps = 60;                // at most this many frames a second; 0: as fast as it goes
    std::string dataDir;         // the folder to change into; empty: the working directory
    int startLevel = 0;          // the level played first
    std::string levelFile;       // one level file to play over and over; empty: the folder's levels
    bool keepRecords = true;     // read and save the records (--no-records: neither)
    bool printRecords = false;   // print the records table and exit
    bool continueLevels = false; // begin at the first level never finished
    std::string replayFile;      // a run to play back, then leave; empty: play
    int watchLevel = -1;         // play back the best run kept for this level; -1: none
    std::string saveRunsDir;     // every finished attempt's run is written here; empty: nowhere
    bool ghost = true;           // draw the best run's ball beside the player's
    bool mute = false;           // silent (M unmutes); false: as the kept settings say
    bool music = true;           // false: the effects alone; true: as the kept settings say
    int volume = -1;             // 0 to 100; -1: as the kept settings say
    std::string writeSound;      // with --replay: the WAV file its sound goes to; empty: none
};

// What the command line asks for.
enum OptionsOutcome {
    OPTIONS_RUN,     // play with the options
    OPTIONS_HELP,    // print message on standard output, exit 0
    OPTIONS_VERSION, // print message on standard output, exit 0
    OPTIONS_BAD      // print message (one line) on standard error, exit 2
};

struct ParsedOptions {
    OptionsOutcome outcome = OPTIONS_RUN;
    DesktopOptions options;
    std::string message; // ends with a line end
};

// Reads argv[1] ... argv[argc - 1], GNU style (--name VALUE or --name=VALUE);
// the last of a repeated option counts. Touches nothing outside.
ParsedOptions parseDesktopOptions(int argc, const char* const* argv);

// The settings the desktop window, loop and data folder follow.
extern DesktopOptions desktopOptions;

// Files the game reads at start-up, all found in the working directory?
bool holdsGameFiles();

// Called once the images are loaded, before the first level: changes into
// the folder the levels are read from when it is not the images' folder.
void enterLevelFolder();

#endif
