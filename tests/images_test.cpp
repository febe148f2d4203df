// Broken and unusual images through the real loadAssets: every image the game
// cannot use ends it with "Unable to load NAME: reason" and status 1, never a
// crash; BMPs of every depth SDL writes load, become 32-bit and draw. (Missing
// files and images too small for their use are in app_test.cpp.)
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "asset_fixture.h"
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

} // namespace
