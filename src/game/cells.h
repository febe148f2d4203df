// The kinds of board cell, one row each. The level reader, the wall mask,
// the coins, the physics, the drawing, the tile sheet, the level tools and
// the page's editor all read this table, so a new kind is one row here (and
// its tile's painter in makeart). It lives beside the record, not in level/,
// because the physics and the drawing read it too and level/ already stands
// on sim/.
#ifndef ROLLAWAY_CELLS_H
#define ROLLAWAY_CELLS_H

#include "game.h"

// What a cell does to a ball whose centre is over it at the start of a step.
enum CellEffect : unsigned char {
    EFFECT_NONE,
    EFFECT_HOLE,   // the ball falls
    EFFECT_EXIT,   // the level is finished
    EFFECT_PUSH_X, // velocity and drive gain `push` across
    EFFECT_PUSH_Y, // velocity and drive gain `push` downward
};

// How the velocity follows the drive while the ball is over the cell.
enum FloorRule : unsigned char { FLOOR_PLAIN, FLOOR_SLIPPERY, FLOOR_ROUGH };
// How many floor rules there are: the physics numbers each effect and floor
// pair by it.
constexpr int FLOOR_RULE_COUNT = FLOOR_ROUGH + 1;

struct CellKind {
    char character;    // in level files
    TileCode code;     // in the grids
    signed char image; // row of the tile sheet; -1 leaves the background
    CellEffect effect;
    float push; // per step, for the push effects; its sign is the way
    FloorRule floor;
    bool wall;         // holds the ball off: sets its neighbours' wall bits
    bool coin;         // a coin lies on it
    bool start;        // the ball starts on it (the last such cell wins)
    const char* name;  // as players read it, in the page's editor
    const char* label; // under its picture in the editor's palette (UTF-8)
};

// In the order the page's editor shows them in its palette.
// clang-format off
constexpr CellKind CELL_KINDS[] = {
    // chr  code              image effect          push    floor           wall   coin   start  name           label
    {'_', TILE_FLOOR,          0, EFFECT_NONE,   0.0f,   FLOOR_PLAIN,    false, false, false, "floor",       "floor"},
    {'.', TILE_VOID,          -1, EFFECT_HOLE,   0.0f,   FLOOR_PLAIN,    false, false, false, "hole",        "hole"},
    {'#', TILE_WALL,           3, EFFECT_NONE,   0.0f,   FLOOR_PLAIN,    true,  false, false, "wall",        "wall"},
    {'S', TILE_START,          2, EFFECT_NONE,   0.0f,   FLOOR_PLAIN,    false, false, true,  "start",       "start"},
    {'E', TILE_EXIT,           1, EFFECT_EXIT,   0.0f,   FLOOR_PLAIN,    false, false, false, "exit",        "exit"},
    {'o', TILE_COIN,           0, EFFECT_NONE,   0.0f,   FLOOR_PLAIN,    false, true,  false, "coin",        "coin"},
    {'<', TILE_PUSH_LEFT,      7, EFFECT_PUSH_X, -0.04f, FLOOR_PLAIN,    false, false, false, "push left",   "push \u2190"},
    {'>', TILE_PUSH_RIGHT,     5, EFFECT_PUSH_X, 0.04f,  FLOOR_PLAIN,    false, false, false, "push right",  "push \u2192"},
    {'^', TILE_PUSH_UP,        4, EFFECT_PUSH_Y, -0.04f, FLOOR_PLAIN,    false, false, false, "push up",     "push \u2191"},
    {'v', TILE_PUSH_DOWN,      6, EFFECT_PUSH_Y, 0.04f,  FLOOR_PLAIN,    false, false, false, "push down",   "push \u2193"},
    {'=', TILE_SLIPPERY,       9, EFFECT_NONE,   0.0f,   FLOOR_SLIPPERY, false, false, false, "ice",         "ice"},
    {'~', TILE_ROUGH,          8, EFFECT_NONE,   0.0f,   FLOOR_ROUGH,    false, false, false, "rough floor", "rough"},
};
// clang-format on

// A code no row has (none comes from a level file) rolls and shows as plain
// floor.
constexpr CellKind UNKNOWN_CELL = {'\0', TILE_FLOOR, 0, EFFECT_NONE, 0.0f, FLOOR_PLAIN, false, false, false, "", ""};

// The rows by code, so a lookup is one index.
struct CellKindsByCode {
    CellKind kind[256];
    constexpr CellKindsByCode() : kind()
    {
        for (CellKind& k : kind)
            k = UNKNOWN_CELL;
        for (const CellKind& k : CELL_KINDS)
            kind[k.code] = k;
    }
};
constexpr CellKindsByCode CELL_KINDS_BY_CODE;

constexpr const CellKind& cellKind(int code)
{
    return CELL_KINDS_BY_CODE.kind[static_cast<unsigned char>(code)];
}

// A code's start, wall and coin as bits, for the loops over every cell of a
// board: most cells have none, and one load tells.
enum CellRole : unsigned char { ROLE_START = 1, ROLE_WALL = 2, ROLE_COIN = 4 };
struct CellRolesByCode {
    unsigned char of[256];
    constexpr CellRolesByCode() : of()
    {
        for (int code = 0; code < 256; ++code) {
            const CellKind& k = cellKind(code);
            of[code] = static_cast<unsigned char>((k.start ? ROLE_START : 0) | (k.wall ? ROLE_WALL : 0) |
                                                  (k.coin ? ROLE_COIN : 0));
        }
    }
};
constexpr CellRolesByCode CELL_ROLES_BY_CODE;

constexpr unsigned cellRoles(int code)
{
    return CELL_ROLES_BY_CODE.of[static_cast<unsigned char>(code)];
}

// Whether a ball can roll across the cell: not into a wall, not into a hole.
constexpr bool ballCanCross(const CellKind& kind)
{
    return !kind.wall && kind.effect != EFFECT_HOLE;
}

// How many 32x32 tiles the tile sheet holds, one under the other.
constexpr int tileImageCount()
{
    int count = 0;
    for (const CellKind& k : CELL_KINDS)
        if (k.image + 1 > count)
            count = k.image + 1;
    return count;
}
constexpr int TILE_IMAGES = tileImageCount();

#endif
