// The menu theme (see menu_theme.h).
#include "host/menu/menu_theme.h"

#include <ctype.h>
#include <string.h>

namespace {

// The colours that differ between consoles (alpha 1): window, band, panel,
// card, frame, hover, border, accent, deep accent, on-accent, link, text,
// dim text; and the scanline flag.
struct Palette {
    // Rows follow the order above, and launcher_theme_by_name copies row i to colour slot i, so a
    // reordered row changes meaning in the theme. Values run from 0 to 1.
    float c[13][3];
    int32_t scanlines;
};

// Chosen for every code that begins with PS. The link colour repeats the accent.
const Palette kPs = {{{0.039f, 0.047f, 0.078f}, {0.063f, 0.078f, 0.122f}, {0.071f, 0.094f, 0.149f},
                      {0.110f, 0.153f, 0.251f}, {0.086f, 0.114f, 0.180f}, {0.129f, 0.176f, 0.271f},
                      {0.157f, 0.196f, 0.282f}, {0.180f, 0.490f, 1.000f}, {0.102f, 0.353f, 0.839f},
                      {1, 1, 1}, {0.180f, 0.490f, 1.000f}, {0.910f, 0.925f, 0.961f}, {0.494f, 0.541f, 0.639f}},
                     0};
// Used for a null, empty or unrecognised code, with scanlines on.
const Palette kDefault = {{{0.039f, 0.051f, 0.086f}, {0.071f, 0.090f, 0.145f}, {0.078f, 0.102f, 0.157f},
                           {0.125f, 0.165f, 0.243f}, {0.106f, 0.137f, 0.208f}, {0.145f, 0.188f, 0.278f},
                           {0.169f, 0.208f, 0.314f}, {0.604f, 0.361f, 1.000f}, {0.431f, 0.247f, 0.812f},
                           {1, 1, 1}, {0.604f, 0.361f, 1.000f}, {0.925f, 0.933f, 0.965f}, {0.529f, 0.565f, 0.659f}},
                          1};
// Its accent is light, so the on-accent colour is the dark window colour instead of white. The
// link is taken from the default palette.
const Palette kGb = {{{0.043f, 0.055f, 0.031f}, {0.071f, 0.090f, 0.051f}, {0.082f, 0.102f, 0.059f},
                      {0.122f, 0.153f, 0.086f}, {0.098f, 0.125f, 0.071f}, {0.141f, 0.176f, 0.098f},
                      {0.180f, 0.220f, 0.125f}, {0.545f, 0.675f, 0.059f}, {0.376f, 0.510f, 0.098f},
                      {0.043f, 0.055f, 0.031f}, {0.604f, 0.361f, 1.000f}, {0.914f, 0.929f, 0.878f},
                      {0.545f, 0.573f, 0.475f}},
                     0};
// Keeps the default palette's link colour beside its own accent.
const Palette kGbc = {{{0.055f, 0.039f, 0.063f}, {0.090f, 0.063f, 0.102f}, {0.102f, 0.071f, 0.114f},
                       {0.157f, 0.106f, 0.176f}, {0.129f, 0.090f, 0.145f}, {0.180f, 0.125f, 0.204f},
                       {0.235f, 0.161f, 0.263f}, {0.859f, 0.239f, 0.616f}, {0.643f, 0.157f, 0.451f},
                       {1, 1, 1}, {0.604f, 0.361f, 1.000f}, {0.937f, 0.918f, 0.945f}, {0.596f, 0.541f, 0.620f}},
                      0};
const Palette kGba = {{{0.047f, 0.043f, 0.090f}, {0.082f, 0.075f, 0.145f}, {0.094f, 0.086f, 0.165f},
                       {0.145f, 0.133f, 0.247f}, {0.118f, 0.110f, 0.200f}, {0.161f, 0.149f, 0.271f},
                       {0.204f, 0.188f, 0.325f}, {0.463f, 0.427f, 0.945f}, {0.325f, 0.290f, 0.741f},
                       {1, 1, 1}, {0.463f, 0.427f, 0.945f}, {0.922f, 0.918f, 0.957f}, {0.525f, 0.510f, 0.647f}},
                      0};
const Palette kGenesis = {{{0.035f, 0.047f, 0.075f}, {0.059f, 0.082f, 0.129f}, {0.067f, 0.094f, 0.149f},
                           {0.106f, 0.153f, 0.235f}, {0.082f, 0.114f, 0.176f}, {0.122f, 0.173f, 0.263f},
                           {0.149f, 0.204f, 0.298f}, {0.090f, 0.635f, 0.902f}, {0.055f, 0.451f, 0.702f},
                           {1, 1, 1}, {0.090f, 0.635f, 0.902f}, {0.914f, 0.929f, 0.961f}, {0.498f, 0.545f, 0.643f}},
                          1};
// The link is blue here while the accent is red, so the two rows can't be merged.
const Palette kN64 = {{{0.075f, 0.078f, 0.086f}, {0.106f, 0.110f, 0.122f}, {0.098f, 0.102f, 0.114f},
                       {0.145f, 0.153f, 0.169f}, {0.125f, 0.129f, 0.145f}, {0.176f, 0.184f, 0.204f},
                       {0.204f, 0.212f, 0.235f}, {0.878f, 0.227f, 0.184f}, {0.686f, 0.145f, 0.114f},
                       {1, 1, 1}, {0.204f, 0.451f, 0.878f}, {0.929f, 0.933f, 0.945f}, {0.541f, 0.557f, 0.596f}},
                      0};
// Uses a nearly black on-accent colour against the bright accent, and a link colour of its own.
const Palette kNds = {{{0.035f, 0.043f, 0.055f}, {0.059f, 0.071f, 0.086f}, {0.075f, 0.086f, 0.102f},
                       {0.114f, 0.133f, 0.157f}, {0.094f, 0.110f, 0.129f}, {0.133f, 0.165f, 0.192f},
                       {0.204f, 0.235f, 0.267f}, {0.078f, 0.788f, 0.886f}, {0.047f, 0.553f, 0.667f},
                       {0.020f, 0.043f, 0.055f}, {0.329f, 0.573f, 0.929f}, {0.925f, 0.941f, 0.957f},
                       {0.557f, 0.596f, 0.639f}},
                      0};
const Palette kNes = {{{0.051f, 0.055f, 0.063f}, {0.086f, 0.094f, 0.106f}, {0.098f, 0.106f, 0.118f},
                       {0.149f, 0.161f, 0.180f}, {0.125f, 0.137f, 0.153f}, {0.173f, 0.188f, 0.212f},
                       {0.200f, 0.216f, 0.239f}, {0.898f, 0.196f, 0.153f}, {0.659f, 0.118f, 0.090f},
                       {1, 1, 1}, {0.898f, 0.196f, 0.153f}, {0.925f, 0.925f, 0.933f}, {0.541f, 0.557f, 0.588f}},
                      1};

// Matches only the leading letters, in either case: "psx" gives kPs, "gba" kGba, "gbc" kGbc, and
// "gb" or any other GB code kGb. "snes" begins with S and falls through to the default.
const Palette& pick(const char* code)
{
    if (!code) return kDefault;
    // The cast is needed because toupper is undefined for negative values, which a plain char
    // above 127 can have.
    const auto up = [&](int i) { return char(toupper((unsigned char)code[i])); };
    const char a = up(0);
    if (!a) return kDefault;
    const char b = up(1);
    // The third character is read only if the second isn't the terminator, so a one-letter code
    // such as "N" is never read past its end.
    const char c = b ? up(2) : 0;
    if (a == 'P' && b == 'S') return kPs;
    // The third letter decides within this group, and plain GB is the fallback.
    if (a == 'G' && b == 'B') return c == 'A' ? kGba : c == 'C' ? kGbc : kGb;
    if (a == 'G' && b == 'E') return kGenesis;
    // The third letter is required here and for NES, so "nd" or "ne" alone gets the default.
    if (a == 'N' && b == 'D' && c == 'S') return kNds;
    // Digits have no case, so the raw characters are compared. The && chain stops at a terminator
    // before reading further.
    if (a == 'N' && code[1] == '6' && code[2] == '4') return kN64;
    if (a == 'N' && b == 'E' && c == 'S') return kNes;
    return kDefault;
}

// Writes four consecutive floats, so the target must have room for all of them.
void rgba(float* out, float r, float g, float b, float a)
{
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}

} // namespace

// Fills the whole theme from one palette plus shared values. A null target is ignored, and a null
// platform gets the default palette.
extern "C" void launcher_theme_by_name(LauncherTheme* out, const char* platform)
{
    if (!out) return;
    const Palette& p = pick(platform);
    // The palettes store no alpha, so each colour is made opaque here. Slots 0 to 12 come from the
    // palette; 13 to 15 below are the same for every platform.
    for (int i = 0; i < 13; ++i) rgba(out->colors[i], p.c[i][0], p.c[i][1], p.c[i][2], 1);
    rgba(out->colors[13], 0.275f, 0.890f, 0.608f, 1); // ok
    rgba(out->colors[14], 0.961f, 0.698f, 0.235f, 1); // warning
    rgba(out->colors[15], 0.220f, 0.882f, 0.902f, 1); // focus
    // the scanline colour and the small gap, then the sizes every theme shares
    static const float kSizes[15] = {0, 0, 0, 0.18f, 4, 8, 16, 24, 6, 14, 44, 18, 34, 13, 2.5f};
    // Copies all 15 floats at once, so the sizes member must start with 15 floats in this order.
    // The first four are black at alpha 0.18, the scanline colour, and the fifth is the small gap
    // of 4.
    memcpy(out->sizes, kSizes, sizeof kSizes);
    // The scanline colour is set for every theme; this flag alone carries the palette's choice, 1
    // for kDefault, kGenesis and kNes and 0 for the others.
    out->scanlines = p.scanlines;
}
