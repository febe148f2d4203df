// Surfaces of their own stride, a small deterministic generator and random
// boards and cameras, for the tests that hold the drawing's fast paths to
// their plain rules.
#ifndef ROLLAWAY_RANDOM_BOARDS_H
#define ROLLAWAY_RANDOM_BOARDS_H

#include <vector>

#include "SDL.h"
#include "game/game.h"

// What a surface holds where nothing was drawn.
const Uint32 UNTOUCHED = 0x5A3C1E;

// A software surface of w x h pixels whose rows lie `pitch` bytes apart.
struct Image {
    std::vector<Uint32> memory;
    SDL_Surface* surface = nullptr;

    Image(int w, int h, int pitch)
    {
        memory.assign(static_cast<size_t>(pitch / 4) * static_cast<size_t>(h) + 1, UNTOUCHED);
        surface = SDL_CreateRGBSurfaceFrom(memory.data(), w, h, 32, pitch, 0xFF0000, 0xFF00, 0xFF, 0);
    }
    ~Image() { SDL_FreeSurface(surface); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    Uint32& at(int x, int y) { return memory[static_cast<size_t>(y) * (surface->pitch / 4u) + static_cast<size_t>(x)]; }
};

// Small deterministic generator, so that every run checks the same pixels.
struct Random {
    Uint32 state;
    explicit Random(Uint32 seed) : state(seed) {}
    Uint32 next()
    {
        state = state * 1664525u + 1013904223u;
        return state ^ (state >> 15);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<Uint32>(n)); }
};

// A board of `width` x `height` cells, each void with the given chance in
// percent, otherwise of a random drawn code.
inline std::vector<unsigned char> randomBoard(Random& random, int width, int height, int voidPercent)
{
    const unsigned char drawn[] = {1, 2, 3, 5, 10, 11, 12, 13, 24, 25, 26, 4, 99, 255};
    std::vector<unsigned char> tiles(static_cast<size_t>(width * height));
    for (unsigned char& cell : tiles)
        cell =
            random.below(100) < voidPercent ? static_cast<unsigned char>(TILE_VOID) : drawn[random.below(sizeof drawn)];
    return tiles;
}

// A camera of one of the kinds the game meets: on the board, the board
// smaller than the screen, past its edges, or just off a cell corner.
inline void randomCamera(Random& random, int width, int height)
{
    const float fractions[] = {0.0f, 0.5f, 0.25f, 0.99f, 0.01f, 0.7f};
    const float fraction = fractions[random.below(6)];
    switch (random.below(4)) {
    case 0: // centred on a point of the board
        game.cameraX = 160.0f - static_cast<float>(random.below(width * 32)) - fraction;
        game.cameraY = 120.0f - static_cast<float>(random.below(height * 32)) - fraction;
        break;
    case 1: // anywhere from well left/above to well right/below
        game.cameraX = static_cast<float>(random.below(width * 32 + 700) - width * 32 - 300) + fraction;
        game.cameraY = static_cast<float>(random.below(height * 32 + 600) - height * 32 - 300) - fraction;
        break;
    case 2: // a cell corner near the screen's top left, where trunc turns
        game.cameraX = -static_cast<float>(32 * random.below(width + 1)) + (random.below(2) ? fraction : -fraction);
        game.cameraY = -static_cast<float>(32 * random.below(height + 1)) + (random.below(2) ? fraction : -fraction);
        break;
    default: // small negative and positive offsets around zero
        game.cameraX = static_cast<float>(random.below(81) - 40) + fraction;
        game.cameraY = static_cast<float>(random.below(81) - 40) - fraction;
        break;
    }
}

#endif
