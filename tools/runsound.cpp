// runsound: plays a run file back headless and writes what the game sounds
// like as a WAV file (16-bit PCM, mono, 44,100 Hz), as fast as the machine
// goes. The same run gives the same samples on every build.
//
//   runsound [--data DIR] [--no-music] [--mute] [--volume N] RUN OUT.wav
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SDL.h"
#include "app/startup.h"
#include "game/game.h"
#include "level/runfile.h"
#include "play/run_sound.h"

namespace {

// Arguments are checked first, then the run file is read and tested, so bad input ends the program
// before SDL starts or images load. Only then does it enter the data folder, open a screen, load
// the assets, render the samples into memory and write them out. Errors leave through two helpers
// that never return, so each step can rely on the ones before it.
const char* const USAGE =
    "usage: runsound [--data DIR] [--no-music] [--mute] [--volume N] RUN OUT.wav\n"
    "\n"
    "Plays the run file RUN (see rollaway-runs(5)) back without a window, with\n"
    "the images of DIR (default: data), and writes its sound to OUT.wav:\n"
    "16-bit PCM, one channel, 44,100 samples a second, from a tenth of a second\n"
    "before Get ready to 1.5 s after the finish or the fall.\n"
    "\n"
    "  --no-music   the effects alone\n"
    "  --mute       silence (as the game's mute)\n"
    "  --volume N   0 to 100 (default 100)\n"
    "\n"
    "Exit status: 0 done, 1 failed (message on stderr), 2 bad arguments.\n";

[[noreturn]] void usage(const std::string& problem)
{
    std::fprintf(stderr, "runsound: %s\n\n%s", problem.c_str(), USAGE);
    std::exit(2);
}

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "runsound: %s\n", message.c_str());
    std::exit(1);
}

// Relative paths are tied to the folder the command started in, because main changes into the data
// folder before the WAV is written. With start "/work", "out.wav" becomes "/work/out.wav", while
// "/tmp/out.wav" stays as it is.
std::string fromStart(const std::string& start, const char* path)
{
    return path[0] == '/' ? std::string(path) : start + "/" + path;
}

} // namespace

int main(int argc, char** argv)
{
    const char* dataDir = "data";
    RunSoundOptions options;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last fails the i + 1 test and ends up reported as
        // an unknown option.
        if (arg == "--data" && i + 1 < argc) {
            dataDir = argv[++i];
        } else if (arg == "--no-music") {
            options.music = false;
        } else if (arg == "--mute") {
            options.muted = true;
        } else if (arg == "--volume" && i + 1 < argc) {
            char* end = nullptr;
            errno = 0;
            const long v = std::strtol(argv[++i], &end, 10);
            // The index has already moved on to the value here. "abc" leaves end at its start,
            // "50x" leaves it on the x, and a number too big for long sets errno.
            if (end == argv[i] || *end != '\0' || errno != 0 || v < 0 || v > 100)
                usage(std::string("bad volume: ") + argv[i] + " (0 to 100)");
            options.volume = static_cast<int>(v);
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is one character long, so it counts as a file name.
            usage("unknown option: " + arg);
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() != 2)
        usage("a run file and a WAV file to write, please");

    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        fail(std::string("cannot read the current folder: ") + std::strerror(errno));
    // Must be taken before chdir below, or relative paths would resolve against the data folder.
    const std::string start = cwd;
    RunRecord run;
    std::string why;
    if (!readRunFile(fromStart(start, files[0]), run, &why))
        fail(std::string("cannot play ") + files[0] + ": " + why);
    const std::string problem = runLevelProblem(run);
    if (!problem.empty())
        fail(std::string("cannot play ") + files[0] + ": " + problem);

    // SDL picks its video driver during SDL_Init, so this has to come first; a driver already set
    // in the environment is kept.
    if (!std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (chdir(dataDir) != 0)
        fail(std::string("cannot enter ") + dataDir + ": " + std::strerror(errno));
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        fail(std::string("Unable to init SDL: ") + SDL_GetError());
    game.screen = SDL_SetVideoMode(FRAME_W, FRAME_H, 32, 0);
    if (!game.screen)
        fail(std::string("Unable to set up video: ") + SDL_GetError());
    loadAssets();

    RunSound sound;
    if (!renderRunSound(run, options, sound, &why))
        fail(std::string(files[1]) + ": " + why);
    if (!writeSoundWav(fromStart(start, files[1]), sound.samples, &why))
        fail(why);
    // The cast keeps the fraction: 66,150 samples at 44,100 a second print as 1.50 s, not 1.
    std::printf("%s: %zu samples, %.2f s\n", files[1], sound.samples.size(),
                static_cast<double>(sound.samples.size()) / SOUND_RATE);
    SDL_Quit();
    return 0;
}
