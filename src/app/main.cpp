/*
 * Runs the game within the application object's lifetime; runGame gets argc and argv as the object
 * left them.
 */
#include "handset.h"
#include "startup.h"

int main(int argc, char** argv)
{
    ZApplication* app = new ZApplication(argc, argv, ZApplication::GuiClient);
    int status = runGame(argc, argv);
    delete app;
    return status;
}
