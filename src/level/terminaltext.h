// Texts from files (a level's title above all) on their way to a terminal.
#ifndef ROLLAWAY_TERMINALTEXT_H
#define ROLLAWAY_TERMINALTEXT_H

#include <string>

// The bytes as they may be written to a terminal: every control byte (0x00
// to 0x1F, 0x7F, and U+0080 to U+009F of UTF-8), every byte that is no part
// of a UTF-8 character (a lone 0x9B among them) and the backslash written
// as \xNN, so that no title can move the cursor, retitle the window or
// clear the screen. UTF-8 characters stay as they are.
std::string terminalText(const std::string& bytes);

#endif
