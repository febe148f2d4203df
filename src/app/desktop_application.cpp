// The desktop stand-in of the handset's application object: it takes the
// desktop's options out of the command line before the game starts.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../game/hint.h"
#include "desktop_datafolder.h"
#include "desktop_options.h"
#include "desktop_window.h"
#include "handset.h"

DesktopOptions desktopOptions;

namespace {

const char* const HELP =
    "Usage: rollaway [OPTION]...\n"
    "Steer a ball across the board to the exit, taking the coins on the way.\n"
    "\n"
    "Options (--name VALUE or --name=VALUE):\n"
    "  --scale N      a window of N x (320x240), each frame pixel an NxN block\n"
    "                 (1 to 16; default: the largest that fits the desktop)\n"
    "  --fullscreen   the whole screen, the frame scaled by a whole number,\n"
    "                 centred on black\n"
    "  --fps N        at most N frames a second (0 to 1000; default 60;\n"
    "                 0: as fast as it goes)\n"
    "  --data DIR     the folder with the level files and images (default: the\n"
    "                 working directory, else the installed game's folder)\n"
    "  --start N      begin at level N (default 0; a missing level plays level 0)\n"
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
    "                        again)\n"
    "  Esc                   leave the game (on release)\n";

const char* const SEE_HELP = "; see 'rollaway --help'\n";

// Only plain decimal digits, within [low, high].
bool readNumber(const std::string& text, int low, int high, int* value)
{
    if (text.empty() || text.size() > 9)
        return false;
    long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    if (n < low || n > high)
        return false;
    *value = static_cast<int>(n);
    return true;
}

ParsedOptions bad(const std::string& what)
{
    ParsedOptions result;
    result.outcome = OPTIONS_BAD;
    result.message = "rollaway: " + what + SEE_HELP;
    return result;
}

struct NumberOption {
    const char* name;
    int low, high;
    int DesktopOptions::*field;
};

const NumberOption NUMBER_OPTIONS[] = {
    {"--scale", 1, 16, &DesktopOptions::scale},
    {"--fps", 0, 1000, &DesktopOptions::fps},
    {"--start", 0, 99999, &DesktopOptions::startLevel},
};

} // namespace

ParsedOptions parseDesktopOptions(int argc, const char* const* argv)
{
    ParsedOptions result;
    DesktopOptions& options = result.options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            // The end of the options; the game takes no other arguments.
            if (i + 1 < argc)
                return bad("unexpected argument '" + std::string(argv[i + 1]) + "'");
            break;
        }
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            if (arg == "-h")
                return ParsedOptions{OPTIONS_HELP, options, HELP};
            if (arg == "-v")
                return ParsedOptions{OPTIONS_VERSION, options, "rollaway " ROLLAWAY_VERSION "\n"};
            if (!arg.empty() && arg[0] == '-' && arg != "-")
                return bad("unknown option '" + arg + "'");
            return bad("unexpected argument '" + arg + "'");
        }
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const bool hasValue = equals != std::string::npos;
        const std::string given = hasValue ? arg.substr(equals + 1) : std::string();

        if (name == "--help" || name == "--version" || name == "--fullscreen") {
            if (hasValue)
                return bad("option '" + name + "' takes no value");
            if (name == "--help")
                return ParsedOptions{OPTIONS_HELP, options, HELP};
            if (name == "--version")
                return ParsedOptions{OPTIONS_VERSION, options, "rollaway " ROLLAWAY_VERSION "\n"};
            options.fullscreen = true;
            continue;
        }

        const NumberOption* number = nullptr;
        for (const NumberOption& o : NUMBER_OPTIONS)
            if (name == o.name)
                number = &o;
        if (!number && name != "--data")
            return bad("unknown option '" + name + "'");
        std::string value = given;
        if (!hasValue) {
            if (i + 1 >= argc)
                return bad("option '" + name + "' needs a value");
            value = argv[++i];
        }
        if (number) {
            if (!readNumber(value, number->low, number->high, &(options.*number->field)))
                return bad("option '" + name + "' needs a whole number from " + std::to_string(number->low) +
                           " to " + std::to_string(number->high) + ", not '" + value + "'");
        } else {
            if (value.empty())
                return bad("option '--data' needs a folder");
            options.dataDir = value;
        }
    }
    return result;
}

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
    case OPTIONS_VERSION:
        std::fputs(parsed.message.c_str(), stdout);
        std::exit(0);
    case OPTIONS_BAD:
        std::fputs(parsed.message.c_str(), stderr);
        std::exit(2);
    case OPTIONS_RUN:
        break;
    }
    desktopOptions = parsed.options;
    // Every argument was one of ours: the game sees none.
    argc = argc > 0 ? 1 : 0;
    if (argc == 1)
        argv[1] = nullptr;

    if (!desktopOptions.dataDir.empty()) {
        if (chdir(desktopOptions.dataDir.c_str()) != 0) {
            std::fprintf(stderr, "rollaway: cannot change into the data folder '%s': %s%s",
                         desktopOptions.dataDir.c_str(), std::strerror(errno), SEE_HELP);
            std::exit(2);
        }
    } else if (!holdsGameFiles()) {
        // Started elsewhere: an installed game knows where its files are.
        const char* installed = installedDataFolder();
        if (installed && chdir(installed) != 0) {
            // Stay; the game's own message names the file it could not find.
        }
    }
    missingFileHint =
        "Run rollaway in the folder that holds its level files and images, or pass --data DIR.";
    requireDisplay();
}

ZApplication::~ZApplication() {}
