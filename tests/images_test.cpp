// Broken and unusual images through the real loadAssets: every image the game
// cannot use ends it with "Unable to load NAME: reason" and status 1, never a
// crash; BMPs of every depth SDL writes load, become 32-bit and draw. (Missing
// files and images too small for their use are in app_test.cpp.) The page's
// own reader (render/bmp.h) is held to SDL's, the desktop's: what it reads,
// word for word as the desktop reads it; what it refuses, in the desktop's
// words.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "asset_fixture.h"
#include "render/bmp.h"
#include "render/font.h"
#include "render/pixels.h"
#include "render/tunnel.h"

namespace {

std::string readBytes(const std::string& name)
{
    std::string bytes;
    if (std::FILE* file = std::fopen(name.c_str(), "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, got);
        std::fclose(file);
    }
    return bytes;
}

void writeBytes(const std::string& name, const std::string& bytes)
{
    std::FILE* file = std::fopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

void putLittle(std::string& bytes, Uint32 value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A BMP header for a w x h 32-bit image with no pixel rows after it.
std::string bmpHeader(int w, int h)
{
    std::string bytes = "BM";
    putLittle(bytes, 54, 4); // file size
    putLittle(bytes, 0, 4);
    putLittle(bytes, 54, 4); // offset of the pixels
    putLittle(bytes, 40, 4); // info header size
    putLittle(bytes, static_cast<Uint32>(w), 4);
    putLittle(bytes, static_cast<Uint32>(h), 4);
    putLittle(bytes, 1, 2);  // planes
    putLittle(bytes, 32, 2); // bits per pixel
    for (int i = 0; i < 6; ++i)
        putLittle(bytes, 0, 4);
    return bytes;
}

// Each breaks the image `file` in its own way; the sizes are the ones the
// game would otherwise accept.
struct Breakage {
    const char* name;
    const char* file;
    void (*make)(const char* file, int w, int h);
    int w, h;
    const char* reason; // pattern for what follows "Unable to load FILE: "
};

void emptyFile(const char* file, int, int)
{
    writeBytes(file, "");
}

void notBmp(const char* file, int, int)
{
    writeBytes(file, "P6\n256 256\n255\nthis is a different kind of picture\n");
}

void cutInHeader(const char* file, int w, int h)
{
    writeImage(file, w, h, 32, textureColour);
    writeBytes(file, readBytes(file).substr(0, 30));
}

void cutInPixels(const char* file, int w, int h)
{
    writeImage(file, w, h, 24, textureColour);
    const std::string whole = readBytes(file);
    writeBytes(file, whole.substr(0, whole.size() / 2));
}

void onePixel(const char* file, int, int)
{
    writeImage(file, 1, 1, 32, textureColour);
}

void headerOnly(const char* file, int w, int h)
{
    writeBytes(file, bmpHeader(w, h));
}

void PrintTo(const Breakage& b, std::ostream* out)
{
    *out << b.name;
}

class BrokenImages : public AssetFolder, public ::testing::WithParamInterface<Breakage> {};

TEST_P(BrokenImages, EndTheGameWithAMessage)
{
    const Breakage& b = GetParam();
    b.make(b.file, b.w, b.h);
    EXPECT_EXIT(loadAssets(), ::testing::ExitedWithCode(1),
                std::string("^Unable to load ") + b.file + ": " + b.reason + "\n$");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Images, BrokenImages,
    ::testing::Values(
        Breakage{"EmptyTexture", "texture17.bmp", emptyFile, 256, 256, ".+"},
        Breakage{"EmptyTiles", "tiles2.bmp", emptyFile, 32, TILE_SHEET_HEIGHT, ".+"},
        Breakage{"EmptyFont", "font.bmp", emptyFile, 16, 1504, ".+"},
        Breakage{"TextureNotBmp", "texture17.bmp", notBmp, 256, 256, ".+"},
        Breakage{"FontNotBmp", "font.bmp", notBmp, 16, 1504, ".+"},
        Breakage{"TilesCutInHeader", "tiles2.bmp", cutInHeader, 32, TILE_SHEET_HEIGHT, ".+"},
        Breakage{"TextureCutInPixels", "texture17.bmp", cutInPixels, 256, 256, ".+"},
        Breakage{"TilesCutInPixels", "tiles2.bmp", cutInPixels, 32, TILE_SHEET_HEIGHT, ".+"},
        Breakage{"FontCutInPixels", "font.bmp", cutInPixels, 16, 1504, ".+"},
        Breakage{"TilesHeaderWithoutPixels", "tiles2.bmp", headerOnly, 32, TILE_SHEET_HEIGHT, ".+"},
        Breakage{"OnePixelTexture", "texture17.bmp", onePixel, 1, 1, "the image is 1x1, .+"},
        Breakage{"OnePixelTiles", "tiles2.bmp", onePixel, 1, 1, "the image is 1x1, .+"},
        Breakage{"FontOfWidthZero", "font.bmp", headerOnly, 0, 16, ".+"}),
    [](const ::testing::TestParamInfo<Breakage>& info) { return std::string(info.param.name); });
// clang-format on

// Colours every depth keeps exactly: at most 256 of them (8-bit palette), red
// and blue in steps of 8 and green in steps of 4 (16-bit 5-6-5).
Uint32 exactTexture(int x, int y)
{
    return static_cast<Uint32>((x / 16) * 0x100000 + 0x4000 + (y / 16) * 0x10);
}

const Uint32 tileBase[10] = {0x808080, 0xF80000, 0x00FC00, 0x0000F8, 0xF8FC00,
                             0x00FCF8, 0xF800F8, 0x404040, 0xC08040, 0x4080C0};

Uint32 exactTile(int x, int y)
{
    return tileBase[(y / 32) % 10] ^ static_cast<Uint32>((x / 8) * 0x080808);
}

class ImageDepths : public AssetFolder, public ::testing::WithParamInterface<int> {};

TEST_P(ImageDepths, LoadAsThirtyTwoBitsAndDraw)
{
    const int depth = GetParam();
    writeImage("texture17.bmp", 256, 256, depth, exactTexture);
    writeImage("tiles2.bmp", 32, TILE_SHEET_HEIGHT, depth, exactTile);
    writeImage("font.bmp", 16, 16 * 94, depth, fontColour);
    loadAssets();

    for (SDL_Surface* image : {game.texture, game.tileSheet, game.font}) {
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->format->BitsPerPixel, 32);
        EXPECT_EQ(image->format->Rmask, 0xFF0000u);
        EXPECT_EQ(image->format->Bmask, 0xFFu);
    }
    const Uint32* texels = static_cast<const Uint32*>(game.texture->pixels);
    const unsigned stride = game.texture->pitch / 4u;
    for (int v = 0; v < 256; v += 17)
        for (int u = 0; u < 256; u += 13)
            ASSERT_EQ(texels[v * stride + u] & 0xFFFFFF, exactTexture(u, v)) << u << "," << v;
    // Every cell inks columns 2 to 9, measured as left 2 and width 7.
    EXPECT_EQ(game.glyphLeft['G' - 33], 2);
    EXPECT_EQ(game.glyphWidth['G' - 33], 7);

    ASSERT_EQ(SDL_LockSurface(game.screen), 0);
    const Uint32* screen = static_cast<const Uint32*>(game.screen->pixels);
    const unsigned screenStride = game.screen->pitch / 4u;

    drawTunnel(0, 160, 120);
    for (int sy = 0; sy < 240; sy += 37) {
        for (int sx = 0; sx < 320; sx += 41) {
            const int at = 640 * (120 + sy) + 160 + sx;
            const unsigned e = game.tunnelMap[at];
            const Uint32 texel = exactTexture(static_cast<int>(e & 0xFF), static_cast<int>((e >> 8) & 0xFF));
            ASSERT_EQ(screen[sy * screenStride + sx], blendMultiply(texel, game.tunnelShade[at])) << sx << "," << sy;
        }
    }

    drawTile(100, 50, 3);
    for (int y = 0; y < 32; y += 5)
        for (int x = 0; x < 32; x += 3)
            ASSERT_EQ(screen[(50 + y) * screenStride + 100 + x] & 0xFFFFFF, exactTile(x, 96 + y)) << x << "," << y;

    SDL_FillRect(game.screen, nullptr, 0);
    drawText(5, 5, "Go!");
    // The ink (white, as near as the depth allows) averaged with black, where
    // the shadow has not reached.
    const Uint32 ink = static_cast<const Uint32*>(game.font->pixels)[('G' - 33) * 16 * (game.font->pitch / 4) + 2];
    EXPECT_GE(ink & 0xFFFFFF, 0xF0F0F0u);
    EXPECT_EQ(screen[5 * screenStride + 5], blendAverage(ink, 0));
    SDL_UnlockSurface(game.screen);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Images, ImageDepths, ::testing::Values(8, 16, 24),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Depth" + std::to_string(info.param);
                             // clang-format on
                         });

// The page's reader and the desktop's.

// SDL's reading of a file, in the 0x00RRGGBB words of the desktop's screen.
SDL_Surface* readByDesktop(const char* file)
{
    SDL_Surface* like = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    bool notFound = false;
    SDL_Surface* image = readImage(file, like->format, &notFound);
    SDL_FreeSurface(like);
    return image;
}

SDL_Surface* readByPage(const std::string& bytes, std::string* reason)
{
    char why[BMP_REASON_SIZE] = "";
    SDL_Surface* image = decodeBmp(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), why);
    *reason = why;
    return image;
}

// Empty when both hold the same size and words, else the first difference.
std::string difference(const SDL_Surface* page, const SDL_Surface* desktop)
{
    if (page->w != desktop->w || page->h != desktop->h)
        return "the page reads " + std::to_string(page->w) + "x" + std::to_string(page->h) + ", the desktop " +
            std::to_string(desktop->w) + "x" + std::to_string(desktop->h);
    if (page->format->BitsPerPixel != 32 || page->format->Rmask != 0xFF0000u || page->format->Bmask != 0xFFu)
        return "the page's surface is not in 32-bit 0x00RRGGBB words";
    for (int y = 0; y < page->h; ++y)
        for (int x = 0; x < page->w; ++x) {
            const Uint32 a = static_cast<const Uint32*>(page->pixels)[y * (page->pitch / 4) + x];
            const Uint32 b = static_cast<const Uint32*>(desktop->pixels)[y * (desktop->pitch / 4) + x];
            if (a != b) {
                char text[96];
                std::snprintf(text, sizeof text, "at %d,%d the page reads %08X, the desktop %08X", x, y, a, b);
                return text;
            }
        }
    return "";
}

void putField(std::string& bytes, size_t at, Uint32 value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A whole w x h BMP of any depth as SDL's writer lays it out (40-byte header,
// rows bottom-up, each padded to 4 bytes): for 8 bits and fewer a palette of
// `colours` entries (0: all of them) and pixel i of a row colour i % its
// entries; above, bytes that count up.
std::string bmp(int w, int h, int depth, Uint32 colours = 0)
{
    const int entries = depth > 8 ? 0 : colours ? static_cast<int>(colours) : 1 << depth;
    const int rowBytes = (w * depth + 31) / 32 * 4;
    std::string bytes = "BM";
    putLittle(bytes, static_cast<Uint32>(54 + 4 * entries + rowBytes * h), 4);
    putLittle(bytes, 0, 4);
    putLittle(bytes, static_cast<Uint32>(54 + 4 * entries), 4);
    putLittle(bytes, 40, 4);
    putLittle(bytes, static_cast<Uint32>(w), 4);
    putLittle(bytes, static_cast<Uint32>(h), 4);
    putLittle(bytes, 1, 2);
    putLittle(bytes, static_cast<Uint32>(depth), 2);
    putLittle(bytes, 0, 4); // uncompressed
    putLittle(bytes, static_cast<Uint32>(rowBytes * h), 4);
    putLittle(bytes, 2835, 4);
    putLittle(bytes, 2835, 4);
    putLittle(bytes, colours, 4);
    putLittle(bytes, 0, 4);
    for (int i = 0; i < entries; ++i)
        putLittle(bytes, static_cast<Uint32>(0x3F1F07 * (i + 1)) & 0xFFFFFF, 4);
    for (int y = 0; y < h; ++y)
        for (int at = 0; at < rowBytes; ++at) {
            const int pixel = at * 8 / depth;
            bytes += static_cast<char>(depth == 8 ? (pixel < w ? pixel % entries : 0) : (y * 31 + at * 7) & 0xFF);
        }
    return bytes;
}

// What SDL's reader says of a file the page's refuses.
enum DesktopSays {
    SAME_WORDS, // the page's reason, word for word
    OWN_WORDS,  // a refusal of its own (a header cut short reads as garbage)
    READS_IT,   // nothing: it reads a form that the game's art never takes
};

struct PageRefusal {
    const char* name;
    std::string (*make)();
    const char* reason;
    DesktopSays desktop;
};

void PrintTo(const PageRefusal& c, std::ostream* out)
{
    *out << c.name;
}

const char* const CUT_SHORT = "Error reading from datastream";

class PageRefusals : public AssetFolder, public ::testing::WithParamInterface<PageRefusal> {};

TEST_P(PageRefusals, SayWhatTheDesktopSays)
{
    const PageRefusal& c = GetParam();
    const std::string bytes = c.make();
    writeBytes("image.bmp", bytes);
    std::string reason;
    SDL_Surface* page = readByPage(bytes, &reason);
    EXPECT_EQ(page, nullptr);
    EXPECT_EQ(reason, c.reason);
    SDL_ClearError();
    SDL_Surface* desktop = readByDesktop("image.bmp");
    if (c.desktop == READS_IT) {
        EXPECT_NE(desktop, nullptr) << SDL_GetError();
    } else {
        EXPECT_EQ(desktop, nullptr);
        if (c.desktop == SAME_WORDS) {
            EXPECT_EQ(std::string(SDL_GetError()), c.reason);
        }
    }
    SDL_FreeSurface(page);
    SDL_FreeSurface(desktop);
}

std::string with(std::string bytes, size_t at, Uint32 value, int count)
{
    putField(bytes, at, value, count);
    return bytes;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Images, PageRefusals,
    ::testing::Values(
        PageRefusal{"Empty", [] { return std::string(); }, CUT_SHORT, SAME_WORDS},
        PageRefusal{"OneByte", [] { return std::string("B"); }, CUT_SHORT, SAME_WORDS},
        PageRefusal{"NotBmp", [] { return std::string("P6\n2 2\n255\nnot a BMP at all, but long enough for a header"); },
                    "File is not a Windows BMP file", SAME_WORDS},
        PageRefusal{"CutInHeader", [] { return bmp(4, 2, 24).substr(0, 30); }, CUT_SHORT, OWN_WORDS},
        PageRefusal{"CutInPalette", [] { return bmp(4, 2, 8).substr(0, 54 + 100); }, CUT_SHORT, SAME_WORDS},
        PageRefusal{"CutInPixels", [] { const std::string b = bmp(5, 3, 24); return b.substr(0, b.size() - 1); },
                    CUT_SHORT, SAME_WORDS},
        PageRefusal{"PixelsStartPastTheirPlace", [] { return with(bmp(5, 3, 24), 10, 58, 4); }, CUT_SHORT, SAME_WORDS},
        PageRefusal{"TallerThanItsRows", [] { return with(bmp(5, 3, 8), 22, 4, 4); }, CUT_SHORT, SAME_WORDS},
        PageRefusal{"WidthZero", [] { return bmp(0, 2, 24); }, "BMP file with bad dimensions (0x2)", SAME_WORDS},
        PageRefusal{"HeightZero", [] { return bmp(4, 0, 24); }, "BMP file with bad dimensions (4x0)", SAME_WORDS},
        PageRefusal{"NegativeWidth", [] { return with(bmp(4, 2, 24), 18, static_cast<Uint32>(-4), 4); },
                    "BMP file with bad dimensions (-4x2)", SAME_WORDS},
        PageRefusal{"TooWide", [] { return bmp(16384, 1, 8); }, "Width or height is too large", SAME_WORDS},
        PageRefusal{"TooTall", [] { return bmp(1, 65536, 8); }, "Width or height is too large", SAME_WORDS},
        PageRefusal{"SevenBits", [] { return with(bmp(4, 2, 24), 28, 7, 2); }, "7-bpp BMP images are not supported",
                    SAME_WORDS},
        PageRefusal{"RunLengths", [] { return with(bmp(4, 2, 8), 30, 1, 4); }, "Compressed BMP files not supported",
                    SAME_WORDS},
        PageRefusal{"TooManyColours", [] { return with(bmp(4, 2, 8), 46, 257, 4); },
                    "BMP file has an invalid number of colors", SAME_WORDS},
        PageRefusal{"PixelOutOfThePalette", [] { return with(bmp(4, 2, 8, 3), 54 + 12 + 5, 3, 1); },
                    "A BMP image contains a pixel with a color out of the palette", SAME_WORDS},
        PageRefusal{"HeaderWithoutPixels", [] { return bmpHeader(32, 32); }, "32-bpp BMP images are not supported",
                    OWN_WORDS},
        // Forms the desktop reads and the game's art is never in.
        PageRefusal{"SixteenBits", [] { return bmp(4, 2, 16); }, "16-bpp BMP images are not supported", READS_IT},
        PageRefusal{"ThirtyTwoBits", [] { return bmp(4, 2, 32); }, "32-bpp BMP images are not supported", READS_IT},
        PageRefusal{"FourBits", [] { return bmp(4, 2, 4); }, "4-bpp BMP images are not supported", READS_IT},
        PageRefusal{"OneBit", [] { return bmp(4, 2, 1); }, "1-bpp BMP images are not supported", READS_IT},
        PageRefusal{"TopDown", [] { return with(bmp(4, 2, 24), 22, static_cast<Uint32>(-2), 4); },
                    "Top-down BMP images are not supported", READS_IT},
        PageRefusal{"LongerHeader", [] {
                        std::string b = bmp(4, 2, 24);
                        b.insert(54, 84, '\0');
                        return with(with(b, 14, 124, 4), 10, 54 + 84, 4);
                    }, "124-byte BMP headers are not supported", READS_IT}),
    [](const ::testing::TestParamInfo<PageRefusal>& info) { return std::string(info.param.name); });
// clang-format on

class PageReads : public AssetFolder {
protected:
    // The page reads `bytes` as the desktop reads them.
    void expectSameAsDesktop(const std::string& bytes, const std::string& what)
    {
        writeBytes("image.bmp", bytes);
        std::string reason;
        SDL_Surface* page = readByPage(bytes, &reason);
        SDL_Surface* desktop = readByDesktop("image.bmp");
        ASSERT_NE(page, nullptr) << what << ": " << reason;
        ASSERT_NE(desktop, nullptr) << what << ": " << SDL_GetError();
        EXPECT_EQ(difference(page, desktop), "") << what;
        SDL_FreeSurface(page);
        SDL_FreeSurface(desktop);
    }
};

// Both depths, rows that need padding and rows that do not, short and
// whole palettes, as SDL's writer writes them and as made here.
TEST_F(PageReads, EveryFormOfTheGamesArtAsTheDesktopDoes)
{
    for (int depth : {8, 16, 24, 32})
        for (int w : {1, 2, 3, 4, 5, 7, 33})
            for (int h : {1, 3}) {
                writeImage("written.bmp", w, h, depth, textureColour);
                expectSameAsDesktop(readBytes("written.bmp"),
                                    "written " + std::to_string(w) + "x" + std::to_string(h) + " from " +
                                        std::to_string(depth) + " bits");
            }
    for (int depth : {8, 24})
        for (Uint32 colours : {0u, 1u, 3u, 256u})
            for (int w : {1, 5, 6})
                expectSameAsDesktop(bmp(w, 3, depth, colours),
                                    "made " + std::to_string(w) + "x3, " + std::to_string(depth) + " bits, " +
                                        std::to_string(colours) + " colours");
}

TEST_F(PageReads, TheShippedArtAsTheDesktopDoes)
{
    for (const char* name : {"texture17.bmp", "tiles2.bmp", "font.bmp"}) {
        const std::string bytes = readBytes(std::string(ROLLAWAY_SOURCE_DIR "/data/") + name);
        ASSERT_FALSE(bytes.empty()) << name;
        expectSameAsDesktop(bytes, name);
    }
}

// Every byte of the headers and palette set to values that break or bend
// them: whatever the page still reads, the desktop reads the same.
TEST_F(PageReads, NothingTheDesktopReadsOtherwise)
{
    int read = 0;
    int refused = 0;
    for (const std::string& base : {bmp(5, 3, 24), bmp(5, 3, 8, 4)}) {
        const size_t headers = base.size() - (base[28] == 8 ? 8 * 3 : 16 * 3);
        for (size_t at = 0; at < headers; ++at) {
            const auto was = static_cast<unsigned char>(base[at]);
            for (unsigned value : {0u, 1u, 0x7Fu, 0x80u, 0xFFu, was + 1u, was - 1u}) {
                std::string bytes = base;
                bytes[at] = static_cast<char>(value);
                std::string reason;
                SDL_Surface* page = readByPage(bytes, &reason);
                if (!page) {
                    ++refused;
                    continue;
                }
                ++read;
                SDL_FreeSurface(page);
                expectSameAsDesktop(bytes, "byte " + std::to_string(at) + " set to " + std::to_string(value & 0xFF));
            }
        }
    }
    // Both kinds happen: the check is not empty either way.
    EXPECT_GT(read, 100);
    EXPECT_GT(refused, 100);
}

} // namespace
