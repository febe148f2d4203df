// Which board cell holds a point: shared by the physics step and the walls.
#ifndef ROLLAWAY_CELL_H
#define ROLLAWAY_CELL_H

#include <cstddef>

#include "../game/game.h"

// Finds the cell (trunc(x / 32), trunc(y / 32)) of a level point and its index
// in the grids; false when the board has no such cell. Truncation toward zero
// puts -32 < x < 0 into column 0 (and likewise row 0). The range is tested on
// the float before it is truncated, so no position, however large, infinite
// or NaN, can overflow the conversion or lead outside the grids.
inline bool findCell(float x, float y, int& column, int& row, std::size_t& index)
{
    // x * (1/32) is exactly x / 32: a power of two only shifts the exponent.
    const float cx = x * 0.03125f;
    const float cy = y * 0.03125f;
    if (!(cx > -1.0f && cx < static_cast<float>(game.levelWidth) && cy > -1.0f &&
          cy < static_cast<float>(game.levelHeight)))
        return false;
    column = static_cast<int>(cx);
    row = static_cast<int>(cy);
    // A board of width or height 0 still lets -1 < cx < 0 through above.
    if (column >= game.levelWidth || row >= game.levelHeight)
        return false;
    index =
        static_cast<std::size_t>(row) * static_cast<std::size_t>(game.levelWidth) + static_cast<std::size_t>(column);
    return true;
}

#endif
