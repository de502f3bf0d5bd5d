// The generic keybinds.ini: always written whole in one layout.
#include "generic_keybinds.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "launcher_key_names.h"
#include "launcher_read_file.h"
#include "platform/psx_files.h"

namespace {

// Holds one scancode per button for two players and converts between that table and a text file of
// key names. Opening resets the table, then either reads the file over the defaults or creates it
// from them. Later changes stay in memory until save is called, which rebuilds the whole text from
// the table, so hand-written comments are not kept. The same table answers the per-frame question
// of which buttons are held, as a bit mask.
const char* const kButtons[GENERIC_KEYBINDS_BUTTONS] = {"a",  "b",    "x",    "y",    "l",     "r",  "start", "select",
                                                        "up", "down", "left", "right", "l2", "r2", "l3",    "r3"};
// X, Z, S, A, C, V, Return, Right Shift, Up, Down, Left, Right, Q, E, none, none
const int32_t kDefaults[GENERIC_KEYBINDS_BUTTONS] = {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0};

struct Store {
    std::string path = "keybinds.ini";
    int32_t keys[2][GENERIC_KEYBINDS_BUTTONS];
    // Filling the tables at construction makes the getters return the defaults even before init
    // has run.
    Store() { reset(); }
    void reset()
    {
        // p is a reference to a whole row, so sizeof p covers all sixteen codes and not a pointer.
        for (auto& p : keys) memcpy(p, kDefaults, sizeof p);
    }
};
Store g_store;

int table(int player) { return player == 2 ? 1 : 0; }

// Swaps the last part of the path for the fixed name: "saves/game.ini" gives "saves/keybinds.ini".
// Both slash styles count. A null path, one without a slash, or one whose folder part is too long
// falls back to the working folder.
std::string file_for(const char* path)
{
    if (!path) return "keybinds.ini";
    const std::string p(path);
    const size_t slash = p.find_last_of("/\\");
    if (slash == std::string::npos || slash > 497) return "keybinds.ini";
    return p.substr(0, slash + 1) + "keybinds.ini";
}

std::string layout()
{
    std::string out =
        "# Controller Keybinds\n"
        "# Edit values to customize. Restart the game to apply.\n"
        "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
        "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
        "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n"
        "#\n"
        "# l2/r2/l3/r3 are only used by systems with a deeper button set than\n"
        "# SNES (e.g. PSX L2/R2 shoulders, L3/R3 stick clicks); harmless if unused.\n"
        "#\n"
        "# Both players default to the same keys. Only a player whose Input\n"
        "# source is Keyboard reads them, so this is not a conflict unless you\n"
        "# put BOTH players on the keyboard -- rebind one if you do.\n"
        "\n";
    for (int p = 0; p < 2; p++) {
        out += "[player" + std::to_string(p + 1) + "]\n";
        for (int b = 0; b < GENERIC_KEYBINDS_BUTTONS; b++) {
            char line[96];
            snprintf(line, sizeof line, "%-7s = %s\n", kButtons[b], launcher::key_name(g_store.keys[p][b]).c_str());
            out += line;
        }
        out += "\n";
    }
    return launcher::text_mode(out);
}

// The path and table are left as they are when the write fails, so the caller can try again.
bool write_file()
{
    if (!psx::atomic_write_file(g_store.path, layout())) return false;
    fprintf(stderr, "[Keybinds] Wrote %s\n", g_store.path.c_str());
    return true;
}

void parse(const std::string& text)
{
    // -1 means no known section is open. Entries before the first header or under an unknown one
    // are then dropped, not given to a player.
    int player = -1;
    for (const std::string& raw : launcher::lines_of(text)) {
        if (raw.size() > 255) continue;
        const std::string line = launcher::trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            // Headers must match exactly, in lower case and without inner blanks, unlike button
            // names, which are lowered before the comparison.
            player = line == "[player1]" ? 0 : line == "[player2]" ? 1 : -1;
            continue;
        }
        // The first "=" splits the line, so the value may itself be that character: "l = =" gives
        // key "l" and value "=".
        const size_t eq = line.find('=');
        if (eq == std::string::npos || player < 0) continue;
        const std::string key = launcher::lower(launcher::trim(line.substr(0, eq)));
        const std::string value = launcher::trim(line.substr(eq + 1));
        for (int b = 0; b < GENERIC_KEYBINDS_BUTTONS; b++)
            if (key == kButtons[b]) g_store.keys[player][b] = launcher::key_from_name(value);
    }
}

}  // namespace

extern "C" {

void deduzoui_keybinds_init(const char* path)
{
    // Without the reset, a second init would keep the previous file's keys for buttons the new
    // file does not mention.
    g_store.reset();
    g_store.path = file_for(path);
    std::string text;
    if (!launcher::read_file(g_store.path, text)) {
        write_file();
        return;
    }
    parse(text);
    fprintf(stderr, "[Keybinds] Loaded %s\n", g_store.path.c_str());
}

// Points into the live table: later setters, resets and init calls show through it, and the caller
// must not free it.
const int32_t (*deduzoui_keybinds_get(void))[GENERIC_KEYBINDS_BUTTONS] { return g_store.keys; }

int deduzoui_keybinds_button_count(void) { return GENERIC_KEYBINDS_BUTTONS; }

const char* deduzoui_keybinds_button_name(int index)
{
    return index >= 0 && index < GENERIC_KEYBINDS_BUTTONS ? kButtons[index] : "?";
}

int32_t deduzoui_keybinds_get_button(int player, int button)
{
    if (button < 0 || button >= GENERIC_KEYBINDS_BUTTONS) return 0;
    return g_store.keys[table(player)][button];
}

// Changes memory only; save must follow for the key to reach the file. The code is stored
// unchecked, which is why read_player tests its range.
void deduzoui_keybinds_set_button(int player, int button, int32_t scancode)
{
    if (button < 0 || button >= GENERIC_KEYBINDS_BUTTONS) return;
    g_store.keys[table(player)][button] = scancode;
}

void deduzoui_keybinds_reset_player(int player)
{
    memcpy(g_store.keys[table(player)], kDefaults, sizeof kDefaults);
}

int deduzoui_keybinds_save(void) { return write_file() ? 1 : 0; }

// Builds the mask by walking the bits and looking up the button each one stands for. With the
// defaults, holding the key with code 27 presses button 0 ("a"), which is bit 3, so the result is
// 8. Buttons 12 to 15 have no bit.
uint32_t deduzoui_keybinds_read_player(const uint8_t* keyboard_state, int player)
{
    if (!keyboard_state) return 0;
    // mask bit -> button index: r, l, x, a, right, left, down, up, start, select, y, b
    static const int kBit[12] = {5, 4, 2, 0, 11, 10, 9, 8, 6, 7, 3, 1};
    const int32_t* keys = g_store.keys[table(player)];
    uint32_t mask = 0;
    for (int bit = 0; bit < 12; bit++) {
        const int32_t code = keys[kBit[bit]];
        // The range test comes before the lookup: it skips unbound buttons (0) and keeps the index
        // inside the 512 entries.
        if (code > 0 && code < 512 && keyboard_state[code]) mask |= 1u << bit;
    }
    return mask;
}

}  // extern "C"
