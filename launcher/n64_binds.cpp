// N64 input.cfg. A slot cleared where its default is bound is written as
// "none": the file is read over the defaults, so leaving the line out would
// bring the default back at the next load.
#include "n64_binds.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "launcher_key_names.h"
#include "launcher_read_file.h"
#include "platform/psx_files.h"
#include "platform/psx_sdl_input.h"

namespace {

// Keeps the bindings of one input.cfg in a table in memory and converts that table to text and
// back. Getting, setting and resetting go through ensure, which reloads only when the path differs
// from the one held. A load lays down the defaults, then lets each valid line override its slot. A
// change goes into the table first, and save then writes the whole file from it, so comments or
// unknown lines added by hand are gone after the next change.
struct Slot {
    int32_t kind;
    int32_t value;
};

using Table = Slot[N64_BIND_DEVICES][N64_BIND_INPUTS][N64_BIND_SLOTS];

// The position is the input number, shared with the rows of kDefaults and of the table, and the
// text is what the file holds. Moving an entry here alone would give its name another input's
// defaults.
const char* const kInputs[N64_BIND_INPUTS] = {
    "A",       "B",       "Z",      "START",   "DPAD_UP",  "DPAD_DOWN",  "DPAD_LEFT",  "DPAD_RIGHT",  "L",
    "R",       "C_UP",    "C_DOWN", "C_LEFT",  "C_RIGHT",  "STICK_UP",   "STICK_DOWN", "STICK_LEFT",  "STICK_RIGHT"};
const char* const kDevices[N64_BIND_DEVICES] = {"kb", "pad"};

constexpr Slot kNone = {N64_BIND_NONE, -1};
constexpr Slot key(int32_t code) { return {N64_BIND_KEY, code}; }
constexpr Slot button(int32_t b) { return {N64_BIND_BUTTON, b}; }
constexpr Slot axis_pos(int32_t a) { return {N64_BIND_AXIS_POS, a}; }
constexpr Slot axis_neg(int32_t a) { return {N64_BIND_AXIS_NEG, a}; }

// SDL scancodes of the keyboard defaults.
enum : int32_t {
    kA = 4, kD = 7, kE = 8, kI = 12, kJ = 13, kK = 14, kL = 15, kQ = 20, kS = 22, kW = 26, kX = 27, kZ = 29,
    kReturn = 40, kSpace = 44, kRight = 79, kLeft = 80, kDown = 81, kUp = 82, kKpEnter = 88, kLShift = 225
};

// Keyboard first, then pad, each in kInputs order with two slots per input. Z, the third entry,
// has both slots filled: Left Shift or Space on the keyboard, axis 4 or 5 (the triggers) on the
// pad.
const Table kDefaults = {
    {{key(kX), kNone}, {key(kZ), kNone}, {key(kLShift), key(kSpace)}, {key(kReturn), key(kKpEnter)},
     {key(kUp), kNone}, {key(kDown), kNone}, {key(kLeft), kNone}, {key(kRight), kNone}, {key(kQ), kNone},
     {key(kE), kNone}, {key(kI), kNone}, {key(kK), kNone}, {key(kJ), kNone}, {key(kL), kNone}, {key(kW), kNone},
     {key(kS), kNone}, {key(kA), kNone}, {key(kD), kNone}},
    {{button(0), kNone}, {button(1), kNone}, {axis_pos(4), axis_pos(5)}, {button(6), kNone}, {button(11), kNone},
     {button(12), kNone}, {button(13), kNone}, {button(14), kNone}, {button(9), kNone}, {button(10), kNone},
     {axis_neg(3), kNone}, {axis_pos(3), kNone}, {axis_neg(2), kNone}, {axis_pos(2), kNone},
     {axis_neg(1), kNone}, {axis_pos(1), kNone}, {axis_neg(0), kNone}, {axis_pos(0), kNone}},
};

// Indexed by kind, so the order must follow the N64_BIND_ constants. Entry 0 is null because an
// unbound slot is written as "none", without a number.
const char* const kKindText[] = {nullptr, "key", "button", "axis+", "axis-", "joybtn", "joyaxis+", "joyaxis-"};

struct Store {
    bool loaded = false;
    std::string path;
    Table table;
};
Store g_store;

std::string path_or_default(const char* path) { return path && *path ? path : "input.cfg"; }

// t is a reference to the array, so sizeof covers the whole table; a pointer parameter would copy
// only a pointer's worth of bytes.
void set_defaults(Table& t) { memcpy(t, kDefaults, sizeof t); }

bool parse_int(const std::string& s, int32_t& out)
{
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long n = strtol(s.c_str(), &end, 10);
    // *end refuses trailing characters, as in "12x"; errno catches numbers too big for long, and
    // the INT32 bounds matter where long has 64 bits.
    if (*end || errno || n < INT32_MIN || n > INT32_MAX) return false;
    out = int32_t(n);
    return true;
}

bool parse_field(const std::string& field, Slot& out)
{
    if (field == "none") {
        out = kNone;
        return true;
    }
    const size_t colon = field.find(':');
    if (colon == std::string::npos) return false;
    const std::string kind = field.substr(0, colon);
    // Starts at 1 because entry 0 is null and must not be compared with a string. "axis+:4"
    // matches entry 3 and gives kind 3, value 4.
    for (int k = 1; k <= 7; k++) {
        if (kind != kKindText[k]) continue;
        int32_t value = 0;
        if (!parse_int(field.substr(colon + 1), value)) return false;
        out = {k, value};
        return true;
    }
    return false;
}

void parse_line(Table& t, std::string line)
{
    const size_t nul = line.find('\0');  // the line's text ends at a NUL byte
    if (nul != std::string::npos) line.resize(nul);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty() || line[0] == '#') return;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    const std::string name = line.substr(0, eq);
    // Split at the first and last dot: "pad.C_UP.0" gives "pad", "C_UP" and "0". A name with fewer
    // than two dots is ignored.
    const size_t first = name.find('.'), last = name.rfind('.');
    if (first == std::string::npos || first == last) return;
    const std::string device = name.substr(0, first);
    const std::string input = name.substr(first + 1, last - first - 1);
    const std::string slot = name.substr(last + 1);
    int d = -1, in = -1;
    for (int i = 0; i < N64_BIND_DEVICES; i++)
        if (device == kDevices[i]) d = i;
    for (int i = 0; i < N64_BIND_INPUTS; i++)
        if (input == kInputs[i]) in = i;
    if (d < 0 || in < 0 || (slot != "0" && slot != "1")) return;
    Slot value;
    if (!parse_field(line.substr(eq + 1), value)) return;
    const int s = slot[0] - '0';
    t[d][in][s] = value;
    // With "kb.Z.0=key:4" alone, Z answers to scancode 4 only and its default Space is gone.
    // format writes slot 0 before slot 1, so a saved pair survives the reload.
    if (s == 0) t[d][in][1] = kNone;  // slot 1 keeps a value only from a line of its own after this one
}

void load(const std::string& path)
{
    // Set before the read, so a missing file counts as loaded and ensure doesn't try it again on
    // every call.
    g_store.loaded = true;
    g_store.path = path;
    set_defaults(g_store.table);
    std::string text;
    if (!launcher::read_file(path, text)) return;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // A line over 255 bytes is dropped whole; the rest of the file is still read.
        if (end - start <= 255) parse_line(g_store.table, text.substr(start, end - start));
        start = end + 1;
    }
}

void ensure(const char* path)
{
    const std::string p = path_or_default(path);
    // Changes made to the same file by another program are not seen until rui_n64_binds_init loads
    // it again.
    if (!g_store.loaded || g_store.path != p) load(p);
}

std::string format(const Table& t)
{
    std::string out =
        "# GlimmerDomeDeduzo input bindings - managed by the launcher's\n"
        "# per-controller rebinding menu. Format: <dev>.<input>.<idx>=<field>\n"
        "#   dev:   kb (keyboard) | pad (controller, shared by all gamepads)\n"
        "#   field: key:<scancode> | button:<n> | axis+:<n> | axis-:<n> | none\n";
    for (int d = 0; d < N64_BIND_DEVICES; d++)
        for (int i = 0; i < N64_BIND_INPUTS; i++)
            for (int s = 0; s < N64_BIND_SLOTS; s++) {
                const Slot& v = t[d][i][s];
                char field[32];
                // Clearing Space from Z writes "kb.Z.1=none", since that slot has a default. The
                // empty second slot of A has none, so it gets no line.
                if (v.kind >= 1 && v.kind <= 7)
                    snprintf(field, sizeof field, "%s:%d", kKindText[v.kind], v.value);
                else if (kDefaults[d][i][s].kind != N64_BIND_NONE)
                    snprintf(field, sizeof field, "none");
                else
                    continue;
                out += std::string(kDevices[d]) + "." + kInputs[i] + "." + char('0' + s) + "=" + field + "\n";
            }
    return out;
}

void save()
{
    psx::atomic_write_file(g_store.path, launcher::text_mode(format(g_store.table)));
}

bool in_range(int device, int input, int slot)
{
    return device >= 0 && device < N64_BIND_DEVICES && input >= 0 && input < N64_BIND_INPUTS && slot >= 0 &&
           slot < N64_BIND_SLOTS;
}

}  // namespace

extern "C" {

const char* rui_n64_binds_input_name(int input)
{
    return input >= 0 && input < N64_BIND_INPUTS ? kInputs[input] : nullptr;
}

void rui_n64_binds_init(const char* path) { load(path_or_default(path)); }

void rui_n64_binds_get(const char* path, int device, int input, int slot, int32_t* kind, int32_t* value)
{
    ensure(path);
    const Slot s = in_range(device, input, slot) ? g_store.table[device][input][slot] : kNone;
    if (kind) *kind = s.kind;
    if (value) *value = s.value;
}

void rui_n64_binds_set(const char* path, int device, int input, int slot, int32_t kind, int32_t value)
{
    ensure(path);
    if (!in_range(device, input, slot)) return;
    // A kind outside 1 to 7 unbinds the slot and drops the value, so the table holds only kinds
    // that format and kKindText can handle.
    g_store.table[device][input][slot] = kind >= 1 && kind <= 7 ? Slot{kind, value} : kNone;
    save();
}

void rui_n64_binds_reset_device(const char* path, int device)
{
    ensure(path);
    if (device < 0 || device >= N64_BIND_DEVICES) return;
    // Only this device's rows change, but save still writes both devices.
    memcpy(g_store.table[device], kDefaults[device], sizeof g_store.table[device]);
    save();
}

// The tables are indexed by the slot's value: button 11 reads "D-Pad Up", while button 15 is past
// the end and reads plain "Button". Joystick kinds have no name table, so they show the bare
// number.
void rui_n64_binds_label(int32_t kind, int32_t value, char* output, size_t size)
{
    if (!output || !size) return;
    static const char* const kButtons[] = {"A",  "B",  "X",  "Y",  "Back", "Guide", "Start", "L3",
                                           "R3", "LB", "RB", "D-Pad Up", "D-Pad Down", "D-Pad Left", "D-Pad Right"};
    static const char* const kAxisPos[] = {"L-Stick Right", "L-Stick Down", "R-Stick Right", "R-Stick Down", "LT", "RT"};
    // Entries 4 and 5 are the same as in kAxisPos, so a trigger shows one name whichever direction
    // was bound.
    static const char* const kAxisNeg[] = {"L-Stick Left", "L-Stick Up", "R-Stick Left", "R-Stick Up", "LT", "RT"};
    switch (kind) {
    case N64_BIND_KEY: {
        const char* name = psx_sdl_scancode_name(value);
        if (name && *name)
            snprintf(output, size, "%s", name);
        else
            snprintf(output, size, "Key %d", value);
        break;
    }
    case N64_BIND_BUTTON:
        snprintf(output, size, "%s", value >= 0 && value < 15 ? kButtons[value] : "Button");
        break;
    case N64_BIND_AXIS_POS:
        snprintf(output, size, "%s", value >= 0 && value < 6 ? kAxisPos[value] : "Axis+");
        break;
    case N64_BIND_AXIS_NEG:
        snprintf(output, size, "%s", value >= 0 && value < 6 ? kAxisNeg[value] : "Axis-");
        break;
    case N64_BIND_JOY_BUTTON:
        snprintf(output, size, "Btn %d", value);
        break;
    case N64_BIND_JOY_AXIS_POS:
        snprintf(output, size, "Axis %d+", value);
        break;
    case N64_BIND_JOY_AXIS_NEG:
        snprintf(output, size, "Axis %d-", value);
        break;
    default:
        snprintf(output, size, "\u2014");
        break;
    }
}

}  // extern "C"
