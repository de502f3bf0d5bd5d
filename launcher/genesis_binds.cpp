// Genesis bindings: "key.<Button> = <scancode>" and "pad.<Button> =
// button:<n> | axis:<n>:<+|-> | none", edited per section so the rest of
// settings.ini stays as it was.
#include "genesis_binds.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "launcher_key_names.h"
#include "launcher_read_file.h"
#include "platform/psx_files.h"

namespace {

// Keeps a key and a pad binding for each button of four players in one process-wide table, loaded
// from an ini file whose path every call passes in. The file is read by init, on first use or when
// the path changes; after that the getters answer from memory. A setter or reset changes the table
// and then rewrites only that player's section, matching existing lines one by one. The position
// of a button in the name list is its index in all the tables.
const char* const kButtons[GENESIS_BIND_BUTTONS] = {"Up", "Down", "Left", "Right", "A", "B",
                                                    "C",  "Start", "X",   "Y",     "Z", "Mode"};
// Players three and four start with no keys, only zeros. Their pad bindings do get defaults, since
// one pad row serves all four.
const int32_t kKeyDefaults[GENESIS_BIND_PLAYERS][GENESIS_BIND_BUTTONS] = {
    {82, 81, 80, 79, 29, 27, 6, 40, 4, 22, 7, 42},      // arrows, Z X C, Return, A S D, Backspace
    {12, 14, 13, 15, 17, 16, 54, 229, 24, 18, 19, 56},  // I K J L, N M Comma, Right Shift, U O P, Slash
    {},
    {}};
const int32_t kPadDefaults[GENESIS_BIND_BUTTONS] = {11, 12, 13, 14, 1, 0, 2, 6, 3, 9, 10, 4};

// kind is one of the GENESIS_PAD_ values. direction is -1 or 1 for an axis and 0 for the other
// kinds; code is 0 when nothing is bound.
struct Pad {
    int32_t kind, code, direction;
};

struct Store {
    bool open = false;
    std::string path;
    int32_t keys[GENESIS_BIND_PLAYERS][GENESIS_BIND_BUTTONS];
    Pad pads[GENESIS_BIND_PLAYERS][GENESIS_BIND_BUTTONS];
};
Store g_store;

void player_defaults(int p)
{
    memcpy(g_store.keys[p], kKeyDefaults[p], sizeof g_store.keys[p]);
    for (int b = 0; b < GENESIS_BIND_BUTTONS; b++) g_store.pads[p][b] = {GENESIS_PAD_BUTTON, kPadDefaults[b], 0};
}

size_t blanks(const std::string& s, size_t i = 0)
{
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
    return i;
}

// Reads the leading decimal number and ignores what follows, which lets "3:-" from an axis value
// give 3. Text without digits or a number outside 32 bits returns false and leaves out unchanged.
bool number(const std::string& s, int32_t& out)
{
    errno = 0;
    char* end = nullptr;
    const long n = strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || errno || n < INT32_MIN || n > INT32_MAX) return false;
    out = int32_t(n);
    return true;
}

// "<prefix><Button>" then blanks and "=": the button's index and where the value starts.
int entry(const std::string& line, const char* prefix, size_t& value)
{
    const size_t at = blanks(line);
    const size_t plen = strlen(prefix);
    if (line.compare(at, plen, prefix) != 0) return -1;
    for (int b = 0; b < GENESIS_BIND_BUTTONS; b++) {
        const size_t n = strlen(kButtons[b]);
        if (line.compare(at + plen, n, kButtons[b]) != 0) continue;
        const size_t eq = blanks(line, at + plen + n);
        // Rejects longer names that merely begin with a button's name: "key.Apple = 4" matches "A"
        // but has no "=" next, so the search goes on.
        if (eq >= line.size() || line[eq] != '=') continue;
        value = blanks(line, eq + 1);
        return b;
    }
    return -1;
}

void parse(const std::string& text)
{
    int player = -1;
    for (const std::string& raw : launcher::lines_of(text)) {
        if (raw.size() > 511) continue;
        std::string line = raw.substr(blanks(raw));
        while (!line.empty() && strchr(" \t\r\n", line.back())) line.pop_back();
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            // Any header closes the current section first, so entries of the file's unrelated
            // sections are not read as bindings.
            player = -1;
            for (int p = 0; p < GENESIS_BIND_PLAYERS; p++)
                if (line == "[input.p" + std::to_string(p + 1) + "]") player = p;
            continue;
        }
        if (player < 0) continue;
        size_t v = 0;
        int b = entry(line, "key.", v);
        if (b >= 0) {
            int32_t code = 0;
            // An unreadable key value leaves the earlier binding in place, unlike a pad value
            // below, which is cleared before it is read.
            if (number(line.substr(v), code)) g_store.keys[player][b] = code;
            continue;
        }
        b = entry(line, "pad.", v);
        if (b < 0) continue;
        Pad& pad = g_store.pads[player][b];
        // Set to none first, so "none" and any value that fits neither form both end up unbound
        // without a branch of their own.
        pad = {GENESIS_PAD_NONE, 0, 0};
        const std::string value = line.substr(v);
        int32_t code = 0;
        if (value.compare(0, 7, "button:") == 0 && number(value.substr(7), code)) {
            pad = {GENESIS_PAD_BUTTON, code, 0};
        } else if (value.compare(0, 5, "axis:") == 0 && number(value.substr(5), code)) {
            // The sign is looked up after the last colon. "axis:3:-" gives code 3 and direction
            // -1, while "axis:3" has its digit there and counts as positive.
            const size_t last = value.rfind(':');
            const bool negative = last + 1 < value.size() && value[last + 1] == '-';
            pad = {GENESIS_PAD_AXIS, code, negative ? -1 : 1};
        }
    }
}

void open_store(const std::string& path)
{
    g_store.open = true;
    g_store.path = path;
    // All players are reset before reading, so nothing from a previously opened file remains and
    // missing lines mean defaults.
    for (int p = 0; p < GENESIS_BIND_PLAYERS; p++) player_defaults(p);
    std::string text;
    if (launcher::read_file(path, text)) parse(text);
}

void ensure(const char* path)
{
    const std::string p = path && *path ? path : "settings.ini";
    if (!g_store.open || g_store.path != p) open_store(p);
}

std::string pad_text(const Pad& pad)
{
    if (pad.kind == GENESIS_PAD_BUTTON) return "button:" + std::to_string(pad.code);
    if (pad.kind == GENESIS_PAD_AXIS) return "axis:" + std::to_string(pad.code) + (pad.direction < 0 ? ":-" : ":+");
    return "none";
}

bool blank(const std::string& line) { return blanks(line) == line.size(); }

// Edits the section in place: an existing entry is replaced on its own line, a missing one is
// inserted, and the player's section is appended when there is none. The file is read again each
// time, so other sections keep their current text.
void write_player(int p)
{
    std::string text;
    launcher::read_file(g_store.path, text);
    std::vector<std::string> lines = launcher::lines_of(text);
    // A leftover "\r" would make an empty line look filled to blank(), and new entries would then
    // land after it.
    for (std::string& l : lines)
        if (!l.empty() && l.back() == '\r') l.pop_back();
    std::vector<std::string> mine;
    // Keys fill the first half of mine and pads the second; the loop further down relies on this
    // order to turn k back into a prefix and a button. k = 13, for instance, is "pad." with button
    // 1, Down.
    for (int b = 0; b < GENESIS_BIND_BUTTONS; b++)
        mine.push_back(std::string("key.") + kButtons[b] + " = " + std::to_string(g_store.keys[p][b]));
    for (int b = 0; b < GENESIS_BIND_BUTTONS; b++)
        mine.push_back(std::string("pad.") + kButtons[b] + " = " + pad_text(g_store.pads[p][b]));
    const std::string header = "[input.p" + std::to_string(p + 1) + "]";
    size_t head = 0;
    while (head < lines.size() && lines[head].compare(blanks(lines[head]), header.size(), header) != 0) head++;
    if (head == lines.size()) {
        // Keeps an empty line between the new section and what stands before it.
        if (!lines.empty() && !lines.back().empty()) lines.push_back("");
        lines.push_back(header);
        lines.insert(lines.end(), mine.begin(), mine.end());
    } else {
        for (size_t k = 0; k < mine.size(); k++) {
            const char* prefix = k < GENESIS_BIND_BUTTONS ? "key." : "pad.";
            const int button = int(k % GENESIS_BIND_BUTTONS);
            // The section's end is searched anew for each entry, since an insertion in the
            // previous round moves it down by one line.
            size_t end = head + 1;
            while (end < lines.size() && lines[end].compare(blanks(lines[end]), 1, "[") != 0) end++;
            // hit == end means not found. last is the section's last filled line, or its header
            // when it is empty, so an inserted entry goes before the blank lines that separate it
            // from the next section.
            size_t hit = end, last = head;
            for (size_t i = head + 1; i < end; i++) {
                size_t v = 0;
                if (hit == end && entry(lines[i], prefix, v) == button) hit = i;
                if (!blank(lines[i])) last = i;
            }
            if (hit != end)
                lines[hit] = mine[k];
            else
                lines.insert(lines.begin() + std::ptrdiff_t(last + 1), mine[k]);
        }
    }
    psx::atomic_write_file(g_store.path, launcher::join_lines(lines));
}

bool in_range(int player, int button)
{
    return player >= 0 && player < GENESIS_BIND_PLAYERS && button >= 0 && button < GENESIS_BIND_BUTTONS;
}

}  // namespace

extern "C" {

void rui_genesis_binds_init(const char* path) { open_store(path && *path ? path : "settings.ini"); }

int32_t rui_genesis_binds_get_key(const char* path, int player, int button)
{
    ensure(path);
    return in_range(player, button) ? g_store.keys[player][button] : 0;
}

// An out-of-range player or button reads as none. Each output pointer may be null when the caller
// does not need that part.
void rui_genesis_binds_get_pad(const char* path, int player, int button, int32_t* kind, int32_t* code,
                               int32_t* direction)
{
    ensure(path);
    const Pad pad = in_range(player, button) ? g_store.pads[player][button] : Pad{0, 0, 0};
    if (kind) *kind = pad.kind;
    if (code) *code = pad.code;
    if (direction) *direction = pad.direction;
}

// Only this button changes; the code is not searched for elsewhere, so two buttons may share a
// key.
void rui_genesis_binds_set_key(const char* path, int player, int button, int32_t scancode)
{
    ensure(path);
    if (!in_range(player, button)) return;
    g_store.keys[player][button] = scancode;
    write_player(player);
}

void rui_genesis_binds_set_pad(const char* path, int player, int button, int32_t kind, int32_t code,
                               int32_t direction)
{
    ensure(path);
    if (!in_range(player, button)) return;
    // Normalises before storing: any negative direction becomes -1, zero and above become 1, and
    // an unknown kind becomes none. What is stored is then what the file would give back.
    Pad& pad = g_store.pads[player][button];
    if (kind == GENESIS_PAD_BUTTON)
        pad = {kind, code, 0};
    else if (kind == GENESIS_PAD_AXIS)
        pad = {kind, code, direction < 0 ? -1 : 1};
    else
        pad = {GENESIS_PAD_NONE, 0, 0};
    write_player(player);
}

// Restores both the keys and the pad bindings of one player; the range is checked here because
// there is no button to pass to in_range.
void rui_genesis_binds_reset(const char* path, int player)
{
    ensure(path);
    if (player < 0 || player >= GENESIS_BIND_PLAYERS) return;
    player_defaults(player);
    write_player(player);
}

}  // extern "C"
