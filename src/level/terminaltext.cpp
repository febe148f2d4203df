#include "terminaltext.h"

#include <cstdio>

namespace {

// How many bytes the UTF-8 character at text[at] takes, or 0 when none
// begins there (a stray continuation byte, an overlong or cut sequence).
size_t characterBytes(const std::string& text, size_t at)
{
    const unsigned char c = static_cast<unsigned char>(text[at]);
    size_t length;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

void escape(std::string& out, unsigned char c)
{
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += hex;
}

} // namespace

std::string terminalText(const std::string& bytes)
{
    std::string out;
    for (size_t at = 0; at < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[at]);
        const size_t length = characterBytes(bytes, at);
        // U+0080 to U+009F, the second set of controls: C2 80 to C2 9F.
        const bool control = length == 0 || (length == 1 && (c < 0x20 || c == 0x7F || c == '\\')) ||
            (length == 2 && c == 0xC2 && static_cast<unsigned char>(bytes[at + 1]) < 0xA0);
        if (!control) {
            out.append(bytes, at, length);
            at += length;
            continue;
        }
        const size_t escaped = length == 0 ? 1 : length;
        for (size_t i = 0; i < escaped; ++i)
            escape(out, static_cast<unsigned char>(bytes[at + i]));
        at += escaped;
    }
    return out;
}
