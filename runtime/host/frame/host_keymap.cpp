// The host hotkey map and its [keymap] reader (see host_keymap.h).
#include "host/frame/host_keymap.h"

#include <stdio.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <string>

#include "config/host_paths.h"
#include "platform/psx_sdl_input.h"

namespace {

// Each mask joins the bits of the left and the right key of one modifier.
constexpr int kShift = 0x0003, kCtrl = 0x00C0, kAlt = 0x0300;
// The action count must agree with HostKeymapAction, whose numbers index the tables below.
constexpr int kActions = 11, kKeys = 4;

struct Binding {
    int key, scancode, mods;
};
// An entry has three states: keys present; no keys and not listed, which lets the default in; and
// no keys but listed, which keeps the action unbound.
struct Entry {
    Binding keys[kKeys];
    int count;
    int listed; // named by the file with no usable key: no default either
};
struct Keymap {
    Entry actions[kActions];
};
// Zeroed at start, so until a map is loaded no action matches any key.
Keymap s_map;

// The position is the action number, so the order must follow HostKeymapAction; a swapped pair
// would bind the wrong action.
const char* const kNames[kActions] = {"Fullscreen", "Turbo",         "VolumeUp",  "VolumeDown",
                                      "DisplayPerf", "Rewind",       "SaveStateMenu", "Scanlines",
                                      "TurboToggle", "CaptureMark",  "OpenLauncher"};

// Holds no more keys than an Entry does, because apply_defaults copies them without a bounds
// check.
struct Default {
    Binding keys[2];
    int count;
};
const Default kDefaults[kActions] = {
    {{{0x0D, 40, kAlt}, {0x66, 9, kCtrl}}, 2},         // Fullscreen: Alt+Return, Ctrl+F
    {{{0x09, 43, 0}}, 1},                              // Turbo: Tab
    {{{0x40000057, 87, 0}}, 1},                        // VolumeUp: keypad plus
    {{{0x40000056, 86, 0}}, 1},                        // VolumeDown: keypad minus
    {{{0x66, 9, 0}}, 1},                               // DisplayPerf: F
    {{{0x40000041, 65, 0}}, 1},                        // Rewind: F8
    {{{0x40000040, 64, 0}}, 1},                        // SaveStateMenu: F7
    {{{0x4000003F, 63, 0}}, 1},                        // Scanlines: F6
    {{{0x40000042, 66, 0}}, 1},                        // TurboToggle: F9
    {{{0x6D, 16, kCtrl}}, 1},                          // CaptureMark: Ctrl+M
    {{{0x6C, 15, kCtrl}, {0x40000043, 67, 0}}, 2},     // OpenLauncher: Ctrl+L, F10
};

// Widens any bit of a class to the whole class, so left Ctrl (0x40) and right Ctrl (0x80) both
// become 0xC0 and compare equal. Other bits, such as Num Lock, drop out and can't spoil a match.
int classes(int m) { return (m & kShift ? kShift : 0) | (m & kCtrl ? kCtrl : 0) | (m & kAlt ? kAlt : 0); }

// The unsigned comparison covers both ends of the range: -1 becomes a huge number and yields null.
const Entry* entry_of(int action) { return unsigned(action) < unsigned(kActions) ? &s_map.actions[action] : nullptr; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool same_ci(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    // True only if both texts end together, so "Turbo" doesn't match "TurboToggle".
    return *a == *b;
}

bool starts_ci(const char* p, const char* prefix)
{
    // If the text is shorter than the prefix, its closing zero differs from the prefix character
    // and stops the loop in time.
    for (; *prefix; ++p, ++prefix)
        if (lower(*p) != lower(*prefix)) return false;
    return true;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Works in place: it writes a zero after the last character kept and returns a pointer into the
// same buffer, which must therefore be writable.
char* trim(char* p)
{
    while (blank(*p)) ++p;
    size_t n = strlen(p);
    while (n && blank(p[n - 1])) p[--n] = 0;
    return p;
}

void add_item(Entry& e, char* item)
{
    item = trim(item);
    // These words add no key. If nothing else on the line does, bind marks the action as
    // deliberately unbound.
    if (!*item || same_ci(item, "(unbound)") || same_ci(item, "None")) return;
    int mods = 0;
    // Takes modifier prefixes in any order until none is left: "Ctrl+Shift+F5" leaves "F5" with
    // mods 0x00C3.
    for (;;) {
        if (starts_ci(item, "Shift+")) {
            mods |= kShift;
            item += 6;
        } else if (starts_ci(item, "Ctrl+")) {
            mods |= kCtrl;
            item += 5;
        } else if (starts_ci(item, "Alt+")) {
            mods |= kAlt;
            item += 4;
        } else {
            break;
        }
    }
    item = trim(item);
    if (!*item) return;
    const int key = psx_sdl_key_from_name(item);
    // An unknown name costs just this item; the other keys in the list are still read.
    if (!key) {
        fprintf(stderr, "host_keymap: unknown key '%s'\n", item);
        return;
    }
    // a fifth key and later are dropped
    if (e.count < kKeys) e.keys[e.count++] = Binding{key, psx_sdl_scancode_from_name(item), mods};
}

void bind(Entry& e, const char* value)
{
    // Starting afresh lets a later line for the same action replace an earlier one instead of
    // adding to it.
    e.count = 0;
    e.listed = 0;
    char list[256];
    strncpy(list, value, sizeof list - 1);
    // strncpy writes no closing zero when the value fills the buffer, so it is set here. Longer
    // values are cut at 255 characters.
    list[sizeof list - 1] = 0;
    for (char* item = list;;) {
        char* comma = strchr(item, ',');
        if (comma) *comma = 0;
        add_item(e, item);
        if (!comma) break;
        item = comma + 1;
    }
    // With "Turbo = None" the count stays 0 and this flag keeps Tab from returning as the default.
    if (!e.count) e.listed = 1;
}

// One line as a 512-byte line buffer holds it; true inside [keymap] after it.
bool line(char* p, bool in_section)
{
    while (*p == ' ' || *p == '\t') ++p;
    // Each section header decides anew, so any other section ends the key map. A missing closing
    // bracket is tolerated.
    if (*p == '[') {
        if (char* end = strchr(p, ']')) *end = 0;
        return same_ci(p + 1, "keymap");
    }
    if (!in_section || !*p || *p == '\r' || *p == '\n' || *p == '#' || *p == ';') return in_section;
    char* eq = strchr(p, '=');
    if (!eq) return in_section;
    *eq = 0;
    const char* name = trim(p);
    // A name that isn't in the table falls out of the loop and the line has no effect.
    for (int a = 0; a < kActions; ++a)
        if (same_ci(name, kNames[a])) {
            bind(s_map.actions[a], trim(eq + 1));
            break;
        }
    return in_section;
}

void apply_defaults()
{
    for (int a = 0; a < kActions; ++a) {
        Entry& e = s_map.actions[a];
        // Runs after the text has been read, so defaults fill only the actions it didn't mention.
        if (e.count || e.listed) continue;
        for (int i = 0; i < kDefaults[a].count; ++i) e.keys[i] = kDefaults[a].keys[i];
        e.count = kDefaults[a].count;
    }
}

// One-character key names, as the labels spell them.
const char* word_for(char c)
{
    // Characters that share a key on a US layout share a word.
    switch (c) {
    case '"': case '\'': return "APOS";
    case '+': return "PLUS";
    case ',': case '<': return "COMMA";
    case '-': case '_': return "MINUS";
    case '.': case '>': return "DOT";
    case '/': case '?': return "SLASH";
    case ':': case ';': return "SEMI";
    case '=': return "EQUAL";
    case '[': case '{': return "LBRK";
    case '\\': case '|': return "BSLH";
    case ']': case '}': return "RBRK";
    case '`': case '~': return "GRAVE";
    default: return nullptr;
    }
}

} // namespace

void host_keymap_load_text(const char* data, size_t size)
{
    // Clears the previous map first, so a reload leaves none of its bindings behind. Null or empty
    // data ends with the plain defaults.
    s_map = Keymap{};
    bool in_section = false;
    char buf[512];
    for (size_t pos = 0; data && pos < size;) {
        // a longer line is read as several of at most 511 characters
        size_t n = 0;
        while (pos < size && n < sizeof buf - 1) {
            const char c = data[pos++];
            buf[n++] = c;
            if (c == '\n') break;
        }
        buf[n] = 0;
        in_section = line(buf, in_section);
    }
    apply_defaults();
}

void host_keymap_load(const char* path)
{
    std::string text;
    if (path && *path) {
        std::ifstream in(KelvaniteV4::path_from_utf8(path), std::ios::binary);
        // A file that can't be opened leaves the text empty, which gives the defaults. Binary mode
        // may keep carriage returns, and trim removes them.
        if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    host_keymap_load_text(text.data(), text.size());
}

int host_keymap_match_event(int action, int key, int scancode, int mods)
{
    const Entry* e = entry_of(action);
    if (!e) return 0;
    for (int i = 0; i < e->count; ++i) {
        const Binding& b = e->keys[i];
        // Modifiers must agree exactly, not just be included: by default Ctrl+F is Fullscreen and
        // plain F is DisplayPerf, and neither triggers the other.
        if (classes(mods) != classes(b.mods)) continue;
        // A scancode below 1 means the caller has none, so the key code alone decides. Otherwise
        // either match is enough, which keeps a binding working when a layout gives the key
        // another code.
        if (scancode < 1 ? key == b.key : (key == b.key || scancode == b.scancode)) return 1;
    }
    return 0;
}

int host_keymap_match(int action, int key, int mods) { return host_keymap_match_event(action, key, 0, mods); }

int host_keymap_down(int action, const uint8_t* keys, int mods)
{
    const Entry* e = entry_of(action);
    if (!e || !keys) return 0;
    for (int i = 0; i < e->count; ++i) {
        const Binding& b = e->keys[i];
        // The state array is indexed by scancode, so it must hold 512 entries, and the range test
        // keeps the index inside it. A binding whose scancode is 0 is never reported as down.
        if (b.scancode >= 1 && b.scancode <= 511 && keys[b.scancode] && classes(mods) == classes(b.mods)) return 1;
    }
    return 0;
}

const char* host_keymap_label(int action, char* buffer, size_t size)
{
    if (!buffer || !size) return "";
    buffer[0] = 0;
    const Entry* e = entry_of(action);
    if (!e) return buffer;
    if (!e->count) {
        // the panels' own keys before any map was read
        if (!e->listed && (action == 5 || action == 6)) snprintf(buffer, size, "%s", action == 5 ? "F8" : "F7");
        return buffer;
    }
    // Only the first binding is shown: Fullscreen by default reads "Alt+" and the key name,
    // without Ctrl+F.
    const Binding& b = e->keys[0];
    snprintf(buffer, size, "%s%s%s", b.mods & kCtrl ? "Ctrl+" : "", b.mods & kAlt ? "Alt+" : "",
             b.mods & kShift ? "Shift+" : "");
    const char* name = psx_sdl_key_name(b.key);
    if (!name || !*name) name = "?";
    // A single punctuation character is spelled out, so "-" becomes MINUS. This comes before the
    // copy below, which would turn "[" into "?".
    if (name[0] && !name[1] && word_for(name[0])) name = word_for(name[0]);
    size_t n = strlen(buffer);
    // Stops one short of the size to leave room for the closing zero, so a long name is cut.
    for (const char* p = name; *p && n + 1 < size; ++p) {
        char c = *p;
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        // After upper-casing, only characters from space to Z are kept; anything else, including
        // each byte of a non-ASCII name, becomes "?".
        buffer[n++] = (c >= 0x20 && c <= 0x5A) ? c : '?';
    }
    buffer[n] = 0;
    return buffer;
}
