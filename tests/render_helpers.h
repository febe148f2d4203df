// Small helpers shared by the drawing tests.
#ifndef ROLLAWAY_RENDER_HELPERS_H
#define ROLLAWAY_RENDER_HELPERS_H

#include "SDL.h"
#include "game/game.h"
#include "render/tunnel.h"

// A 32-bit software surface in the screen's 0x00RRGGBB layout.
inline SDL_Surface* makeSurface(int w, int h)
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF0000, 0xFF00, 0xFF, 0);
}

inline Uint32& pixelAt(SDL_Surface* surface, int x, int y)
{
    return static_cast<Uint32*>(surface->pixels)[y * (surface->pitch / 4) + x];
}

struct TunnelTableSet {
    Uint16* map;
    Uint32* shade;
};

// The tunnel tables, built once per test program (they take a while) and
// kept for its whole run; tests point the record at them.
inline const TunnelTableSet& sharedTunnelTables()
{
    static const TunnelTableSet tables = [] {
        const Game saved = game;
        game = Game();
        buildTunnelTables();
        const TunnelTableSet built = {game.tunnelMap, game.tunnelShade};
        game = saved;
        return built;
    }();
    return tables;
}

#endif
