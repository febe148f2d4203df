// A folder with small stand-in images and level files, and the dummy video
// mode, so that the real loadAssets and advanceFrame can run in a test.
#ifndef ROLLAWAY_ASSET_FIXTURE_H
#define ROLLAWAY_ASSET_FIXTURE_H

#include <string>

#include "SDL.h"
#include "game/cells.h"
#include "level_fixture.h"

// The tile sheet the game reads: one 32x32 tile per image the cell table names.
constexpr int TILE_SHEET_HEIGHT = 32 * TILE_IMAGES;

// An 8-bit image with a palette: the first 256 distinct colours in row order
// get their own entries, so an image of up to 256 colours is kept exactly;
// any further colour takes the nearest entry.
inline SDL_Surface* makePalettedImage(int w, int h, Uint32 (*colour)(int x, int y))
{
    SDL_Surface* image = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
    if (!image)
        return nullptr;
    SDL_Color palette[256] = {};
    int used = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Uint32 c = colour(x, y);
            const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            int best = -1;
            long bestDistance = 0;
            for (int i = 0; i < used; ++i) {
                const long dr = palette[i].r - r, dg = palette[i].g - g, db = palette[i].b - b;
                const long distance = dr * dr + dg * dg + db * db;
                if (best < 0 || distance < bestDistance) {
                    best = i;
                    bestDistance = distance;
                }
            }
            if ((best < 0 || bestDistance != 0) && used < 256) {
                palette[used] = SDL_Color{static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b), 0};
                best = used++;
            }
            static_cast<Uint8*>(image->pixels)[y * image->pitch + x] = static_cast<Uint8>(best);
        }
    }
    SDL_SetColors(image, palette, 0, 256);
    return image;
}

// Writes a w x h BMP of the given depth (8 with a palette, 16, 24 or 32),
// each pixel from colour(x, y).
inline void writeImage(const std::string& name, int w, int h, int depth, Uint32 (*colour)(int x, int y))
{
    if (depth == 8) {
        SDL_Surface* paletted = makePalettedImage(w, h, colour);
        ASSERT_NE(paletted, nullptr);
        ASSERT_EQ(SDL_SaveBMP(paletted, name.c_str()), 0);
        SDL_FreeSurface(paletted);
        return;
    }
    SDL_Surface* image = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            static_cast<Uint32*>(image->pixels)[y * (image->pitch / 4) + x] = colour(x, y);
    SDL_Surface* saved = image;
    if (depth != 32) {
        SDL_PixelFormat format = *image->format;
        format.BitsPerPixel = static_cast<Uint8>(depth);
        format.BytesPerPixel = static_cast<Uint8>(depth / 8);
        if (depth == 16) {
            format.Rmask = 0xF800;
            format.Gmask = 0x07E0;
            format.Bmask = 0x001F;
            format.Rshift = 11;
            format.Gshift = 5;
            format.Bshift = 0;
            format.Rloss = 3;
            format.Gloss = 2;
            format.Bloss = 3;
        }
        saved = SDL_ConvertSurface(image, &format, 0);
        ASSERT_NE(saved, nullptr);
    }
    ASSERT_EQ(SDL_SaveBMP(saved, name.c_str()), 0);
    if (saved != image)
        SDL_FreeSurface(saved);
    SDL_FreeSurface(image);
}

inline Uint32 textureColour(int x, int y)
{
    return static_cast<Uint32>((x << 16) | (y << 8) | ((x ^ y) & 0xFF));
}

inline Uint32 tileColour(int x, int y)
{
    return static_cast<Uint32>(0x101010 * (y / 32) + x);
}

// Each glyph cell inks its columns 2 to 9 on every other row.
inline Uint32 fontColour(int x, int y)
{
    return (x >= 2 && x <= 9 && y % 2 == 0) ? 0xFFFFFF : 0;
}

// Frees what loadAssets and the level load made and clears the record,
// keeping the screen.
inline void releaseRecord()
{
    SDL_FreeSurface(game.texture);
    SDL_FreeSurface(game.tileSheet);
    SDL_FreeSurface(game.font);
    delete[] game.tunnelMap;
    delete[] game.tunnelShade;
    delete[] game.ballDotsRest;
    delete[] game.ballDots;
    delete[] game.tiles;
    delete[] game.wallMask;
    delete[] game.levelName;
    delete[] game.coins;
    SDL_Surface* screen = game.screen;
    game = Game();
    game.screen = screen;
}

class AssetFolder : public LevelFolder {
protected:
    void SetUp() override
    {
        LevelFolder::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        game.screen = SDL_SetVideoMode(320, 240, 32, 0);
        ASSERT_NE(game.screen, nullptr) << SDL_GetError();
        writeImage("texture17.bmp", 256, 256, 32, textureColour);
        writeImage("tiles2.bmp", 32, TILE_SHEET_HEIGHT, 32, tileColour);
        writeImage("font.bmp", 16, 16 * 94, 32, fontColour);
        writeLevel(0, "S_E\n@30@Zero@");
    }

    void TearDown() override
    {
        SDL_Quit();
        LevelFolder::TearDown();
    }
};

#endif
