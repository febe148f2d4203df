// Stand-in for the handset's application object. On the handset the game
// must construct the framework's application before anything else and destroy
// it at the end; on a desktop there is nothing to set up, so this does nothing.
#ifndef ROLLAWAY_HANDSET_H
#define ROLLAWAY_HANDSET_H

class ZApplication {
public:
    enum { GuiClient = 1 };
    // The framework may take options of its own out of argc and argv; the
    // desktop has none, so both are left as they are.
    ZApplication(int& argc, char** argv, int type);
    ~ZApplication();
    ZApplication(const ZApplication&) = delete;
    ZApplication& operator=(const ZApplication&) = delete;
};

#endif
