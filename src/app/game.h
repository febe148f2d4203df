// The one record that holds all state of the game, and the phase machine.
#ifndef ROLLAWAY_GAME_H
#define ROLLAWAY_GAME_H

#include "SDL.h"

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
    SDL_Surface* screen;
    SDL_Surface* tileSheet;
    SDL_Surface* font;
    SDL_Surface* texture;
    Uint16* tunnelMap;
    Uint32* tunnelShade;
    SDL_Joystick* joystick;
    int coinCount;
    int coinsTaken;
    Coin* coins;
    int simClock;
    int levelStartTime;
    int levelNumber;
    float ballX;
    float ballY;
    float velX;
    float velY;
    float startX;
    float startY;
    float driveX;
    float driveY;
    float rollDistance;
    int keyLeft;
    int keyRight;
    int keyUp;
    int keyDown;
    int score;
    float cameraX;
    float cameraY;
    unsigned char* tiles;
    unsigned char* wallMask;
    char* levelName;
    int timeLimit;
    int levelWidth;
    int levelHeight;
    int glyphLeft[256];
    int glyphWidth[256];
    float* ballDotsRest;
    float* ballDots;
    Phase nextPhase;
    Phase phase;
    int phaseStartTime;
};

extern Game game;

// Applies any requested phase change, then draws one frame (phases 1 to 5).
void advanceFrame();
// Applies one requested phase change; called only by advanceFrame.
void enterPhase();

#endif
