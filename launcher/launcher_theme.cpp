// The theme table: the colours that differ per family, and the sizes and
// status colours every theme shares.
#include "launcher/launcher_theme.h"

#include <ctype.h>

namespace {

// One row of the table below. Rows are filled by position, and the thirteen colours share one
// type, so swapping two members or two columns still compiles and silently recolours every theme.
// A new member needs a value at the same place in each row.
struct Family {
    // Components run from 0 to 1, and every row is fully opaque. on_accent is white except for
    // Game Boy and Nintendo DS, whose bright accents take a near-black. link repeats accent in
    // some rows and departs from it in others, such as the blue link beside the red accent of
    // Nintendo 64, so neither can stand in for the other.
    LauncherColor window_bg, bg_band, panel, card, frame, hover, border, accent, accent_deep, on_accent, link, text,
        text_dim;
    // 1 for the default, Genesis and NES rows, 0 for the rest.
    int32_t scanlines;
};

// in LauncherThemeId order
const Family kFamilies[] = {
    // PlayStation
    {{0.039f, 0.047f, 0.078f, 1.0f}, {0.063f, 0.078f, 0.122f, 1.0f}, {0.071f, 0.094f, 0.149f, 1.0f}, {0.11f, 0.153f, 0.251f, 1.0f}, {0.086f, 0.114f, 0.18f, 1.0f}, {0.129f, 0.176f, 0.271f, 1.0f}, {0.157f, 0.196f, 0.282f, 1.0f}, {0.18f, 0.49f, 1.0f, 1.0f}, {0.102f, 0.353f, 0.839f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.18f, 0.49f, 1.0f, 1.0f}, {0.91f, 0.925f, 0.961f, 1.0f}, {0.494f, 0.541f, 0.639f, 1.0f}, 0},
    // default
    {{0.039f, 0.051f, 0.086f, 1.0f}, {0.071f, 0.09f, 0.145f, 1.0f}, {0.078f, 0.102f, 0.157f, 1.0f}, {0.125f, 0.165f, 0.243f, 1.0f}, {0.106f, 0.137f, 0.208f, 1.0f}, {0.145f, 0.188f, 0.278f, 1.0f}, {0.169f, 0.208f, 0.314f, 1.0f}, {0.604f, 0.361f, 1.0f, 1.0f}, {0.431f, 0.247f, 0.812f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.604f, 0.361f, 1.0f, 1.0f}, {0.925f, 0.933f, 0.965f, 1.0f}, {0.529f, 0.565f, 0.659f, 1.0f}, 1},
    // Game Boy
    {{0.043f, 0.055f, 0.031f, 1.0f}, {0.071f, 0.09f, 0.051f, 1.0f}, {0.082f, 0.102f, 0.059f, 1.0f}, {0.122f, 0.153f, 0.086f, 1.0f}, {0.098f, 0.125f, 0.071f, 1.0f}, {0.141f, 0.176f, 0.098f, 1.0f}, {0.18f, 0.22f, 0.125f, 1.0f}, {0.545f, 0.675f, 0.059f, 1.0f}, {0.376f, 0.51f, 0.098f, 1.0f}, {0.043f, 0.055f, 0.031f, 1.0f}, {0.604f, 0.361f, 1.0f, 1.0f}, {0.914f, 0.929f, 0.878f, 1.0f}, {0.545f, 0.573f, 0.475f, 1.0f}, 0},
    // Game Boy Color
    {{0.055f, 0.039f, 0.063f, 1.0f}, {0.09f, 0.063f, 0.102f, 1.0f}, {0.102f, 0.071f, 0.114f, 1.0f}, {0.157f, 0.106f, 0.176f, 1.0f}, {0.129f, 0.09f, 0.145f, 1.0f}, {0.18f, 0.125f, 0.204f, 1.0f}, {0.235f, 0.161f, 0.263f, 1.0f}, {0.859f, 0.239f, 0.616f, 1.0f}, {0.643f, 0.157f, 0.451f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.604f, 0.361f, 1.0f, 1.0f}, {0.937f, 0.918f, 0.945f, 1.0f}, {0.596f, 0.541f, 0.62f, 1.0f}, 0},
    // Game Boy Advance
    {{0.047f, 0.043f, 0.09f, 1.0f}, {0.082f, 0.075f, 0.145f, 1.0f}, {0.094f, 0.086f, 0.165f, 1.0f}, {0.145f, 0.133f, 0.247f, 1.0f}, {0.118f, 0.11f, 0.2f, 1.0f}, {0.161f, 0.149f, 0.271f, 1.0f}, {0.204f, 0.188f, 0.325f, 1.0f}, {0.463f, 0.427f, 0.945f, 1.0f}, {0.325f, 0.29f, 0.741f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.463f, 0.427f, 0.945f, 1.0f}, {0.922f, 0.918f, 0.957f, 1.0f}, {0.525f, 0.51f, 0.647f, 1.0f}, 0},
    // Genesis
    {{0.035f, 0.047f, 0.075f, 1.0f}, {0.059f, 0.082f, 0.129f, 1.0f}, {0.067f, 0.094f, 0.149f, 1.0f}, {0.106f, 0.153f, 0.235f, 1.0f}, {0.082f, 0.114f, 0.176f, 1.0f}, {0.122f, 0.173f, 0.263f, 1.0f}, {0.149f, 0.204f, 0.298f, 1.0f}, {0.09f, 0.635f, 0.902f, 1.0f}, {0.055f, 0.451f, 0.702f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.09f, 0.635f, 0.902f, 1.0f}, {0.914f, 0.929f, 0.961f, 1.0f}, {0.498f, 0.545f, 0.643f, 1.0f}, 1},
    // Nintendo 64
    {{0.075f, 0.078f, 0.086f, 1.0f}, {0.106f, 0.11f, 0.122f, 1.0f}, {0.098f, 0.102f, 0.114f, 1.0f}, {0.145f, 0.153f, 0.169f, 1.0f}, {0.125f, 0.129f, 0.145f, 1.0f}, {0.176f, 0.184f, 0.204f, 1.0f}, {0.204f, 0.212f, 0.235f, 1.0f}, {0.878f, 0.227f, 0.184f, 1.0f}, {0.686f, 0.145f, 0.114f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.204f, 0.451f, 0.878f, 1.0f}, {0.929f, 0.933f, 0.945f, 1.0f}, {0.541f, 0.557f, 0.596f, 1.0f}, 0},
    // Nintendo DS
    {{0.035f, 0.043f, 0.055f, 1.0f}, {0.059f, 0.071f, 0.086f, 1.0f}, {0.075f, 0.086f, 0.102f, 1.0f}, {0.114f, 0.133f, 0.157f, 1.0f}, {0.094f, 0.11f, 0.129f, 1.0f}, {0.133f, 0.165f, 0.192f, 1.0f}, {0.204f, 0.235f, 0.267f, 1.0f}, {0.078f, 0.788f, 0.886f, 1.0f}, {0.047f, 0.553f, 0.667f, 1.0f}, {0.02f, 0.043f, 0.055f, 1.0f}, {0.329f, 0.573f, 0.929f, 1.0f}, {0.925f, 0.941f, 0.957f, 1.0f}, {0.557f, 0.596f, 0.639f, 1.0f}, 0},
    // NES
    {{0.051f, 0.055f, 0.063f, 1.0f}, {0.086f, 0.094f, 0.106f, 1.0f}, {0.098f, 0.106f, 0.118f, 1.0f}, {0.149f, 0.161f, 0.18f, 1.0f}, {0.125f, 0.137f, 0.153f, 1.0f}, {0.173f, 0.188f, 0.212f, 1.0f}, {0.2f, 0.216f, 0.239f, 1.0f}, {0.898f, 0.196f, 0.153f, 1.0f}, {0.659f, 0.118f, 0.09f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.898f, 0.196f, 0.153f, 1.0f}, {0.925f, 0.925f, 0.933f, 1.0f}, {0.541f, 0.557f, 0.588f, 1.0f}, 1},
};

// toupper is undefined for negative values other than EOF, and plain char may be signed, so the
// byte is widened as unsigned first.
char up(char c) { return (char)toupper((unsigned char)c); }

} // namespace

// Looks at no more than the first three characters, in any case, and ignores what follows: "psx"
// gives PlayStation and "gen" Genesis. "SNES" begins with S, matches nothing and gets the default.
LauncherThemeId launcher_theme_id_for(const char* code)
{
    if (!code || !code[0]) return LAUNCHER_THEME_DEFAULT;
    const char a = up(code[0]);
    // Each character is read only if the one before it was not the terminator, so a one-letter
    // code is never read past its end; the characters not present become 0 and match no letter.
    const char b = code[1] ? up(code[1]) : 0;
    const char c = b && code[2] ? up(code[2]) : 0;
    if (a == 'P' && b == 'S') return LAUNCHER_THEME_PLAYSTATION;
    // The third letter only refines the choice: "GBA" and "GBC" have their own themes, while "GB"
    // or "GBX" falls to Game Boy.
    if (a == 'G' && b == 'B')
        return c == 'A' ? LAUNCHER_THEME_GAME_BOY_ADVANCE : c == 'C' ? LAUNCHER_THEME_GAME_BOY_COLOR : LAUNCHER_THEME_GAME_BOY;
    if (a == 'G' && b == 'E') return LAUNCHER_THEME_GENESIS;
    // The codes beginning with N need all three characters, so "ND" or "NE" alone ends at the
    // default.
    if (a == 'N' && b == 'D' && c == 'S') return LAUNCHER_THEME_NDS;
    if (a == 'N' && b == '6' && c == '4') return LAUNCHER_THEME_N64;
    if (a == 'N' && b == 'E' && c == 'S') return LAUNCHER_THEME_NES;
    return LAUNCHER_THEME_DEFAULT;
}

// Builds a complete theme by value: the family's colours first, then values that are the same for
// all families. A colour added to Family reaches the theme only if it is also copied here.
LauncherTheme launcher_theme_make(LauncherThemeId id)
{
    // Taken from the table itself, so the range check below follows when a row is added.
    const int n = (int)(sizeof kFamilies / sizeof kFamilies[0]);
    // The id is used directly as a row index, which is why table order matters. With nine rows, 0
    // to 8 are accepted; -1 or 9 falls back to the default row instead of reading outside the
    // table.
    const Family& f = kFamilies[(int)id >= 0 && (int)id < n ? (int)id : (int)LAUNCHER_THEME_DEFAULT];
    // Zero-initialised, so a member not assigned below is 0 rather than indeterminate.
    LauncherTheme t{};
    t.window_bg = f.window_bg;
    t.bg_band = f.bg_band;
    t.panel = f.panel;
    t.card = f.card;
    t.frame = f.frame;
    t.hover = f.hover;
    t.border = f.border;
    t.accent = f.accent;
    t.accent_deep = f.accent_deep;
    t.on_accent = f.on_accent;
    t.link = f.link;
    t.text = f.text;
    t.text_dim = f.text_dim;
    t.ok = {0.275f, 0.89f, 0.608f, 1.0f};
    // An amber, which keeps it apart from the red accents of the Nintendo 64 and NES rows; the
    // sign-in view draws its failure message in it.
    t.danger = {0.961f, 0.698f, 0.235f, 1.0f};
    t.focus = {0.22f, 0.882f, 0.902f, 1.0f};
    // Black at 18% opacity: blended over a channel at 1.0 it leaves 0.82.
    t.scanline_color = {0.0f, 0.0f, 0.0f, 0.18f};
    // Also the space between the controls of the shader row, whose combo width subtracts three of
    // these.
    t.gap = 4;
    t.spacing_y = 8;
    t.spacing_x = 16;
    t.window_padding = 24;
    t.frame_rounding = 6;
    t.window_rounding = 14;
    t.row_height = 44;
    t.font_size = 18;
    t.focus_ring_width = 2.5f;
    // scanline_color is filled in for every family, so this flag is what tells those with
    // scanlines from those without.
    t.scanlines = f.scanlines;
    return t;
}
