// Every file the desktop game reads given things that are no such files (a
// FIFO, devices, a folder, a file over the reader's limit, links to each):
// the level file it is given, the records, the kept run of a level, the run
// of --replay, the level and kept run of --watch, the levels --records
// numbers. Each is refused with its name and what it is, within a time
// bound, and the game goes on where it can.
#include <gtest/gtest.h>

#include <functional>

#include "hostile_files.h"
#include "level/records.h"
#include "level/runfile.h"
#include "level/sha256.h"

namespace {

const char LEVEL[] = "S__E\n@20@Zero@";

class HostileFiles : public ToolFolder {
protected:
    // No video driver works: a game that got past its check would say
    // "Unable to init SDL".
    ToolRun play(const std::string& path)
    {
        return runTool("rollaway", "'" + path + "'", true,
                       "SDL_VIDEODRIVER=nosuchdriver TMPDIR='" + folder + "' " + HOSTILE_BOUND);
    }
};

TEST_F(HostileFiles, TheGameRefusesThemBeforeAnyWindow)
{
    for (const HostileFile& f : makeHostileFiles(folder)) {
        SCOPED_TRACE(f.name);
        ToolRun r = play(f.path);
        ASSERT_NE(r.status, TIMED_OUT) << "the game did not end within the bound";
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(r.output, f.path + ": error: cannot read the file: " + f.why + "\n");
    }
}

TEST_F(HostileFiles, TheGameReadsAFileOfExactlyTheLimit)
{
    const std::string path = makeFileAtTheLimit(folder);
    ToolRun r = play(path);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(r.output, path + ":1:1: error: the game cannot read this board: " + TOO_WIDE + "\n");
}

// One case's folders: the levels (data/), what the game keeps (home/), and
// the hostile files, made afresh for each case.
struct Place {
    std::string data, home, kept, runs, records;
};

struct Reader {
    const char* name;
    FileLimit limit;
    // Where the hostile file goes (empty: it is named on the command line),
    // the command line, and whether the game plays on (it is stopped once
    // it has said what it should).
    std::function<std::string(const Place&)> where;
    std::function<std::string(const Place&, const std::string& path)> arguments;
    bool playsOn;
    int status; // when it ends by itself
    // What it must say about the file f at path.
    std::function<std::string(const Place&, const HostileFile& f, const std::string& path)> says;
};

TEST_F(HostileFiles, EveryReaderOfTheGameRefusesThemAndGoesOnWhereItCan)
{
    const std::string keptRun = sha256Hex(LEVEL, sizeof LEVEL - 1) + ".run";
    auto recordsSay = [](const Place&, const HostileFile& f, const std::string& path) {
        return "rollaway: the records file " + path + " is damaged (" + (f.overLimit ? "" : "it cannot be read: ") +
            f.why + "); it is set aside as " + path + ".bad-";
    };
    auto keptSays = [](const Place&, const HostileFile& f, const std::string& path) {
        return "rollaway: the kept run " + path + " is damaged (cannot read it: " + f.why + "); set aside as " + path +
            ".bad-";
    };
    // clang-format off
    const Reader readers[] = {
        {"the records, read at start-up (--records)", RECORDS_FILE_LIMIT,
         [](const Place& p) { return p.records; },
         [](const Place&, const std::string&) { return std::string("--records"); }, false, 0, recordsSay},
        {"a level's kept run, looked up as the level loads", RUN_FILE_LIMIT,
         [](const Place& p) { return p.kept; },
         [](const Place&, const std::string&) { return std::string(); }, true, 0, keptSays},
        {"the kept run of --watch", RUN_FILE_LIMIT,
         [](const Place& p) { return p.kept; },
         [](const Place&, const std::string&) { return std::string("--watch 0"); }, false, 1, keptSays},
        {"the level of --watch", LEVEL_FILE_LIMIT,
         [](const Place& p) { return p.data + "/level0.txt"; },
         [](const Place&, const std::string&) { return std::string("--watch 0"); }, false, 1,
         [](const Place&, const HostileFile& f, const std::string&) {
             return "rollaway: cannot read level0.txt to watch: " + f.why + "\n";
         }},
        {"the run of --replay", RUN_FILE_LIMIT,
         [](const Place&) { return std::string(); },
         [](const Place&, const std::string& path) { return "--replay '" + path + "'"; }, false, 1,
         [](const Place&, const HostileFile& f, const std::string& path) {
             return "rollaway: cannot replay '" + path + "': cannot read it: " + f.why + "\n";
         }},
        {"the levels --records numbers", LEVEL_FILE_LIMIT,
         [](const Place& p) { return p.data + "/level1.txt"; },
         [](const Place&, const std::string&) { return std::string("--records"); }, false, 0,
         [](const Place&, const HostileFile& f, const std::string& path) {
             return "rollaway: " + path + ": cannot read the file: " + f.why + "\n";
         }},
    };
    // clang-format on
    const size_t kinds = makeHostileFiles(folder + "/kinds").size();
    int n = 0;
    for (const Reader& reader : readers) {
        for (size_t i = 0; i < kinds; ++i) {
            const std::string root = folder + "/case-" + std::to_string(++n);
            Place p{root + "/data", root + "/home", "", "", ""};
            p.runs = p.home + "/rollaway/runs";
            p.kept = p.runs + "/" + keptRun;
            p.records = p.home + "/rollaway/records";
            ASSERT_EQ(system(("mkdir -p '" + p.data + "' '" + p.runs + "'").c_str()), 0);
            writeFile(p.data + "/level0.txt", LEVEL);
            const HostileFile f = makeHostileFiles(root + "/hostile", reader.limit)[i];
            SCOPED_TRACE(std::string(reader.name) + ": " + f.name);
            std::string path = reader.where(p);
            if (path.empty())
                path = f.path;
            else
                placeHostileFile(f, path);
            const std::string front = "cd '" + p.data + "' && XDG_DATA_HOME='" + p.home + "' TMPDIR='" + root + "' ";
            const std::string expected = reader.says(p, f, path);
            ToolRun r = reader.playsOn
                ? runToolUntil("rollaway", reader.arguments(p, path), expected, 60, front + "SDL_VIDEODRIVER=dummy ")
                : runTool("rollaway", reader.arguments(p, path), true,
                          front + "SDL_VIDEODRIVER=nosuchdriver " + HOSTILE_BOUND);
            if (r.status == TIMED_OUT) {
                ADD_FAILURE() << "the game did not get past the file within the bound\n" << r.output;
                continue;
            }
            EXPECT_NE(r.output.find(expected), std::string::npos) << "wanted: " << expected << "\nsaid: " << r.output;
            if (!reader.playsOn) {
                EXPECT_EQ(r.status, reader.status) << r.output;
            }
        }
    }
}

} // namespace
