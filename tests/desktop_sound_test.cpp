// The desktop's sound settings: the settings file read back as written, and
// odd lines leaving the defaults; the options laid over what is kept, and
// the outcome kept for the next game (never with --no-records); M through
// the desktop's own event path toggles the mute and keeps it. The device
// itself: tests/desktop_sound.test.sh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/desktop_options.h"
#include "app/desktop_sound.h"
#include "app/platform.h"

namespace {

// Puts all three fields in one string, so a single comparison checks them together and a failure
// prints them whole: {false, true, 100} gives "sounding music 100".
std::string text(const SoundSettings& s)
{
    return std::string(s.muted ? "muted" : "sounding") + (s.music ? " music " : " no-music ") +
        std::to_string(s.volume);
}

TEST(SoundSettingsFile, ReadsBackWhatItWrites)
{
    // Both ends of the volume range, 0 and 100, and both values of each switch go through the
    // writer and back.
    for (const SoundSettings& s :
         {SoundSettings{false, true, 100}, SoundSettings{true, false, 0}, SoundSettings{false, false, 37}}) {
        EXPECT_EQ(text(parseSoundSettings(soundSettingsText(s))), text(s));
    }
}

TEST(SoundSettingsFile, OddLinesLeaveTheDefaults)
{
    // A bad line is dropped whole, not read in part: "volume 50 60" leaves 100, not 50. It doesn't
    // stop the lines after it either, so "mute 2" is passed over and "music 0" still counts. A
    // last line without a newline and one ending in a carriage return are both read.
    const struct {
        const char* file;
        const char* reads;
    } cases[] = {
        {"", "sounding music 100"},
        {"mute 1\n", "muted music 100"},
        {"volume 101\n", "sounding music 100"},
        {"volume -1\n", "sounding music 100"},
        {"volume 50 60\n", "sounding music 100"},
        {"volume fifty\n", "sounding music 100"},
        {"mute 2\nmusic 0\n", "sounding no-music 100"},
        {"loudness 3\nvolume 20", "sounding music 20"},
        {"volume 20\r\n", "sounding music 20"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(parseSoundSettings(c.file)), c.reads) << "file: " << c.file;
}

class KeptSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/rollaway-sound-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root = name;
        setenv("XDG_DATA_HOME", root.c_str(), 1);
        // No device here: the settings alone.
        setenv("SDL_AUDIODRIVER", "nonexistent", 1);
    }
    void TearDown() override
    {
        closeDesktopSound();
        // The options are global to the process, so without this the next test would begin with
        // this one's.
        desktopOptions = DesktopOptions();
        unsetenv("XDG_DATA_HOME");
        unsetenv("SDL_AUDIODRIVER");
        std::system(("rm -rf '" + root + "'").c_str());
    }
    std::string file() const { return root + "/rollaway/settings"; }
    // "(none)" tells a file that was never written from an empty one, which gives "".
    std::string kept() const
    {
        std::ifstream in(file());
        std::stringstream s;
        s << in.rdbuf();
        return in ? s.str() : "(none)";
    }
    // Stands for a new game in the same process. The options must be set before the open, which
    // lays them over the kept settings. A false mute, a true music and a volume of -1 ask for
    // nothing and let the kept values through.
    void start(bool mute, bool music, int volume, bool records = true)
    {
        desktopOptions = DesktopOptions();
        desktopOptions.mute = mute;
        desktopOptions.music = music;
        desktopOptions.volume = volume;
        desktopOptions.keepRecords = records;
        closeDesktopSound();
        openDesktopSound();
    }
    std::string root;
};

SDL_Event keyM(bool down)
{
    SDL_Event event = SDL_Event();
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = SDLK_m;
    return event;
}

TEST_F(KeptSettings, OptionsAreKeptForTheNextGame)
{
    start(false, true, -1);
    EXPECT_EQ(text(desktopSoundSettings()), "sounding music 100");
    EXPECT_EQ(kept(), "(none)") << "the defaults need no file";
    start(false, false, 30);
    EXPECT_EQ(text(desktopSoundSettings()), "sounding no-music 30");
    // Nothing is asked for here, so no-music and 30 can only come from the file.
    start(false, true, -1);
    EXPECT_EQ(text(desktopSoundSettings()), "sounding no-music 30") << "kept: " << kept();
    // Mute and 80 override what was kept, but a true music doesn't turn the kept no-music back on.
    start(true, true, 80);
    EXPECT_EQ(text(desktopSoundSettings()), "muted no-music 80");
    EXPECT_EQ(kept(), "mute 1\nmusic 0\nvolume 80\n");
}

TEST_F(KeptSettings, NoRecordsKeepsNoSettings)
{
    start(true, false, 10, false);
    EXPECT_EQ(text(desktopSoundSettings()), "muted no-music 10");
    EXPECT_TRUE(takePlatformEvent(keyM(true)));
    EXPECT_EQ(kept(), "(none)");
    // With records on again the defaults return, so neither the options nor the key press of the
    // game before left a trace.
    start(false, true, -1);
    EXPECT_EQ(text(desktopSoundSettings()), "sounding music 100");
}

TEST_F(KeptSettings, MTogglesTheMuteAndKeepsIt)
{
    start(false, true, -1);
    EXPECT_TRUE(takePlatformEvent(keyM(true)));
    EXPECT_TRUE(desktopSoundSettings().muted);
    EXPECT_EQ(kept(), "mute 1\nmusic 1\nvolume 100\n");
    // Were the release to toggle as well, one tap would end where it began.
    EXPECT_FALSE(takePlatformEvent(keyM(false))) << "the release does nothing";
    EXPECT_TRUE(desktopSoundSettings().muted);
    start(false, true, -1);
    EXPECT_TRUE(desktopSoundSettings().muted) << "kept across games";
    EXPECT_TRUE(takePlatformEvent(keyM(true)));
    EXPECT_FALSE(desktopSoundSettings().muted);
    // Back at the defaults the file stays and is rewritten with mute 0, unlike a first start at
    // the defaults, which writes none.
    EXPECT_EQ(kept(), "mute 0\nmusic 1\nvolume 100\n");
}

} // namespace
