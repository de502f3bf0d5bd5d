// The rewind browser: a strip of snapshot thumbnails over the bottom of the
// picture while the guest is held. Key handling with edges and auto-repeat,
// the slide animation, and the 640 x 176 ARGB panel the presenters draw.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/psx_state_hooks.h"
#include "state/psx_rewind.h"
#include "state/psx_rewind_internal.h"
#include "state/state_neighbours.h"

namespace {

// Opens and closes the strip, turns held keys into moves or a pick, and paints the panel on
// request. Whether the browser is open and how far it has slid are separate, so the strip can
// still slide out once closed. Selection, thumbnails and the dirty flag live in the rewind state
// shared with the capture code. A pick only records a tick and wakes the safe-point poll, which
// does the load. The present tick must keep running for a slide to finish, and painting waits
// until the strip is in sight.
constexpr int kW = PSX_REWIND_PANEL_W;
constexpr int kH = PSX_REWIND_PANEL_H;
// Alpha 0xE0, where the other colours here have 0xFF.
constexpr uint32_t kBackground = 0xE0101218u;
constexpr uint32_t kGold = 0xFFFFD24Du;
constexpr uint32_t kText = 0xFFE8E8E8u;
constexpr uint32_t kDim = 0xFF888888u;
constexpr uint32_t kFrame = 0xFF3A3A3Au;
constexpr uint32_t kKeyCap = 0xFFD7DCE6u;
constexpr uint32_t kArrow = 0xFF5FA8FFu;
constexpr uint32_t kCancel = 0xFFFF6B6Bu;
constexpr uint32_t kHint = 0xFFE2E5EBu;
constexpr uint32_t kMenu = 0xFFAAAAAAu;
// A key held from 1000 ms moves at 1000, then at 1280, 1350 and 1420, given a call at each of
// those times.
constexpr uint64_t kFirstRepeatMs = 280;
constexpr uint64_t kRepeatMs = 70;
constexpr double kSlideMs = 180.0;

// Characters 32 (space) to 90 ("Z"), one byte per row from the top, bit 0
// the leftmost pixel.
const uint8_t FONT8[59][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x18, 0x3C, 0x3C, 0x18, 0x18, 0x00, 0x18, 0x00},
    {0x36, 0x36, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x36, 0x36, 0x7F, 0x36, 0x7F, 0x36, 0x36, 0x00},
    {0x0C, 0x3E, 0x03, 0x1E, 0x30, 0x1F, 0x0C, 0x00}, {0x00, 0x63, 0x33, 0x18, 0x0C, 0x66, 0x63, 0x00},
    {0x1C, 0x36, 0x1C, 0x6E, 0x3B, 0x33, 0x6E, 0x00}, {0x06, 0x06, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x18, 0x0C, 0x06, 0x06, 0x06, 0x0C, 0x18, 0x00}, {0x06, 0x0C, 0x18, 0x18, 0x18, 0x0C, 0x06, 0x00},
    {0x00, 0x66, 0x3C, 0xFF, 0x3C, 0x66, 0x00, 0x00}, {0x00, 0x0C, 0x0C, 0x3F, 0x0C, 0x0C, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C, 0x06}, {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C, 0x00}, {0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x01, 0x00},
    {0x3E, 0x63, 0x73, 0x7B, 0x6F, 0x67, 0x3E, 0x00}, {0x0C, 0x0E, 0x0C, 0x0C, 0x0C, 0x0C, 0x3F, 0x00},
    {0x1E, 0x33, 0x30, 0x1C, 0x06, 0x33, 0x3F, 0x00}, {0x1E, 0x33, 0x30, 0x1C, 0x30, 0x33, 0x1E, 0x00},
    {0x38, 0x3C, 0x36, 0x33, 0x7F, 0x30, 0x78, 0x00}, {0x3F, 0x03, 0x1F, 0x30, 0x30, 0x33, 0x1E, 0x00},
    {0x1C, 0x06, 0x03, 0x1F, 0x33, 0x33, 0x1E, 0x00}, {0x3F, 0x33, 0x30, 0x18, 0x0C, 0x0C, 0x0C, 0x00},
    {0x1E, 0x33, 0x33, 0x1E, 0x33, 0x33, 0x1E, 0x00}, {0x1E, 0x33, 0x33, 0x3E, 0x30, 0x18, 0x0E, 0x00},
    {0x00, 0x0C, 0x0C, 0x00, 0x00, 0x0C, 0x0C, 0x00}, {0x00, 0x0C, 0x0C, 0x00, 0x00, 0x0C, 0x0C, 0x06},
    {0x18, 0x0C, 0x06, 0x03, 0x06, 0x0C, 0x18, 0x00}, {0x00, 0x00, 0x3F, 0x00, 0x00, 0x3F, 0x00, 0x00},
    {0x06, 0x0C, 0x18, 0x30, 0x18, 0x0C, 0x06, 0x00}, {0x1E, 0x33, 0x30, 0x18, 0x0C, 0x00, 0x0C, 0x00},
    {0x3E, 0x63, 0x7B, 0x7B, 0x7B, 0x03, 0x1E, 0x00}, {0x0C, 0x1E, 0x33, 0x33, 0x3F, 0x33, 0x33, 0x00},
    {0x3F, 0x66, 0x66, 0x3E, 0x66, 0x66, 0x3F, 0x00}, {0x3C, 0x66, 0x03, 0x03, 0x03, 0x66, 0x3C, 0x00},
    {0x1F, 0x36, 0x66, 0x66, 0x66, 0x36, 0x1F, 0x00}, {0x7F, 0x46, 0x16, 0x1E, 0x16, 0x46, 0x7F, 0x00},
    {0x7F, 0x46, 0x16, 0x1E, 0x16, 0x06, 0x0F, 0x00}, {0x3C, 0x66, 0x03, 0x03, 0x73, 0x66, 0x7C, 0x00},
    {0x33, 0x33, 0x33, 0x3F, 0x33, 0x33, 0x33, 0x00}, {0x1E, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x1E, 0x00},
    {0x78, 0x30, 0x30, 0x30, 0x33, 0x33, 0x1E, 0x00}, {0x67, 0x66, 0x36, 0x1E, 0x36, 0x66, 0x67, 0x00},
    {0x0F, 0x06, 0x06, 0x06, 0x46, 0x66, 0x7F, 0x00}, {0x63, 0x77, 0x7F, 0x7F, 0x6B, 0x63, 0x63, 0x00},
    {0x63, 0x67, 0x6F, 0x7B, 0x73, 0x63, 0x63, 0x00}, {0x1C, 0x36, 0x63, 0x63, 0x63, 0x36, 0x1C, 0x00},
    {0x3F, 0x66, 0x66, 0x3E, 0x06, 0x06, 0x0F, 0x00}, {0x1E, 0x33, 0x33, 0x33, 0x3B, 0x1E, 0x38, 0x00},
    {0x3F, 0x66, 0x66, 0x3E, 0x36, 0x66, 0x67, 0x00}, {0x1E, 0x33, 0x07, 0x0E, 0x38, 0x33, 0x1E, 0x00},
    {0x3F, 0x2D, 0x0C, 0x0C, 0x0C, 0x0C, 0x1E, 0x00}, {0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x3F, 0x00},
    {0x33, 0x33, 0x33, 0x33, 0x33, 0x1E, 0x0C, 0x00}, {0x63, 0x63, 0x63, 0x6B, 0x7F, 0x77, 0x63, 0x00},
    {0x63, 0x63, 0x36, 0x1C, 0x1C, 0x36, 0x63, 0x00}, {0x33, 0x33, 0x33, 0x1E, 0x0C, 0x0C, 0x1E, 0x00},
    {0x7F, 0x63, 0x31, 0x18, 0x4C, 0x66, 0x7F, 0x00},
};

// open decides whether keys are taken; slide, from 0 to 1, is how much of the strip shows. While
// closing, open is false and slide still above 0.
struct Browser {
    bool open = false;
    float slide = 0.0f;
    int direction = 0; // 1 opening, -1 closing
    // 0 means the slide has not started; the first present tick fills in the time.
    uint64_t anim_start = 0;
    bool prev[4] = {}; // left, right, accept, cancel
    int repeat_dir = 0;
    uint64_t next_repeat = 0;
};

Browser s_browser;
// Kept between calls because psx_rewind_overlay_image hands out a pointer to it and repaints only
// when something changed.
uint32_t s_panel[kW * kH];

rewind_st::State& st() { return rewind_st::state(); }

// The drawing helpers write through here, so pictures and text may run past the panel's edges and
// are clipped.
void put(int x, int y, uint32_t c)
{
    if (x >= 0 && x < kW && y >= 0 && y < kH)
        s_panel[y * kW + x] = c;
}

void fill_rect(int x, int y, int w, int h, uint32_t c)
{
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            put(x + i, y + j, c);
}

// A border of the given thickness around (outside) the rectangle.
void border(int x, int y, int w, int h, int t, uint32_t c)
{
    fill_rect(x - t, y - t, w + 2 * t, t, c);
    fill_rect(x - t, y + h, w + 2 * t, t, c);
    fill_rect(x - t, y, t, h, c);
    fill_rect(x + w, y, t, h, c);
}

// Lower case is drawn as upper case and anything else outside 32 to 90 as "?", which keeps the
// index within the 59 glyphs. A multi-byte UTF-8 character gives one "?" per byte.
void text(int x, int y, const char* s, uint32_t c)
{
    for (; *s; ++s, x += 8) {
        int ch = (unsigned char)*s;
        if (ch >= 'a' && ch <= 'z')
            ch -= 'a' - 'A';
        if (ch < 32 || ch > 90)
            ch = '?';
        const uint8_t* g = FONT8[ch - 32];
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if (g[row] & (1u << col))
                    put(x + col, y + row, c);
    }
}

// Picks the nearest source pixel at or before each position, so the source is not overrun: at 120
// x 90, column 119 reads 119 * 128 / 120 = 126 and row 89 reads 94.
void thumb(int x, int y, int w, int h, const uint32_t* pixels)
{
    for (int row = 0; row < h; ++row) {
        const int sy = row * PSX_REWIND_THUMB_H / h;
        for (int col = 0; col < w; ++col) {
            const int sx = col * PSX_REWIND_THUMB_W / w;
            put(x + col, y + row, pixels[sy * PSX_REWIND_THUMB_W + sx]);
        }
    }
}

// The centre pixel counts too, so radius 8 is 17 pixels across.
void disc(int cx, int cy, int r, uint32_t c)
{
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (dx * dx + dy * dy <= r * r)
                put(cx + dx, cy + dy, c);
}

// A small key cap: an outlined rounded box 16 x 11 at (x, y).
void key_cap(int x, int y)
{
    fill_rect(x + 1, y, 14, 1, kKeyCap);
    fill_rect(x + 1, y + 10, 14, 1, kKeyCap);
    fill_rect(x, y + 1, 1, 9, kKeyCap);
    fill_rect(x + 15, y + 1, 1, 9, kKeyCap);
}

// Repaints the whole panel from nothing. It reads thumbs[selection] without a test of its own, so
// the selection must be below count whenever count is not 0.
void draw_panel()
{
    const rewind_st::State& s = st();
    for (uint32_t& p : s_panel)
        p = kBackground;
    text(12, 8, "REWIND", kGold);
    if (s.count) {
        char line[64];
        snprintf(line, sizeof line, "%d / %u   F%u", (int)s.selection + 1, s.count, s.thumbs[s.selection].tick);
        text(120, 8, line, kText);
    } else {
        text(120, 8, "NO SNAPSHOTS YET", kDim);
    }
    for (uint32_t i = 0; i < s.count; ++i) {
        // Both are made signed first: an unsigned difference would wrap for the pictures left of
        // the selection.
        const int k = (int)i - (int)s.selection;
        if (k == 0) {
            thumb(260, 20, 120, 90, s.thumbs[i].pixels);
            border(260, 20, 120, 90, 3, kGold);
            continue;
        }
        // 106 pixels apart from the selection outward; the ones after it
        // start 24 further right, past the larger selected picture
        const int left = k < 0 ? 260 + 106 * k : 260 + 24 + 106 * k;
        // At most three neighbours show on each side. To the right they start at 390, 496 and 602,
        // and the fourth, at 708, is off the panel; to the left the third starts at -58 and still
        // shows its right part.
        if (left + 96 + 1 <= 0 || left - 1 >= kW)
            continue;
        thumb(left, 28, 96, 72, s.thumbs[i].pixels);
        border(left, 28, 96, 72, 1, kFrame);
    }
    const int y = 159;
    // left / right keys, seek
    key_cap(12, y - 2);
    put(17, y + 3, kKeyCap);
    fill_rect(18, y + 2, 1, 3, kKeyCap);
    put(22, y + 3, kKeyCap);
    fill_rect(21, y + 2, 1, 3, kKeyCap);
    text(36, y, "SEEK", kHint);
    // a return arrow, load
    key_cap(100, y - 2);
    fill_rect(120, y + 4, 11, 1, kArrow);
    fill_rect(130, y, 1, 4, kArrow);
    fill_rect(121, y + 3, 1, 3, kArrow);
    fill_rect(122, y + 2, 1, 5, kArrow);
    text(140, y, "LOAD", kHint);
    // a cancel button, close
    disc(225, y + 4, 8, kCancel);
    // put overwrites and does not blend, so the smaller disc cuts the red one down to a ring.
    disc(225, y + 4, 5, kBackground);
    text(240, y, "CLOSE", kHint);
    // Starts empty, so a hook that writes no label leads to "F8" below.
    char label[32] = "";
    g_psx_state_nb->keymap_label(5, label, sizeof label);
    char menu[48];
    snprintf(menu, sizeof menu, "%s MENU", label[0] ? label : "F8");
    text(512, y, menu, kMenu);
}

// Stops at the ends and does not wrap: with 10 held and 8 selected, a step of 5 gives 9. The sum
// is signed so that it can fall below 0 before it is clamped.
void select(int delta)
{
    rewind_st::State& s = st();
    if (!s.count)
        return;
    int sel = (int)s.selection + delta;
    if (sel < 0)
        sel = 0;
    if (sel > (int)s.count - 1)
        sel = (int)s.count - 1;
    s.selection = (uint32_t)sel;
    s.panel_dirty = true;
}

// Callers must have checked that count is not 0. The tick is stored, not the index, because the
// ring is looked up by tick; the load itself waits for psx_rewind_poll_now.
void pick()
{
    rewind_st::State& s = st();
    s.load_pending = true;
    s.load_tick = s.thumbs[s.selection].tick;
    rewind_st::close_browser();
    rewind_st::wake_poll();
}

} // namespace

namespace rewind_st {

void close_browser()
{
    // a browser that is closed and out of sight stays so: the closing slide
    // would otherwise flash the strip in and out
    if (!s_browser.open && s_browser.slide <= 0.0f && s_browser.direction == 0)
        return;
    s_browser.open = false;
    s_browser.direction = -1;
    // Has the next present tick time the closing slide from its own moment, not from the opening's
    // start.
    s_browser.anim_start = 0;
    wake_poll();
}

bool browser_open() { return s_browser.open; }

// Drops the strip at once, without the closing slide.
void reset_browser() { s_browser = Browser{}; }

} // namespace rewind_st

extern "C" {

// 1 when the browser was opened or closed, 0 when refused, with a message saying why. The title
// block refuses only opening, so an open browser can still be closed.
int psx_rewind_toggle(void)
{
    rewind_st::evaluate();
    rewind_st::State& s = st();
    if (s.enabled <= 0 || !s.configured || !s.ring) {
        g_psx_state_nb->osd_push("Rewind is off \xe2\x80\x94 enable it in Settings", 1800);
        return 0;
    }
    if (psx_netplay_active()) {
        g_psx_state_nb->osd_push("Rewind off during netplay", 1500);
        return 0;
    }
    if (s.title_blocked && !s_browser.open) {
        g_psx_state_nb->osd_push("Rewind is off in this mode", 1500);
        return 0;
    }
    if (s_browser.open) {
        rewind_st::close_browser();
        return 1;
    }
    s_browser.open = true;
    s_browser.direction = 1;
    s_browser.anim_start = 0;
    // Counts all four keys as already down, so a key still held from opening the browser does
    // nothing until it is released and pressed again.
    for (bool& p : s_browser.prev)
        p = true;
    s_browser.repeat_dir = 0;
    if (s.count)
        s.selection = s.count - 1;
    s.panel_dirty = true;
    g_psx_state_nb->osd_push(s.count ? "Rewind" : "Rewind (no snaps yet)", 1200);
    rewind_st::wake_poll();
    return 1;
}

int psx_rewind_is_open(void) { return s_browser.open ? 1 : 0; }

// Returns how many snapshots are held, not the new selection; a delta of 0 only asks.
uint32_t psx_rewind_move(int delta)
{
    if (!s_browser.open)
        return 0;
    if (delta)
        select(delta);
    return st().count;
}

// 1 means a load was requested, not that it has happened.
int psx_rewind_accept(void)
{
    if (!s_browser.open || !st().count)
        return 0;
    pick();
    return 1;
}

int psx_rewind_cancel(void)
{
    if (!s_browser.open)
        return 0;
    rewind_st::close_browser();
    return 1;
}

// Takes which keys are down, not key events, and finds the presses itself. If several go down in
// one call, cancel wins over accept, accept over left, and left over right.
void psx_rewind_nav_held(int left, int right, int accept, int cancel, uint64_t now)
{
    if (!s_browser.open)
        return;
    Browser& b = s_browser;
    const bool held[4] = {left != 0, right != 0, accept != 0, cancel != 0};
    bool edge[4];
    for (int i = 0; i < 4; ++i)
        edge[i] = held[i] && !b.prev[i];
    // Updated after every edge is known and before the returns below, so a held accept or cancel
    // acts once.
    for (int i = 0; i < 4; ++i)
        b.prev[i] = held[i];
    if (edge[3]) {
        rewind_st::close_browser();
        return;
    }
    // With no snapshots accept does nothing, and the browser stays open.
    if (edge[2]) {
        if (st().count)
            pick();
        return;
    }
    if (edge[0]) {
        select(-1);
        b.repeat_dir = -1;
        b.next_repeat = now + kFirstRepeatMs;
    } else if (edge[1]) {
        select(1);
        b.repeat_dir = 1;
        b.next_repeat = now + kFirstRepeatMs;
    } else if (!held[0] && !held[1]) {
        b.repeat_dir = 0;
    } else {
        // Left wins when both are held, and a repeat needs the direction of the last press.
        // Holding left and then adding right moves once to the right and stops repeating;
        // releasing right does not bring left back until it is pressed anew.
        const int dir = held[0] ? -1 : 1;
        if (dir == b.repeat_dir && now >= b.next_repeat) {
            select(dir);
            // Counted from now and not from the missed time, so a late call gives one step and no
            // burst.
            b.next_repeat = now + kRepeatMs;
        }
    }
}

void psx_rewind_present_tick(uint64_t now)
{
    Browser& b = s_browser;
    if (!b.direction)
        return;
    // A clock reading of 0 is stored as 1, since 0 stands for not started.
    if (!b.anim_start)
        b.anim_start = now ? now : 1;
    double t = (double)(now - b.anim_start) / kSlideMs;
    // If the clock went back, the unsigned difference above has wrapped to a huge value; the slide
    // is held at its start.
    if (now < b.anim_start)
        t = 0;
    if (t > 1)
        t = 1;
    // Fast at first, then slowing: at 90 of 180 ms t is 0.5 and p is 0.75, so slide is 0.75 when
    // opening and 0.25 when closing.
    const double p = 1.0 - (1.0 - t) * (1.0 - t);
    if (b.direction > 0) {
        b.slide = (float)p;
        // Snaps to the end value and clears direction, which ends the animation; later ticks
        // return at once.
        if (p >= 0.999) {
            b.slide = 1.0f;
            b.direction = 0;
        }
    } else {
        b.slide = (float)(1.0 - p);
        if (b.slide <= 0.001f) {
            b.slide = 0.0f;
            b.direction = 0;
        }
    }
}

float psx_rewind_slide(void) { return s_browser.slide; }

// Open or moving counts even at slide 0, because the first present tick is what starts the slide.
int psx_rewind_needs_present(void)
{
    return s_browser.slide > 0.01f || s_browser.open || s_browser.direction != 0 ? 1 : 0;
}

// The outputs are cleared first, so a 0 answer comes with a null picture and zero sizes. Each
// pointer may be null.
int psx_rewind_overlay_image(const uint32_t** pixels, int* width, int* height)
{
    if (pixels)
        *pixels = nullptr;
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    if (s_browser.slide <= 0.01f)
        return 0;
    // Captures mark the panel dirty during play as well, but the repaint waits until the strip
    // shows, so many changes cost one drawing.
    if (st().panel_dirty) {
        draw_panel();
        st().panel_dirty = false;
    }
    if (pixels)
        *pixels = s_panel;
    if (width)
        *width = kW;
    if (height)
        *height = kH;
    return 1;
}

} // extern "C"
