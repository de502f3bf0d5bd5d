// Default bindings of the host hotkey map, by action index.
#include "host/host_keymap.h"

#include <cstdio>

namespace {

// Matches keys against a fixed table of bindings indexed by action number. Key events are tested
// by key code or scancode, held keys by scancode alone, and both tests want the same modifier
// classes as the binding. Labels are built from an action's first binding.
constexpr int kShift = 0x0003, kCtrl = 0x00C0, kAlt = 0x0300;

struct Binding {
    int key, scancode, mods;
    const char* name;
};
struct Action {
    Binding keys[2];
    int count;
};

const Action kDefaults[11] = {
    {{{0x0D, 40, kAlt, "Return"}, {0x66, 9, kCtrl, "F"}}, 2}, // Fullscreen
    {{{0x09, 43, 0, "Tab"}}, 1},                              // Turbo
    {{{0x40000057, 87, 0, "Keypad +"}}, 1},                   // VolumeUp
    {{{0x40000056, 86, 0, "Keypad -"}}, 1},                   // VolumeDown
    {{{0x66, 9, 0, "F"}}, 1},                                 // DisplayPerf
    {{{0x40000041, 65, 0, "F8"}}, 1},                         // Rewind
    {{{0x40000040, 64, 0, "F7"}}, 1},                         // SaveStateMenu
    {{{0x4000003F, 63, 0, "F6"}}, 1},                         // Scanlines
    {{{0x40000042, 66, 0, "F9"}}, 1},                         // TurboToggle
    {{{0x6D, 16, kCtrl, "M"}}, 1},                            // CaptureMark
    {{{0x6C, 15, kCtrl, "L"}, {0x40000043, 67, 0, "F10"}}, 2}, // OpenLauncher
};

// Left and right modifier keys count alike; GUI and lock keys not at all.
int classes(int m) { return (m & kShift ? kShift : 0) | (m & kCtrl ? kCtrl : 0) | (m & kAlt ? kAlt : 0); }

// The unsigned cast turns -1 into a huge value, so one comparison rejects negative numbers as well
// as 11 and above.
const Action* action_of(int action) { return unsigned(action) <= 10u ? &kDefaults[action] : nullptr; }

} // namespace

int host_keymap_match_event(int action, int key, int scancode, int mods)
{
    const Action* a = action_of(action);
    if (!a) return 0;
    for (int i = 0; i < a->count; ++i) {
        const Binding& b = a->keys[i];
        // The classes must be equal, not merely included: left Ctrl (0x40) with F matches the
        // Ctrl+F binding but not the plain F one.
        if (classes(mods) != classes(b.mods)) continue;
        // A scancode below 1 counts as absent, leaving the key code to decide.
        if (scancode < 1 ? key == b.key : (key == b.key || scancode == b.scancode)) return 1;
    }
    return 0;
}

int host_keymap_down(int action, const uint8_t* keys, int mods)
{
    const Action* a = action_of(action);
    if (!a || !keys) return 0;
    for (int i = 0; i < a->count; ++i) {
        const Binding& b = a->keys[i];
        // The range keeps the index inside SDL's 512-entry keyboard state.
        if (b.scancode >= 1 && b.scancode <= 511 && keys[b.scancode] && classes(mods) == classes(b.mods)) return 1;
    }
    return 0;
}

const char* host_keymap_label(int action, char* buffer, size_t size)
{
    if (!buffer || !size) return "";
    buffer[0] = 0;
    const Action* a = action_of(action);
    if (!a || !a->count) return buffer;
    const Binding& b = a->keys[0];
    std::snprintf(buffer, size, "%s%s%s", b.mods & kCtrl ? "Ctrl+" : "", b.mods & kAlt ? "Alt+" : "",
                  b.mods & kShift ? "Shift+" : "");
    // Counts what is really in the buffer, because snprintf returns the untruncated length when
    // the prefix does not fit.
    size_t n = 0;
    while (buffer[n]) ++n;
    for (const char* p = b.name; *p && n + 1 < size; ++p) {
        char c = *p;
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        // Output is limited to space through Z, so "Tab" becomes "TAB" and a character outside
        // that range a question mark.
        buffer[n++] = (c >= 0x20 && c <= 0x5A) ? c : '?';
    }
    buffer[n] = 0;
    return buffer;
}
