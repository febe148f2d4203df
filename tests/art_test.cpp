// The images in data/ are made by tools/makeart: running it again must give
// the same bytes, and the images must have the layout the game reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "SDL.h"
#include "game/cells.h"

namespace {

// The rebuild test compares just these names, so a new generated image has to be added here to be
// covered.
const char* const IMAGES[] = {"texture17.bmp", "tiles2.bmp", "font.bmp", "icon.bmp"};

// A file that cannot be opened gives an empty string, not an error, so callers must check for
// emptiness where it matters.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A shipped image as 0x00RRGGBB words.
SDL_Surface* loadShipped(const char* name)
{
    std::string path = std::string(ROLLAWAY_SOURCE_DIR "/data/") + name;
    SDL_Surface* decoded = SDL_LoadBMP(path.c_str());
    if (!decoded)
        return nullptr;
    // This 1x1 surface exists only to supply the pixel format for the conversion. The converted
    // copy belongs to the caller, who frees it.
    SDL_Surface* like = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_Surface* converted = SDL_ConvertSurface(decoded, like->format, 0);
    SDL_FreeSurface(like);
    SDL_FreeSurface(decoded);
    return converted;
}

// Only right for 32-bit surfaces such as loadShipped returns, because it steps through the pixels
// as 4-byte words. The mask drops the unused top byte, so colours compare as plain 0xRRGGBB.
Uint32 pixelAt(SDL_Surface* s, int x, int y)
{
    return static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFF;
}

TEST(Art, GeneratorRebuildsTheShippedImages)
{
    // An array and not a pointer to a literal, since mkdtemp writes the real name over the X's.
    char dir[] = "/tmp/rollaway-art-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string command = std::string(ROLLAWAY_RUN_PREFIX "'" ROLLAWAY_BINARY_DIR "/makeart' '") + dir + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : IMAGES) {
        std::string made = std::string(dir) + "/" + name;
        std::string shipped = readFile(std::string(ROLLAWAY_SOURCE_DIR "/data/") + name);
        // Without this, a file missing on both sides would read as two equal empty strings and
        // pass.
        EXPECT_FALSE(shipped.empty()) << name;
        EXPECT_TRUE(readFile(made) == shipped) << name << " differs from what tools/makeart draws";
        std::remove(made.c_str());
    }
    // rmdir removes only an empty folder, which is why each made file is deleted in the loop.
    rmdir(dir);
}

TEST(Art, ImagesHaveTheSizesTheGameReads)
{
    struct Case {
        const char* name;
        int w, h;
    };
    // The font has one 16x16 cell for each character from '!' (33) to '~' (126): 126 - 33 + 1 =
    // 94.
    const Case cases[] = {{"texture17.bmp", 256, 256},
                          {"tiles2.bmp", 32, 32 * TILE_IMAGES},
                          {"font.bmp", 16, 16 * 94},
                          {"icon.bmp", 32, 32}};
    for (const Case& c : cases) {
        SDL_Surface* image = loadShipped(c.name);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->w, c.w) << c.name;
        EXPECT_EQ(image->h, c.h) << c.name;
        SDL_FreeSurface(image);
    }
}

// Every character from '!' to '~' has grey ink and, measured the way the game
// measures it (rightmost inked column minus leftmost), a width that moves the pen.
TEST(Art, EveryGlyphHasGreyInkAndAnAdvance)
{
    SDL_Surface* font = loadShipped("font.bmp");
    ASSERT_NE(font, nullptr);
    const int w = font->w;
    ASSERT_EQ(w, 16);
    for (int code = 33; code <= 126; ++code) {
        int k = code - 33;
        // Starting values outside the cell: the first inked pixel replaces both, and a cell
        // without ink leaves right at -1 for the check below.
        int left = w, right = -1;
        for (int r = 0; r < w; ++r) {
            for (int col = 0; col < w; ++col) {
                // Cells are square and stacked downwards, so the glyph's first row is k * w: 'A'
                // (65) has k = 32 and takes rows 512 to 527.
                Uint32 p = pixelAt(font, col, k * w + r);
                if (p == 0)
                    continue;
                // Multiplying by 0x010101 repeats the blue byte in all three places, so only a
                // grey equals it: 0x80 gives 0x808080.
                EXPECT_EQ(p, (p & 0xFF) * 0x010101u) << "colour ink in '" << char(code) << "'";
                if (col < left)
                    left = col;
                if (col > right)
                    right = col;
            }
        }
        EXPECT_GE(right, 0) << "no ink for '" << char(code) << "'";
        // Strictly greater, because ink in a single column has right equal to left and would give
        // a width of 0.
        EXPECT_GT(right - left, 0) << "no advance for '" << char(code) << "'";
    }
    SDL_FreeSurface(font);
}

// Reads four bytes, highest first, as PNG and zlib store their numbers: 00 00 01 02 gives 258. The
// casts to uint8_t come first because a signed char of 0x80 or more would spread its sign over the
// upper bits. The caller must have four bytes at that place.
uint32_t big32(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
        uint32_t(uint8_t(s[at + 3]));
}

// The CRC-32 that PNG uses, worked out bit by bit with the reflected polynomial. It starts from
// all ones and is inverted at the end; leaving out either step gives other values than the file
// holds.
uint32_t crcOf(const std::string& s, size_t at, size_t n)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = at; i < at + n; ++i) {
        crc ^= uint8_t(s[i]);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// An RGBA PNG whose deflate stream is made of stored blocks, the kind makeart
// writes, read with every checksum checked. Returns the rows without their
// filter bytes, or an empty string after a failed expectation.
std::string readStoredPng(const std::string& file, int size)
{
    if (file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        ADD_FAILURE() << "no PNG signature";
        return "";
    }
    std::string z;
    bool ended = false;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence 12 bytes besides
    // the data. The first chunk follows the 8-byte signature.
    for (size_t at = 8; at + 12 <= file.size() && !ended;) {
        uint32_t len = big32(file, at);
        std::string type = file.substr(at + 4, 4);
        if (at + 12 + len > file.size()) {
            ADD_FAILURE() << type << " runs past the end";
            return "";
        }
        // The CRC covers the type and the data but not the length, so it starts at at + 4 and
        // takes len + 4 bytes.
        EXPECT_EQ(big32(file, at + 8 + len), crcOf(file, at + 4, len + 4)) << type << " CRC";
        if (type == "IHDR") {
            EXPECT_EQ(len, 13u);
            EXPECT_EQ(big32(file, at + 8), uint32_t(size));
            EXPECT_EQ(big32(file, at + 12), uint32_t(size));
            // The length 5 is given because the text contains zero bytes, at the first of which a
            // plain literal would end.
            EXPECT_EQ(file.substr(at + 16, 5), std::string("\x08\x06\0\0\0", 5)) << "8-bit RGBA, not interlaced";
        } else if (type == "IDAT") {
            // The IDAT chunks are pieces of one zlib stream and may split it anywhere, so they are
            // joined before any of it is read.
            z += file.substr(at + 8, len);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + len;
    }
    EXPECT_TRUE(ended) << "no IEND";
    // The first two bytes, read as one number, must divide by 31, and the low four bits of the
    // first must be 8 for deflate. For 78 01 that is 30721 = 31 * 991.
    if (z.size() < 6 || (uint8_t(z[0]) * 256 + uint8_t(z[1])) % 31 != 0 || (z[0] & 0x0F) != 8) {
        ADD_FAILURE() << "no zlib header";
        return "";
    }
    std::string raw;
    size_t at = 2;
    for (bool last = false; !last;) {
        // A stored block opens with 5 bytes: one with the last-block bit and the type, then the
        // length and its complement, two bytes each. Stored data ends on a whole byte, so the next
        // block starts right after it.
        if (at + 5 > z.size()) {
            ADD_FAILURE() << "deflate stream cut short";
            return "";
        }
        last = z[at] & 1;
        EXPECT_EQ(z[at] & 6, 0) << "not a stored block";
        unsigned len = uint8_t(z[at + 1]) | uint8_t(z[at + 2]) << 8;
        unsigned nlen = uint8_t(z[at + 3]) | uint8_t(z[at + 4]) << 8;
        EXPECT_EQ(len ^ 0xFFFFu, nlen);
        raw += z.substr(at + 5, len);
        at += 5 + len;
    }
    // Adler-32: a is 1 plus the sum of the bytes and b the sum of the a values, both modulo 65521.
    // Reducing at each step keeps them from overflowing.
    uint32_t a = 1, b = 0;
    for (char c : raw) {
        a = (a + uint8_t(c)) % 65521;
        b = (b + a) % 65521;
    }
    // The checksum must be the last four bytes, with nothing after it.
    EXPECT_EQ(at + 4, z.size());
    EXPECT_EQ(big32(z, at), b << 16 | a) << "Adler-32";
    // Each row has one filter byte before its 4-byte pixels: at size 16 a row is 65 bytes and the
    // image 1040.
    const size_t row = 1 + size_t(size) * 4;
    if (raw.size() != row * size) {
        ADD_FAILURE() << "image data of " << raw.size() << " bytes";
        return "";
    }
    std::string rgba;
    for (int y = 0; y < size; ++y) {
        // Filter 0 means that the row's bytes are the pixels themselves, so they can be copied
        // without being undone.
        EXPECT_EQ(raw[y * row], 0) << "filter of row " << y;
        rgba += raw.substr(y * row + 1, row - 1);
    }
    return rgba;
}

// The menu icons are well-formed PNGs of their sizes, transparent in the
// corners and opaque in the middle; the 32-pixel one is the window's icon
// (icon.bmp) with alpha; and an independent reader (ImageMagick, when there)
// decodes the same pixels.
TEST(Art, MenuIconsAreThePngsOfTheWindowIcon)
{
    char dir[] = "/tmp/rollaway-icons-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string command = std::string(ROLLAWAY_RUN_PREFIX "'" ROLLAWAY_BINARY_DIR "/makeart' --icons '") + dir + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    SDL_Surface* window = loadShipped("icon.bmp");
    ASSERT_NE(window, nullptr);
    // Only the exit status counts. Without the program the icons are still checked by
    // readStoredPng above.
    bool haveConvert = std::system("convert -version >/dev/null 2>&1") == 0;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        std::string path =
            std::string(dir) + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/rollaway.png";
        std::string rgba = readStoredPng(readFile(path), size);
        // Must hold before alpha() indexes the string; readStoredPng returns an empty one on
        // failure.
        ASSERT_EQ(rgba.size(), size_t(size) * size * 4);
        auto alpha = [&](int x, int y) { return uint8_t(rgba[(size_t(y) * size + x) * 4 + 3]); };
        // The rounded corners: at 16 pixels the corner pixel is just touched.
        EXPECT_LT(alpha(0, 0), 32);
        EXPECT_LT(alpha(size - 1, size - 1), 32);
        EXPECT_EQ(alpha(size / 2, size / 2), 255);
        EXPECT_EQ(alpha(size / 2, 0), 255);
        if (size == 32) {
            // Where the icon is opaque the window's icon has the same colour.
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    if (alpha(x, y) == 255) {
                        // The bytes lie in the order red, green, blue, alpha and are packed into
                        // the form that pixelAt returns.
                        const unsigned char* p = reinterpret_cast<const unsigned char*>(rgba.data()) + (y * 32 + x) * 4;
                        ASSERT_EQ(pixelAt(window, x, y), Uint32(p[0] << 16 | p[1] << 8 | p[2])) << x << "," << y;
                    }
        }
        if (haveConvert) {
            std::string decoded = std::string(dir) + "/decoded.rgba";
            std::string convert = "convert '" + path + "' -depth 8 'rgba:" + decoded + "'";
            ASSERT_EQ(std::system(convert.c_str()), 0);
            EXPECT_TRUE(readFile(decoded) == rgba) << "ImageMagick reads other pixels";
            std::remove(decoded.c_str());
        }
        std::remove(path.c_str());
        // The inner folder goes first, since the outer one is not empty until then.
        rmdir((std::string(dir) + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps").c_str());
        rmdir((std::string(dir) + "/" + std::to_string(size) + "x" + std::to_string(size)).c_str());
    }
    SDL_FreeSurface(window);
    rmdir(dir);
}

// The browser page's icons, as committed in web/, are what makeart draws;
// an independent reader (ImageMagick) decodes its compressed PNGs to the
// 64-pixel menu icon enlarged by whole blocks, and the maskable one is opaque
// with the page's colour around the art.
TEST(Art, WebIconsAreTheMenuIconInBlocks)
{
    if (std::system("convert -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick is not installed (the package imagemagick: scripts/install-deps)";
    char dir[] = "/tmp/rollaway-web-icons-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string makeart = ROLLAWAY_RUN_PREFIX "'" ROLLAWAY_BINARY_DIR "/makeart' ";
    ASSERT_EQ(std::system((makeart + "--web-icons '" + dir + "'").c_str()), 0);
    // The menu icons are made as well, because the 64-pixel one is the picture that the web icons
    // are compared with.
    ASSERT_EQ(std::system((makeart + "--icons '" + dir + "'").c_str()), 0);
    const std::string menu = readStoredPng(readFile(std::string(dir) + "/64x64/apps/rollaway.png"), 64);
    ASSERT_EQ(menu.size(), size_t(64 * 64 * 4));
    // clang-format off
    const struct { const char* name; int size; bool maskable; } icons[] = {
        {"icon-192.png", 192, false}, {"icon-512.png", 512, false}, {"icon-maskable.png", 512, true}};
    for (const auto& icon : icons) {
        SCOPED_TRACE(icon.name);
        const std::string made = std::string(dir) + "/" + icon.name;
        EXPECT_TRUE(readFile(made) == readFile(std::string(ROLLAWAY_SOURCE_DIR "/web/") + icon.name))
            << "web/" << icon.name << " differs from what tools/makeart --web-icons draws";
        const std::string decoded = std::string(dir) + "/decoded.rgba";
        ASSERT_EQ(std::system(("convert '" + made + "' -depth 8 'rgba:" + decoded + "'").c_str()), 0);
        const std::string rgba = readFile(decoded);
        ASSERT_EQ(rgba.size(), size_t(icon.size) * icon.size * 4);
        // The side of the square that one menu pixel becomes: 192 / 64 = 3 and 512 / 64 = 8.
        const int block = icon.size / 64;
        // Differences are counted and checked once per icon, as a wrong 512-pixel icon could
        // otherwise report 262,144 failures.
        int differing = 0;
        for (int y = 0; y < icon.size; ++y)
            for (int x = 0; x < icon.size; ++x) {
                const char* p = rgba.data() + (size_t(y) * icon.size + x) * 4;
                if (icon.maskable) {
                    differing += uint8_t(p[3]) != 255;
                } else {
                    // Integer division maps each pixel of a block to the same menu pixel: with
                    // blocks of 3, x from 99 to 101 gives column 33.
                    const char* q = menu.data() + (size_t(y / block) * 64 + x / block) * 4;
                    differing += std::string(p, 4) != std::string(q, 4);
                }
            }
        EXPECT_EQ(differing, 0);
        if (icon.maskable) {
            // These are the red, green and blue of the top left pixel, which lies outside the art.
            EXPECT_EQ(rgba.substr(0, 3), std::string("\x10\x10\x14", 3));
        }
        std::remove(decoded.c_str());
        std::remove(made.c_str());
    }
    // clang-format on
    for (int size : {16, 32, 48, 64, 128, 256}) {
        // Clears away the menu icons from the inside out, so that dir is empty for the last rmdir.
        const std::string folder = std::string(dir) + "/" + std::to_string(size) + "x" + std::to_string(size);
        std::remove((folder + "/apps/rollaway.png").c_str());
        rmdir((folder + "/apps").c_str());
        rmdir(folder.c_str());
    }
    rmdir(dir);
}

} // namespace
