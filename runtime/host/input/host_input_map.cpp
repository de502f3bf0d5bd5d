// The console inputs' gamepad sources and the source-list syntax.
#include "host/input/host_input_map.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <set>

// Turns the source names of input.ini into button and axis sources and tells whether such a source
// is active on a gamepad. kEntries fixes the console inputs with their masks and default lists,
// and kNames the names tried first. Text passes through parse_source_list and add_piece into the
// maps; host_source_active later compares one source with the gamepad. Maps and thresholds are
// shared globals, and host_input_map_reset has to run before a file is applied.
int32_t controller_deadzone = 3277;
int32_t controller_anti_deadzone = 0;
std::unordered_map<std::string, PsxButtonMapArray> controller_maps_by_guid;

namespace {

struct Entry {
    const char* key;
    uint16_t psx_mask;
    uint16_t dpad_mask;
    const char* sources;
};

// The order matters: HOST_INPUT_LS_UP and its followers index rows 16 to 23. The left-stick rows
// repeat the d-pad's bits in dpad_mask (ls_up has 0x0010, as up does); the right-stick rows have
// no d-pad bit.
constexpr Entry kEntries[kHostInputCount] = {
    {"up", 0x0010, 0, "dpup"},
    {"down", 0x0040, 0, "dpdown"},
    {"left", 0x0080, 0, "dpleft"},
    {"right", 0x0020, 0, "dpright"},
    {"cross", 0x4000, 0, "a"},
    {"circle", 0x2000, 0, "b"},
    {"square", 0x8000, 0, "x"},
    {"triangle", 0x1000, 0, "y"},
    {"l1", 0x0400, 0, "leftshoulder"},
    {"r1", 0x0800, 0, "rightshoulder"},
    {"l2", 0x0100, 0, "lefttrigger"},
    {"r2", 0x0200, 0, "righttrigger"},
    {"l3", 0x0002, 0, "leftstick"},
    {"r3", 0x0004, 0, "rightstick"},
    {"start", 0x0008, 0, "start"},
    {"select", 0x0001, 0, "back"},
    {"ls_up", 0, 0x0010, "lefty-"},
    {"ls_down", 0, 0x0040, "lefty+"},
    {"ls_left", 0, 0x0080, "leftx-"},
    {"ls_right", 0, 0x0020, "leftx+"},
    {"rs_up", 0, 0, "righty-"},
    {"rs_down", 0, 0, "righty+"},
    {"rs_left", 0, 0, "rightx-"},
    {"rs_right", 0, 0, "rightx+"},
};

// Fills in masks and names but no sources. The keys point at string literals, so copies of the map
// can share them.
PsxButtonMapArray empty_map()
{
    PsxButtonMapArray m;
    for (int i = 0; i < kHostInputCount; ++i) m[i] = PsxButtonMap{kEntries[i].psx_mask, kEntries[i].key, {}, kEntries[i].dpad_mask};
    return m;
}

// How a name of the table becomes a source.
enum class Rule { button, trigger, stick_axis, axis_pos, axis_neg };
// The rule decides what a sign does: a trigger without one counts as positive, a stick axis needs
// one, and axis_pos and axis_neg ignore it because the name already holds the direction.
struct Name {
    const char* name;
    Rule rule;
    int32_t index;
};

// Several names may share a source: leftshoulder, lb and l1 are all button 9. Down is the positive
// direction of the y axes, so lsdown is axis_pos.
constexpr Name kNames[] = {
    {"a", Rule::button, 0},
    {"b", Rule::button, 1},
    {"x", Rule::button, 2},
    {"y", Rule::button, 3},
    {"back", Rule::button, 4},
    {"view", Rule::button, 4},
    {"select", Rule::button, 4},
    {"guide", Rule::button, 5},
    {"start", Rule::button, 6},
    {"menu", Rule::button, 6},
    {"leftstick", Rule::button, 7},
    {"rightstick", Rule::button, 8},
    {"leftshoulder", Rule::button, 9},
    {"lb", Rule::button, 9},
    {"l1", Rule::button, 9},
    {"rightshoulder", Rule::button, 10},
    {"rb", Rule::button, 10},
    {"r1", Rule::button, 10},
    {"dpup", Rule::button, 11},
    {"dpadup", Rule::button, 11},
    {"dpdown", Rule::button, 12},
    {"dpaddown", Rule::button, 12},
    {"dpleft", Rule::button, 13},
    {"dpadleft", Rule::button, 13},
    {"dpright", Rule::button, 14},
    {"dpadright", Rule::button, 14},
    {"lefttrigger", Rule::trigger, HOST_AXIS_LT},
    {"lt", Rule::trigger, HOST_AXIS_LT},
    {"l2", Rule::trigger, HOST_AXIS_LT},
    {"righttrigger", Rule::trigger, HOST_AXIS_RT},
    {"rt", Rule::trigger, HOST_AXIS_RT},
    {"r2", Rule::trigger, HOST_AXIS_RT},
    {"leftx", Rule::stick_axis, HOST_AXIS_LEFTX},
    {"lefty", Rule::stick_axis, HOST_AXIS_LEFTY},
    {"rightx", Rule::stick_axis, HOST_AXIS_RIGHTX},
    {"righty", Rule::stick_axis, HOST_AXIS_RIGHTY},
    {"lsright", Rule::axis_pos, HOST_AXIS_LEFTX},
    {"lsleft", Rule::axis_neg, HOST_AXIS_LEFTX},
    {"lsdown", Rule::axis_pos, HOST_AXIS_LEFTY},
    {"lsup", Rule::axis_neg, HOST_AXIS_LEFTY},
    {"rsright", Rule::axis_pos, HOST_AXIS_RIGHTX},
    {"rsleft", Rule::axis_neg, HOST_AXIS_RIGHTX},
    {"rsdown", Rule::axis_pos, HOST_AXIS_RIGHTY},
    {"rsup", Rule::axis_neg, HOST_AXIS_RIGHTY},
};

std::string trim_lower(const std::string& s)
{
    // The unsigned char casts matter because isspace and tolower are undefined for negative char
    // values.
    size_t b = 0, e = s.size();
    while (b < e && isspace((unsigned char)s[b])) ++b;
    while (e > b && isspace((unsigned char)s[e - 1])) --e;
    std::string out = s.substr(b, e - b);
    for (char& c : out) c = (char)tolower((unsigned char)c);
    return out;
}

// Once per name: a binding this SDL cannot honour.
void report_unavailable(const std::string& name)
{
    // Lives for the whole run, so reading the file again does not repeat the message.
    static std::set<std::string> reported;
    if (!reported.insert(name).second) return;
    fprintf(stderr, "kelvanite input: gamepad button \"%s\" does not exist in this SDL version; binding ignored\n",
            name.c_str());
}

// Adds at most one source. "leftx-" becomes "leftx" with sign -1 and gives the negative side of
// axis 0; plain "leftx" adds nothing, since it names no direction.
void add_piece(const std::string& raw, std::vector<HostPadSource>& out)
{
    std::string piece = trim_lower(raw);
    if (piece.empty() || piece == "none" || piece == "disabled") return;
    int sign = 0;
    if (piece.size() >= 2 && (piece.back() == '+' || piece.back() == '-')) {
        const unsigned char before = (unsigned char)piece[piece.size() - 2];
        // A sign is cut off only after a letter, digit or underscore, so "+-" stays whole.
        if (isalnum(before) || before == '_') {
            sign = piece.back() == '+' ? 1 : -1;
            piece.pop_back();
        }
    }
    for (const Name& n : kNames) {
        if (piece != n.name) continue;
        switch (n.rule) {
        case Rule::button: out.push_back({HOST_SOURCE_BUTTON, n.index}); break;
        case Rule::trigger:
            out.push_back({sign < 0 ? HOST_SOURCE_AXIS_NEG : HOST_SOURCE_AXIS_POS, n.index});
            break;
        case Rule::stick_axis:
            if (sign) out.push_back({sign > 0 ? HOST_SOURCE_AXIS_POS : HOST_SOURCE_AXIS_NEG, n.index});
            break;
        case Rule::axis_pos: out.push_back({HOST_SOURCE_AXIS_POS, n.index}); break;
        case Rule::axis_neg: out.push_back({HOST_SOURCE_AXIS_NEG, n.index}); break;
        }
        return;
    }
    // Names outside the table go to SDL, first as a button and then as an axis.
    const int button = psx_sdl_gamepad_button_from_string(piece.c_str());
    if (button >= 0) {
        out.push_back({HOST_SOURCE_BUTTON, button});
        return;
    }
    if (button == PSX_GAMEPAD_BUTTON_UNAVAILABLE) {
        report_unavailable(piece);
        return;
    }
    const int axis = psx_sdl_gamepad_axis_from_string(piece.c_str());
    // Here an axis without a sign counts as positive, unlike the table's stick names.
    if (axis >= 0) out.push_back({sign < 0 ? HOST_SOURCE_AXIS_NEG : HOST_SOURCE_AXIS_POS, axis});
}

} // namespace

// Gives the map its defaults at start-up, before any reset. It reads only constexpr tables, which
// are already set by then.
PsxButtonMapArray controller_map = [] {
    PsxButtonMapArray m = empty_map();
    for (int i = 0; i < kHostInputCount; ++i) m[i].sources = parse_source_list(kEntries[i].sources);
    return m;
}();

const char* host_input_default_sources(int index)
{
    return index >= 0 && index < kHostInputCount ? kEntries[index].sources : "";
}

// "a, leftx-" gives button 0, then the negative side of axis 0. Empty text yields one empty piece,
// which add_piece drops. Duplicates are kept.
std::vector<HostPadSource> parse_source_list(const std::string& text)
{
    std::vector<HostPadSource> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        add_piece(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), out);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// The new list replaces the old one, so "none" leaves the input without sources. An unknown key
// changes nothing.
void apply_sources_to_map(const char* key, const std::string& text)
{
    if (!key) return;
    for (PsxButtonMap& e : controller_map) {
        if (strcmp(e.key, key) != 0) continue;
        e.sources = parse_source_list(text);
        return;
    }
}

void host_input_map_reset(void)
{
    for (PsxButtonMap& e : controller_map) e.sources.clear();
    for (int i = 0; i < kHostInputCount; ++i) apply_sources_to_map(kEntries[i].key, kEntries[i].sources);
    // Ends the life of references that controller_map_for_guid returned from these maps.
    controller_maps_by_guid.clear();
}

// The GUID text must match exactly, including letter case.
const PsxButtonMapArray& controller_map_for_guid(const char* guid)
{
    if (!guid || !*guid) return controller_map;
    const auto it = controller_maps_by_guid.find(guid);
    return it == controller_maps_by_guid.end() ? controller_map : it->second;
}

// With the starting deadzone, 0 gives 3277, while 8000 stays 8000.
int32_t host_input_threshold(int32_t deadzone) { return deadzone >= 1 ? deadzone : controller_deadzone; }

// The comparisons are strict: at threshold 3277 an axis value of 3277 is inactive and 3278 active.
bool host_source_active(PsxSdlGamepad* gamepad, const HostPadSource& s, int32_t threshold)
{
    if (!gamepad) return false;
    switch (s.kind) {
    case HOST_SOURCE_BUTTON: return psx_sdl_gamepad_button(gamepad, s.index) != 0;
    case HOST_SOURCE_AXIS_POS: return psx_sdl_gamepad_axis(gamepad, s.index) > threshold;
    case HOST_SOURCE_AXIS_NEG: return psx_sdl_gamepad_axis(gamepad, s.index) < -threshold;
    default: return false;
    }
}
