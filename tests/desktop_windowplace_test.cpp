// The window manager answers the game's window sizes in order and may lag
// behind: a size it reports for a request the game has since overtaken is
// out of date, while a size of its own (maximised, dragged, or given
// instead of the one asked) is the window's new size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/desktop_windowplace.h"

namespace {

struct Report {
    int w, h;
    bool outdated;
};

struct Case {
    const char* what;
    std::vector<std::pair<int, int>> asked;
    std::vector<Report> reports;
};

TEST(AskedSizes, OnlyAnAnswerToAnOvertakenRequestIsOutOfDate)
{
    // clang-format off
    const Case cases[] = {
        {"answered in time", {{1920, 1080}}, {{1920, 1080, false}}},
        // Fullscreen and straight back, the window manager still busy with
        // the first: its answer to fullscreen must not resize the window.
        {"fullscreen answered after the way back", {{1920, 1080}, {1920, 1061}},
         {{1920, 1080, true}, {1920, 1061, false}}},
        {"three asked, answered late", {{640, 480}, {1000, 800}, {1600, 900}},
         {{640, 480, true}, {1000, 800, true}, {1600, 900, false}}},
        // An answer lost (or given another size) counts as answered once a
        // later one comes.
        {"an answer skipped", {{640, 480}, {1000, 800}, {1600, 900}}, {{1000, 800, true}, {1600, 900, false}}},
        {"the window manager's own size", {{640, 480}}, {{1920, 1061, false}, {640, 480, false}}},
        {"its own size while a request is due", {{640, 480}, {1000, 800}},
         {{1920, 1061, false}, {640, 480, true}, {1000, 800, false}}},
        // Once answered, the same size again is the player's.
        {"the same size later", {{1000, 800}}, {{1000, 800, false}, {1000, 800, false}}},
        {"the same size asked twice", {{1000, 800}, {640, 480}, {1000, 800}},
         {{1000, 800, true}, {640, 480, true}, {1000, 800, false}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        AskedSizes sizes;
        for (const auto& size : c.asked)
            noteAskedSize(sizes, size.first, size.second);
        for (const Report& r : c.reports)
            EXPECT_EQ(sizeOutdated(sizes, r.w, r.h), r.outdated) << c.what << ": " << r.w << "x" << r.h;
    }
}

// A window manager that never answers leaves at most a few sizes waiting:
// the oldest are forgotten, and the last asked still counts.
TEST(AskedSizes, ManyUnansweredRequestsKeepTheLatest)
{
    AskedSizes sizes;
    for (int i = 0; i < 100; ++i)
        noteAskedSize(sizes, 320 + i, 240 + i);
    EXPECT_FALSE(sizeOutdated(sizes, 320, 240)) << "long forgotten";
    EXPECT_TRUE(sizeOutdated(sizes, 320 + 97, 240 + 97));
    EXPECT_FALSE(sizeOutdated(sizes, 320 + 99, 240 + 99));
}

} // namespace
