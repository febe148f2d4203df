// The page needs no application object: the browser has set everything up
// before the game starts.
#include "handset.h"

ZApplication::ZApplication(int& argc, char** argv, int type)
{
    (void)argc;
    (void)argv;
    (void)type;
}

ZApplication::~ZApplication() {}
