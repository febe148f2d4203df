// levelcheck: reads level files the way the game does and reports what a
// level maker would want to know before playing them.
//
// For each file it prints the board size, time limit, title, start cell and
// the number of exits and coins, then every problem as
// "FILE:LINE:COLUMN: error|warning: text". The usage text below tells the
// options and the exit statuses.
//
// The checking itself is the game's (level/levelcheck.h), which the page
// shares; this program reads the options, finds the font and prints.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "SDL.h"
#include "app/imagefolders.h"
#include "app/startup.h"
#include "game/game.h"
#include "level/guardedfile.h"
#include "level/levelcheck.h"
#include "render/font.h"

namespace {

bool quiet = false;

const int UNREADABLE = LEVELCHECK_UNREADABLE;

// A font.bmp comes with a level pack from anyone: it is read as every file
// the game did not write is read, so that a FIFO or a device in its place
// is refused rather than waited on or read without end.
const FileLimit FONT_FILE_LIMIT = {64L << 20, "a font image"};

// The font at a path measured as the game measures its own at start-up, in
// the game's screen format: ink is every pixel whose word is not 0. This
// program draws nothing, so it measures in its own record. False with why
// (*refused: the file was none to read, or could not be read at all).
bool loadFont(const std::string& path, FontMetrics& font, std::string* why, bool* refused)
{
    *refused = false;
    std::string bytes;
    if (readGuardedFile(path.c_str(), FONT_FILE_LIMIT, bytes, why) != GUARDED_READ) {
        *refused = true;
        return false;
    }
    SDL_Surface* format = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_RWops* stream = format ? SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())) : nullptr;
    SDL_Surface* decoded = stream ? SDL_LoadBMP_RW(stream, 1) : nullptr;
    SDL_Surface* strip = decoded ? SDL_ConvertSurface(decoded, format->format, 0) : nullptr;
    *why = strip ? "" : SDL_GetError();
    SDL_FreeSurface(decoded);
    SDL_FreeSurface(format);
    if (!strip)
        return false;
    if (!fontHasCells(strip)) {
        SDL_FreeSurface(strip);
        return false;
    }
    game.font = strip;
    measureGlyphs();
    game.font = nullptr;
    font = fontMetricsOf(strip->w, strip->h / strip->w, game.glyphWidth);
    SDL_FreeSurface(strip);
    return true;
}

std::string baseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char USAGE[] =
    "usage: levelcheck [--quiet] [--font PATH] FILE...\n"
    "\n"
    "Reads each level file exactly as the game does and prints its board size,\n"
    "time limit, title, start cell and the number of exits and coins, then every\n"
    "problem as FILE:LINE:COLUMN: error|warning: text.\n"
    "\n"
    "  --quiet       print only the problems\n"
    "  --font PATH   measure the status line with this font (default: font.bmp\n"
    "                beside the level, else the game's own, where the game\n"
    "                finds its images)\n"
    "  -h, --help    print this text\n"
    "\n"
    "Exit status:\n"
    "  0  no file has an error (warnings may have been printed)\n"
    "  1  a file has an error: the game cannot read its board, a line holds\n"
    "     more or fewer cells than the first, it has no start or no way to an\n"
    "     exit, or a field is too long\n"
    "  2  bad arguments, or a file that cannot be read\n";

int usageError(const char* what)
{
    // The first line of the usage, and where the rest is.
    const char* end = std::strchr(USAGE, '\n');
    std::fprintf(stderr, "levelcheck: %s\n%.*s\n(levelcheck --help tells more)\n", what, static_cast<int>(end - USAGE),
                 USAGE);
    return UNREADABLE;
}

std::string directoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool fileExists(const std::string& path)
{
    return access(path.c_str(), R_OK) == 0;
}

// The number N of a file named levelN.txt (no leading zeros), or -1.
long levelNumberOf(const std::string& name)
{
    if (name.compare(0, 5, "level") != 0 || name.size() < 10 || name.compare(name.size() - 4, 4, ".txt") != 0)
        return -1;
    const std::string digits = name.substr(5, name.size() - 9);
    if (digits.empty() || digits.size() > 9 || (digits[0] == '0' && digits.size() > 1) ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::strtol(digits.c_str(), nullptr, 10);
}

// The folder of every file given, sorted, to tell how many share one.
struct FolderCounts {
    std::vector<std::string> folders;

    explicit FolderCounts(const std::vector<const char*>& files)
    {
        for (const char* file : files)
            folders.push_back(directoryOf(file));
        std::sort(folders.begin(), folders.end());
    }

    long count(const std::string& folder) const
    {
        const auto range = std::equal_range(folders.begin(), folders.end(), folder);
        return range.second - range.first;
    }
};

// Given several files of one folder, a levelN.txt whose level(N-1).txt is
// missing there is never played: the game goes back to level 0 at the gap.
std::string gapWarning(const FolderCounts& folders, const char* file)
{
    const long number = levelNumberOf(baseName(file));
    if (number < 1)
        return "";
    const std::string folder = directoryOf(file);
    if (folders.count(folder) < 2)
        return "";
    const std::string before = "level" + std::to_string(number - 1) + ".txt";
    if (fileExists(folder + "/" + before))
        return "";
    return "there is no " + before + " beside it, so the game never reaches this level" +
        (number == 1 ? " (and does not start at all)" : "");
}

// The font at a path, measured once for the files that look there in a row
// (those of one folder, and the game's own font): levelcheck tries the same
// few paths for every file.
const FontMetrics& fontAt(const std::string& path, int slot)
{
    static std::string paths[2];
    static bool looked[2] = {false, false};
    static FontMetrics fonts[2];
    if (!looked[slot] || paths[slot] != path) {
        looked[slot] = true;
        paths[slot] = path;
        fonts[slot] = FontMetrics();
        std::string why;
        bool refused = false;
        if (fileExists(path) && !loadFont(path, fonts[slot], &why, &refused) && refused)
            std::fprintf(stderr, "levelcheck: note: cannot read the font %s: %s\n", path.c_str(), why.c_str());
    }
    return fonts[slot];
}

// The font for a file's status line without --font: beside the level, else
// the one of the images the game would play it with where it has none
// (installed, or the build's source tree wherever the build was made: the
// game's own way of finding them). Said once when there is none.
FontMetrics fontFor(const char* file, const std::string& images, bool* noted)
{
    const FontMetrics& beside = fontAt(directoryOf(file) + "/font.bmp", 0);
    if (beside.loaded)
        return beside;
    if (!images.empty()) {
        const FontMetrics& game = fontAt(images + "/font.bmp", 1);
        if (game.loaded)
            return game;
    }
    if (!*noted) {
        std::fprintf(stderr,
                     "levelcheck: note: no font.bmp found (try --font PATH); "
                     "the status-line width is not checked\n");
        *noted = true;
    }
    return FontMetrics();
}

} // namespace

int main(int argc, char** argv)
{
    std::string fontPath;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (std::strcmp(argv[i], "--quiet") == 0) {
            quiet = true;
        } else if (std::strcmp(argv[i], "--font") == 0 && i + 1 < argc) {
            fontPath = argv[++i];
        } else if (std::strcmp(argv[i], "--") == 0) {
            for (++i; i < argc; ++i)
                files.push_back(argv[i]);
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return usageError((std::string("unknown option ") + argv[i]).c_str());
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty())
        return usageError("no level file given");

    // One font for all files when it is named; otherwise the one beside each
    // level file, then the one shipped with the game.
    FontMetrics named;
    std::string why;
    bool refused = false;
    if (!fontPath.empty() && !loadFont(fontPath, named, &why, &refused)) {
        std::fprintf(stderr, "levelcheck: cannot read the font %s: %s\n", fontPath.c_str(), why.c_str());
        return UNREADABLE;
    }
    int status = 0;
    const FolderCounts folders(files);
    const std::string images = toolImagesFolder();
    bool noted = false;
    for (const char* file : files) {
        LevelCheckOptions options;
        options.quiet = quiet;
        options.font = fontPath.empty() ? fontFor(file, images, &noted) : named;
        const std::string gap = gapWarning(folders, file);
        if (!gap.empty())
            options.notes.push_back(gap);
        std::string out;
        // An unreadable file outranks an error in another.
        status = std::max(status, checkLevelFile(file, options, &out));
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return status;
}
