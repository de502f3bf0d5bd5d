// The on-screen display's state and images (see host_osd.h); the SDL
// drawing is in host_osd_sdl.cpp.
#include "host/menu/host_osd.h"

#include <string.h>

#include "host/menu/font8x8.h"
#include "host/frame/host_rewind_neighbours.h"
#include "host/frame/host_pause.h"

namespace {

// Keeps one record of the message, status, diagnostics and volume bar, and turns it into two pixel
// images on request. Setters update the record and raise a dirty flag; the image functions drop
// what has timed out, recompose if dirty and hand out static buffers. When something disappears,
// needs_clear asks for one more frame to erase it: host_osd_needs_present reports it, and
// host_osd_present_done lowers it once nothing is showing.
constexpr int kTextChars = 63;
constexpr int kLineChars = 64; // a line counts at most this many characters
constexpr int kLines = 3;
// Glyphs are drawn at double size, 16 pixels a side, with a 4-pixel margin all round: at most 16 *
// 64 + 8 = 1032 by 16 * 3 + 8 = 56 pixels.
constexpr int kTextMaxW = 16 * kLineChars + 8, kTextMaxH = 16 * kLines + 8;
constexpr int kBarW = 32, kBarH = 240;
constexpr uint32_t kDefaultMs = 2000;
constexpr uint32_t kBackground = 0xFF202020u, kText = 0xFFFFFFFFu, kFrame = 0xFFE0E0E0u, kFill = 0xFFFFFFFFu;

struct Osd {
    char message[kTextChars + 1];
    bool message_on;
    uint32_t message_until;
    char status[kTextChars + 1];
    bool status_on;
    char diag[2][kTextChars + 1];
    bool diag_on;
    // The master volume itself; bar_percent below is just what the bar shows, and
    // host_osd_show_volume changes that one alone.
    int volume = 100;
    int bar_percent = 100;
    bool bar_on;
    uint32_t bar_until;
    // Start true so that the first request composes an image.
    bool dirty_message = true, dirty_status = true, dirty_diag = true, dirty_volume = true;
    // one more presented frame must erase what just went away
    bool needs_clear;
    int text_w, text_h;
    // Null selects the SDL clock.
    uint32_t (*ticks)(void);
};
Osd s_osd;
// the images, rebuilt from the record when dirty
uint32_t s_text_image[kTextMaxW * kTextMaxH];
uint32_t s_bar_image[kBarW * kBarH];

uint32_t now() { return s_osd.ticks ? s_osd.ticks() : uint32_t(psx_sdl_get_ticks()); }
// The signed difference survives the wrap of the 32-bit tick count: with until at 0x10 and the
// clock at 0xFFFFFFF0 it is -32, so not yet due. It holds for spans below 2^31 ms.
bool due(uint32_t until) { return int32_t(now() - until) >= 0; }
uint32_t until(int ms) { return now() + (ms < 1 ? kDefaultMs : uint32_t(ms)); }
int clamp_percent(long long v) { return v < 0 ? 0 : v > 100 ? 100 : int(v); }

// Copies at most 63 bytes and terminates; a null source gives an empty string.
void keep(char* dst, const char* src)
{
    size_t n = 0;
    while (src && src[n] && n < size_t(kTextChars)) {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = 0;
}

void expire_message()
{
    if (!s_osd.message_on || !due(s_osd.message_until)) return;
    s_osd.message[0] = 0;
    s_osd.message_on = false;
    s_osd.needs_clear = true;
    // The text must be composed again, because a status hidden by the message may now show.
    s_osd.dirty_message = true;
}

// A bar whose time is up goes away; false then.
bool bar_in_time()
{
    if (!s_osd.bar_on) return false;
    if (!due(s_osd.bar_until)) return true;
    s_osd.bar_on = false;
    s_osd.needs_clear = true;
    s_osd.dirty_volume = true;
    return false;
}

bool anything_on() { return s_osd.message_on || s_osd.status_on || s_osd.diag_on || s_osd.bar_on; }

// Each output pointer may be null. The pixels belong to this unit and change with the next
// composition, so callers must not free them.
int hand_out(const uint32_t* pixels, int w, int h, const uint32_t** out, int* ow, int* oh)
{
    if (out) *out = pixels;
    if (ow) *ow = w;
    if (oh) *oh = h;
    return pixels ? 1 : 0;
}

void compose_text()
{
    // message (or else status), then the diagnostics, joined by newlines
    char text[3 * (kTextChars + 1) + 4];
    // The longest result is three parts of 63 characters, two newlines and the terminator, 192
    // bytes in a buffer of 196.
    size_t n = 0;
    auto add = [&](const char* part) {
        // Empty parts add no newline, so they leave no blank line.
        if (!*part) return;
        if (n) text[n++] = '\n';
        const size_t len = strlen(part);
        memcpy(text + n, part, len);
        n += len;
    };
    // A message hides the status while it lasts.
    add(s_osd.message_on ? s_osd.message : s_osd.status_on ? s_osd.status : "");
    add(s_osd.diag[0]);
    add(s_osd.diag[1]);
    text[n] = 0;

    int lines = 1, widest = 0, col = 0;
    for (size_t i = 0; i <= n; ++i) {
        if (i == n || text[i] == '\n') {
            widest = col > widest ? col : widest;
            if (i == n || lines == kLines) break;
            ++lines;
            col = 0;
        } else if (col < kLineChars) {
            ++col;
        }
    }
    const int w = 16 * widest + 8, h = 16 * lines + 8;
    s_osd.text_w = w;
    s_osd.text_h = h;
    // Pixels are packed with the current width w as the row length, not kTextMaxW, so the stride
    // changes with the text.
    for (int i = 0; i < w * h; ++i) s_text_image[i] = kBackground;
    int line = 0;
    col = 0;
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == '\n') {
            if (++line == kLines) break;
            col = 0;
            continue;
        }
        if (col >= kLineChars) continue;
        const uint8_t* g = font8x8_glyph(static_cast<unsigned char>(text[i]));
        const int cx = 4 + 16 * col, cy = 4 + 16 * line;
        for (int r = 0; r < 8; ++r)
            for (int b = 0; b < 8; ++b) {
                // Each set bit becomes a block of 2 by 2 pixels.
                if (!(g[r] >> b & 1)) continue;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const int x = cx + 2 * b + dx, y = cy + 2 * r + dy;
                        if (x < w && y < h) s_text_image[y * w + x] = kText;
                    }
            }
        ++col;
    }
}

void compose_bar()
{
    for (int y = 0; y < kBarH; ++y)
        for (int x = 0; x < kBarW; ++x)
            s_bar_image[y * kBarW + x] = (x < 4 || x > 27 || y < 4 || y > 235) ? kFrame : kBackground;
    // The inside of the frame is rows 4 to 235, 232 in all, and the 50 rounds to the nearest row.
    // 50 percent gives 116 rows, 120 to 235; 0 percent starts at row 236 and draws none.
    const int fill = (232 * s_osd.bar_percent + 50) / 100;
    for (int y = 236 - fill; y <= 235; ++y)
        for (int x = 4; x <= 27; ++x) s_bar_image[y * kBarW + x] = kFill;
}

} // namespace

extern "C" {

void host_osd_push(const char* text, int ms)
{
    if (!text || !*text) return;
    keep(s_osd.message, text);
    s_osd.message_on = true;
    // The erasing frame is no longer needed as a request, since a visible message makes
    // host_osd_needs_present return 1 anyway.
    s_osd.needs_clear = false;
    s_osd.message_until = until(ms);
    s_osd.dirty_message = true;
}

void host_osd_set_status(const char* text)
{
    if (text && *text) {
        keep(s_osd.status, text);
        s_osd.status_on = true;
        s_osd.needs_clear = false;
    } else {
        // Clearing a status that was not showing asks for no extra frame.
        if (s_osd.status_on) s_osd.needs_clear = true;
        s_osd.status[0] = 0;
        s_osd.status_on = false;
    }
    s_osd.dirty_status = true;
}

int host_osd_set_diagnostics(const char* line1, const char* line2)
{
    char a[kTextChars + 1], b[kTextChars + 1];
    keep(a, line1);
    keep(b, line2);
    // Compared after the cut to 63 characters, so a difference beyond that is no change. Returns 0
    // for unchanged lines even while they are showing.
    if (strcmp(a, s_osd.diag[0]) == 0 && strcmp(b, s_osd.diag[1]) == 0) return 0;
    memcpy(s_osd.diag[0], a, sizeof a);
    memcpy(s_osd.diag[1], b, sizeof b);
    s_osd.dirty_diag = true;
    const bool on = a[0] || b[0];
    if (s_osd.diag_on && !on) s_osd.needs_clear = true;
    s_osd.diag_on = on;
    return on ? 1 : 0;
}

void host_osd_show_volume(int percent, int ms)
{
    s_osd.bar_percent = clamp_percent(percent);
    s_osd.bar_on = true;
    s_osd.needs_clear = false;
    s_osd.bar_until = until(ms);
    s_osd.dirty_volume = true;
}

int host_volume_get(void) { return s_osd.volume; }

void host_volume_set(int percent) { s_osd.volume = clamp_percent(percent); }

int host_volume_adjust(int delta)
{
    // Added in long long so that a huge delta cannot overflow before the clamp.
    s_osd.volume = clamp_percent((long long)s_osd.volume + delta);
    host_osd_show_volume(s_osd.volume, int(kDefaultMs));
    return s_osd.volume;
}

int host_osd_needs_present(void)
{
    expire_message();
    // The rewind strip and the save-state panel need frames of their own, whatever this record
    // holds.
    if (host_rewind_neighbours()->rewind_is_open() || savestate_menu_open) return 1;
    if (s_osd.message_on || s_osd.status_on || s_osd.diag_on) return 1;
    if (s_osd.bar_on) {
        bar_in_time();
        return 1; // in time, or the frame that erases it
    }
    return s_osd.needs_clear ? 1 : 0;
}

int host_osd_image(const uint32_t** pixels, int* width, int* height)
{
    expire_message();
    if (!s_osd.message_on && !s_osd.status_on && !s_osd.diag_on) return hand_out(nullptr, 0, 0, pixels, width, height);
    if (s_osd.dirty_message || s_osd.dirty_status || s_osd.dirty_diag) {
        compose_text();
        s_osd.dirty_message = s_osd.dirty_status = s_osd.dirty_diag = false;
    }
    return hand_out(s_text_image, s_osd.text_w, s_osd.text_h, pixels, width, height);
}

int host_osd_volume_image(const uint32_t** pixels, int* width, int* height)
{
    if (!bar_in_time()) return hand_out(nullptr, 0, 0, pixels, width, height);
    if (s_osd.dirty_volume) {
        compose_bar();
        s_osd.dirty_volume = false;
    }
    return hand_out(s_bar_image, kBarW, kBarH, pixels, width, height);
}

int host_osd_present_done(void)
{
    // While something is still showing, needs_clear is left as it is and frames go on.
    if (anything_on()) return 1;
    s_osd.needs_clear = false;
    return 0;
}

void host_osd_set_tick_source(uint32_t (*ticks)(void)) { s_osd.ticks = ticks; }

// Also returns the volume to 100 and the clock to SDL's, so a test's tick source must be set again
// afterwards.
void host_osd_reset(void) { s_osd = Osd{}; }

} // extern "C"
