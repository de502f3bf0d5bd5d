// SNES pad map and pad profiles over config.ini.
#include "snes_pad_map.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "launcher_ini_kv.h"
#include "launcher_key_names.h"
#include "launcher_read_file.h"

namespace {

// Keeps each player's button list and the saved pad profiles as text in an INI file. Reads go
// through ini_value, which scans the file afresh, and parse_list, which lays the listed tokens
// over the defaults; writes join the 12 tokens into one line for launcher_ini_kv_write. Binding a
// button is therefore a read, a change of one token and a write of the whole list. Profiles use
// the same list format, so applying one copies its text straight into the player's key.
const char* const kDefaults[SNES_PAD_KEYS] = {"DpadUp", "DpadDown", "DpadLeft", "DpadRight", "Back", "Start",
                                              "B",      "A",        "Y",        "X",         "Lb",   "Rb"};
// Indexed by page row, giving the place in the stored list: row 4 (A) is index 6, while rows 10
// and 11 (start, select) are indexes 5 and 4.
const int kRowToIndex[SNES_PAD_KEYS] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};
// Indexed by the captured button code, so the order matters: code 9 is "Lb". The range check in
// snes_pad_map_bind must follow the length of this table.
const char* const kButtonTokens[] = {"A",  "B",  "X",      "Y",        "Back",     "Guide",     "Start", "L3",
                                     "R3", "Lb", "Rb",     "DpadUp",   "DpadDown", "DpadLeft", "DpadRight"};

std::string config(const char* path) { return path && *path ? path : "config.ini"; }

bool ieq(const std::string& a, const std::string& b)
{
    // The length test keeps a prefix from matching; without it "Controls" would also accept
    // "ControlsP2".
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string strip(const std::string& s)  // spaces, tabs and carriage returns
{
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) a++;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) b--;
    return s.substr(a, b - a);
}

// The value of `key` in `[section]`, as the profile reader sees it; false when not found.
bool ini_value(const std::string& path, const std::string& section, const std::string& key, std::string& out,
               bool skip_semicolon)
{
    std::string text;
    if (!launcher::read_file(path, text)) return false;
    // The first match in the file wins. A section that appears twice is searched in both places,
    // since each header sets this flag anew.
    bool in = false;
    for (const std::string& raw : launcher::lines_of(text)) {
        const std::string line = strip(raw);
        if (line.empty() || line[0] == '#' || (skip_semicolon && line[0] == ';')) continue;
        if (line[0] == '[') {
            // A header without a closing bracket matches no section, so the keys below it are
            // ignored until the next good header.
            const size_t close = line.find(']');
            in = close != std::string::npos && ieq(line.substr(1, close - 1), section);
            continue;
        }
        // Only the first equals sign splits the line; later ones stay in the value.
        const size_t eq = line.find('=');
        if (!in || eq == std::string::npos || !ieq(strip(line.substr(0, eq)), key)) continue;
        out = strip(line.substr(eq + 1));
        return true;
    }
    return false;
}

void put(char* dst, size_t size, const std::string& s)
{
    // A null or zero-sized target is skipped, which lets callers ask without taking the text;
    // otherwise the text is cut to fit and terminated.
    if (dst && size) snprintf(dst, size, "%s", s.c_str());
}

std::string joined(const SnesPadMap map)
{
    std::string list;
    for (int i = 0; i < SNES_PAD_KEYS; i++) list += (i ? ", " : "") + std::string(map[i]);
    // Twelve tokens of at most 47 characters and eleven separators make 586, so a full map stays
    // below this cap, which matches the 768-byte buffer in snes_pad_profile_apply.
    if (list.size() > 767) list.resize(767);
    return list;
}

void parse_list(const std::string& value, SnesPadMap map)
{
    // A trailing "#" comment is dropped here, because ini_value only skips lines that start with
    // one.
    const std::string list = value.substr(0, value.find('#'));
    size_t start = 0;
    // Entries past the end of the list keep what the map held. "X" leaves index 1 alone, but "X,"
    // has start equal to the size on the second pass and stores an empty token there, which means
    // unbound.
    for (int i = 0; i < SNES_PAD_KEYS && start <= list.size(); i++) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::string token = strip(list.substr(start, comma - start));
        if (token.size() > SNES_PAD_TOKEN_SIZE - 1) token.resize(SNES_PAD_TOKEN_SIZE - 1);
        put(map[i], SNES_PAD_TOKEN_SIZE, token);
        start = comma + 1;
    }
}

const char* controls_key(int player) { return player == 2 ? "ControlsP2" : "Controls"; }

}  // namespace

extern "C" {

void snes_pad_map_defaults(SnesPadMap map)
{
    for (int i = 0; i < SNES_PAD_KEYS; i++) put(map[i], SNES_PAD_TOKEN_SIZE, kDefaults[i]);
}

void snes_pad_map_read(const char* config_path, int player, SnesPadMap map)
{
    // The defaults must go in first, since a short list fills only its leading entries.
    snes_pad_map_defaults(map);
    std::string value;
    if (ini_value(config(config_path), "GamepadMap", controls_key(player), value, false)) parse_list(value, map);
}

void snes_pad_map_write(const char* config_path, int player, const SnesPadMap map)
{
    // controls_key gives player 1's key for any number but 2, so another player would overwrite
    // that map.
    if (player != 1 && player != 2) return;
    launcher_ini_kv_write(config(config_path).c_str(), "GamepadMap", controls_key(player), joined(map).c_str());
}

int rui_snes_pad_binds_index_from_ui(int row) { return row >= 0 && row < SNES_PAD_KEYS ? kRowToIndex[row] : -1; }

int snes_pad_map_bind(const char* config_path, int player, int row, int kind, int code, int direction)
{
    if ((player != 1 && player != 2) || row < 0 || row >= SNES_PAD_KEYS) return 0;
    // Stays empty for the other kinds, and storing it unbinds the row.
    const char* token = "";
    if (kind == 1) {
        if (code < 0 || code > 14) return 0;
        token = kButtonTokens[code];
    } else if (kind == 2) {
        if (direction < 0 || (code != 4 && code != 5)) return 0;
        token = code == 4 ? "L2" : "R2";
    }
    SnesPadMap map;
    // The stored list has no gaps to patch in place, so the whole map is read and written back;
    // entries that came from the defaults end up in the file. Row 4 with button code 9 puts "Lb"
    // at index 6.
    snes_pad_map_read(config_path, player, map);
    put(map[kRowToIndex[row]], SNES_PAD_TOKEN_SIZE, token);
    snes_pad_map_write(config_path, player, map);
    return 1;
}

void snes_pad_token_label(const char* token, char* output, size_t size)
{
    static const struct {
        const char* token;
        const char* label;
    } kLabels[] = {{"DpadUp", "D-Pad Up"}, {"DpadDown", "D-Pad Down"}, {"DpadLeft", "D-Pad Left"},
                   {"DpadRight", "D-Pad Right"}, {"Back", "Back"}, {"Guide", "Guide"}, {"Start", "Start"},
                   {"Lb", "L1"}, {"L1", "L1"}, {"Rb", "R1"}, {"R1", "R1"}, {"L2", "L2"}, {"R2", "R2"},
                   {"L3", "L3"}, {"R3", "R3"}};
    // A token without a label, such as "A", is shown as it is, up to 31 characters.
    std::string shown = token && *token ? token : "(unbound)";
    for (const auto& l : kLabels)
        if (token && strcasecmp(token, l.token) == 0) shown = l.label;
    if (shown.size() > 31) shown.resize(31);
    put(output, size, shown);
}

const char* rui_snes_pad_binds_legacy_token(const char* token)
{
    if (!token || strlen(token) > 23) return nullptr;
    static const struct {
        const char* token;
        const char* source;
    } kMap[] = {{"dpadup", "dpup"}, {"dpaddown", "dpdown"}, {"dpadleft", "dpleft"}, {"dpadright", "dpright"},
                {"a", "a"}, {"b", "b"}, {"x", "x"}, {"y", "y"}, {"back", "back"}, {"start", "start"},
                {"guide", "guide"}, {"l1", "leftshoulder"}, {"lb", "leftshoulder"}, {"r1", "rightshoulder"},
                {"rb", "rightshoulder"}, {"l2", "lefttrigger"}, {"r2", "righttrigger"}, {"l3", "leftstick"},
                {"r3", "rightstick"}};
    // The table is in lower case, so the token is lowered before the exact comparison. The
    // returned text is a literal that the caller must not free.
    const std::string l = launcher::lower(token);
    for (const auto& m : kMap)
        if (l == m.token) return m.source;
    return nullptr;
}

void snes_pad_profile_save(const char* config_path, const char* guid, const SnesPadMap map, int deadzone,
                           const char* name)
{
    if (!guid || !*guid) return;
    const std::string path = config(config_path), section = std::string("Controller.") + guid;
    launcher_ini_kv_write(path.c_str(), section.c_str(), "Controls", joined(map).c_str());
    // Clamped to 0..100, so 140 is stored as 100.
    const int dz = deadzone < 0 ? 0 : deadzone > 100 ? 100 : deadzone;
    launcher_ini_kv_write(path.c_str(), section.c_str(), "Deadzone", std::to_string(dz).c_str());
    // Without a name, the one already stored is left alone.
    if (name && *name) launcher_ini_kv_write(path.c_str(), section.c_str(), "Name", name);
}

void snes_pad_profile_rename(const char* config_path, const char* guid, const char* name)
{
    if (!guid || !*guid || !name || !*name) return;
    const std::string path = config(config_path), section = std::string("Controller.") + guid;
    launcher_ini_kv_write(path.c_str(), section.c_str(), "Name", name);
    launcher_ini_kv_write(path.c_str(), section.c_str(), "NameCustom", "1");
}

void snes_pad_profile_delete(const char* config_path, const char* guid)
{
    if (!guid || !*guid) return;
    const std::string path = config(config_path), section = std::string("Controller.") + guid;
    // Blank values are enough to remove a profile, because snes_pad_profile_value reports an empty
    // value as absent and snes_pad_profile_exists relies on it.
    for (const char* key : {"Controls", "Name", "Deadzone"}) launcher_ini_kv_write(path.c_str(), section.c_str(), key, "");
    launcher_ini_kv_write(path.c_str(), section.c_str(), "NameCustom", "0");
}

int snes_pad_profile_value(const char* config_path, const char* guid, const char* key, char* output, size_t size)
{
    // Emptied first, so a caller that ignores the result still finds a terminated text.
    put(output, size, "");
    if (!guid || !*guid || !key) return 0;
    std::string value;
    if (!ini_value(config(config_path), std::string("Controller.") + guid, key, value, true) || value.empty())
        return 0;
    put(output, size, value);
    return 1;
}

int snes_pad_profile_exists(const char* config_path, const char* guid)
{
    return snes_pad_profile_value(config_path, guid, "Controls", nullptr, 0) ||
           snes_pad_profile_value(config_path, guid, "Name", nullptr, 0);
}

void snes_pad_profile_apply(const char* config_path, int player, const char* guid, int32_t* deadzone, char* name,
                            size_t name_size)
{
    if ((player != 1 && player != 2) || !guid || !*guid) return;
    // A profile without Controls leaves the player's current map in place.
    char controls[768];
    if (snes_pad_profile_value(config_path, guid, "Controls", controls, sizeof controls))
        launcher_ini_kv_write(config(config_path).c_str(), "GamepadMap", controls_key(player), controls);
    char dz[32];
    int32_t value = 10;
    if (snes_pad_profile_value(config_path, guid, "Deadzone", dz, sizeof dz)) {
        const long n = strtol(dz, nullptr, 10);
        // The clamp is done on the long, before narrowing, so a huge number becomes 100 and does
        // not wrap. Text without digits parses as 0; the 10 stands only for a missing value.
        value = int32_t(n < 0 ? 0 : n > 100 ? 100 : n);
    }
    if (deadzone) *deadzone = value;
    char shown[64];
    // Without a stored name the caller's buffer is not touched, so it should hold a fallback
    // beforehand.
    if (snes_pad_profile_value(config_path, guid, "Name", shown, sizeof shown)) put(name, name_size, shown);
}

}  // extern "C"
