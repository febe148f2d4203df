#include "opening.h"

#include "../game/game.h"
#include "pixels.h"

namespace {

// Tiles are only drawn when the board has cells and the sheet needs no
// lock that could fail: none at all, or one its platform keeps (the
// browser's, whose SDL says every surface must be locked).
bool tilesCanCover()
{
    return game.tiles && game.levelWidth > 0 && game.levelHeight > 0 && game.tileSheet && !mustLockNow(game.tileSheet);
}

} // namespace

void openWholeScreen(TunnelOpening* opening)
{
    opening->bandCount = 1;
    opening->band[0] = {0, FRAME_H, 0, 1};
    opening->span[0] = {0, FRAME_W};
}

// Every tile of a row of cells has the same top, every tile of a column the
// same left edge, and both grow with the row and the column. So the rows and
// the columns on screen are found once, each row of cells gets a mask of
// its tiles on those columns, and the screen splits into bands between the
// tops and bottoms of the rows; within a band the covering rows' masks
// together give the covered columns, and what lies between them is open.
void findTunnelOpening(TunnelOpening* opening)
{
    openWholeScreen(opening);
    // A camera beyond any screen position (or not a number) is left to the
    // board loop alone.
    if (!tilesCanCover() || !(game.cameraX > -1e9f && game.cameraX < 1e9f) ||
        !(game.cameraY > -1e9f && game.cameraY < 1e9f))
        return;
    const int MAX_ROWS = TunnelOpening::MAX_ROWS;
    const int MAX_COLUMNS = TunnelOpening::MAX_COLUMNS;

    // Rows with a tile row in the frame, top to bottom, clipped to it.
    int top[MAX_ROWS];
    int bottom[MAX_ROWS];
    int rowOf[MAX_ROWS];
    int rows = 0;
    for (int row = 0; row < game.levelHeight; ++row) {
        const int y = tilePlace(row, game.cameraY);
        if (tileOutsideFrame(0, y))
            continue;
        if (rows == MAX_ROWS)
            return;
        top[rows] = y < 0 ? 0 : y;
        bottom[rows] = y > FRAME_H - CELL_SIZE ? FRAME_H : y + CELL_SIZE;
        rowOf[rows++] = row;
    }
    if (rows == 0)
        return;

    // Columns in the frame, left to right, with the part of the frame their
    // tiles cover.
    int left[MAX_COLUMNS];
    int right[MAX_COLUMNS];
    int columnOf[MAX_COLUMNS];
    int columns = 0;
    for (int column = 0; column < game.levelWidth; ++column) {
        const int x = tilePlace(column, game.cameraX);
        if (tileOutsideFrame(x, 0))
            continue;
        if (columns == MAX_COLUMNS)
            return;
        left[columns] = x < 0 ? 0 : x;
        right[columns] = x > FRAME_W - CELL_SIZE ? FRAME_W : x + CELL_SIZE;
        columnOf[columns++] = column;
    }
    if (columns == 0)
        return;

    Uint32 mask[MAX_ROWS];
    for (int i = 0; i < rows; ++i) {
        const unsigned char* cells = game.tiles + rowOf[i] * game.levelWidth;
        Uint32 bits = 0;
        for (int j = 0; j < columns; ++j)
            if (cells[columnOf[j]] != TILE_VOID)
                bits |= 1u << j;
        mask[i] = bits;
    }

    // Band edges: the tops and the bottoms, each list already in order.
    int bandCount = 0;
    int spanCount = 0;
    int nextTop = 0;
    int nextBottom = 0;
    int y = 0;
    int firstRow = 0;
    while (y < FRAME_H) {
        // The next edge below y.
        int end = FRAME_H;
        while (nextTop < rows && top[nextTop] <= y)
            ++nextTop;
        while (nextBottom < rows && bottom[nextBottom] <= y)
            ++nextBottom;
        if (nextTop < rows && top[nextTop] < end)
            end = top[nextTop];
        if (nextBottom < rows && bottom[nextBottom] < end)
            end = bottom[nextBottom];
        // Rows covering y: begun at or above it, not yet ended. They are
        // consecutive, as tops and bottoms both grow with the row.
        while (firstRow < rows && bottom[firstRow] <= y)
            ++firstRow;
        Uint32 covered = 0;
        for (int i = firstRow; i < rows && top[i] <= y; ++i)
            covered |= mask[i];

        OpenBand& band = opening->band[bandCount++];
        band.top = static_cast<Sint16>(y);
        band.bottom = static_cast<Sint16>(end);
        band.first = static_cast<Sint16>(spanCount);
        int from = 0;
        while (covered) {
            const int j = __builtin_ctz(covered);
            covered &= covered - 1;
            if (left[j] > from)
                opening->span[spanCount++] = {static_cast<Sint16>(from), static_cast<Sint16>(left[j])};
            if (right[j] > from)
                from = right[j];
        }
        if (from < FRAME_W)
            opening->span[spanCount++] = {static_cast<Sint16>(from), static_cast<Sint16>(FRAME_W)};
        band.count = static_cast<Sint16>(spanCount - band.first);
        y = end;
    }
    opening->bandCount = bandCount;
}
