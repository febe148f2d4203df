// The tools given things that are no files of their kind (a FIFO, devices,
// a folder, a file over the reader's limit, links to each): levelcheck's
// and levelsolve's level files, snapshot's level, records, ghost and input
// script, and the files levelsolve writes. Each is refused at once with its
// name and what it is, within a time bound.
#include <gtest/gtest.h>

#include <functional>

#include "../tools/input_script.h"
#include "hostile_files.h"
#include "level/records.h"
#include "level/runfile.h"

namespace {

class HostileFiles : public ToolFolder {};

TEST_F(HostileFiles, LevelToolsRefuseThemAtOnce)
{
    for (const HostileFile& f : makeHostileFiles(folder)) {
        SCOPED_TRACE(f.name);
        const std::string quotedPath = "'" + f.path + "'";
        ToolRun check = runTool("levelcheck", "--quiet " + quotedPath, true, HOSTILE_BOUND);
        ASSERT_NE(check.status, TIMED_OUT) << "levelcheck did not end within the bound";
        EXPECT_EQ(check.status, 2) << check.output;
        EXPECT_EQ(check.output, f.path + ": error: cannot read the file: " + f.why + "\n");
        // Its own time bound is short, and the refusal comes long before it.
        ToolRun solve = runTool("levelsolve", "--seconds 5 " + quotedPath, true, HOSTILE_BOUND);
        ASSERT_NE(solve.status, TIMED_OUT) << "levelsolve did not end within the bound";
        EXPECT_EQ(solve.status, 2) << solve.output;
        EXPECT_EQ(solve.output, "levelsolve: " + f.path + ": " + f.why + "\n");
    }
}

TEST_F(HostileFiles, AFileOfExactlyTheLimitIsRead)
{
    const std::string path = makeFileAtTheLimit(folder);
    ToolRun check = runTool("levelcheck", "--quiet '" + path + "'", true, HOSTILE_BOUND);
    EXPECT_EQ(check.status, 1) << check.output;
    EXPECT_EQ(check.output, path + ":1:1: error: the game cannot read this board: " + TOO_WIDE + "\n");
    ToolRun solve = runTool("levelsolve", "--seconds 5 '" + path + "'", true, HOSTILE_BOUND);
    EXPECT_EQ(solve.status, 1) << solve.output;
    EXPECT_EQ(solve.output, "levelsolve: " + path + ": " + TOO_WIDE + "\n");
}

// snapshot reads a level of its data folder, and the records, ghost and
// input script it is given.
struct SnapshotReader {
    const char* name;
    FileLimit limit;
    bool isLevel; // the file goes in as level0.txt; else it is named on the command line
    const char* arguments;
    std::function<std::string(const HostileFile& f, const std::string& path)> says;
};

TEST_F(HostileFiles, SnapshotRefusesThemAtOnce)
{
    // clang-format off
    const SnapshotReader readers[] = {
        {"a level", LEVEL_FILE_LIMIT, true, "name 0",
         [](const HostileFile& f, const std::string&) { return "level0.txt: cannot read the file: " + f.why; }},
        {"--records", RECORDS_FILE_LIMIT, false, "frame 0 get-ready 0 out.bmp --records FILE",
         [](const HostileFile& f, const std::string& path) {
             return "cannot use " + path + " as records: " + (f.overLimit ? "" : "it cannot be read: ") + f.why;
         }},
        {"--ghost", RUN_FILE_LIMIT, false, "frame 0 get-ready 0 out.bmp --ghost FILE",
         [](const HostileFile& f, const std::string& path) {
             return "cannot use " + path + " as a ghost: cannot read it: " + f.why;
         }},
        {"an input script", SCRIPT_FILE_LIMIT, false, "replay 0 FILE 10 frame-",
         [](const HostileFile& f, const std::string& path) { return "cannot read " + path + ": " + f.why; }},
    };
    // clang-format on
    const size_t kinds = makeHostileFiles(folder + "/kinds").size();
    int n = 0;
    for (const SnapshotReader& reader : readers) {
        for (size_t i = 0; i < kinds; ++i) {
            const std::string root = folder + "/case-" + std::to_string(++n), data = root + "/data";
            ASSERT_EQ(system(("mkdir -p '" + data + "'").c_str()), 0);
            writeFile(data + "/level0.txt", "S__E\n@20@Zero@");
            const HostileFile f = makeHostileFiles(root + "/hostile", reader.limit)[i];
            SCOPED_TRACE(std::string(reader.name) + ": " + f.name);
            std::string arguments = reader.arguments;
            std::string path = f.path;
            if (reader.isLevel) {
                path = data + "/level0.txt";
                placeHostileFile(f, path);
            } else {
                arguments.replace(arguments.find("FILE"), 4, "'" + path + "'");
            }
            ToolRun r = runTool("snapshot", "--data '" + data + "' " + arguments, true,
                                "cd '" + root + "' && " + HOSTILE_BOUND);
            if (r.status == TIMED_OUT) {
                ADD_FAILURE() << "snapshot did not end within the bound";
                continue;
            }
            EXPECT_EQ(r.status, 1) << r.output;
            EXPECT_EQ(r.output, "snapshot: " + reader.says(f, path) + "\n");
        }
    }
}

// levelcheck's font, named with --font or found beside the level (a level
// pack's font.bmp): refused, not waited on; one beside the level is said in
// a note, and the check goes on with the game's own font.
TEST_F(HostileFiles, LevelcheckReadsNoneOfThemAsItsFont)
{
    const FileLimit fontLimit = {64L << 20, "a font image"};
    const size_t kinds = makeHostileFiles(folder + "/kinds").size();
    for (size_t i = 0; i < kinds; ++i) {
        const std::string root = folder + "/case-" + std::to_string(i);
        const HostileFile f = makeHostileFiles(root, fontLimit)[i];
        SCOPED_TRACE(f.name);
        writeFile(root + "/level0.txt", "S__E\n@20@Zero@");
        ToolRun named =
            runTool("levelcheck", "--quiet --font '" + f.path + "' '" + root + "/level0.txt'", true, HOSTILE_BOUND);
        ASSERT_NE(named.status, TIMED_OUT) << "levelcheck did not end within the bound";
        EXPECT_EQ(named.status, 2) << named.output;
        EXPECT_EQ(named.output, "levelcheck: cannot read the font " + f.path + ": " + f.why + "\n");
        placeHostileFile(f, root + "/font.bmp");
        ToolRun beside = runTool("levelcheck", "--quiet '" + root + "/level0.txt'", true, HOSTILE_BOUND);
        ASSERT_NE(beside.status, TIMED_OUT) << "levelcheck did not end within the bound";
        EXPECT_EQ(beside.status, 0) << beside.output;
        EXPECT_EQ(beside.output, "levelcheck: note: cannot read the font " + root + "/font.bmp: " + f.why + "\n");
    }
}

// What levelsolve writes goes to a regular file or a device; a FIFO or a
// folder in its place is refused before the search, not waited on after it.
TEST_F(HostileFiles, LevelsolveWritesIntoNoneOfThem)
{
    const std::string level = write("level0.txt", "#####\n#S_E#\n#####\n@20@Hall@");
    std::vector<HostileFile> outputs;
    for (const HostileFile& f : makeHostileFiles(folder + "/hostile"))
        if (f.why == FIFO_WHY || f.why == FOLDER_WHY)
            outputs.push_back(f);
    ASSERT_EQ(outputs.size(), 4u);
    for (const char* option : {"-o", "--run"}) {
        for (const HostileFile& f : outputs) {
            SCOPED_TRACE(std::string(option) + " " + f.name);
            ToolRun r =
                runTool("levelsolve", std::string(option) + " '" + f.path + "' '" + level + "'", true, HOSTILE_BOUND);
            if (r.status == TIMED_OUT) {
                ADD_FAILURE() << "levelsolve did not end within the bound";
                continue;
            }
            EXPECT_EQ(r.status, 2) << r.output;
            EXPECT_EQ(r.output, "levelsolve: cannot write " + f.path + ": " + f.why + "\n");
        }
    }
    // A device takes what is written.
    ToolRun r = runTool("levelsolve", "--run /dev/null -o /dev/null '" + level + "'", true, HOSTILE_BOUND);
    EXPECT_EQ(r.status, 0) << r.output;
}

} // namespace
