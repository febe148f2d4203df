// Keeps the ball, a disc of radius 12, out of the wall cells around the cell
// under its centre, and bounces it off them. Only the position after the move
// is tested, against the edges and corners the cell's wall mask names.
#include "walls.h"

#include <cmath>

#include "../game/events.h"
#include "../game/game.h"
#include "cell.h"

namespace {

// Position of the centre within its cell, from the cell's top-left corner.
void localPosition(float& localX, float& localY)
{
    const int column = static_cast<int>(game.ballX * 0.03125f);
    const int row = static_cast<int>(game.ballY * 0.03125f);
    localX = game.ballX - static_cast<float>(column * CELL_SIZE);
    localY = game.ballY - static_cast<float>(row * CELL_SIZE);
}

// One corner point at (dx, dy) from the centre: inside the ball's reach it
// pushes, each component measured from the cell point (12, 12) and divided
// by the distance to the corner, so the push grows as the corner comes close.
void testCorner(float dx, float dy, float localX, float localY, float& pushX, float& pushY, bool& hit)
{
    const float d2 = dx * dx + dy * dy;
    if (!(d2 < 144.0f))
        return;
    const float dist = static_cast<float>(std::sqrt(static_cast<double>(d2)));
    // A centre exactly on the corner has no direction to be pushed in.
    if (!(dist > 0.0f))
        return;
    pushX = pushX + (12.0f - localX) / dist;
    pushY = pushY + (12.0f - localY) / dist;
    hit = true;
}

} // namespace

void collideWalls()
{
    // A centre with no cell under it (beyond the board, or exactly on its
    // right or bottom edge) meets no walls: there are none outside the board,
    // and the bounds test after this decides whether the ball falls.
    int column, row;
    std::size_t index;
    if (!findCell(game.ballX, game.ballY, column, row, index))
        return;
    const unsigned mask = game.wallMask[index];
    if (mask == 0)
        return;

    float localX = game.ballX - static_cast<float>(column * CELL_SIZE);
    float localY = game.ballY - static_cast<float>(row * CELL_SIZE);
    float pushX = 0.0f;
    float pushY = 0.0f;
    bool hit = false;

    // Edges: each brings the centre to 12 pixels from the wall's side.
    if ((mask & WALL_E) && localX > 20.0f) {
        pushX = -(localX - 20.0f);
        hit = true;
    }
    if ((mask & WALL_W) && localX < 12.0f) {
        pushX = pushX + (12.0f - localX);
        hit = true;
    }
    if ((mask & WALL_S) && localY > 20.0f) {
        pushY = -(localY - 20.0f);
        hit = true;
    }
    if ((mask & WALL_N) && localY < 12.0f) {
        pushY = pushY + (12.0f - localY);
        hit = true;
    }

    // First push-out; the corners are then tested from where it left the
    // centre, still with the mask of the cell it started in.
    if (hit) {
        game.ballX = game.ballX + pushX;
        game.ballY = game.ballY + pushY;
        localPosition(localX, localY);
    }

    if (mask & WALL_NE)
        testCorner(localX - 32.0f, localY, localX, localY, pushX, pushY, hit);
    if (mask & WALL_NW)
        testCorner(localX, localY, localX, localY, pushX, pushY, hit);
    if (mask & WALL_SE)
        testCorner(localX - 32.0f, localY - 32.0f, localX, localY, pushX, pushY, hit);
    if (mask & WALL_SW)
        testCorner(localX, localY - 32.0f, localX, localY, pushX, pushY, hit);

    if (!hit)
        return;

    // Second push-out with the whole push, so an edge push counts twice and
    // the ball ends clear of the wall; then the bounce: the velocity's part
    // along the push turns to -0.25 of itself, and the drive loses the same.
    game.ballX = game.ballX + pushX;
    game.ballY = game.ballY + pushY;
    const float len = static_cast<float>(std::sqrt(static_cast<double>(pushX * pushX + pushY * pushY)));
    const float nx = pushX / len;
    const float ny = pushY / len;
    noteWallHit(nx, ny);
    const float k = (game.velX * nx + game.velY * ny) * 1.25f;
    const float ax = k * nx;
    const float ay = k * ny;
    game.velX = game.velX - ax;
    game.velY = game.velY - ay;
    game.driveX = game.driveX - ax;
    game.driveY = game.driveY - ay;
}
