/*
 * Runs tables of command lines through parseDesktopOptions and checks what comes back. Each table
 * row holds the arguments, the outcome they must lead to, and either the settings or a piece of
 * the message. Small builders make the expected settings by changing a few fields of a default
 * object, so a row names just what its options alter. One parameterized test body serves the four
 * tables at the end: it rebuilds an argv as main would get it, parses it, and lets the outcome
 * decide which half of the row is compared.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/desktop_options.h"

namespace {

// One row of a table. It holds plain pointers and owns no text, which works because the rows are
// built from string literals that last as long as the program.
struct CommandLine {
    // Becomes the last part of the test's name, so it has to be unique within its table and made
    // of letters and digits.
    const char* name;
    // {} is a run without arguments, while {""} is one empty argument, which the EmptyLevelFile
    // row expects to be refused.
    std::vector<const char*> args; // after the program name
    // Decides which of the two members below is read: options for OPTIONS_RUN, says for the other
    // outcomes. The unread one is a filler, DEFAULTS or an empty string.
    OptionsOutcome outcome;
    // For OPTIONS_RUN: the settings; else a piece of the message.
    DesktopOptions options;
    // Matched as a substring, so a row quotes just the part that tells its case from others: "not
    // '17'" is enough for a scale that is too large.
    const char* says;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandLine. Without it a failing test would show the row as raw bytes instead of its name.
void PrintTo(const CommandLine& c, std::ostream* os)
{
    *os << c.name;
}

// Builds expected settings from the basic options. Fields not set here keep what DesktopOptions
// gives them by itself, so a changed default there changes these expectations too; the rows built
// by runs() and sound() spell several of those values out.
DesktopOptions with(int scale, bool fullscreen, int fps, const char* data, int start, const char* file = "")
{
    DesktopOptions o;
    // 0 stands for no scale asked for. It cannot come from the command line, where '--scale 0' is
    // refused and 1 to 16 are taken.
    o.scale = scale;
    o.fullscreen = fullscreen;
    // Unlike the scale, 0 is a value the user may give: '--fps=0' must arrive as 0 and not turn
    // into the default 60.
    o.fps = fps;
    o.dataDir = data;
    o.startLevel = start;
    o.levelFile = file;
    return o;
}

// Expected when no argument is given. runs() and sound() copy it, so they may be called only once
// it is initialised; here that is from the tables further down.
const DesktopOptions DEFAULTS = with(0, false, 60, "", 0);

// The options of runs on top of the defaults.
DesktopOptions runs(const char* replay, int watch, const char* saveRuns, bool ghost = true, bool records = true)
{
    DesktopOptions o = DEFAULTS;
    o.replayFile = replay;
    // -1 means that no level is to be watched. 0 could not say so, because '--watch 0' asks for
    // level 0.
    o.watchLevel = watch;
    o.saveRunsDir = saveRuns;
    // Stored in the positive sense although the option is negative: '--no-ghost' makes this false,
    // and it is true without the option. keepRecords follows '--no-records' in the same way.
    o.ghost = ghost;
    o.keepRecords = records;
    return o;
}

// The sound's options on top of the defaults.
DesktopOptions sound(bool mute, bool music, int volume, const char* replay = "", const char* wav = "")
{
    DesktopOptions o = DEFAULTS;
    o.mute = mute;
    o.music = music;
    // -1 means that no volume was given, which keeps it apart from '--volume 0', a valid request
    // for 0 in the range 0 to 100.
    o.volume = volume;
    // Needed beside the sound's own fields because '--write-sound' is accepted only together with
    // '--replay'; a row that expects a sound file must expect the run file as well.
    o.replayFile = replay;
    o.writeSound = wav;
    return o;
}

// Has no state of its own, so rows cannot influence each other through it. The table's name goes
// in front of the test's, as in Limits/Options.AreReadOrRefused/FpsZero, so two tables may use the
// same row name.
class Options : public ::testing::TestWithParam<CommandLine> {};

// A new case needs only a new row, unless it brings a new field or outcome; those need a check in
// this body.
TEST_P(Options, AreReadOrRefused)
{
    const CommandLine& c = GetParam();
    std::vector<const char*> argv{"rollaway"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // The language promises main a null pointer at argv[argc], so the parser gets one too. It is
    // not an argument, hence the - 1 in the count below: for {"--fps", "30"} the vector has 4
    // entries and argc is 3.
    argv.push_back(nullptr);
    const ParsedOptions parsed = parseDesktopOptions(static_cast<int>(argv.size()) - 1, argv.data());
    // Stops the test on a mismatch, since the checks below read the half of the row that belongs
    // to the expected outcome. The message is printed to show why the parser decided otherwise.
    ASSERT_EQ(parsed.outcome, c.outcome) << parsed.message;
    // Compares the fields a row leaves at their defaults as well, so an option that also disturbs
    // another setting fails. A field added to DesktopOptions goes unchecked until it gets a line
    // here.
    if (c.outcome == OPTIONS_RUN) {
        EXPECT_EQ(parsed.options.scale, c.options.scale);
        EXPECT_EQ(parsed.options.fullscreen, c.options.fullscreen);
        EXPECT_EQ(parsed.options.fps, c.options.fps);
        EXPECT_EQ(parsed.options.dataDir, c.options.dataDir);
        EXPECT_EQ(parsed.options.startLevel, c.options.startLevel);
        EXPECT_EQ(parsed.options.levelFile, c.options.levelFile);
        EXPECT_EQ(parsed.options.replayFile, c.options.replayFile);
        EXPECT_EQ(parsed.options.watchLevel, c.options.watchLevel);
        EXPECT_EQ(parsed.options.saveRunsDir, c.options.saveRunsDir);
        EXPECT_EQ(parsed.options.ghost, c.options.ghost);
        EXPECT_EQ(parsed.options.keepRecords, c.options.keepRecords);
        EXPECT_EQ(parsed.options.mute, c.options.mute);
        EXPECT_EQ(parsed.options.music, c.options.music);
        EXPECT_EQ(parsed.options.volume, c.options.volume);
        EXPECT_EQ(parsed.options.writeSound, c.options.writeSound);
        return;
    }
    // Reached for help, version and refused command lines alike.
    EXPECT_NE(parsed.message.find(c.says), std::string::npos) << parsed.message;
    // Help runs over several lines and the version has no colon after the program's name, so the
    // form below is asked of refusals only.
    if (c.outcome == OPTIONS_BAD) {
        // One line that ends with the way to the help.
        EXPECT_EQ(parsed.message.find('\n'), parsed.message.size() - 1) << parsed.message;
        // With a start position of 0, rfind can match only at the very beginning, which makes this
        // a prefix test. It also catches an empty message, where the newline check above would
        // compare npos with npos and pass.
        EXPECT_EQ(parsed.message.rfind("rollaway: ", 0), 0u) << parsed.message;
        EXPECT_NE(parsed.message.find("--help"), std::string::npos) << parsed.message;
    }
}

// Short names for the two outcomes that fill most rows, to keep a row readable on one line; help
// and version are written out in the tables.
const OptionsOutcome RUN = OPTIONS_RUN;
const OptionsOutcome BAD = OPTIONS_BAD;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    CommandLines, Options,
    ::testing::Values(
        CommandLine{"None", {}, RUN, DEFAULTS, ""},
        CommandLine{"ScaleSeparate", {"--scale", "3"}, RUN, with(3, false, 60, "", 0), ""},
        CommandLine{"ScaleJoined", {"--scale=2"}, RUN, with(2, false, 60, "", 0), ""},
        CommandLine{"Everything",
                    {"--fullscreen", "--fps", "0", "--data=/tmp/x y", "--start", "7", "--scale", "16"}, RUN,
                    with(16, true, 0, "/tmp/x y", 7), ""},
        CommandLine{"LastOneCounts", {"--fps", "30", "--fps=144"}, RUN, with(0, false, 144, "", 0), ""},
        CommandLine{"DataValueLooksLikeAnOption", {"--data", "--odd"}, RUN, with(0, false, 60, "--odd", 0), ""},
        CommandLine{"EndOfOptions", {"--start=1", "--"}, RUN, with(0, false, 60, "", 1), ""},
        CommandLine{"Help", {"--scale", "2", "--help"}, OPTIONS_HELP, DEFAULTS, "--fullscreen"},
        CommandLine{"ShortHelp", {"-h"}, OPTIONS_HELP, DEFAULTS, "Backspace"},
        CommandLine{"HelpBeforeABadOne", {"--help", "--nonsense"}, OPTIONS_HELP, DEFAULTS, "Usage:"},
        CommandLine{"Version", {"--version"}, OPTIONS_VERSION, DEFAULTS, "rollaway " ROLLAWAY_VERSION "\n"},
        CommandLine{"Unknown", {"--nonsense"}, BAD, DEFAULTS, "unknown option '--nonsense'"},
        CommandLine{"UnknownWithValue", {"--zoom=2"}, BAD, DEFAULTS, "unknown option '--zoom'"},
        CommandLine{"ShortUnknown", {"-s", "2"}, BAD, DEFAULTS, "unknown option '-s'"},
        CommandLine{"Prefix", {"--sca", "2"}, BAD, DEFAULTS, "unknown option '--sca'"},
        CommandLine{"LevelFile", {"my level.txt"}, RUN, with(0, false, 60, "", 0, "my level.txt"), ""},
        CommandLine{"LevelFileAmongOptions", {"--scale", "2", "a.txt", "--fps=30"}, RUN,
                    with(2, false, 30, "", 0, "a.txt"), ""},
        CommandLine{"LevelFileAfterEnd", {"--", "--odd.txt"}, RUN, with(0, false, 60, "", 0, "--odd.txt"), ""},
        CommandLine{"LevelFileNamedDash", {"-"}, RUN, with(0, false, 60, "", 0, "-"), ""},
        CommandLine{"TwoLevelFiles", {"a.txt", "b.txt"}, BAD, DEFAULTS, "unexpected argument 'b.txt'"},
        CommandLine{"TwoLevelFilesAfterEnd", {"a.txt", "--", "b.txt"}, BAD, DEFAULTS, "unexpected argument 'b.txt'"},
        CommandLine{"EmptyLevelFile", {""}, BAD, DEFAULTS, "unexpected argument ''"},
        CommandLine{"MissingValue", {"--fps"}, BAD, DEFAULTS, "option '--fps' needs a value"},
        CommandLine{"EmptyValue", {"--scale="}, BAD, DEFAULTS, "'--scale' needs a whole number from 1 to 16, not ''"},
        CommandLine{"ScaleZero", {"--scale", "0"}, BAD, DEFAULTS, "from 1 to 16, not '0'"},
        CommandLine{"ScaleTooLarge", {"--scale=17"}, BAD, DEFAULTS, "not '17'"},
        CommandLine{"ScaleNotANumber", {"--scale", "2x"}, BAD, DEFAULTS, "not '2x'"},
        CommandLine{"ScaleSigned", {"--scale", "+2"}, BAD, DEFAULTS, "not '+2'"},
        CommandLine{"FpsNegative", {"--fps=-1"}, BAD, DEFAULTS, "'--fps' needs a whole number from 0 to 1000, not '-1'"},
        CommandLine{"FpsHuge", {"--fps", "99999999999999"}, BAD, DEFAULTS, "not '99999999999999'"},
        CommandLine{"StartNegative", {"--start", "-3"}, BAD, DEFAULTS, "'--start' needs a whole number"},
        CommandLine{"EmptyData", {"--data="}, BAD, DEFAULTS, "option '--data' needs a folder"},
        CommandLine{"FlagWithValue", {"--fullscreen=yes"}, BAD, DEFAULTS, "'--fullscreen' takes no value"},
        CommandLine{"HelpWithValue", {"--help=all"}, BAD, DEFAULTS, "'--help' takes no value"}),
    [](const ::testing::TestParamInfo<CommandLine>& info) { return std::string(info.param.name); });
// clang-format on

// Each limit itself, and the first value past it.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Limits, Options,
    ::testing::Values(CommandLine{"ScaleOne", {"--scale", "1"}, RUN, with(1, false, 60, "", 0), ""},
                      CommandLine{"ScaleSixteen", {"--scale", "16"}, RUN, with(16, false, 60, "", 0), ""},
                      CommandLine{"ScaleSeventeen", {"--scale", "17"}, BAD, DEFAULTS, "not '17'"},
                      CommandLine{"FpsZero", {"--fps=0"}, RUN, with(0, false, 0, "", 0), ""},
                      CommandLine{"FpsThousand", {"--fps", "1000"}, RUN, with(0, false, 1000, "", 0), ""},
                      CommandLine{"FpsThousandAndOne", {"--fps", "1001"}, BAD, DEFAULTS, "not '1001'"},
                      CommandLine{"StartLast", {"--start", "99999"}, RUN, with(0, false, 60, "", 99999), ""},
                      CommandLine{"StartPastTheLast", {"--start", "100000"}, BAD, DEFAULTS, "not '100000'"},
                      CommandLine{"ShortVersion", {"-v"}, OPTIONS_VERSION, DEFAULTS, "rollaway " ROLLAWAY_VERSION "\n"},
                      CommandLine{"HelpTellsTheShortForms", {"--help"}, OPTIONS_HELP, DEFAULTS, "-v, --version"},
                      CommandLine{"HelpTellsTheLastCounts", {"--help"}, OPTIONS_HELP, DEFAULTS, "last value counts"},
                      CommandLine{"LastScaleCounts", {"--scale=3", "--scale", "2"}, RUN, with(2, false, 60, "", 0), ""}),
    [](const ::testing::TestParamInfo<CommandLine>& info) { return std::string(info.param.name); });
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Runs, Options,
    ::testing::Values(
        CommandLine{"Replay", {"--replay", "best.run"}, RUN, runs("best.run", -1, ""), ""},
        CommandLine{"ReplayJoined", {"--replay=a b.run"}, RUN, runs("a b.run", -1, ""), ""},
        CommandLine{"ReplayEmpty", {"--replay="}, BAD, DEFAULTS, "option '--replay' needs a run file"},
        CommandLine{"Watch", {"--watch", "0"}, RUN, runs("", 0, ""), ""},
        CommandLine{"WatchLast", {"--watch=99999"}, RUN, runs("", 99999, ""), ""},
        CommandLine{"WatchNegative", {"--watch", "-1"}, BAD, DEFAULTS, "'--watch' needs a whole number from 0"},
        CommandLine{"SaveRuns", {"--save-runs", "/tmp/r"}, RUN, runs("", -1, "/tmp/r"), ""},
        CommandLine{"NoGhostNoRecords", {"--no-ghost", "--no-records"}, RUN, runs("", -1, "", false, false), ""},
        CommandLine{"NoGhostWithValue", {"--no-ghost=1"}, BAD, DEFAULTS, "'--no-ghost' takes no value"},
        CommandLine{"ReplayAndWatch", {"--replay", "a.run", "--watch", "1"}, BAD, DEFAULTS, "cannot go together"},
        CommandLine{"ReplayAndLevelFile", {"--replay", "a.run", "my.txt"}, BAD, DEFAULTS, "plays its own level"},
        CommandLine{"HelpTellsTheGhostKey", {"--help"}, OPTIONS_HELP, DEFAULTS, "G                     show or hide"}),
    [](const ::testing::TestParamInfo<CommandLine>& info) { return std::string(info.param.name); });
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Sound, Options,
    ::testing::Values(
        CommandLine{"Mute", {"--mute"}, RUN, sound(true, true, -1), ""},
        CommandLine{"NoMusic", {"--no-music"}, RUN, sound(false, false, -1), ""},
        CommandLine{"Volume", {"--volume", "40"}, RUN, sound(false, true, 40), ""},
        CommandLine{"VolumeNone", {"--volume=0"}, RUN, sound(false, true, 0), ""},
        CommandLine{"VolumeFull", {"--volume", "100"}, RUN, sound(false, true, 100), ""},
        CommandLine{"VolumeOver", {"--volume", "101"}, BAD, DEFAULTS,
                    "option '--volume' needs a whole number from 0 to 100, not '101'"},
        CommandLine{"VolumeNegative", {"--volume", "-5"}, BAD, DEFAULTS, "not '-5'"},
        CommandLine{"VolumeWord", {"--volume", "loud"}, BAD, DEFAULTS, "not 'loud'"},
        CommandLine{"VolumeMissing", {"--volume"}, BAD, DEFAULTS, "option '--volume' needs a value"},
        CommandLine{"MuteWithValue", {"--mute=1"}, BAD, DEFAULTS, "'--mute' takes no value"},
        CommandLine{"WriteSound", {"--replay", "a.run", "--write-sound", "a.wav"}, RUN,
                    sound(false, true, -1, "a.run", "a.wav"), ""},
        CommandLine{"WriteSoundAlone", {"--write-sound", "a.wav"}, BAD, DEFAULTS, "given with '--replay'"},
        CommandLine{"WriteSoundEmpty", {"--replay", "a.run", "--write-sound="}, BAD, DEFAULTS,
                    "option '--write-sound' needs a file"},
        CommandLine{"HelpTellsTheMuteKey", {"--help"}, OPTIONS_HELP, DEFAULTS, "M                     mute"}),
    [](const ::testing::TestParamInfo<CommandLine>& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
