// NES keybinds.ini. Mouse buttons on camera keys are written by name: a
// "None" in their place would lose the binding at the next start.
#include "nes_binds.h"

#include <string.h>

#include <string>

#include "launcher_ini_kv.h"
#include "launcher_key_names.h"
#include "launcher_read_file.h"
#include "platform/psx_files.h"

namespace {

// Holds the player keys, light-gun switches and camera keys of one keybinds.ini in memory. Opening
// a path sets the defaults, then parses the file over them, or writes a new file when it can't be
// read. The getters and setters first call ensure, which opens again only for a different path. A
// setter changes g_store and then writes just the entries concerned, whose text is taken from the
// store, so the store must be updated before the write.
const char* const kButtons[NES_BIND_BUTTONS] = {"up", "down", "left", "right", "a", "b", "start", "select"};
// SDL scancodes in kButtons order. Players 3 and 4 start as zeros, the same value
// rui_nes_binds_get returns for a player or button out of range.
const int32_t kDefaults[NES_BIND_PLAYERS][NES_BIND_BUTTONS] = {
    {82, 81, 80, 79, 29, 27, 40, 49},  // arrows, Z, X, Return, Backslash
    {26, 22, 4, 7, 14, 15, 49, 229},   // W S A D, K, L, Backslash, Right Shift
    {},
    {}};
// The position is the action number and must match kCameraDefaults: entry 4, roll_left, starts as
// 95, keypad 7.
const char* const kCamera[NES_CAMERA_ACTIONS] = {"look_up",   "look_down",      "look_left",     "look_right",
                                                 "roll_left", "roll_right",     "zoom_in",       "zoom_out",
                                                 "sprite_smaller", "sprite_larger", "reset",      "toggle"};
// Keypad 8, 2, 4, 6, 7, 9, +, -, 1, 3, 5, 0
const int32_t kCameraDefaults[NES_CAMERA_ACTIONS] = {96, 90, 92, 94, 95, 97, 87, 86, 89, 91, 93, 98};

struct Store {
    bool open = false;
    std::string path;
    int32_t keys[NES_BIND_PLAYERS][NES_BIND_BUTTONS];
    bool mouse = true, crosshair = true;
    int32_t camera[NES_CAMERA_ACTIONS];
    // Set for each action the file has a line for; open_store adds the lines of the others.
    bool camera_seen[NES_CAMERA_ACTIONS];
};
Store g_store;

// Must run before parse, which sets only what the file mentions. Clearing camera_seen makes the
// flags describe this file and not the one held before.
void defaults()
{
    memcpy(g_store.keys, kDefaults, sizeof kDefaults);
    g_store.mouse = g_store.crosshair = true;
    memcpy(g_store.camera, kCameraDefaults, sizeof kCameraDefaults);
    memset(g_store.camera_seen, 0, sizeof g_store.camera_seen);
}

bool on(const std::string& v)
{
    // Only the first 15 bytes count. Any word but these three, "on" included, reads as false, and
    // so does an empty value.
    const std::string l = launcher::lower(v.substr(0, 15));
    return l == "true" || l == "1" || l == "yes";
}

void parse(const std::string& text)
{
    // Players take the numbers from 0 up, so the other sections sit past them; a fifth player
    // would collide with kZapper.
    enum { kNone = -1, kZapper = 4, kCameraSection = 5 };
    int section = kNone;
    for (const std::string& raw : launcher::lines_of(text)) {
        if (raw.size() > 255) continue;
        const std::string line = launcher::trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            // Without a "]" find gives npos and substr takes the rest of the line, so "[player1"
            // still reads as "player1".
            const std::string name = line.substr(1, line.find(']') - 1);
            // An unknown section switches reading off until the next known one. Otherwise "up =
            // dpup" under a gamepad heading could be taken as a key of the player section before
            // it.
            section = kNone;
            for (int p = 0; p < NES_BIND_PLAYERS; p++)
                if (name == "player" + std::to_string(p + 1)) section = p;
            if (name == "zapper") section = kZapper;
            if (name == "camera") section = kCameraSection;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos || section == kNone) continue;
        const std::string key = launcher::lower(launcher::trim(line.substr(0, eq)));
        const std::string value = launcher::trim(line.substr(eq + 1));
        if (section < NES_BIND_PLAYERS) {
            for (int b = 0; b < NES_BIND_BUTTONS; b++)
                if (key == kButtons[b]) g_store.keys[section][b] = launcher::key_from_name(value);
        } else if (section == kZapper) {
            if (key == "mouse") g_store.mouse = on(value);
            if (key == "crosshair") g_store.crosshair = on(value);
        } else {
            for (int a = 0; a < NES_CAMERA_ACTIONS; a++)
                if (key == kCamera[a]) {
                    g_store.camera[a] = launcher::key_or_mouse_from_name(value);
                    // Set even if the name gave no usable key, so open_store leaves the user's
                    // line alone.
                    g_store.camera_seen[a] = true;
                }
        }
    }
}

// Takes its values from g_store, so the defaults must already be in place. Only players 1 and 2
// get a section here, although parse accepts the others too.
std::string new_file()
{
    std::string out =
        "# NES Controller Keybinds\n"
        "# Edit key names to customize. Use SDL key names.\n"
        "# Common keys: Z, X, Tab, Return, Up, Down, Left, Right\n"
        "# A, B, C, ..., W, S, D, K, L, Space, Left Shift, Right Shift\n"
        "\n";
    static const int kFileOrder[NES_BIND_BUTTONS] = {4, 5, 7, 6, 0, 1, 2, 3};  // a, b, select, start, up, ...
    for (int p = 0; p < 2; p++) {
        out += "[player" + std::to_string(p + 1) + "]\n";
        for (int b : kFileOrder) out += std::string(kButtons[b]) + " = " + launcher::key_name(g_store.keys[p][b]) + "\n";
        out += "\n";
    }
    out += std::string("[zapper]\n") + "# Mouse as the Zapper light gun (default on for Zapper games):\n" +
           "# left click = trigger, mouse position = aim.  Set false to disable.\n" + "mouse = " +
           (g_store.mouse ? "true" : "false") + "\n" + "# Show a crosshair at the aim point (and hide the OS cursor).\n" +
           "crosshair = " + (g_store.crosshair ? "true" : "false") + "\n\n";
    out += "[camera]\n# Optional Voxel/3D camera keys. Gamepad look defaults to the right stick.\n";
    for (int a = 0; a < NES_CAMERA_ACTIONS; a++)
        out += std::string(kCamera[a]) + " = " + launcher::key_or_mouse_name(g_store.camera[a]) + "\n";
    out += "\n"
           "# Gamepad bindings (SDL game-controller button names).\n"
           "# Values may list multiple buttons separated by commas, e.g. \"a, b\".\n"
           "# Valid names: a b x y back start guide leftshoulder rightshoulder\n"
           "#   leftstick rightstick dpup dpdown dpleft dpright (use \"none\" to unbind).\n"
           "# deadzone: left-stick threshold 0-32767.  analog: stick also moves the d-pad.\n"
           "# Names are positional (a=bottom, b=right, x=left, y=top on an Xbox pad).\n"
           "\n";
    // Fixed text: parse skips these sections, so their values never reach g_store.
    for (int p = 1; p <= 2; p++)
        out += "[gamepad" + std::to_string(p) +
               "]\na = a,b\nb = x,y\nselect = back\nstart = start\nup = dpup\ndown = dpdown\nleft = dpleft\n"
               "right = dpright\ndeadzone = 16000\nanalog = true\n\n";
    return launcher::text_mode(out);
}

// Uses the naming that includes mouse buttons, matching key_or_mouse_from_name in parse; player
// keys use the plain key names both ways.
void write_camera(int a)
{
    launcher_ini_kv_write(g_store.path.c_str(), "camera", kCamera[a], launcher::key_or_mouse_name(g_store.camera[a]).c_str());
}

void write_button(int p, int b)
{
    // Players count from 0 in the code and from 1 in the file: player 0 is written under
    // "player1".
    launcher_ini_kv_write(g_store.path.c_str(), ("player" + std::to_string(p + 1)).c_str(), kButtons[b],
                          launcher::key_name(g_store.keys[p][b]).c_str());
}

void open_store(const std::string& path)
{
    g_store.open = true;
    g_store.path = path;
    defaults();
    std::string text;
    if (!launcher::read_file(path, text)) {
        psx::atomic_write_file(path, new_file());
        return;
    }
    parse(text);
    for (int a = 0; a < NES_CAMERA_ACTIONS; a++)
        if (!g_store.camera_seen[a]) write_camera(a);
}

void ensure(const char* path)
{
    const std::string p = path && *path ? path : "keybinds.ini";
    // While the path stays the same, the store answers without reading the file again.
    if (!g_store.open || g_store.path != p) open_store(p);
}

}  // namespace

extern "C" {

// Opens anew even for the path already held, which is how changes made to the file elsewhere are
// picked up.
void rui_nes_binds_init(const char* path) { open_store(path && *path ? path : "keybinds.ini"); }

int32_t rui_nes_binds_get(const char* path, int player, int button)
{
    ensure(path);
    if (player < 0 || player >= NES_BIND_PLAYERS || button < 0 || button >= NES_BIND_BUTTONS) return 0;
    return g_store.keys[player][button];
}

void rui_nes_binds_set(const char* path, int player, int button, int32_t scancode)
{
    ensure(path);
    if (player < 0 || player >= NES_BIND_PLAYERS || button < 0 || button >= NES_BIND_BUTTONS) return;
    g_store.keys[player][button] = scancode;
    write_button(player, button);
}

void rui_nes_binds_reset(const char* path, int player)
{
    ensure(path);
    if (player < 0 || player >= NES_BIND_PLAYERS) return;
    memcpy(g_store.keys[player], kDefaults[player], sizeof kDefaults[player]);
    // One write per button, because the file is changed entry by entry and never rebuilt from the
    // store.
    for (int b = 0; b < NES_BIND_BUTTONS; b++) write_button(player, b);
}

void rui_nes_zapper_get(const char* path, int* mouse, int* crosshair)
{
    ensure(path);
    if (mouse) *mouse = g_store.mouse;
    if (crosshair) *crosshair = g_store.crosshair;
}

void rui_nes_zapper_set(const char* path, int mouse, int crosshair)
{
    ensure(path);
    // Any nonzero number becomes true, so the getter hands back exactly 0 or 1.
    g_store.mouse = mouse != 0;
    g_store.crosshair = crosshair != 0;
    launcher_ini_kv_write(g_store.path.c_str(), "zapper", "mouse", g_store.mouse ? "true" : "false");
    launcher_ini_kv_write(g_store.path.c_str(), "zapper", "crosshair", g_store.crosshair ? "true" : "false");
}

int32_t rui_nes_camera_bind_get(const char* path, int action)
{
    ensure(path);
    // An action out of range reads as 0, so the caller can't tell it from a stored 0.
    return action >= 0 && action < NES_CAMERA_ACTIONS ? g_store.camera[action] : 0;
}

void rui_nes_camera_bind_set(const char* path, int action, int32_t code)
{
    ensure(path);
    if (action < 0 || action >= NES_CAMERA_ACTIONS) return;
    g_store.camera[action] = code;
    write_camera(action);
}

void rui_nes_camera_bind_reset(const char* path)
{
    ensure(path);
    // Restores all actions in memory first, then writes each one; player keys and light-gun
    // switches are left as they are.
    memcpy(g_store.camera, kCameraDefaults, sizeof kCameraDefaults);
    for (int a = 0; a < NES_CAMERA_ACTIONS; a++) write_camera(a);
}

}  // extern "C"
