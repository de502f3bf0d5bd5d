// The game's binding tables and keybinds.ini: path derivation, loading,
// the default file, rebinding so that a key holds at most one slot per
// player, and session overrides.
#include "config/keybinds.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "config/keybinds_state.h"
#include "platform/psx_files.h"

namespace {

// Owns the binding tables and moves them between memory and keybinds.ini. Static start-up fills
// the first bindings with the default map, and psx_keybinds_init then lays the file over them or
// writes the file from them. The setters change memory only, so a rebind reaches the disk through
// psx_keybinds_save. Session bindings sit in their own table beside a flag per player and are
// never written to the file. Public calls take players from 1, while table rows count from 0.
constexpr const char* kFileName = "keybinds.ini";

constexpr const char kHeader[] =
    "# Kelvanite Keyboard Keybinds (keyboard -> DualShock).\n"
    "# Edit values and restart, or rebind live in the launcher's Controls page.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave an input unbound.\n"
    "# Mouse buttons also bind: Mouse1 (left), Mouse2 (middle), Mouse3 (right),\n"
    "# Mouse4/Mouse5 (side); aliases LMB, MMB, RMB.\n"
    "# Each input accepts an optional SECOND binding after a comma - both\n"
    "# assert the input:  cross = X, Mouse1\n"
    "#\n"
    "# Buttons: up/down/left/right, cross/circle/square/triangle, l1/r1/l2/r2,\n"
    "# l3/r3 (stick clicks), start/select. ls_* / rs_* are the left/right\n"
    "# analog-stick DIRECTIONS driven from the keyboard (analog pad modes).\n"
    "#\n"
    "# Every player slot defaults to the same keyboard map. Rebind per slot\n"
    "# for simultaneous multi-keyboard play (route a port to \"Keyboard\").\n"
    "\n";

// Empty until psx_keybinds_init has run; a save before that goes to keybinds.ini in the current
// folder.
std::string s_ini_path;

// Takes a row number from 0 and touches first bindings only; a caller that wants the second ones
// gone clears them itself.
void set_defaults(int p)
{
    for (int i = 0; i < kKeybindInputs; ++i) s_binds[p][i] = kKeybindInputTable[i].default_code;
}

struct DefaultTables {
    DefaultTables()
    {
        for (int p = 0; p < kKeybindPlayers; ++p) set_defaults(p);
    }
};

// Second bindings do not count here: a player who has nothing but those is still reported as
// unbound.
bool all_unbound(int p)
{
    for (int i = 0; i < kKeybindInputs; ++i)
        if (s_binds[p][i] != 0) return false;
    return true;
}

bool ends_with_separator(const std::string& s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }

// "/games/run" gives "/games/keybinds.ini", an existing folder "/games" gives the same, and a bare
// "run" gives "keybinds.ini". The error code keeps the folder test from throwing, and a failed
// test leaves the path treated as a program path.
std::string derive_ini_path(const char* path)
{
    if (!path || !*path) return kFileName;
    std::string p = path;
    std::error_code ec;
    if (ends_with_separator(p)) return p + kFileName;
    if (std::filesystem::is_directory(p, ec)) return p + "/" + kFileName;
    const size_t cut = p.find_last_of("/\\");
    return (cut == std::string::npos ? std::string() : p.substr(0, cut + 1)) + kFileName;
}

// Clears `code` from the player's other slots so that a key binds one slot.
void unbind_elsewhere(int p, int index, int32_t code, bool into_alternate)
{
    // The one slot left alone is the target, which the caller overwrites next. Giving input 5 its
    // own second code as first binding therefore clears that second binding, so the code does not
    // sit in both.
    for (int i = 0; i < kKeybindInputs; ++i) {
        if ((i != index || into_alternate) && s_binds[p][i] == code) s_binds[p][i] = 0;
        if ((i != index || !into_alternate) && s_alt_binds[p][i] == code) s_alt_binds[p][i] = 0;
    }
}

}  // namespace

int32_t s_binds[kKeybindPlayers][kKeybindInputs];
int32_t s_alt_binds[kKeybindPlayers][kKeybindInputs];
// A row here means something only while the player's flag in s_session_active is set.
int32_t s_session_binds[kKeybindPlayers][kKeybindInputs];
bool s_session_active[kKeybindPlayers];

namespace {
const DefaultTables s_defaults_at_start; // after the tables it fills
}

extern "C" {

void psx_keybinds_init(const char* path)
{
    s_ini_path = derive_ini_path(path);
    std::string text;
    if (!keybinds_read_file(s_ini_path, text)) {
        // The tables still hold what they held before the call, at start-up the defaults, so that
        // is what the new file receives.
        psx_keybinds_save();
        return;
    }
    // The codes are stored as parsed, without unbind_elsewhere, so the one-slot rule is applied by
    // the setters and not by loading.
    keybinds_parse(text, KeybindDialect::game, [](const KeybindLine& b) {
        s_binds[b.player - 1][b.input] = b.primary;
        s_alt_binds[b.player - 1][b.input] = b.alternate;
    });
    // A player whose first bindings all end up as None gets the default map back, which keeps
    // every player slot usable after a load. Second bindings from the file stay.
    for (int p = 0; p < kKeybindPlayers; ++p)
        if (all_unbound(p)) set_defaults(p);
    std::printf("[Keybinds] Loaded %s\n", s_ini_path.c_str());
}

int psx_keybinds_save(void)
{
    const std::string path = s_ini_path.empty() ? kFileName : s_ini_path;
    // Sections list the inputs in table order, 0 to 23.
    static const int kOrder[kKeybindInputs] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                               12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    // The size leaves out the terminating null, which would otherwise land in the text file.
    std::string text(kHeader, sizeof kHeader - 1);
    for (int p = 0; p < kKeybindPlayers; ++p) keybinds_append_section(text, p + 1, s_binds[p], s_alt_binds[p], kOrder);
    if (!psx::atomic_write_file(path, text)) return 0;
    std::printf("[Keybinds] Wrote %s\n", path.c_str());
    return 1;
}

int psx_keybinds_set_session_player(int player, const int32_t codes[24])
{
    if (!keybinds_player_ok(player) || !codes) return 0;
    // Copies a whole row of 24 codes, so the caller's array must hold that many. The row is filled
    // before the flag is raised.
    std::memcpy(s_session_binds[player - 1], codes, sizeof s_session_binds[0]);
    s_session_active[player - 1] = true;
    return 1;
}

void psx_keybinds_clear_session_players(void)
{
    // Dropping the flags is enough: the old codes stay in the table, but setting a session player
    // rewrites the full row first.
    for (bool& on : s_session_active) on = false;
}

const PsxKeybindRow* psx_keybinds_get(void) { return s_binds; }

int psx_keybinds_button_count(void) { return kKeybindInputs; }

const char* psx_keybinds_button_name(int index)
{
    return keybinds_index_ok(index) ? kKeybindInputTable[index].key : "?";
}

const char* psx_keybinds_button_label(int index)
{
    return keybinds_index_ok(index) ? kKeybindInputTable[index].label : "?";
}

int32_t psx_keybinds_get_button(int player, int index)
{
    // 0 stands for unbound as well as for a bad player or index.
    return keybinds_player_ok(player) && keybinds_index_ok(index) ? s_binds[player - 1][index] : 0;
}

int psx_keybinds_set_button(int player, int index, int32_t code)
{
    if (!keybinds_player_ok(player) || !keybinds_index_ok(index)) return 0;
    // Code 0 may sit in many slots at once, so unbinding skips the search for other holders.
    if (code != 0) unbind_elsewhere(player - 1, index, code, false);
    s_binds[player - 1][index] = code;
    return 1;
}

int32_t psx_keybinds_get_button_alt(int player, int index)
{
    if (!keybinds_index_ok(index)) return 0;
    // A bad player falls back to row 0, unlike the first-binding getter, which answers 0.
    return s_alt_binds[keybinds_player_ok(player) ? player - 1 : 0][index];
}

int psx_keybinds_set_button_alt(int player, int index, int32_t code)
{
    // a bad player edits nothing (not player 1's second bindings)
    if (!keybinds_player_ok(player) || !keybinds_index_ok(index)) return 0;
    if (code != 0) unbind_elsewhere(player - 1, index, code, true);
    s_alt_binds[player - 1][index] = code;
    return 1;
}

void psx_keybinds_reset_player(int player)
{
    if (!keybinds_player_ok(player)) return;
    // The session row and its flag are left as they are, so an active override outlasts the reset.
    set_defaults(player - 1);
    for (int32_t& c : s_alt_binds[player - 1]) c = 0;
}

}  // extern "C"
