// The streaming tunnel behind the board.
#ifndef ROLLAWAY_TUNNEL_H
#define ROLLAWAY_TUNNEL_H

#include "SDL.h"
#include "opening.h"

// Fills tunnelMap and tunnelShade; done once at start-up.
void buildTunnelTables();
// Fills the whole screen; the caller holds the screen locked.
void drawTunnel(int time, int offsetX, int offsetY);
// The same pixels, but only those in the opening; the rest of the screen is
// left as it was.
void drawTunnelOpening(int time, int offsetX, int offsetY, const TunnelOpening& opening);
// Keeps the 320x240 window at (offsetX, offsetY) inside the 640x480 tables.
void clampTunnelWindow(int* offsetX, int* offsetY);

// The texture as the tunnel shows it at `time`: block[256 * v + u] is the
// texture's pixel (u + time / 32, v + time / 16), both modulo 256, so that a
// tunnelMap entry is itself the index of its texel in the block.
void shiftTunnelTexture(Uint32* block, int time);
// One row of the tunnel: out[x] = blendMultiply(block[map[x]], shade[x]) for
// the grey shades of tunnelShade. drawTunnel uses the fastest row the
// machine has; both are here so that the tests can hold each to the rule.
void shadeTunnelRow(Uint32* out, const Uint16* map, const Uint32* shade, const Uint32* block, int count);
void shadeTunnelRowPortable(Uint32* out, const Uint16* map, const Uint32* shade, const Uint32* block, int count);
// A row read from the texture itself, not from a moved copy, for a texture
// whose rows lie exactly 256 pixels apart: out[x] = blendMultiply(texels[i],
// shade[x]), where i is map[x] with each of its two bytes moved on by the
// matching byte of `move` (turn in the low byte, stream in the high one),
// modulo 256. With vector registers the bytes move eight entries at a time,
// which costs less than the moved copy; without them drawTunnel reads a
// texture it keeps between frames (forgetTunnelTexture).
void shadeTunnelRowMoved(Uint32* out, const Uint16* map, const Uint32* shade, const Uint32* texels, int count,
                         unsigned move);

// The portable path keeps the moved texture between frames and brings it up
// to each frame's time: a change of game.texture's surface, pixels or pitch
// is noticed, a change of its pixels in place, or a new surface where the
// old one was, is not. Who changes the texture calls this.
void forgetTunnelTexture();
// The type of the row routines above that read a moved copy.
typedef void (*TunnelRow)(Uint32* out, const Uint16* map, const Uint32* shade, const Uint32* block, int count);
// With true, drawTunnel takes the portable path (the kept texture and its
// own rows, which machines without vector registers always take) even
// where vector rows exist, as the tests do to run the handset's path here.
void usePortableTunnel(bool portable);

#endif
