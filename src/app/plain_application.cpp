// The application object where nothing needs setting up before the game:
// the handset's stand-in, and the browser page, which the browser has set up
// before the game starts. Both take no options of their own.
#include "handset.h"

ZApplication::ZApplication(int& argc, char** argv, int type)
{
    (void)argc;
    (void)argv;
    (void)type;
}

ZApplication::~ZApplication()
{
}
