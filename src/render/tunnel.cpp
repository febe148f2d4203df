// Temporary bodies until the renderer lands.
#include "tunnel.h"

#include "../app/game.h"

void buildTunnelTables()
{
    game.tunnelMap = new Uint16[640 * 480]();
    game.tunnelShade = new Uint32[640 * 480]();
}

void drawTunnel(int time, int offsetX, int offsetY) { (void)time; (void)offsetX; (void)offsetY; }
