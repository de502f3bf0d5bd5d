// The console profile rows and the PlayStation tables.
#include "launcher/launcher_profiles.h"

#include <stddef.h>

// Each id equals its index, and the same numbering runs through the key and default tables in
// launcher_psx_pads.cpp: 0 to 15 are buttons, 16 to 23 stick directions. Reordering one table
// alone would pair a label with another button's binding.
const LauncherPadButton kPsxPadButtons[24] = {
    {"Up", 0},           {"Down", 1},          {"Left", 2},          {"Right", 3},          {"Triangle", 4},
    {"Circle", 5},       {"Cross", 6},         {"Square", 7},        {"L1", 8},             {"L2", 9},
    {"R1", 10},          {"R2", 11},           {"L3", 12},           {"R3", 13},            {"Start", 14},
    {"Select", 15},      {"L-Stick Up", 16},   {"L-Stick Down", 17}, {"L-Stick Left", 18},  {"L-Stick Right", 19},
    {"R-Stick Up", 20},  {"R-Stick Down", 21}, {"R-Stick Left", 22}, {"R-Stick Right", 23},
};

// A permutation of the ids above, each appearing once: d-pad, left stick, Cross, Circle, Square,
// Triangle, right stick, shoulders, Start, Select, L3, R3.
const int32_t kPsxGamepadBindOrder[24] = {0, 1, 2,  3,  16, 17, 18, 19, 6,  5,  7,  4,
                                          20, 21, 22, 23, 8, 9, 10, 11, 14, 15, 12, 13};

const char* const kPsxDefaultKeyLabels[12] = {"Up", "Down", "Left", "Right", "X",     "Z",
                                              "S",  "A",    "D",    "C",     "Enter", "RShift"};

// The position is the bit number in hotkey_mask: "Rewind" is entry 14, offered by bit 0x4000.
// Inserting a name in the middle would shift the meaning of the masks, so new names belong at the
// end.
const char* const kHotkeyNames[18] = {
    "Fullscreen",    "Reset",         "Pause",          "Pause (dimmed)",    "Fast-forward",
    "Window bigger", "Window smaller", "Volume up",     "Volume down",       "FPS readout",
    "Toggle renderer", "Solar level up", "Solar level down", "Resume live solar", "Rewind",
    "Save states menu", "Open launcher", "Fast-forward toggle",
};

const char* const kViewNames[8] = {"Dashboard", "Settings", "Controller", "Netplay",
                                   "Mods",      "Assist Tools", "Credits", "Lobby"};

namespace {

const char* const kPsxDiscPatterns[] = {"*.cue", "*.bin", "*.car", "*.chd"};
// Panel lists end in a null entry, whereas the pattern lists have none and travel with a count.
const char* const kPanelsDashboardPsx[] = {"game", "controller", "save", nullptr};
const char* const kPanelsSettingsPsx[] = {"video", "audio", "input", "system", "hotkeys", nullptr};
const char* const kPanelsControllerCommon[] = {"controller_config", nullptr};

const char* const kSnesPatterns[] = {"*.sfc", "*.smc", "*.fig", "*.swc"};
const char* const kN64Patterns[] = {"*.z64", "*.n64", "*.v64"};
const char* const kNesPatterns[] = {"*.nes"};
const char* const kGenesisPatterns[] = {"*.bin", "*.md", "*.gen", "*.smd"};
const char* const kGbaPatterns[] = {"*.gba", "*.agb", "*.bin"};
const char* const kGbPatterns[] = {"*.gb", "*.gbc", "*.sgb"};
const char* const kNdsPatterns[] = {"*.nds", "*.srl"};
const char* const kVbPatterns[] = {"*.vb", "*.vboy", "*.bin"};

// Fullscreen, Fast-forward, Volume up, Volume down, FPS readout, Rewind,
// Save states menu, Fast-forward toggle
constexpr uint32_t kPsxHotkeys = 0x2C391;

// Takes the array by reference, so the length comes from its type and a plain pointer does not
// compile. It would count a terminating null too, which makes it fit for the pattern lists and not
// for the panel lists.
template <size_t N> constexpr int32_t count(const char* const (&)[N]) { return int32_t(N); }

// A cartridge console's row: what the model's initialisation reads of it.
LauncherSystemProfile rom_row(const char* id, const char* title, int32_t buttons, int32_t players,
                              const char* const* patterns, int32_t pattern_count)
{
    // Value initialisation leaves whatever is not set below at null or zero: no button table, no
    // hotkeys, no dashboard or settings panels, no memory-card slots.
    LauncherSystemProfile p{};
    p.id = id;
    p.title = title;
    p.media_word = "ROM";
    p.pad_button_count = buttons;
    p.max_players = players;
    p.save_kind = 1;
    p.media_patterns = patterns;
    p.media_pattern_count = pattern_count;
    p.controller_panels = kPanelsControllerCommon;
    return p;
}

LauncherSystemProfile psx_row()
{
    LauncherSystemProfile p{};
    p.id = "psx";
    p.title = "PLAYSTATION";
    p.media_word = "Disc";
    p.pad_buttons = kPsxPadButtons;
    // Must match the length of kPsxPadButtons, since the row carries a bare pointer.
    p.pad_button_count = 24;
    p.pad_picture = "pad.tga";
    p.pad_analog_picture = "pad_analog.tga";
    p.pad_digital_picture = "pad_digital.tga";
    // Equals the eight player entries that the pad code loops over.
    p.max_players = 8;
    p.save_kind = 2;
    p.memcard_slots = 2;
    p.disc_based = 1;
    // Sets bits 0, 4, 7, 8, 9, 14, 15 and 17.
    p.hotkey_mask = kPsxHotkeys;
    p.dashboard_panels = kPanelsDashboardPsx;
    p.settings_panels = kPanelsSettingsPsx;
    p.controller_panels = kPanelsControllerCommon;
    p.media_patterns = kPsxDiscPatterns;
    p.media_pattern_count = count(kPsxDiscPatterns);
    // Repeats the patterns as text for the player; nothing derives it from the list, so both have
    // to be changed together.
    p.media_picker_label = "Disc images (*.cue, *.bin, *.car, *.chd)";
    p.brand_picture = "brand_psx.tga";
    p.fixed_audio_rate = 1;
    return p;
}

// This helper and the two below take a row by value and return the changed copy, so a row is
// finished within its initialiser and can be const.
LauncherSystemProfile with_pak_port(LauncherSystemProfile p)
{
    p.pak_ports = 1;
    return p;
}

LauncherSystemProfile with_ws_cells(LauncherSystemProfile p)
{
    p.ws_cells = 1;
    return p;
}

LauncherSystemProfile without_saves(LauncherSystemProfile p)
{
    // Overrides the battery save that rom_row gives each cartridge console.
    p.save_kind = 0;
    return p;
}

} // namespace

// The rows are filled by ordinary functions, so the language does not promise that they are ready
// during another file's static initialisation. Their addresses can be taken then, but their fields
// should be read later.
const LauncherSystemProfile kSystemProfilePsx = psx_row();
const LauncherSystemProfile kSystemProfileSnes =
    rom_row("snes", "SUPER NINTENDO", 12, 2, kSnesPatterns, count(kSnesPatterns));
const LauncherSystemProfile kSystemProfileN64 =
    with_pak_port(rom_row("n64", "NINTENDO 64", 18, 4, kN64Patterns, count(kN64Patterns)));
const LauncherSystemProfile kSystemProfileNes =
    rom_row("nes", "NINTENDO ENTERTAINMENT SYSTEM", 8, 4, kNesPatterns, count(kNesPatterns));
const LauncherSystemProfile kSystemProfileGenesis =
    with_ws_cells(rom_row("genesis", "SEGA GENESIS", 12, 4, kGenesisPatterns, count(kGenesisPatterns)));
// the hand-helds' own screen-kind names are not listed; they use the
// four common ones
const LauncherSystemProfile kSystemProfileGba =
    rom_row("gba", "GAME BOY ADVANCE", 10, 1, kGbaPatterns, count(kGbaPatterns));
const LauncherSystemProfile kSystemProfileGb = rom_row("gb", "GAME BOY", 8, 1, kGbPatterns, count(kGbPatterns));
// Shares the pattern list of the row above, so an edit to that list changes both consoles.
const LauncherSystemProfile kSystemProfileGbc =
    rom_row("gbc", "GAME BOY COLOR", 8, 1, kGbPatterns, count(kGbPatterns));
const LauncherSystemProfile kSystemProfileNds =
    without_saves(rom_row("nds", "NINTENDO DS", 12, 1, kNdsPatterns, count(kNdsPatterns)));
// No patterns and a count of 0, so this row supplies no media filter of its own.
const LauncherSystemProfile kSystemProfile_smsgg = rom_row("smsgg", "MASTER SYSTEM", 12, 2, nullptr, 0);
const LauncherSystemProfile kSystemProfile_vb =
    rom_row("vb", "VIRTUAL BOY", 14, 4, kVbPatterns, count(kVbPatterns));

namespace {

// Folds a to z by hand, so the result does not depend on the locale. A shorter text fails at its
// terminator: "Game Boy" against "GAME BOY COLOR" compares the end of the text with a space.
bool same_ascii_nocase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
        if (!x) return true;
    }
}

} // namespace

const LauncherSystemProfile* launcher_profile_by_title(const char* title)
{
    if (!title || !*title) return nullptr;
    // Several spellings may lead to one row. The profile ids are not searched as such: "genesis"
    // matches because it is listed, while "snes" finds nothing.
    const struct {
        const char* title;
        const LauncherSystemProfile* profile;
    } rows[] = {
        {"PLAYSTATION", &kSystemProfilePsx},
        {"SUPER NINTENDO", &kSystemProfileSnes},
        {"NINTENDO 64", &kSystemProfileN64},
        {"SEGA GENESIS", &kSystemProfileGenesis},
        {"genesis", &kSystemProfileGenesis},
        {"GAME BOY ADVANCE", &kSystemProfileGba},
        {"NINTENDO ENTERTAINMENT SYSTEM", &kSystemProfileNes},
        {"nintendo", &kSystemProfileNes},
        {"famicom", &kSystemProfileNes},
        {"FAMICOM DISK SYSTEM", &kSystemProfileNes},
        {"GAME BOY COLOR", &kSystemProfileGbc},
        {"GAME BOY", &kSystemProfileGb},
        {"NINTENDO DS", &kSystemProfileNds},
        {"MASTER SYSTEM", &kSystemProfile_smsgg},
        {"VIRTUAL BOY", &kSystemProfile_vb},
    };
    // Whole titles are compared, so the order of "GAME BOY" and "GAME BOY COLOR" does not matter.
    // The result points to a static row that the caller must not free.
    for (const auto& r : rows)
        if (same_ascii_nocase(title, r.title)) return r.profile;
    return nullptr;
}
