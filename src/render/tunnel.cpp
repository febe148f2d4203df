#include "tunnel.h"

#include <cmath>

#include "../app/game.h"
#include "pixels.h"

namespace {

const int TABLE_W = 640;
const int TABLE_H = 480;

} // namespace

void buildTunnelTables()
{
    game.tunnelMap = new Uint16[TABLE_W * TABLE_H];
    game.tunnelShade = new Uint32[TABLE_W * TABLE_H];
    for (int y = 0; y < TABLE_H; ++y) {
        for (int x = 0; x < TABLE_W; ++x) {
            const int dx = x - 320;
            const int dy = y - 240;
            int d = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
            if (d < 1)
                d = 1;
            const Uint32 grey = d > 255 ? 255u : static_cast<Uint32>(d);
            // Near the vanishing point the quotient passes 255 and wraps on
            // purpose: the depth repeats ever faster toward the centre.
            const int depth = (16384 / d) & 0xFF;
            // pi in single precision keeps the angle below 256 straight above.
            const double a = std::atan2(static_cast<double>(dx), static_cast<double>(dy));
            const int angle = static_cast<int>((a / 3.1415927410125732 + 1.0) * 128.0);
            const int index = TABLE_W * y + x;
            game.tunnelMap[index] = static_cast<Uint16>(angle + 256 * depth);
            game.tunnelShade[index] = grey * 0x010101u;
        }
    }
}

void drawTunnel(int time, int offsetX, int offsetY)
{
    if (offsetX < 0)
        offsetX = 0;
    if (offsetX > 320)
        offsetX = 320;
    if (offsetY < 0)
        offsetY = 0;
    if (offsetY > 240)
        offsetY = 240;
    // The turn moves one angle step every 32 ms, the stream one depth step
    // every 16 ms; only the low byte of each sum matters.
    const unsigned turn = static_cast<unsigned>(time / 32);
    const unsigned stream = static_cast<unsigned>(time / 16);
    const SDL_Surface* texture = game.texture;
    const Uint32* texels = static_cast<const Uint32*>(texture->pixels);
    const unsigned texStride = texture->pitch / 4u;
    SDL_Surface* screen = game.screen;
    const unsigned screenStride = screen->pitch / 4u;
    for (int sy = 0; sy < 240; ++sy) {
        const int start = TABLE_W * (offsetY + sy) + offsetX;
        const Uint16* map = game.tunnelMap + start;
        const Uint32* shade = game.tunnelShade + start;
        Uint32* out = static_cast<Uint32*>(screen->pixels) + static_cast<unsigned>(sy) * screenStride;
        for (int sx = 0; sx < 320; ++sx) {
            const unsigned e = map[sx];
            const unsigned u = (e + turn) & 0xFFu;
            const unsigned v = ((e >> 8) + stream) & 0xFFu;
            out[sx] = blendMultiply(texels[v * texStride + u], shade[sx]);
        }
    }
}
