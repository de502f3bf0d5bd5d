// keybinds.ini syntax: key names, the line parser and the line writer.
#include "config/keybinds_ini.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/psx_sdl_input.h"

// The arrow keys drive the d-pad only: no stick direction has a default key.
const KeybindInput kKeybindInputTable[kKeybindInputs] = {
    {"up", "Up", 0x0010, 82},
    {"down", "Down", 0x0040, 81},
    {"left", "Left", 0x0080, 80},
    {"right", "Right", 0x0020, 79},
    {"cross", "Cross (X)", 0x4000, 27},
    {"circle", "Circle (O)", 0x2000, 22},
    {"square", "Square", 0x8000, 29},
    {"triangle", "Triangle", 0x1000, 4},
    {"l1", "L1", 0x0400, 20},
    {"r1", "R1", 0x0800, 26},
    {"l2", "L2", 0x0100, 8},
    {"r2", "R2", 0x0200, 21},
    {"l3", "L3 (stick)", 0x0002, 23},
    {"r3", "R3 (stick)", 0x0004, 28},
    {"start", "Start", 0x0008, 40},
    {"select", "Select", 0x0001, 229},
    {"ls_up", "L-Stick Up", 0, 0},
    {"ls_down", "L-Stick Down", 0, 0},
    {"ls_left", "L-Stick Left", 0, 0},
    {"ls_right", "L-Stick Right", 0, 0},
    {"rs_up", "R-Stick Up", 0, 0},
    {"rs_down", "R-Stick Down", 0, 0},
    {"rs_left", "R-Stick Left", 0, 0},
    {"rs_right", "R-Stick Right", 0, 0},
};

namespace {

// The limit counts raw bytes from the start of the line, before trimming, so leading blanks use up
// part of it.
constexpr size_t kMaxLine = 255;
// Names are cut to this length before the alias lookup, so an alias longer than this could not
// match.
constexpr size_t kMaxAlias = 31;

struct Alias {
    const char* name;
    int32_t code;
};

// Several names may share a code. Mouse codes are kKeybindMouseBase plus the button number, so
// "lmb" and "mouse1" both give 512 + 1 = 513. "none" gives 0, the same result as an unknown name.
constexpr Alias kAliases[] = {
    {"enter", 40},     {"return", 40},  {"tab", 43},    {"space", 44},     {"lshift", 225},
    {"rshift", 229},   {"lctrl", 224},  {"rctrl", 228}, {"lalt", 226},     {"ralt", 230},
    {"backslash", 49}, {"escape", 41},  {"esc", 41},    {"backspace", 42}, {"none", 0},
    {"mouse1", 513},   {"mouse2", 514}, {"mouse3", 515}, {"mouse4", 516},  {"mouse5", 517},
    {"lmb", 513},      {"mmb", 514},    {"rmb", 515},
};

// Names only the game's reader knows.
constexpr Alias kGameAliases[] = {
    {"mouse left", 513}, {"mouse middle", 514}, {"mouse right", 515}, {"mouse x1", 516}, {"mouse x2", 517},
};

// The result is a view into the caller's text, which must outlive it; all-blank input gives an
// empty view. The casts keep bytes above 127 from reaching std::isspace as negative values, which
// would be undefined.
std::string_view trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace((unsigned char)s[b])) ++b;
    while (e > b && std::isspace((unsigned char)s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool equal_nocase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

// A name is known when it is empty, "none" or resolves to a code.
bool name_known(std::string_view name, KeybindDialect dialect)
{
    // The text has to be tested here because keybinds_code_from_name returns 0 both for "none" and
    // for a name it cannot resolve.
    name = trim(name);
    return name.empty() || equal_nocase(name, "none") || keybinds_code_from_name(name, dialect) != 0;
}

// "primary" or "primary, alternate". Key names may hold a comma themselves
// ("," and "Keypad ,"), so the whole text is tried as one name first, then
// every comma as the separator until both sides are names; failing all,
// the first comma separates.
void split_value(std::string_view value, KeybindDialect dialect, int32_t& primary, int32_t& alternate)
{
    value = trim(value);
    alternate = 0;
    primary = keybinds_code_from_name(value, dialect);
    if (primary != 0) return;
    size_t cut = value.find(',');
    if (cut == std::string_view::npos) return;
    // For ",, A" the comma at 0 is passed over, since ", A" is no key name. The comma at 1 leaves
    // "," and " A", so the comma key becomes the primary and A the alternate.
    for (size_t c = cut; c != std::string_view::npos; c = value.find(',', c + 1)) {
        if (name_known(value.substr(0, c), dialect) && name_known(value.substr(c + 1), dialect)) {
            cut = c;
            break;
        }
    }
    // If no comma had a known name on both sides, an unresolved side simply becomes 0: "bogus, A"
    // leaves the primary unbound and still binds A as the alternate.
    primary = keybinds_code_from_name(trim(value.substr(0, cut)), dialect);
    alternate = keybinds_code_from_name(trim(value.substr(cut + 1)), dialect);
}

// The player a section header selects; 0 for any other section.
int section_player(std::string_view line, KeybindDialect dialect)
{
    constexpr std::string_view kPrefix = "[player";
    // This match is case-sensitive, unlike the input keys: "[Player1]" selects no player.
    if (line.substr(0, kPrefix.size()) != kPrefix) return 0;
    // A view has no terminating null, which strtol and the look-ahead at s[1] rely on, so the rest
    // is copied.
    std::string rest(line.substr(kPrefix.size()));
    const char* s = rest.c_str();
    // "[player 2]" is player 2 for the game and no player for the launcher, which wants the digit
    // right after the prefix. The game also takes a sign.
    if (dialect == KeybindDialect::launcher) {
        if (!std::isdigit((unsigned char)*s)) return 0;
    } else {
        while (*s == ' ' || *s == '\t') ++s;
        if (!std::isdigit((unsigned char)*s) && !((*s == '+' || *s == '-') && std::isdigit((unsigned char)s[1])))
            return 0;
    }
    // strtol saturates on a huge number, so that fails the range test like 0 or 6 does.
    const long n = std::strtol(s, nullptr, 10);
    return n >= 1 && n <= kKeybindPlayers ? (int)n : 0;
}

}  // namespace

int keybinds_input_index(std::string_view key)
{
    // The position found doubles as a KeybindInputIndex value, so the table and that enum must
    // stay in the same order.
    for (int i = 0; i < kKeybindInputs; ++i)
        if (equal_nocase(key, kKeybindInputTable[i].key)) return i;
    return -1;
}

int32_t keybinds_code_from_name(std::string_view name, KeybindDialect dialect)
{
    if (name.empty()) return 0;
    // SDL's names are tried first, so an alias cannot override one of them.
    const int32_t sdl = psx_sdl_scancode_from_name(std::string(name).c_str());
    if (sdl > 0 && sdl < PSX_SDL_SCANCODES) return sdl;
    const std::string_view cut = name.substr(0, kMaxAlias);
    for (const Alias& a : kAliases)
        if (equal_nocase(cut, a.name)) return a.code;
    // "Mouse Left" is 513 for the game and unbound for the launcher, while "mouse1" works in both.
    if (dialect == KeybindDialect::game)
        for (const Alias& a : kGameAliases)
            if (equal_nocase(cut, a.name)) return a.code;
    return 0;
}

std::string keybinds_code_name(int32_t code)
{
    // These names read back through kAliases in either dialect: 515 is written "Mouse3", and
    // "mouse3" gives 515.
    if (code > kKeybindMouseBase && code < kKeybindCodeLimit) return "Mouse" + std::to_string(code - kKeybindMouseBase);
    if (code > 0 && code < PSX_SDL_SCANCODES) {
        const char* n = psx_sdl_scancode_name(code);
        if (n && *n) return n;
    }
    return "None";
}

void keybinds_parse(std::string_view text, KeybindDialect dialect,
                    const std::function<void(const KeybindLine&)>& on_line)
{
    int player = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        // longer lines count with their first 255 characters only
        const std::string_view line = trim(text.substr(pos, std::min(end - pos, kMaxLine)));
        // Stepping past the real line end drops the tail of an over-long line instead of parsing
        // it as a line of its own.
        pos = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            // An unrecognised section sets the player to 0, which mutes its lines until the next
            // valid header.
            player = section_player(line, dialect);
            continue;
        }
        if (player == 0) continue;
        // The first '=' separates, so the value may itself be that key: "l1 = =" binds L1 to "=".
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const int input = keybinds_input_index(trim(line.substr(0, eq)));
        if (input < 0) continue;
        KeybindLine b{player, input, 0, 0};
        split_value(line.substr(eq + 1), dialect, b.primary, b.alternate);
        // A line whose names resolve to nothing is still reported, with zeros, and a repeated
        // input is reported again; the callback decides what that means.
        on_line(b);
    }
}

// Only the table lookup goes through order; primary and alternate are read by line number n, so
// all three arrays must share the caller's own ordering.
void keybinds_append_section(std::string& out, int player, const int32_t* primary, const int32_t* alternate,
                             const int* order)
{
    char buf[320];
    std::snprintf(buf, sizeof buf, "[player%d]\n", player);
    out += buf;
    for (int n = 0; n < kKeybindInputs; ++n) {
        const int i = order[n];
        const std::string p = keybinds_code_name(primary[n]);
        // An unbound alternate is left out, and the parser reads the missing part back as 0.
        if (alternate[n] != 0) {
            const std::string a = keybinds_code_name(alternate[n]);
            std::snprintf(buf, sizeof buf, "%-9s = %s, %s\n", kKeybindInputTable[i].key, p.c_str(), a.c_str());
        } else {
            std::snprintf(buf, sizeof buf, "%-9s = %s\n", kKeybindInputTable[i].key, p.c_str());
        }
        out += buf;
    }
    out += "\n";
}

bool keybinds_read_file(const std::string& path, std::string& text)
{
    std::error_code ec;
    // Some platforms let a stream open a directory, so that is ruled out first. The error_code
    // overload keeps a failed query from throwing; the open below then decides.
    if (std::filesystem::is_directory(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
