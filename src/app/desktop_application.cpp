#include "handset.h"

ZApplication::ZApplication(int& argc, char** argv, int type)
{
    (void)argc;
    (void)argv;
    (void)type;
}

ZApplication::~ZApplication() {}
