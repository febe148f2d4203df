// The desktop's sound device and settings. The game's thread owns the cues
// (listened to once, told after each frame); SDL's audio thread owns the
// mixer's render. They meet only in the cue queue and the mixer's atomic
// settings, so the callback never takes a lock a frame waits for.
#include "desktop_sound.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "../game/clock.h"
#include "../game/game.h"
#include "../game/input.h"
#include "../level/runfile.h"
#include "../play/run_sound.h"
#include "../sound/cues.h"
#include "../sound/mixer.h"
#include "../sound/synth.h"
#include "../sound/wav.h"
#include "desktop_options.h"
#include "desktop_savefile.h"
#include "startup.h"

namespace {

// Small: the sound follows the ball within a frame or two.
const Uint16 DEVICE_SAMPLES = 512;
// A settings file is a few short lines; anything longer is not one.
const size_t SETTINGS_MOST_BYTES = 4096;

SoundCueQueue queue;
SoundCues cues(queue);
SoundMixer mixer(queue, SOUND_LIVE);
bool deviceOpen = false;
SoundSettings settings;
std::string settingsPath;

void renderInto(void*, Uint8* stream, int length)
{
    mixer.render(reinterpret_cast<std::int16_t*>(stream), length / 2);
}

void applySettings()
{
    mixer.setMuted(settings.muted);
    mixer.setMusic(settings.music);
    mixer.setVolume(settings.volume);
}

// A plain bounded read: a missing, unreadable or oversized file keeps the
// defaults.
bool readSettingsFile(const std::string& path, std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[SETTINGS_MOST_BYTES + 1];
    const size_t got = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    if (got > SETTINGS_MOST_BYTES)
        return false;
    text.assign(buffer, got);
    return true;
}

void keepSettings()
{
    if (settingsPath.empty())
        return;
    std::string error;
    if (!saveFileAtomically(settingsPath, soundSettingsText(settings), error) && firstSaveWarning())
        std::fprintf(stderr, "rollaway: cannot keep the sound settings: %s\n", error.c_str());
}

bool sameSettings(const SoundSettings& a, const SoundSettings& b)
{
    return a.muted == b.muted && a.music == b.music && a.volume == b.volume;
}

// Opens the device with standard error out of the way: the sound
// libraries under SDL (ALSA's) write lines of their own when there is no
// card, and a game without a device says one line at most. True when open;
// else *why is SDL's reason.
bool openDevice(SDL_AudioSpec& want, std::string* why)
{
    std::fflush(stderr);
    const int saved = dup(2);
    const int nowhere = open("/dev/null", O_WRONLY);
    if (saved >= 0 && nowhere >= 0)
        dup2(nowhere, 2);
    bool opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (opened && SDL_OpenAudio(&want, nullptr) < 0) {
        opened = false;
        *why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else if (!opened) {
        *why = SDL_GetError();
    }
    std::fflush(stderr);
    if (saved >= 0 && nowhere >= 0)
        dup2(saved, 2);
    if (saved >= 0)
        close(saved);
    if (nowhere >= 0)
        close(nowhere);
    return opened;
}

[[noreturn]] void failSound(const std::string& message)
{
    std::fprintf(stderr, "rollaway: %s\n", message.c_str());
    std::exit(1);
}

} // namespace

SoundSettings parseSoundSettings(const std::string& text)
{
    SoundSettings result;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        long value = -1;
        std::string rest;
        if (!(words >> name >> value) || (words >> rest))
            continue;
        if (name == "mute" && (value == 0 || value == 1))
            result.muted = value == 1;
        else if (name == "music" && (value == 0 || value == 1))
            result.music = value == 1;
        else if (name == "volume" && value >= 0 && value <= 100)
            result.volume = static_cast<int>(value);
    }
    return result;
}

std::string soundSettingsText(const SoundSettings& s)
{
    return "mute " + std::to_string(s.muted ? 1 : 0) + "\nmusic " + std::to_string(s.music ? 1 : 0) + "\nvolume " +
        std::to_string(s.volume) + "\n";
}

void openDesktopSound()
{
    const DesktopOptions& options = desktopOptions;
    settings = SoundSettings();
    settingsPath.clear();
    SoundSettings kept;
    bool haveKept = false;
    if (options.keepRecords) {
        const std::string folder = desktopDataFolder();
        if (!folder.empty()) {
            settingsPath = folder + "/settings";
            std::string text;
            haveKept = readSettingsFile(settingsPath, text);
            if (haveKept)
                kept = parseSoundSettings(text);
        }
    }
    settings = kept;
    if (options.mute)
        settings.muted = true;
    if (!options.music)
        settings.music = false;
    if (options.volume >= 0)
        settings.volume = options.volume;
    if (haveKept ? !sameSettings(settings, kept) : !sameSettings(settings, SoundSettings()))
        keepSettings();
    applySettings();

    SDL_AudioSpec want = SDL_AudioSpec();
    want.freq = SOUND_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = DEVICE_SAMPLES;
    want.callback = renderInto;
    // No spec back: SDL converts to what the device takes.
    std::string why;
    if (!openDevice(want, &why)) {
        std::fprintf(stderr, "rollaway: no sound: %s\n", why.c_str());
        return;
    }
    deviceOpen = true;
    cues.listen(readTicks());
    SDL_PauseAudio(0);
}

void afterDesktopSoundFrame()
{
    if (deviceOpen)
        cues.afterFrame();
}

void pauseDesktopSound(bool paused)
{
    if (deviceOpen)
        SDL_PauseAudio(paused ? 1 : 0);
}

bool takeSoundEvent(const SDL_Event& event)
{
    if (actionOfEvent(event) != ACTION_MUTE)
        return false;
    settings.muted = !settings.muted;
    mixer.setMuted(settings.muted);
    keepSettings();
    return true;
}

void closeDesktopSound()
{
    if (!deviceOpen)
        return;
    SDL_CloseAudio();
    cues.stopListening();
    deviceOpen = false;
}

SoundSettings desktopSoundSettings()
{
    return settings;
}

void writeReplaySound(const std::string& startFolder)
{
    const DesktopOptions& options = desktopOptions;
    const auto fromStart = [&](const std::string& path) { return path[0] == '/' ? path : startFolder + "/" + path; };
    RunRecord run;
    std::string why;
    if (!readRunFile(fromStart(options.replayFile), run, &why))
        failSound("cannot replay '" + options.replayFile + "': " + why);
    const std::string problem = runLevelProblem(run);
    if (!problem.empty())
        failSound("cannot replay the run: " + problem);

    // No window and no device: the frames are drawn where nobody sees them.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        failSound(std::string("Unable to init SDL: ") + SDL_GetError());
    game.screen = SDL_SetVideoMode(FRAME_W, FRAME_H, 32, 0);
    if (!game.screen)
        failSound(std::string("Unable to set up video: ") + SDL_GetError());
    loadAssets();

    RunSoundOptions heard;
    heard.muted = options.mute;
    heard.music = options.music;
    heard.volume = options.volume >= 0 ? options.volume : 100;
    RunSound sound;
    if (!renderRunSound(run, heard, sound, &why))
        failSound("cannot replay '" + options.replayFile + "': " + why);
    if (!writeSoundWav(fromStart(options.writeSound), sound.samples, &why))
        failSound(why);
    SDL_Quit();
    std::exit(0);
}
