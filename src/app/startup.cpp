#include "startup.h"

#include <cstdio>
#include <cstdlib>

#include "../game/cells.h"
#include "../game/game.h"
#include "../game/hint.h"
#include "../game/input.h"
#include "../play/phases.h"
#include "../render/ball.h"
#include "../render/font.h"
#include "../render/tunnel.h"
#include "../sim/ghost.h"
#include "pause.h"
#include "platform.h"

namespace {

void quitSdl()
{
    SDL_Quit();
}

// A file that cannot be opened is most likely not where the game looks, so
// the platform's hint on where to point it follows.
[[noreturn]] void failImage(const char* name, const char* reason, bool notFound = false)
{
    std::fprintf(stderr, "Unable to load %s: %s\n", name, reason);
    if (notFound)
        printMissingFileHint();
    std::exit(1);
}

// Ends the game when an image is too small for what it is used for, so that
// no drawing routine reads outside it.
void requireSize(const char* name, const SDL_Surface* image, bool bigEnough, const char* need)
{
    if (bigEnough)
        return;
    char reason[160];
    std::snprintf(reason, sizeof reason, "the image is %dx%d, %s", image->w, image->h, need);
    failImage(name, reason);
}

} // namespace

SDL_Surface* readImage(const char* name, SDL_PixelFormat* format, bool* notFound)
{
    *notFound = false;
    SDL_RWops* stream = SDL_RWFromFile(name, "rb");
    if (!stream) {
        *notFound = true;
        return nullptr;
    }
    SDL_Surface* decoded = SDL_LoadBMP_RW(stream, 1);
    if (!decoded)
        return nullptr;
    SDL_Surface* converted = SDL_ConvertSurface(decoded, format, 0);
    SDL_FreeSurface(decoded);
    return converted;
}

SDL_Surface* loadImage(const char* name)
{
    bool notFound = false;
    const char* reason = "";
    SDL_Surface* image = openImage(name, &notFound, &reason);
    if (!image)
        failImage(name, reason, notFound);
    return image;
}

void closeJoystick()
{
    if (game.joystick) {
        SDL_JoystickClose(game.joystick);
        game.joystick = nullptr;
    }
}

void loadAssets()
{
    game.texture = loadImage("texture17.bmp");
    forgetTunnelTexture();
    requireSize("texture17.bmp", game.texture, game.texture->w >= 256 && game.texture->h >= 256,
                "the tunnel needs at least 256x256");
    buildTunnelTables();
    makeBallDots();
    if (SDL_NumJoysticks() > 0)
        game.joystick = SDL_JoystickOpen(0);
    game.coinCount = 0;
    game.coins = nullptr;
    game.tiles = nullptr;
    game.wallMask = nullptr;
    game.levelName = nullptr;
    game.score = 0;
    game.levelNumber = 0;
    startPhases();
    game.tileSheet = loadImage("tiles2.bmp");
    char tileNeed[80];
    std::snprintf(tileNeed, sizeof tileNeed, "the tile sheet needs at least 32x%d (%d 32x32 tiles)",
                  TILE_IMAGES * CELL_SIZE, TILE_IMAGES);
    requireSize("tiles2.bmp", game.tileSheet,
                game.tileSheet->w >= CELL_SIZE && game.tileSheet->h >= TILE_IMAGES * CELL_SIZE, tileNeed);
    game.font = loadImage("font.bmp");
    requireSize("font.bmp", game.font, fontHasCells(game.font), "the font needs at least one square cell");
    measureGlyphs();
}

bool handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: setKeyDirections(event.key.keysym.sym, event.type == SDL_KEYDOWN); break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: setButtonDirections(event.jbutton.button, event.type == SDL_JOYBUTTONDOWN); break;
    case SDL_QUIT: return true;
    default: return false;
    }
    switch (actionOfEvent(event)) {
    case ACTION_QUIT: return true;
    case ACTION_NEXT_LEVEL:
        // The next level waits while the game is paused: the results stay
        // until it goes on.
        if (!gamePaused())
            requestNextLevel();
        return false;
    default:
        // Pause, restart, the ghost and the screen are the platform's, which
        // takes them before the game sees them where it has them.
        return false;
    }
}

// The game reads no option: the arguments are the application object's.
int runGame(int, char**)
{
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        std::fprintf(stderr, "Unable to init SDL: %s\n", SDL_GetError());
        std::exit(1);
    }
    // Run at exit in reverse: the joystick is closed before SDL shuts down.
    std::atexit(quitSdl);
    std::atexit(closeJoystick);
    game.screen = openScreen();
    if (!game.screen) {
        std::fprintf(stderr, "Unable to set up video: %s\n", SDL_GetError());
        std::exit(1);
    }
    loadAssets();
    runMainLoop();
    return 0;
}

bool takeRunControl(const SDL_Event& event, bool replaying)
{
    const Action action = actionOfEvent(event);
    if (action == ACTION_GHOST) {
        showGhost(!ghostShown());
        return true;
    }
    // A replay has no next level.
    return replaying && action == ACTION_NEXT_LEVEL;
}

bool takeEvent(const SDL_Event& event)
{
    if (takePlatformEvent(event))
        return true;
    return !handleEvent(event);
}

bool takeQueuedEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (!takeEvent(event))
            return false;
    }
    return true;
}

bool runOneFrame()
{
    advanceFrame();
    drawFootNote();
    presentFrame();
    return takeQueuedEvents();
}
