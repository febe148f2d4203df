// The page's records are the desktop's (level/records.h), in the same text,
// kept whole under one key of this origin's localStorage,
// "rollaway-records". localStorage rather than emscripten's file systems:
// it is read and written at once, within the task that saves, and other
// tabs of the page see what it wrote as soon as it is written, so a save
// reads what another tab wrote, counts its own finishes in and writes it
// all back, and neither loses a finish; a synced file system would
// overwrite one tab's finishes with another's. A damaged text is moved to a
// key of its own, "rollaway-records.bad-DATE", as the desktop moves a file.
// The page used to keep one entry per level and one for the furthest level:
// at each save those are counted in and removed once the text holding them
// is stored, so that nothing a player had is lost, and a tab of the older
// page still open may go on writing them.
#include "browser_records.h"

#include <emscripten.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "../game/game.h"
#include "../level/attempt.h"
#include "../level/level.h"
#include "../level/levelfile.h"
#include "../level/records.h"
#include "../level/sha256.h"
#include "../render/frame.h"

// The calls into the page's storage; each catches what a storage that is
// full or blocked throws, and says so on the console once. Texts cross as
// bytes, one a character: a records text is ASCII.
// clang-format off
EM_JS(void, startRecordStorage, (), {
    Module.recordsNotKept = function (error) {
        if (!Module.recordsWarned)
            console.warn('rollaway: records not kept: ' + error);
        Module.recordsWarned = true;
    };
    Module.recordsBytes = function (at, size) {
        var text = "";
        for (var i = 0; size < 0 ? HEAPU8[at + i] : i < size; ++i)
            text += String.fromCharCode(HEAPU8[at + i]);
        return text;
    };
});

// The stored text's length, the text kept for copyText; -1 when none is
// stored, -2 when the storage cannot be read.
EM_JS(int, readStoredText, (), {
    try {
        var text = localStorage.getItem('rollaway-records');
        Module.recordsText = text;
        return text === null ? -1 : text.length;
    } catch (error) {
        Module.recordsNotKept(error);
        return -2;
    }
});

// The text last read into the game's memory. A character outside ASCII is
// in no records text: it becomes the byte 0xFF, in none either, and the
// text is set aside as it is stored.
EM_JS(void, copyText, (char* to), {
    var text = Module.recordsText;
    for (var i = 0; i < text.length; ++i) {
        var c = text.charCodeAt(i);
        HEAPU8[to + i] = c < 128 ? c : 255;
    }
    Module.recordsText = null;
});

// Moves the damaged text to "rollaway-records.bad-" + the time in UTC, as
// the desktop names a damaged file (a number added when that is taken); 0
// when it cannot be moved, and it then stays.
EM_JS(int, setStoredTextAside, (const char* problem, int kept), {
    try {
        var store = localStorage, key = 'rollaway-records', text = store.getItem(key);
        if (text === null)
            return 1;
        var now = new Date().toISOString();
        var stamp = key + '.bad-' + now.slice(0, 10) + '-' + now.slice(11, 19).split(':').join("");
        var name = stamp;
        for (var n = 2; store.getItem(name) !== null; ++n)
            name = stamp + '-' + n;
        store.setItem(name, text);
        store.removeItem(key);
        console.warn('rollaway: the stored records are damaged (' + Module.recordsBytes(problem, -1) +
                     '); they are set aside as ' + name + ', ' + kept + ' good records kept');
        return 1;
    } catch (error) {
        Module.recordsNotKept(error);
        return 0;
    }
});

// Writes the text whole; 1 once it reads back the same.
EM_JS(int, storeText, (const char* text, int size), {
    try {
        var value = Module.recordsBytes(text, size);
        localStorage.setItem('rollaway-records', value);
        return localStorage.getItem('rollaway-records') === value ? 1 : 0;
    } catch (error) {
        Module.recordsNotKept(error);
        return 0;
    }
});

// The older page's entries: "rollaway-level-" + a level's key holding
// [best ms, best score, finishes, when the best was set (s), title] as
// JSON, the title a character a byte, and "rollaway-furthest" holding a
// number. The good ones are written as lines of the records text for
// copyText, and noted to be removed once stored; a damaged one is set
// aside under its name + ".bad", as that page did. The lines' length, -2
// when the storage cannot be read.
EM_JS(int, readOldEntries, (), {
    // No backslash in here: the build reads this as a C string first.
    var NL = String.fromCharCode(10), BACKSLASH = String.fromCharCode(92);
    var whole = function (n, low, high) { return Number.isInteger(n) && n >= low && n <= high; };
    // As the records text writes a title; null for a character no byte is.
    var escape = function (title) {
        var text = "";
        for (var i = 0; i < title.length; ++i) {
            var c = title.charCodeAt(i);
            if (c > 255)
                return null;
            text += c >= 32 && c < 127 && c !== 92 ? title[i] : BACKSLASH + 'x' + (c < 16 ? '0' : "") + c.toString(16);
        }
        return text;
    };
    var line = function (name, text) {
        if (name === 'rollaway-furthest')
            return /^[0-9]{1,5}$/.test(text) ? 'furthest ' + Number(text) + NL : null;
        var v = null;
        try {
            v = JSON.parse(text);
        } catch (error) {}
        var max = 2147483647;
        if (!Array.isArray(v) || v.length !== 5 || !whole(v[0], 0, max) || !whole(v[1], 0, max) ||
            !whole(v[2], 1, max) || !whole(v[3], 0, 253402300799) || typeof v[4] !== 'string' ||
            v[4].length > 79 || escape(v[4]) === null)
            return null;
        return 'level ' + name.slice(15) + ' ' + v[0] + ' ' + v[1] + ' ' + v[2] + ' ' + v[3] + ' ' + escape(v[4]) + NL;
    };
    try {
        var store = localStorage, names = [], lines = "", taken = [];
        // The names first: setting an entry aside changes the store's order.
        for (var i = 0; i < store.length; ++i)
            names.push(store.key(i));
        names.forEach(function (name) {
            if (name !== 'rollaway-furthest' && !/^rollaway-level-[0-9a-f]{64}$/.test(name))
                return;
            var text = store.getItem(name), good = line(name, text);
            if (good) {
                lines += good;
                taken.push([name, text]);
                return;
            }
            // A full storage cannot take it aside: it then stays, and the
            // entries after it are read all the same.
            Module.recordsDamaged = true;
            try {
                var aside = name + '.bad';
                for (var n = 2; store.getItem(aside) !== null; ++n)
                    aside = name + '.bad-' + n;
                store.setItem(aside, text);
                store.removeItem(name);
            } catch (error) {
                Module.recordsNotKept(error);
            }
        });
        Module.recordsText = lines;
        Module.recordsOld = taken;
        return lines.length;
    } catch (error) {
        Module.recordsNotKept(error);
        return -2;
    }
});

// Once the text holding them is stored: the entries counted in, each unless
// a tab of the older page changed it meanwhile.
EM_JS(void, removeOldEntries, (), {
    try {
        Module.recordsOld.forEach(function (entry) {
            if (localStorage.getItem(entry[0]) === entry[1])
                localStorage.removeItem(entry[0]);
        });
    } catch (error) {
        Module.recordsNotKept(error);
    }
});

EM_JS(int, oldEntriesDamaged, (), { return Module.recordsDamaged ? 1 : 0; });

EM_JS(void, tellPageRecords, (), {
    if (Module.recordsChanged)
        Module.recordsChanged();
});
// clang-format on

namespace {

bool recordsOn = false;
Records records; // as last stored, with this visit's finishes
// This visit's finishes not yet stored, added up as records.
Records unsaved;
bool damaged = false; // a damaged text was set aside in this visit
bool notKept = false; // the last save could not use the storage
AttemptWatch watch;
std::string json;

// The shipped levels: each one's key and title, in order.
struct Shipped {
    std::string key;
    std::string title;
};
std::vector<Shipped> shipped;

void readShippedLevels()
{
    for (int n = 0;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/level%d.txt", n);
        std::string why;
        bool refused = false;
        std::FILE* file = openLevelFile(name, &why, &refused);
        if (!file)
            return;
        std::vector<unsigned char> bytes;
        const bool read = readLevelBytes(file, bytes, &why);
        std::fclose(file);
        Shipped level;
        LevelFileView view;
        const char* error = nullptr;
        if (read) {
            level.key = sha256Hex(bytes.data(), bytes.size());
            if (view.read(bytes, name + 1, &error))
                level.title = view.level().title;
        }
        shipped.push_back(level);
    }
}

enum Stored { STORED_NONE, STORED_GOOD, STORED_SET_ASIDE, STORED_UNUSABLE };

Stored readStored(Records& into)
{
    into = Records();
    const int size = readStoredText();
    if (size < 0)
        return size == -1 ? STORED_NONE : STORED_UNUSABLE;
    std::string text(static_cast<size_t>(size), '\0');
    copyText(&text[0]);
    std::string problem;
    if (readRecords(text, into, problem))
        return STORED_GOOD;
    // Its good lines are kept, and written back by the save.
    if (!setStoredTextAside(problem.c_str(), static_cast<int>(into.levels.size())))
        return STORED_UNUSABLE;
    damaged = true;
    return STORED_SET_ASIDE;
}

// The older page's entries as records; -1 when the storage cannot be read,
// else how many good entries there are.
int readOld(Records& into)
{
    into = Records();
    const int size = readOldEntries();
    if (size <= 0)
        return size < 0 ? -1 : 0;
    std::string text = "rollaway-records " + std::to_string(RECORDS_VERSION) + "\n";
    const size_t at = text.size();
    text.resize(at + static_cast<size_t>(size));
    copyText(&text[at]);
    std::string problem;
    // Lines the page's own check passed: one the reader refuses all the
    // same is left where it is, with every other.
    if (!readRecords(text, into, problem)) {
        into = Records();
        return 0;
    }
    return 1;
}

// Reads what is stored, counts in the older page's entries and this
// visit's unsaved finishes, and writes it back whole when that changes it:
// the page then shows what is stored. False when the storage cannot be used;
// the finishes are then tried again with the next.
bool saveRecords()
{
    Records merged;
    const Stored stored = readStored(merged);
    Records old;
    const int olds = stored == STORED_UNUSABLE ? -1 : readOld(old);
    damaged = damaged || oldEntriesDamaged();
    if (olds < 0) {
        notKept = true;
        return false;
    }
    addRecords(merged, old);
    addRecords(merged, unsaved);
    records = merged;
    if (stored == STORED_SET_ASIDE || olds > 0 || !unsaved.levels.empty()) {
        const std::string text = writeRecords(merged);
        if (!storeText(text.c_str(), static_cast<int>(text.size()))) {
            notKept = true;
            return false;
        }
        if (olds > 0)
            removeOldEntries();
    }
    unsaved = Records();
    notKept = false;
    return true;
}

void addJsonText(const std::string& text)
{
    json += '"';
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            json += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped;
        }
    }
    json += '"';
}

// {"key":..,"title":..} and, once finished, its best "time" as the results
// show it and best "score".
void addJsonRow(const std::string& key, const std::string& title)
{
    json += "{\"key\":\"" + key + "\",\"title\":";
    addJsonText(title);
    if (const LevelRecord* r = findRecord(records, key))
        json += ",\"time\":\"" + formatPlayTime(r->bestMs) + "\",\"score\":" + std::to_string(r->bestScore);
    json += '}';
}

// Each attempt the game tells of: a shipped level's finish counts toward the
// furthest.
void hearBrowserRecords(const GameEvent& event, void*)
{
    switch (hearAttempt(watch, event)) {
    case ATTEMPT_BEGUN: {
        const size_t n = static_cast<size_t>(event.level.levelNumber);
        if (n < shipped.size() && !watch.attempt.key.empty() && shipped[n].key == watch.attempt.key)
            watch.attempt.shippedLevel = event.level.levelNumber;
        break;
    }
    case ATTEMPT_FINISHED: browserLevelFinished(); break;
    default: break;
    }
}

} // namespace

void openBrowserRecords()
{
    // clang-format off
    recordsOn = EM_ASM_INT({ return Module.keepRecords === false ? 0 : 1; }) != 0;
    // clang-format on
    if (!recordsOn)
        return;
    startRecordStorage();
    readShippedLevels();
    saveRecords();
    listenToGameEvents(hearBrowserRecords, nullptr);
}

void browserLevelFinished()
{
    setResultsNote("");
    if (!recordsOn || watch.attempt.key.empty())
        return;
    const Finish finish = finishOfAttempt(watch, static_cast<long long>(std::time(nullptr)));
    // The line knows what another tab of the page saved meanwhile.
    saveRecords();
    setResultsNote(countFinish(records, finish).c_str());
    addFinish(unsaved, finish);
    saveRecords();
    tellPageRecords();
}

extern "C" {

// The Levels list as the page draws it, as JSON: "shipped", each shipped
// level in order, and "own", every other level finished (by key), each
// {"key", "title", and once finished "time" and "score"}; "continueAt",
// the first shipped level not yet finished (0 when all are); "reachable",
// the furthest one may choose, one past the furthest finished; "damaged",
// 1 when a damaged text was set aside; "notKept", 1 when the storage
// cannot keep them. Titles are their bytes, a character each.
EMSCRIPTEN_KEEPALIVE const char* rollawayRecordsJson()
{
    int continueAt = -1, furthest = records.furthest;
    json = "{\"shipped\":[";
    for (size_t n = 0; n < shipped.size(); ++n) {
        json += n ? "," : "";
        addJsonRow(shipped[n].key, shipped[n].title);
        const bool finished = findRecord(records, shipped[n].key) != nullptr;
        if (!finished && continueAt < 0)
            continueAt = static_cast<int>(n);
        if (finished && static_cast<int>(n) > furthest)
            furthest = static_cast<int>(n);
    }
    json += "],\"own\":[";
    bool first = true;
    for (const auto& entry : records.levels) {
        bool isShipped = false;
        for (const Shipped& level : shipped)
            isShipped = isShipped || level.key == entry.first;
        if (isShipped)
            continue;
        json += first ? "" : ",";
        first = false;
        addJsonRow(entry.first, entry.second.title);
    }
    const int last = static_cast<int>(shipped.size()) - 1;
    json += "],\"continueAt\":" + std::to_string(continueAt < 0 ? 0 : continueAt) +
        ",\"reachable\":" + std::to_string(furthest + 1 < last ? furthest + 1 : last) +
        ",\"damaged\":" + (damaged ? "1" : "0") + ",\"notKept\":" + (notKept ? "1" : "0") + "}";
    return json.c_str();
}

} // extern "C"
