// The save-state slot panel (see savestate_panel.h).
#include "host/menu/savestate_panel.h"

#include <stdio.h>

#include "host/frame/host_events.h"
#include "host/frame/host_keymap.h"
#include "host/menu/font8x8.h"
#include "platform/psx_local_time.h"
#include "state/savestate.h"

namespace {

constexpr int kW = SAVESTATE_PANEL_W, kH = SAVESTATE_PANEL_H;
constexpr int kThumbW = 128, kThumbH = 96;

constexpr uint32_t kBackground = 0xFF0F1118u, kBand = 0xFF171B25u, kGold = 0xFFFFD24Du;
constexpr uint32_t kHotkey = 0xFFB8BDC8u, kRange = 0xFF7F8796u;
constexpr uint32_t kCard = 0xFF191D27u, kCardSelected = 0xFF2B2830u, kEdge = 0xFF303746u;
constexpr uint32_t kName = 0xFFE2E5EBu, kDate = 0xFFB2B8C2u, kDateSelected = 0xFFFFFFFFu;
constexpr uint32_t kEmpty = 0xFF242A35u, kEmptyEdge = 0xFF3A4352u, kEmptyText = 0xFF707887u;
constexpr uint32_t kLabel = 0xFFE2E5EBu, kDpad = 0xFFD7DCE6u, kCross = 0xFF5FA8FFu, kSquare = 0xFFFF7EB6u,
                   kCircle = 0xFFFF6B6Bu;

int store_thumb(int slot, uint32_t* px, int w, int h) { return savestate_read_thumb(slot, px, w, h); }
int store_mtime(int slot, int64_t* t) { return savestate_slot_mtime(slot, t); }
const char* keymap_label(char* buffer, int size)
{
    return host_keymap_label(HOST_KEY_SAVE_STATE_MENU, buffer, size_t(size));
}

struct Panel {
    bool open = false;
    int slot = 0;
    bool dirty = true;
    SavestatePanelSource source{store_thumb, store_mtime, keymap_label};
    bool have[SAVESTATE_PANEL_SLOTS] = {};
    uint32_t thumbs[SAVESTATE_PANEL_SLOTS][kThumbW * kThumbH] = {};
    uint32_t image[kW * kH] = {};
};
Panel s_panel;

void put(int x, int y, uint32_t c)
{
    if (x >= 0 && y >= 0 && x < kW && y < kH) s_panel.image[y * kW + x] = c;
}

// x0..x1, y0..y1 inclusive
void fill(int x0, int y0, int x1, int y1, uint32_t c)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) put(x, y, c);
}

void frame(int x0, int y0, int x1, int y1, uint32_t c)
{
    fill(x0, y0, x1, y0, c);
    fill(x0, y1, x1, y1, c);
    fill(x0, y0, x0, y1, c);
    fill(x1, y0, x1, y1, c);
}

// The panel's font covers space to "Z": lower case is drawn in capitals,
// anything else as "?".
const uint8_t* glyph(unsigned char c)
{
    if (c >= 'a' && c <= 'z') c = (unsigned char)(c - 'a' + 'A');
    if (c < 32 || c > 90) c = '?';
    return font8x8_glyph(c);
}

void text(int x, int y, const char* s, uint32_t c, int scale = 1)
{
    for (; *s; ++s, x += 8 * scale) {
        const uint8_t* g = glyph((unsigned char)*s);
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if (g[row] >> col & 1) fill(x + col * scale, y + row * scale, x + col * scale + scale - 1,
                                            y + row * scale + scale - 1, c);
    }
}

void card(int slot, int k)
{
    const int o = 114 * k;
    const bool selected = slot == s_panel.slot;
    fill(28, o + 58, 611, o + 165, selected ? kCardSelected : kCard);
    frame(28, o + 58, 611, o + 165, selected ? kGold : kEdge);
    char name[16];
    snprintf(name, sizeof name, "SLOT %02d", slot + 1);
    text(46, o + 76, name, selected ? kGold : kName);
    const int bx = 146, by = o + 61, bw = 136, bh = 102;
    if (s_panel.have[slot]) {
        const uint32_t* src = s_panel.thumbs[slot];
        for (int v = 0; v < bh; ++v)
            for (int u = 0; u < bw; ++u) put(bx + u, by + v, src[v * kThumbH / bh * kThumbW + u * kThumbW / bw] | 0xFF000000u);
    } else {
        fill(bx, by, bx + bw - 1, by + bh - 1, kEmpty);
        frame(bx, by, bx + bw - 1, by + bh - 1, kEmptyEdge);
        text(197, o + 104, "NEW", kEmptyText);
    }
    char date[32] = "NEW SLOT";
    int64_t when = 0;
    PsxLocalTime t;
    if (s_panel.source.slot_mtime(slot, &when)) {
        if (psx_local_time(when, &t))
            snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d", int(t.year), int(t.month), int(t.day),
                     int(t.hour), int(t.minute));
        else
            snprintf(date, sizeof date, "????-??-?? ??:??");
    }
    text(306, o + 100, date, selected ? kDateSelected : kDate);
    if (selected) text(524, o + 140, "SELECT", kGold);
}

void footer()
{
    fill(0, 410, kW - 1, kH - 1, kBand);
    fill(39, 426, 43, 440, kDpad); // plus: 5-pixel arms in a 15 x 15 box
    fill(34, 431, 48, 435, kDpad);
    text(56, 428, "SLOT", kLabel);
    for (int i = 0; i < 13; ++i) { // two diagonal strokes, 2 pixels thick
        fill(135 + i, 427 + i, 136 + i, 427 + i, kCross);
        fill(146 - i, 427 + i, 147 - i, 427 + i, kCross);
    }
    text(156, 428, "LOAD", kLabel);
    frame(233, 427, 245, 439, kSquare);
    frame(234, 428, 244, 438, kSquare);
    text(254, 428, "SAVE", kLabel);
    for (int dy = -8; dy <= 8; ++dy)
        for (int dx = -8; dx <= 8; ++dx) {
            const int d = dx * dx + dy * dy;
            if (d <= 64) put(337 + dx, 433 + dy, d < 49 ? kBand : kCircle);
        }
    text(352, 428, "BACK", kLabel);
    text(32, 454, "KEYS: ARROWS SLOT  ENTER/L LOAD  SHIFT+ENTER/S SAVE  ESC BACK", kHotkey);
}

void redraw()
{
    for (uint32_t& p : s_panel.image) p = kBackground;
    fill(0, 0, kW - 1, 45, kBand);
    text(24, 14, "SAVE STATES", kGold, 2);
    char label[64] = {};
    const char* key = s_panel.source.menu_key_label(label, int(sizeof label));
    char hint[96];
    snprintf(hint, sizeof hint, "%s MENU", key && *key ? key : "F7");
    text(432, 18, hint, kHotkey);
    for (int i = 0; i < SAVESTATE_PANEL_SLOTS; ++i)
        s_panel.have[i] = s_panel.source.read_thumb(i, s_panel.thumbs[i], kThumbW, kThumbH) != 0;
    int first = s_panel.slot - 1;
    first = first < 0 ? 0 : first > 9 ? 9 : first;
    char range[32];
    snprintf(range, sizeof range, "%02d-%02d / %02d", first + 1, first + 3, SAVESTATE_PANEL_SLOTS);
    text(24, 42, range, kRange);
    for (int k = 0; k < 3; ++k) card(first + k, k);
    footer();
}

} // namespace

extern "C" {

void psx_savestate_menu_set_source(const SavestatePanelSource* source)
{
    SavestatePanelSource& s = s_panel.source;
    s.read_thumb = source && source->read_thumb ? source->read_thumb : store_thumb;
    s.slot_mtime = source && source->slot_mtime ? source->slot_mtime : store_mtime;
    s.menu_key_label = source && source->menu_key_label ? source->menu_key_label : keymap_label;
    s_panel.dirty = true;
}

int psx_savestate_menu_set_state(int open, int slot)
{
    slot = slot < 0 ? 0 : slot > SAVESTATE_PANEL_SLOTS - 1 ? SAVESTATE_PANEL_SLOTS - 1 : slot;
    const bool o = open != 0;
    if (o != s_panel.open || slot != s_panel.slot) s_panel.dirty = true;
    s_panel.open = o;
    s_panel.slot = slot;
    return o ? 1 : 0;
}

void psx_savestate_menu_note_slots_changed(void) { s_panel.dirty = true; }

int psx_savestate_menu_needs_present(void) { return s_panel.open ? 1 : 0; }

int psx_savestate_menu_overlay_image(const uint32_t** pixels, int* width, int* height)
{
    if (!s_panel.open) {
        if (pixels) *pixels = nullptr;
        if (width) *width = 0;
        if (height) *height = 0;
        return 0;
    }
    if (s_panel.dirty) {
        redraw();
        s_panel.dirty = false;
    }
    if (pixels) *pixels = s_panel.image;
    if (width) *width = kW;
    if (height) *height = kH;
    return 1;
}

void psx_savestate_menu_reset(void)
{
    s_panel.open = false;
    s_panel.slot = 0;
    psx_savestate_menu_set_source(nullptr);
}

} // extern "C"
