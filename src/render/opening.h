// Where the board leaves the tunnel in sight. The board's tiles are opaque
// and drawn over the tunnel, so a tunnel pixel under a tile is work thrown
// away; the frame draws the tunnel only in the opening that this finds.
#ifndef ROLLAWAY_OPENING_H
#define ROLLAWAY_OPENING_H

#include "SDL.h"

// Screen columns left .. right - 1 of every row of a band.
struct OpenSpan {
    Sint16 left, right;
};

// Screen rows top .. bottom - 1, which all show the same spans:
// span[first] .. span[first + count - 1] of the opening, left to right.
struct OpenBand {
    Sint16 top, bottom, first, count;
};

// The bands lie top to bottom and together cover all 240 rows.
struct TunnelOpening {
    enum { MAX_ROWS = 16, MAX_COLUMNS = 32, MAX_BANDS = 2 * MAX_ROWS + 1, MAX_SPANS = MAX_BANDS * (MAX_COLUMNS + 1) };
    int bandCount;
    OpenBand band[MAX_BANDS];
    OpenSpan span[MAX_SPANS];
};

// The rule: the tunnel pixel (x, y) of the frame is drawn unless the tile
// of a board cell that is not TILE_VOID covers it, placed as the board is
// drawn (the cell's top-left corner at trunc(column * 32 + cameraX),
// trunc(row * 32 + cameraY)); a tile sheet that must be locked may fail to
// lock, and then no tile is drawn: it covers nothing, unless its platform
// keeps it locked (keepLocked), as then no lock can fail. Worked out once per
// frame, per row of cells: every pixel the rule shows lies in the opening.
// The opening may show more (a board too oddly placed to be worth the work
// shows the whole screen), never less.
void findTunnelOpening(TunnelOpening* opening);

// The whole screen as one band of one span.
void openWholeScreen(TunnelOpening* opening);

#endif
