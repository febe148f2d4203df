// The streaming tunnel behind the board.
#ifndef ROLLAWAY_TUNNEL_H
#define ROLLAWAY_TUNNEL_H

// Fills tunnelMap and tunnelShade; done once at start-up.
void buildTunnelTables();
// Fills the whole screen; the caller holds the screen locked.
void drawTunnel(int time, int offsetX, int offsetY);

#endif
