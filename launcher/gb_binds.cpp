// Game Boy keys: lines "keyboard.<action>.<slot>=key:<n>" or "=none",
// edited in place so the game's other preferences in the file survive.
#include "gb_binds.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "launcher_key_names.h"
#include "launcher_read_file.h"
#include "platform/psx_files.h"

namespace {

// Keeps two keyboard scancodes for each Game Boy action in one process-wide table and mirrors them
// to a preferences file. Every call names that file: the table is filled by init, on first use or
// when the name changes, and otherwise the copy in memory answers. Setters change the table first,
// then write all slots back into the file's own lines. Code 0 means no key; any other code may sit
// in one slot only, which is enforced both after reading and on each change.
const char* const kActions[GB_BIND_ACTIONS] = {"up", "down", "left", "right", "a", "b", "start", "select"};
// Up/W, Down/S, Left/A, Right/D, Z/J, X/K, Return/none, Backspace/Right Shift
const int32_t kDefaults[GB_BIND_ACTIONS][2] = {{82, 26}, {81, 22}, {80, 4},  {79, 7},
                                               {29, 13}, {27, 14}, {40, 0}, {42, 229}};

// Until open is set the keys are not even the defaults, so each entry point goes through ensure or
// open_store before it touches them.
struct Store {
    bool open = false;
    std::string path;
    int32_t keys[GB_BIND_ACTIONS][2];
};
Store g_store;

size_t blanks(const std::string& s, size_t i = 0)
{
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
    return i;
}

std::string name_of(int action, int slot) { return std::string("keyboard.") + kActions[action] + "." + char('0' + slot); }

// The value after "keyboard.<action>.<slot>", blanks and "=" on this line, or npos.
size_t value_at(const std::string& line, int action, int slot)
{
    const size_t at = blanks(line);
    const std::string name = name_of(action, slot);
    if (line.compare(at, name.size(), name) != 0) return std::string::npos;
    // Only blanks may stand between the name and "=", so "keyboard.a.10=" is not taken for slot 1
    // of a.
    const size_t eq = blanks(line, at + name.size());
    return eq < line.size() && line[eq] == '=' ? eq + 1 : std::string::npos;
}

// Takes "none" as 0 and "key:<n>" for n from 0 to 511. On anything else it returns false and
// leaves code alone, so the caller keeps what the slot already had.
bool parse_value(const std::string& v, int32_t& code)
{
    if (v == "none") return code = 0, true;
    if (v.compare(0, 4, "key:") != 0 || v.size() == 4) return false;
    errno = 0;
    char* end = nullptr;
    const long n = strtol(v.c_str() + 4, &end, 10);
    // *end catches trailing characters ("26x") and errno a number too large for long, which strtol
    // would otherwise clamp silently.
    if (*end || errno || n < 0 || n >= 512) return false;
    code = int32_t(n);
    return true;
}

// A key in more than one slot keeps one: a slot it is not the default of,
// then slot 0, then the earlier action.
void settle()
{
    for (int a = 0; a < GB_BIND_ACTIONS; a++)
        for (int s = 0; s < 2; s++) {
            const int32_t code = g_store.keys[a][s];
            // Empty slots all hold 0 and are not duplicates of each other.
            if (!code) continue;
            int ka = a, ks = s;
            auto better = [&](int xa, int xs) {
                const bool xd = kDefaults[xa][xs] == code, kd = kDefaults[ka][ks] == code;
                if (xd != kd) return !xd;
                if (xs != ks) return xs < ks;
                return xa < ka;
            };
            for (int b = 0; b < GB_BIND_ACTIONS; b++)
                for (int t = 0; t < 2; t++)
                    if (g_store.keys[b][t] == code && better(b, t)) ka = b, ks = t;
            // All losers are cleared at once, so when the outer loops reach those slots they are
            // empty and are skipped.
            for (int b = 0; b < GB_BIND_ACTIONS; b++)
                for (int t = 0; t < 2; t++)
                    if (g_store.keys[b][t] == code && (b != ka || t != ks)) g_store.keys[b][t] = 0;
        }
}

void open_store(const std::string& path)
{
    g_store.open = true;
    g_store.path = path;
    // Defaults go in before the file is read: a slot whose line is missing or unreadable keeps its
    // default.
    memcpy(g_store.keys, kDefaults, sizeof kDefaults);
    std::string text;
    if (launcher::read_file(path, text)) {
        for (std::string line : launcher::lines_of(text)) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
            const size_t at = blanks(line);
            if (at < line.size() && (line[at] == '#' || line[at] == ';')) continue;
            for (int a = 0; a < GB_BIND_ACTIONS; a++)
                for (int s = 0; s < 2; s++) {
                    const size_t v = value_at(line, a, s);
                    int32_t code = 0;
                    if (v != std::string::npos && parse_value(line.substr(blanks(line, v)), code))
                        g_store.keys[a][s] = code;
                }
        }
    }
    // Runs after the whole file is in, because a key read for one action can be the untouched
    // default of another. With only "keyboard.a.0=key:82" in the file, 82 sits in up.0 and a.0; it
    // is the default of up.0, so a.0 keeps it and up.0 becomes none.
    settle();
}

void ensure(const char* path)
{
    const std::string p = path && *path ? path : "runtime_prefs.ini";
    if (!g_store.open || g_store.path != p) open_store(p);
}

void write_file()
{
    std::string text;
    // The text is read afresh for each write, so lines changed by other code since the store was
    // opened are carried over.
    launcher::read_file(g_store.path, text);
    std::vector<std::string> lines = launcher::lines_of(text);
    for (int a = 0; a < GB_BIND_ACTIONS; a++)
        for (int s = 0; s < 2; s++) {
            const int32_t code = g_store.keys[a][s];
            const std::string entry = name_of(a, s) + "=" + (code ? "key:" + std::to_string(code) : "none");
            bool replaced = false;
            for (std::string& line : lines)
                if (!replaced && value_at(line, a, s) != std::string::npos) line = entry, replaced = true;
            if (!replaced) lines.push_back(entry);
        }
    psx::atomic_write_file(g_store.path, launcher::join_lines(lines));
}

bool in_range(int action, int slot) { return action >= 0 && action < GB_BIND_ACTIONS && (slot == 0 || slot == 1); }

}  // namespace

extern "C" {

void rui_gb_binds_init(const char* path) { open_store(path && *path ? path : "runtime_prefs.ini"); }

int32_t rui_gb_binds_get_slot(const char* path, int action, int slot)
{
    ensure(path);
    return in_range(action, slot) ? g_store.keys[action][slot] : 0;
}

int32_t rui_gb_binds_get(const char* path, int action) { return rui_gb_binds_get_slot(path, action, 0); }

void rui_gb_binds_set_slot(const char* path, int action, int slot, int32_t scancode)
{
    ensure(path);
    if (!in_range(action, slot) || scancode < 0 || scancode >= 512) return;
    // The key leaves its old slot before it is stored, so moving a key never leaves it in two
    // places. Code 0 skips this step: clearing one slot must not disturb others.
    if (scancode)
        for (auto& pair : g_store.keys)
            for (int32_t& k : pair)
                if (k == scancode) k = 0;
    g_store.keys[action][slot] = scancode;
    write_file();
}

void rui_gb_binds_set(const char* path, int action, int32_t scancode)
{
    rui_gb_binds_set_slot(path, action, 0, scancode);
}

void rui_gb_binds_reset(const char* path)
{
    ensure(path);
    memcpy(g_store.keys, kDefaults, sizeof kDefaults);
    write_file();
}

}  // extern "C"
