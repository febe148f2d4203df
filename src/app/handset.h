// The handset's application object, or a stand-in for it. On the handset the
// game must construct the framework's application before anything else and
// destroy it at the end. Here it is a stand-in: plain_application.cpp does
// nothing (the handset build, the browser page), desktop_application.cpp
// takes the desktop's options.
#ifndef ROLLAWAY_HANDSET_H
#define ROLLAWAY_HANDSET_H

class ZApplication {
public:
    enum { GuiClient = 1 };
    // The framework may take options of its own out of argc and argv: the
    // desktop's stand-in takes the desktop options, the plain one none.
    ZApplication(int& argc, char** argv, int type);
    ~ZApplication();
    ZApplication(const ZApplication&) = delete;
    ZApplication& operator=(const ZApplication&) = delete;
};

#endif
