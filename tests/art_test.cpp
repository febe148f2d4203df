// The images in data/ are made by tools/makeart: running it again must give
// the same bytes, and the images must have the layout the game reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "SDL.h"

namespace {

const char* const IMAGES[] = {"texture17.bmp", "tiles2.bmp", "font.bmp"};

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
    SDL_Surface* like = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_Surface* converted = SDL_ConvertSurface(decoded, like->format, 0);
    SDL_FreeSurface(like);
    SDL_FreeSurface(decoded);
    return converted;
}

Uint32 pixelAt(SDL_Surface* s, int x, int y)
{
    return static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFF;
}

TEST(Art, GeneratorRebuildsTheShippedImages)
{
    char dir[] = "/tmp/rollaway-art-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string command = std::string(ROLLAWAY_RUN_PREFIX "'" ROLLAWAY_BINARY_DIR "/makeart' '") + dir + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : IMAGES) {
        std::string made = std::string(dir) + "/" + name;
        std::string shipped = readFile(std::string(ROLLAWAY_SOURCE_DIR "/data/") + name);
        EXPECT_FALSE(shipped.empty()) << name;
        EXPECT_TRUE(readFile(made) == shipped) << name << " differs from what tools/makeart draws";
        std::remove(made.c_str());
    }
    rmdir(dir);
}

TEST(Art, ImagesHaveTheSizesTheGameReads)
{
    struct Case { const char* name; int w, h; };
    const Case cases[] = {{"texture17.bmp", 256, 256}, {"tiles2.bmp", 32, 320}, {"font.bmp", 16, 16 * 94}};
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
        int left = w, right = -1;
        for (int r = 0; r < w; ++r) {
            for (int col = 0; col < w; ++col) {
                Uint32 p = pixelAt(font, col, k * w + r);
                if (p == 0)
                    continue;
                EXPECT_EQ(p, (p & 0xFF) * 0x010101u) << "colour ink in '" << char(code) << "'";
                if (col < left) left = col;
                if (col > right) right = col;
            }
        }
        EXPECT_GE(right, 0) << "no ink for '" << char(code) << "'";
        EXPECT_GT(right - left, 0) << "no advance for '" << char(code) << "'";
    }
    SDL_FreeSurface(font);
}

} // namespace
