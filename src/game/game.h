// The record of the game's state (pause keeps its own), and the phase machine.
#ifndef ROLLAWAY_GAME_H
#define ROLLAWAY_GAME_H

#include "SDL.h"

// The frame every drawing routine writes, in pixels, whatever the window.
const int FRAME_W = 320;
const int FRAME_H = 240;
// The side of a board cell, and of its tile, in pixels.
const int CELL_SIZE = 32;

enum Phase {
    PHASE_NONE = 0,
    PHASE_GET_READY = 1,
    PHASE_GO = 2,
    PHASE_PLAYING = 3,
    PHASE_FALLING = 4,
    PHASE_FINISHED = 5
};

enum TileCode {
    TILE_VOID = 0,
    TILE_FLOOR = 1,
    TILE_START = 2,
    TILE_EXIT = 3,
    TILE_COIN = 5,
    TILE_PUSH_LEFT = 10,
    TILE_PUSH_RIGHT = 11,
    TILE_PUSH_UP = 12,
    TILE_PUSH_DOWN = 13,
    TILE_WALL = 24,
    TILE_SLIPPERY = 25,
    TILE_ROUGH = 26
};

// WallMask bits: which of a cell's eight neighbours are walls.
enum WallMask {
    WALL_N = 0x01,
    WALL_NW = 0x02,
    WALL_W = 0x04,
    WALL_SW = 0x08,
    WALL_S = 0x10,
    WALL_SE = 0x20,
    WALL_E = 0x40,
    WALL_NE = 0x80
};

struct Coin {
    float x;
    float y;
    Uint32 color;
    int radius;
    int taken;
};

struct Game {
    // Assets: the frame and the three images, loaded once at start-up.
    SDL_Surface* screen;
    SDL_Surface* tileSheet;
    SDL_Surface* font;
    SDL_Surface* texture;
    // Tunnel tables, built once at start-up by the tunnel.
    Uint16* tunnelMap;
    Uint32* tunnelShade;
    // Input device: joystick 0 when one exists, opened at start-up.
    SDL_Joystick* joystick;
    // Coins of the board: made by the level load, taken by the physics.
    int coinCount;
    int coinsTaken;
    Coin* coins;
    // Clocks: simClock is the time the physics has reached, moved on 10 ms by
    // each physics step and set by the level load and by entering play;
    // levelStartTime is when the level's clock started. A pause moves both
    // on by the time away, so a level's clock stops while paused.
    int simClock;
    int levelStartTime;
    // Which level file is played: chosen by the platform before the first
    // frame (and by the page's level list), moved on by the phase machine
    // after a finish (a restart sets it one back first), and set back to 0
    // by the level load when a file is missing.
    int levelNumber;
    // Ball: placed by the level load, moved by the physics and the walls.
    float ballX;
    float ballY;
    float velX;
    float velY;
    float startX;
    float startY;
    float driveX;
    float driveY;
    float rollDistance; // summed by the physics, spent by each drawn frame
    // Input: the held directions, 1 or 0, set by the controls (input.h) as
    // keys and buttons go down and up, cleared and taken afresh from what is
    // held by the level load, and cleared by a page that loses its controls.
    int keyLeft;
    int keyRight;
    int keyUp;
    int keyDown;
    // Score over all levels and attempts, added to by the physics.
    int score;
    // Camera: screen offset of level space, set by the load and the physics.
    float cameraX;
    float cameraY;
    // Board: cells, wall mask, title and limits, replaced by each level load.
    unsigned char* tiles;
    unsigned char* wallMask;
    char* levelName;
    int timeLimit;
    int levelWidth;
    int levelHeight;
    // Text metrics of the font, measured once at start-up.
    int glyphLeft[256];
    int glyphWidth[256];
    // Ball dots: made at start-up, turned by every drawn ball.
    float* ballDotsRest;
    float* ballDots;
    // Phase: nextPhase is a request anyone may write; phase is written only
    // by the phase machine, and phaseStartTime by it and by the end of a
    // pause, which moves it on by the time away.
    Phase nextPhase;
    Phase phase;
    int phaseStartTime;
};

extern Game game;

// Milliseconds since the current phase began, worked modulo 2^32 so that a
// phase spanning the clock's wrap to negative times still measures right.
inline int timeInPhase(int now)
{
    return static_cast<int>(static_cast<Uint32>(now) - static_cast<Uint32>(game.phaseStartTime));
}
// Requests from play: the ball has left the floor, or it is on the exit.
void requestFall();
void requestFinish();
// From the player: the next level, once this one is finished.
void requestNextLevel();
// The phase machine that changes the phase on these requests is play/phases.h.

#endif
