// Titles on their way to a terminal: controls of both sets and bytes that
// are no part of a UTF-8 character are written as \xNN, characters of
// UTF-8 stay as they are.
#include <gtest/gtest.h>

#include <string>

#include "level/terminaltext.h"

namespace {

TEST(TerminalText, ControlsAndStrayBytesAreEscapedCharactersKept)
{
    struct Case {
        const char* what;
        std::string bytes, shown;
    };
    // clang-format off
    const Case cases[] = {
        {"plain", "First roll", "First roll"},
        {"a line end and a tab", "a\nb\tc", "a\\x0Ab\\x09c"},
        {"a NUL", std::string("a\0b", 3), "a\\x00b"},
        {"the window's title set", "\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
        {"DEL", "a\x7f", "a\\x7F"},
        {"the backslash", "a\\x41", "a\\x5Cx41"},
        {"the 8-bit CSI alone", "\x9b" "2J", "\\x9B2J"},
        {"the 8-bit CSI in UTF-8", "\xc2\x9b" "2J", "\\xC2\\x9B2J"},
        {"no-break space, the first character past the controls", "\xc2\xa0", "\xc2\xa0"},
        {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb2", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb2"},
        {"Latin-1, no UTF-8", "caf\xe9", "caf\\xE9"},
        {"a character cut at the end", "a\xe2\x82", "a\\xE2\\x82"},
        {"an overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
        {"an overlong three bytes", "\xe0\x80\xaf", "\\xE0\\x80\\xAF"},
        {"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"a stray continuation byte", "\x80", "\\x80"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(terminalText(c.bytes), c.shown) << c.what;
}

} // namespace
