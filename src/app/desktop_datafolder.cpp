#include "desktop_datafolder.h"

const char* installedDataFolder()
{
    return nullptr;
}
