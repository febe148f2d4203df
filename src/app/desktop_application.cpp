// The desktop stand-in of the handset's application object: it takes the
// desktop's options out of the command line before the game starts.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../game/hint.h"
#include "../level/level.h"
#include "../level/playable.h"
#include "desktop_datafolder.h"
#include "desktop_levelfile.h"
#include "desktop_options.h"
#include "desktop_records.h"
#include "desktop_runs.h"
#include "desktop_sound.h"
#include "desktop_window.h"
#include "handset.h"

// Turns the command line into desktopOptions and settles which folder the game reads from, with
// what cannot work reported on the terminal first. parseDesktopOptions only judges the arguments;
// the ZApplication constructor acts on its outcome, by printing and exiting or by storing the
// options and changing folder. Levels and images may lie in different folders: the constructor
// then leaves the process in the images' folder and notes the other one in levelFolder.
// enterLevelFolder makes that second move, so it has to be called after the images are loaded and
// before a level is read. Exit status 2 means a bad option or an unreachable --data folder, 1
// another failure, 0 that the printed text was what was asked for.
DesktopOptions desktopOptions;

namespace {

const char* const HELP =
    "Usage: rollaway [OPTION]... [FILE]\n"
    "Steer a ball across the board to the exit, taking the coins on the way.\n"
    "With FILE (a level file of any name, anywhere), play that level alone, and\n"
    "again once it is finished, with the game's images. It is read afresh at\n"
    "each attempt: edit, save, press R. A file the game cannot play is refused\n"
    "with levelcheck's message; a version saved later that it cannot play\n"
    "leaves the last one in play, the problem shown at the frame's foot.\n"
    "The level file format: man 5 rollaway-levels.\n"
    "\n"
    "Options (--name VALUE or --name=VALUE):\n"
    "  --scale N      a window of N x (320x240), each frame pixel an NxN block\n"
    "                 (1 to 16; default: the largest that fits the desktop)\n"
    "  --fullscreen   the whole screen, the frame scaled by a whole number,\n"
    "                 centred on black\n"
    "  --fps N        at most N frames a second (0 to 1000; default 60;\n"
    "                 0: as fast as it goes)\n"
    "  --data DIR     the folder with the level files and images (default: the\n"
    "                 working directory, else the installed game's folder);\n"
    "                 levels without the images play with the installed ones\n"
    "  --start N      begin at level N (default 0; a missing level plays level 0)\n"
    "  --continue     begin at the first level never finished\n"
    "  --records      print the best times and scores kept, and exit\n"
    "  --no-records   neither read nor save records and best runs (kept in\n"
    "                 $XDG_DATA_HOME/rollaway, see man 5 rollaway-records)\n"
    "  --replay FILE  play back the run in FILE (its own level), then leave\n"
    "  --watch N      play back the best run kept for level N, then leave\n"
    "  --save-runs DIR  write the run of every finished attempt into DIR\n"
    "  --no-ghost     do not show the best run's ball while playing (G toggles it)\n"
    "  --mute         no sound (M toggles it)\n"
    "  --no-music     the sound effects without the music\n"
    "  --volume N     the sound's loudness, 0 to 100 (default 100); the sound\n"
    "                 settings are kept for the next game, unless --no-records\n"
    "  --write-sound FILE  with --replay: write the run's sound to FILE (a WAV\n"
    "                 file), without a window or a sound device, and leave\n"
    "  -h, --help     show this help and exit\n"
    "  -v, --version  show the version and exit\n"
    "Given twice, an option's last value counts.\n"
    "\n"
    "Keys:\n"
    "  arrow keys            steer the ball (a joystick's buttons and axes too)\n"
    "  Return, Space         next level, once a level is finished (on release)\n"
    "  P, Pause              pause and go on (leaving the window pauses too)\n"
    "  F11, Alt+Return       fullscreen and back\n"
    "  R, Backspace          start the level again (once it is finished: play it\n"
    "                        again; in a replay, the replay)\n"
    "  G                     show or hide the best run's ghost\n"
    "  M                     mute and unmute the sound\n"
    "  Esc                   leave the game (on release)\n";

// Carries the newline, so a message that ends with it must not add its own.
const char* const SEE_HELP = "; see 'rollaway --help'\n";

// Only plain decimal digits, within [low, high].
bool readNumber(const std::string& text, int low, int high, int* value)
{
    // Nine digits make at most 999999999, which fits an int and a 32-bit long, so the sum below
    // cannot overflow. Leading zeros count towards the nine.
    if (text.empty() || text.size() > 9)
        return false;
    long n = 0;
    for (char c : text) {
        // A sign or a space is refused here too, so no negative number gets through. "042" passes
        // and goes 0, 4, 42.
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    if (n < low || n > high)
        return false;
    *value = static_cast<int>(n);
    return true;
}

// Starts from a fresh ParsedOptions, so options already read are dropped. The text "unknown option
// '-x'" becomes "rollaway: unknown option '-x'; see 'rollaway --help'" and a newline.
ParsedOptions bad(const std::string& what)
{
    ParsedOptions result;
    result.outcome = OPTIONS_BAD;
    result.message = "rollaway: " + what + SEE_HELP;
    return result;
}

// Both bounds are allowed values. The member pointer lets one piece of parsing code fill whichever
// int the row names.
struct NumberOption {
    const char* name;
    int low, high;
    int DesktopOptions::*field;
};

const NumberOption NUMBER_OPTIONS[] = {
    {"--scale", 1, 16, &DesktopOptions::scale},         {"--fps", 0, 1000, &DesktopOptions::fps},
    {"--start", 0, 99999, &DesktopOptions::startLevel}, {"--watch", 0, 99999, &DesktopOptions::watchLevel},
    {"--volume", 0, 100, &DesktopOptions::volume},
};

// value is what the option's presence stores, not whether it is on: --no-ghost puts false into
// ghost. Repeating a flag changes nothing.
struct FlagOption {
    const char* name;
    bool value;
    bool DesktopOptions::*field;
};

// clang-format off
const FlagOption FLAG_OPTIONS[] = {
    {"--fullscreen", true, &DesktopOptions::fullscreen},
    {"--no-ghost", false, &DesktopOptions::ghost},
    {"--no-records", false, &DesktopOptions::keepRecords},
    {"--records", true, &DesktopOptions::printRecords},
    {"--continue", true, &DesktopOptions::continueLevels},
    {"--mute", true, &DesktopOptions::mute},
    {"--no-music", false, &DesktopOptions::music},
};
// clang-format on

struct TextOption {
    const char* name;
    // Completes the message for an empty value, as in "option '--data' needs a folder".
    const char* needs;
    std::string DesktopOptions::*field;
};

const TextOption TEXT_OPTIONS[] = {
    {"--data", "a folder", &DesktopOptions::dataDir},
    {"--replay", "a run file", &DesktopOptions::replayFile},
    {"--save-runs", "a folder", &DesktopOptions::saveRunsDir},
    {"--write-sound", "a file", &DesktopOptions::writeSound},
};

// The folder to change into once the images are loaded; empty: stay.
std::string levelFolder;

// Ends the program on failure, so callers use the result unchecked. The path is absolute and stays
// valid after a later chdir.
std::string currentFolder()
{
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) {
        std::fprintf(stderr, "rollaway: cannot tell the working folder: %s\n", std::strerror(errno));
        std::exit(1);
    }
    return here;
}

// Changes into the folder the images are read from; without one the game
// ends here, before any window opens.
void useImagesOf(const char* folder, const char* whyNone)
{
    // A null folder is the normal answer of imagesFolder() when no candidate holds the images;
    // whyNone is used in that case alone.
    if (!folder) {
        std::fprintf(stderr, "rollaway: %s\n", whyNone);
        std::exit(1);
    }
    if (chdir(folder) != 0) {
        std::fprintf(stderr, "rollaway: cannot change into the images' folder '%s': %s\n", folder,
                     std::strerror(errno));
        std::exit(1);
    }
}

// The folders where the game looks for images (start first), as the player
// would look them up: real paths, each once, quoted, as "'a', 'b' and 'c'".
std::string imageFoldersText(const std::string& start)
{
    std::vector<std::string> shown;
    if (!start.empty())
        shown.push_back(start);
    for (const std::string& folder : imageFolders()) {
        char resolved[PATH_MAX];
        // realpath fails for a folder that does not exist; its unresolved spelling is shown then,
        // so the player still learns where the game looked.
        const std::string path = realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
        bool again = false;
        for (const std::string& s : shown)
            again = again || s == path;
        if (!again)
            shown.push_back(path);
    }
    std::string text;
    // The first name gets no separator, the last " and ", those between a comma. For a, b, c the
    // text grows as 'a', then 'a', 'b', then 'a', 'b' and 'c'; a single name stands alone.
    for (size_t i = 0; i < shown.size(); ++i)
        text += (i == 0 ? "'" : i + 1 == shown.size() ? " and '" : ", '") + shown[i] + "'";
    return text;
}

// Why no images can be used: none in the folder, and none where the game
// keeps its own.
std::string noImages(const std::string& data)
{
    const std::string none = "no texture17.bmp, tiles2.bmp and font.bmp ";
    const std::string others = imageFolders().empty() ? "" : imageFoldersText("");
    const std::string elsewhere = others.empty() ? ", and no installed game's images to use instead"
                                                 : ", nor where the game looks for its own (" + others + ")";
    // An empty data means --data was not given, since the parser refuses an empty value for it.
    if (data.empty())
        return none + "in the working folder" + elsewhere + "; run it where they are, or pass --data DIR";
    return none + "in the data folder '" + data + "' (given with --data)" + elsewhere + "; put them beside the levels";
}

} // namespace

ParsedOptions parseDesktopOptions(int argc, const char* const* argv)
{
    ParsedOptions result;
    DesktopOptions& options = result.options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            // The end of the options: at most the level file follows.
            for (++i; i < argc; ++i) {
                if (!options.levelFile.empty() || !*argv[i])
                    return bad("unexpected argument '" + std::string(argv[i]) + "'");
                options.levelFile = argv[i];
            }
            break;
        }
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            if (arg == "-h")
                return ParsedOptions{OPTIONS_HELP, options, HELP};
            if (arg == "-v")
                return ParsedOptions{OPTIONS_VERSION, options, "rollaway " ROLLAWAY_VERSION "\n"};
            if (!arg.empty() && arg[0] == '-' && arg != "-")
                return bad("unknown option '" + arg + "'");
            // One level file; a second one has no place to go.
            if (arg.empty() || !options.levelFile.empty())
                return bad("unexpected argument '" + arg + "'");
            options.levelFile = arg;
            continue;
        }
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const bool hasValue = equals != std::string::npos;
        const std::string given = hasValue ? arg.substr(equals + 1) : std::string();

        const FlagOption* flag = nullptr;
        for (const FlagOption& o : FLAG_OPTIONS)
            if (name == o.name)
                flag = &o;
        if (name == "--help" || name == "--version" || flag) {
            if (hasValue)
                return bad("option '" + name + "' takes no value");
            if (name == "--help")
                return ParsedOptions{OPTIONS_HELP, options, HELP};
            if (name == "--version")
                return ParsedOptions{OPTIONS_VERSION, options, "rollaway " ROLLAWAY_VERSION "\n"};
            options.*flag->field = flag->value;
            continue;
        }

        const NumberOption* number = nullptr;
        for (const NumberOption& o : NUMBER_OPTIONS)
            if (name == o.name)
                number = &o;
        const TextOption* text = nullptr;
        for (const TextOption& o : TEXT_OPTIONS)
            if (name == o.name)
                text = &o;
        if (!number && !text)
            return bad("unknown option '" + name + "'");
        std::string value = given;
        if (!hasValue) {
            if (i + 1 >= argc)
                return bad("option '" + name + "' needs a value");
            value = argv[++i];
        }
        if (number) {
            if (!readNumber(value, number->low, number->high, &(options.*number->field)))
                return bad("option '" + name + "' needs a whole number from " + std::to_string(number->low) + " to " +
                           std::to_string(number->high) + ", not '" + value + "'");
        } else {
            if (value.empty())
                return bad("option '" + name + "' needs " + text->needs);
            options.*text->field = value;
        }
    }
    if (!options.keepRecords && (options.printRecords || options.continueLevels))
        return bad(std::string("option '") + (options.printRecords ? "--records" : "--continue") +
                   "' needs the records that '--no-records' leaves alone");
    // A replay plays its own level: it goes with no level file and no other replay.
    const bool replay = !options.replayFile.empty();
    const bool watch = options.watchLevel >= 0;
    if (replay && watch)
        return bad("options '--replay' and '--watch' cannot go together");
    if (!options.writeSound.empty() && !replay)
        return bad("option '--write-sound' needs a run to hear, given with '--replay'");
    if ((replay || watch) && !options.levelFile.empty())
        return bad(std::string("option '") + (replay ? "--replay" : "--watch") + "' plays its own level, not '" +
                   options.levelFile + "'");
    return result;
}

// The names are relative, so the answer is about the current folder and may differ after a chdir.
bool holdsGameFiles()
{
    for (const char* name : {"level0.txt", "texture17.bmp", "tiles2.bmp", "font.bmp"})
        if (access(name, R_OK) != 0)
            return false;
    return true;
}

ZApplication::ZApplication(int& argc, char** argv, int type)
{
    (void)type;
    const ParsedOptions parsed = parseDesktopOptions(argc, argv);
    switch (parsed.outcome) {
    case OPTIONS_HELP:
    case OPTIONS_VERSION: std::fputs(parsed.message.c_str(), stdout); std::exit(0);
    case OPTIONS_BAD: std::fputs(parsed.message.c_str(), stderr); std::exit(2);
    case OPTIONS_RUN: break;
    }
    desktopOptions = parsed.options;
    // Every argument was one of ours: the game sees none.
    argc = argc > 0 ? 1 : 0;
    if (argc == 1)
        argv[1] = nullptr;

    const std::string& data = desktopOptions.dataDir;
    const std::string& file = desktopOptions.levelFile;
    const std::string startFolder = currentFolder();
    std::string fileFolder;
    if (!file.empty()) {
        // A file the game cannot play is refused before any window opens,
        // in the words levelcheck has for it.
        const std::string problem = unplayableLevelMessage(file.c_str());
        if (!problem.empty()) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            std::exit(1);
        }
        // The link names the file by its path, not what it points to, so an
        // editor that saves by replacing the file is followed too.
        const std::string absolute = file[0] == '/' ? file : currentFolder() + "/" + file;
        // Played as level0.txt, but a file without sections is titled by its
        // own name, and what goes wrong with it is said under the name given.
        static std::string title;
        title = file.substr(file.rfind('/') + 1);
        playLevelFile(file.c_str(), title.c_str());
        std::string error;
        fileFolder = makeLevelFileFolder(absolute, &error);
        if (fileFolder.empty()) {
            std::fprintf(stderr, "rollaway: %s\n", error.c_str());
            std::exit(1);
        }
    }
    if (!data.empty()) {
        if (chdir(data.c_str()) != 0) {
            std::fprintf(stderr, "rollaway: cannot change into the data folder '%s': %s%s", data.c_str(),
                         std::strerror(errno), SEE_HELP);
            std::exit(2);
        }
        missingFileHint =
            "The folder given with --data must hold the level files (level0.txt, level1.txt, ...) "
            "and, unless the game is installed, its images.";
    } else {
        missingFileHint = "Run rollaway in the folder that holds its level files and images, or pass --data DIR.";
    }

    // Only playing the levels needs them: --records prints what is kept
    // (numbered by the levels where there are some) and needs no images
    // either, and a run file carries its own level.
    const bool needsLevels = !desktopOptions.printRecords && desktopOptions.replayFile.empty();
    const bool needsImages = !desktopOptions.printRecords;
    if (!fileFolder.empty()) {
        levelFolder = fileFolder;
        if (needsImages && !holdsImages("."))
            useImagesOf(imagesFolder(), noImages(data).c_str());
    } else if (!data.empty()) {
        // What the data folder lacks is said before any window opens.
        if (needsLevels && access("level0.txt", R_OK) != 0) {
            std::fprintf(stderr, "rollaway: no level0.txt in the data folder '%s' (given with --data): %s\n",
                         data.c_str(), std::strerror(errno));
            printMissingFileHint();
            std::exit(1);
        }
        if (needsImages && !holdsImages(".")) {
            // A folder of levels alone plays with the installed images.
            levelFolder = currentFolder();
            useImagesOf(imagesFolder(), noImages(data).c_str());
        }
    } else if (!holdsGameFiles()) {
        const char* installed = installedDataFolder();
        if (access("level0.txt", R_OK) == 0) {
            // A level maker's folder: its levels, the installed images.
            levelFolder = currentFolder();
            if (needsImages)
                useImagesOf(imagesFolder(), noImages(data).c_str());
        } else if (installed && chdir(installed) == 0) {
            // The installed game's levels and images.
        } else if (!needsLevels) {
            if (needsImages && !holdsImages(".")) {
                levelFolder = currentFolder();
                useImagesOf(imagesFolder(), noImages(data).c_str());
            }
        } else {
            // Nothing to play here, and no installed game to play instead:
            // said before any window opens.
            const std::string here = currentFolder();
            const char* found = holdsImages(".") ? here.c_str() : imagesFolder();
            const std::string outcome = found ? "found in '" + std::string(found) + "'" : "found in none of them";
            std::fprintf(stderr, "rollaway: no level0.txt in the working folder '%s'\n", here.c_str());
            std::fprintf(stderr,
                         "rollaway: its images (texture17.bmp, tiles2.bmp, font.bmp) were looked for in %s: %s\n",
                         imageFoldersText(here).c_str(), outcome.c_str());
            if (found && access((std::string(found) + "/level0.txt").c_str(), R_OK) == 0)
                std::fprintf(stderr, "The game's own levels are in '%s': run rollaway there, or pass --data DIR.\n",
                             found);
            else
                printMissingFileHint();
            std::exit(1);
        }
    }
    // A run's sound is written without a window, a device or the records.
    if (!desktopOptions.writeSound.empty())
        writeReplaySound(startFolder);
    // A run played back is no finish of the player's: its results are not
    // counted, and the records are neither read nor written.
    const bool playsBack = !desktopOptions.replayFile.empty() || desktopOptions.watchLevel >= 0;
    removeAbandonedRunFiles();
    if (desktopOptions.keepRecords && (desktopOptions.printRecords || !playsBack)) {
        const std::string levels = levelFolder.empty() ? "." : levelFolder;
        openDesktopRecords(file.empty());
        if (desktopOptions.printRecords) {
            printDesktopRecords(stdout, levels);
            closeDesktopRecords();
            std::exit(0);
        }
        if (desktopOptions.continueLevels && file.empty())
            desktopOptions.startLevel = firstUnfinishedLevel(levels);
    }
    prepareRuns(startFolder, levelFolder);
    requireDisplay();
}

void enterLevelFolder()
{
    // Levels and images share a folder, so there is no second move to make.
    if (levelFolder.empty())
        return;
    // levelFolder is absolute, whether it came from currentFolder() or makeLevelFileFolder, so the
    // move works from the images' folder.
    if (chdir(levelFolder.c_str()) != 0) {
        std::fprintf(stderr, "rollaway: cannot change into the level folder '%s': %s\n", levelFolder.c_str(),
                     std::strerror(errno));
        std::exit(1);
    }
}

ZApplication::~ZApplication()
{
}
