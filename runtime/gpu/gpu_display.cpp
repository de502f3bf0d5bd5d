// Display side of the GPU: the GP1 control port, GPUSTAT and GPUREAD, the
// reset and power-on state, the display geometry for presenters, the pixel
// readers and the 24-bit scan-out.
#include <stdlib.h>
#include <string.h>

#include "core/diag_sink.h"
#include "config/psx_switches.h"
#include "core/interrupts.h"
#include "gpu/gpu_crt_lut.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_neighbours.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_vram.h"
#include "gpu/gpu_vram_dirty.h"
#include "gpu/gpu_ws_steps.h"
#include "psx_guest_clock.h"

namespace gpu {

// Decodes GP1 command words into one shared display state, and derives from it the status word,
// the picture geometry and the pixels a presenter shows. Control writes store raw register fields;
// width, height and centring are computed on request, so the order in which a game sets range and
// mode does not matter to them. Presenters fetch a GpuDisplayInfo first and pass it to the pixel
// readers or the 24-bit scan-out. The GP0 side shares this state: finished uploads extend
// d24_upload_x1, which the scan-out and gpu_depth24_rgb_limit read to find how far 24-bit picture
// data reaches.
constinit GpuDisplay disp;

// Builds a default state and carries over only what must outlive a guest reset: the host's
// configuration, the known buffer bases and the split-screen results. A new field falls back to
// its default here unless it is copied too.
void display_reset() {
    GpuDisplay fresh;
    fresh.power_on_video_mode = disp.power_on_video_mode;
    fresh.screen_kind_cfg = disp.screen_kind_cfg;
    memcpy(fresh.ws_fb_base, disp.ws_fb_base, sizeof fresh.ws_fb_base);
    fresh.ws_fb_n = disp.ws_fb_n;
    fresh.split_trace_last = disp.split_trace_last;
    fresh.split_recent_display_w = disp.split_recent_display_w;
    fresh.split_recent_display_h = disp.split_recent_display_h;
    disp = fresh;
}

namespace {

bool pollhack_enabled() { return psx_switch(PSX_SW_POLLHACK_VBLANK) != 0; }

// Remembers up to four distinct display x positions in order of first appearance. A position
// already known is not moved, so a fifth one pushes out the earliest seen, not the least recently
// shown.
void track_display_buffer(uint32_t x) {
    for (int i = 0; i < disp.ws_fb_n; ++i)
        if (disp.ws_fb_base[i] == x) return;
    if (disp.ws_fb_n < 4) {
        disp.ws_fb_base[disp.ws_fb_n++] = x;
        return;
    }
    memmove(disp.ws_fb_base, disp.ws_fb_base + 1, 3 * sizeof disp.ws_fb_base[0]);
    disp.ws_fb_base[3] = x;
}

// A new 24-bit picture height makes the recorded upload extent stale. While the hold is above
// zero, gp0_commit_cpu_to_vram does not extend d24_upload_x1.
void d24_height_change() {
    disp.d24_upload_x1 = 0;
    disp.d24_present_hold = 3;
}

void gp1_vertical_range(uint32_t w) {
    const int32_t y1 = (int32_t)(w & 0x3FF), y2 = (int32_t)((w >> 10) & 0x3FF);
    const bool d24 = (disp.display_depth & 1) != 0;
    if (y1 < y2) {
        // The comparison must come before the new height is stored. A previous height of zero
        // means no valid range has been seen yet, so the first one does not count as a change: 0
        // to 240 passes quietly, 240 to 224 resets the extent.
        if (d24 && disp.d24_prev_disp_h && disp.d24_prev_disp_h != y2 - y1) d24_height_change();
        disp.v_display_y1 = y1;
        disp.v_display_y2 = y2;
        disp.d24_prev_disp_h = y2 - y1;
    } else {
        if (d24 && disp.d24_prev_disp_h) d24_height_change();
        disp.v_display_y1 = y1;
        disp.v_display_y2 = y2;
    }
}

void gp1_display_mode(uint32_t w) {
    disp.hres1 = (int32_t)(w & 3);
    disp.vres = (int32_t)((w >> 2) & 1);
    disp.video_mode = (int32_t)((w >> 3) & 1);
    psx_video_timing_set_pal(disp.video_mode);
    const int32_t depth = (int32_t)((w >> 4) & 1);
    // The extent is counted in halfwords uploaded for the old depth, so a depth change drops it.
    // This has to be tested before display_depth is overwritten.
    if (depth != disp.display_depth) disp.d24_upload_x1 = 0;
    disp.display_depth = depth;
    disp.vertical_interlace = (int32_t)((w >> 5) & 1);
    // With interlace off the field is pinned to 0, which also keeps GPUSTAT bit 13 clear.
    if (!disp.vertical_interlace) disp.interlace_field = 0;
    disp.hres2 = (int32_t)((w >> 6) & 1);
    disp.reverse_flag = (int32_t)((w >> 7) & 1);
}

// Answers are only latched here; gpu_read_gpuread hands them out once no VRAM read is in progress.
// An index without a case leaves the previous latch value in place.
void gp1_query(uint32_t w) {
    switch (w & 0xF) {
    case 2: disp.gpuread_latch = texture_window_value; break;
    case 3: disp.gpuread_latch = ((uint32_t)draw_area_top << 10) | (uint32_t)draw_area_left; break;
    case 4: disp.gpuread_latch = ((uint32_t)draw_area_bottom << 10) | (uint32_t)draw_area_right; break;
    case 5:
        // Both offsets are signed and packed as 11-bit two's complement, so the masks cut off the
        // sign extension. With x = -1 and y = 16 the result is 0x7FF | 0x8000 = 0x87FF.
        disp.gpuread_latch = (((uint32_t)draw_offset_y << 11) & 0x3FF800u) | ((uint32_t)draw_offset_x & 0x7FFu);
        break;
    case 7: disp.gpuread_latch = 2; break;
    case 8: disp.gpuread_latch = 0; break;
    default: break;
    }
}

// Fetches the current pixel, then steps the cursor through the rectangle row by row, wrapping at
// the VRAM edges. Taking the last pixel clears vram_read_active, which gpu_read_gpuread checks
// between its two halves.
uint16_t read_transfer_pixel() {
    const uint16_t p = gr_vram_read((fifo.vram_read_x + fifo.vram_read_col) & 1023, (fifo.vram_read_y + fifo.vram_read_row) & 511);
    if (++fifo.vram_read_col >= fifo.vram_read_w) {
        fifo.vram_read_col = 0;
        if (++fifo.vram_read_row >= fifo.vram_read_h) fifo.vram_read_active = 0;
    }
    return p;
}

// The high half of a transfer's last word when its pixel count is odd:
// the console reads on along the last row, the pixel right of the last one.
uint16_t last_word_spare_pixel() {
    return gr_vram_read((fifo.vram_read_x + fifo.vram_read_w) & 1023, (fifo.vram_read_y + fifo.vram_read_h - 1) & 511);
}

// hres2 overrides hres1. The divider is the number of horizontal range units per pixel in that
// mode, which display_width needs to turn the range into pixels.
void nominal_width(int32_t* width, int32_t* divider) {
    static const int32_t kW[4] = {256, 320, 512, 640}, kD[4] = {10, 8, 5, 4};
    if (disp.hres2) {
        *width = 368;
        *divider = 7;
    } else {
        *width = kW[disp.hres1 & 3];
        *divider = kD[disp.hres1 & 3];
    }
}

}  // namespace

int display_width() {
    int32_t w, d;
    nominal_width(&w, &d);
    if (disp.h_display_x1 < disp.h_display_x2) {
        // Rounds to the nearest multiple of four. A range of 608 to 3168 with divider 8 gives 2560
        // / 8 = 320, then (320 + 2) & ~3 = 320. An empty or reversed range keeps the nominal
        // width.
        w = (((disp.h_display_x2 - disp.h_display_x1) / d) + 2) & ~3;
        if (w < 4) w = 4;
    }
    return w > 640 ? 640 : w;
}

// Notes whether the current drawing area covers the left or right half of the displayed picture.
// Both flags set for one picture size are the sign of a vertically split screen.
void split_trace_note_draw_area() {
    const int32_t width = display_width();
    int32_t height = 240;
    if (disp.v_display_y1 < disp.v_display_y2) {
        const int32_t lo = disp.video_mode ? 20 : 16, hi = disp.video_mode ? 308 : 256;
        const int32_t a = disp.v_display_y1 < lo ? lo : disp.v_display_y1, b = disp.v_display_y2 > hi ? hi : disp.v_display_y2;
        height = b > a ? b - a : 0;
        if (disp.vres) height *= 2;
    }
    // Only a plausible 15-bit picture lying wholly inside VRAM, with a non-empty drawing area, is
    // judged; anything else leaves the notes as they were.
    if ((disp.display_depth & 1) || width < 256 || (width & 1) || height < 128 || disp.display_disabled ||
        disp.display_area_x + width > 1024 || disp.display_area_y + (height < 512 ? height : 512) > 512 ||
        draw_area_left >= draw_area_right || draw_area_top >= draw_area_bottom)
        return;
    // Flags gathered for another picture size would mix halves of different layouts, so they are
    // cleared when the size changes.
    if (disp.split_trace_this.w && (disp.split_trace_this.w != width || disp.split_trace_this.h != height)) {
        disp.split_trace_this.left = 0;
        disp.split_trace_this.right = 0;
    }
    disp.split_trace_this.w = (uint16_t)width;
    disp.split_trace_this.h = (uint16_t)height;
    const int32_t t = width > 287 ? width / 32 : 8;
    const int32_t c = disp.display_area_x + width / 2;
    const int32_t L = draw_area_left, R = draw_area_right;
    // Edges may miss by a tolerance of 1/32 of the width. For a 320-wide picture at x = 0, t is 10
    // and c is 160: the left half needs a left edge up to 10 and a right edge from 149 to 169.
    if (disp.display_area_x + t >= L && R >= c - 1 - t && c + t - 1 >= R) disp.split_trace_this.left = 1;
    if (c - t <= L && L <= c + t && R >= disp.display_area_x + width - 1 - t) disp.split_trace_this.right = 1;
}

}  // namespace gpu

using namespace gpu;

extern "C" {

// Serves both power-on and the GP1 reset command, which passes 0 so that VRAM contents survive.
void gpu_reset_state(int clear_vram) {
    ws_reset_frame_records();
    if (clear_vram) {
        memset(vram, 0, sizeof vram);
        // Clearing the array directly bypasses the per-row marking done on uploads, so every row
        // is marked by hand.
        gpu_vram_dirty_mark_all();
    }
    gr_init(vram);
    fifo_reset();
    texpage_x = texpage_y = semi_transparency = texpage_colors = dither_enabled = 0;
    gr_set_dither(0);
    display_reset();
    draw_to_display = set_mask_bit = check_mask_bit = texture_disable = 0;
    texrect_flip_x = texrect_flip_y = 0;
    draw_area_left = draw_area_top = draw_area_right = draw_area_bottom = 0;
    draw_offset_x = draw_offset_y = 0;
    texture_window_value = 0;
    psx_video_timing_set_pal(0);
}

void gpu_init(void) {
    gpu_install();
    gpu_reset_state(1);
    // The reset has just set the timing to non-PAL, so the power-on mode must be put back after
    // it, not before.
    disp.video_mode = disp.power_on_video_mode;
    psx_video_timing_set_pal(disp.video_mode);
}

// Takes effect at once, and display_reset preserves the setting for the next gpu_init.
void gpu_set_power_on_video_mode(int pal) {
    disp.power_on_video_mode = pal != 0;
    disp.video_mode = disp.power_on_video_mode;
    psx_video_timing_set_pal(disp.video_mode);
}

void gpu_write_gp1(uint32_t word) {
    // Only six bits select the command, so the codes repeat every 0x40: 0x45 acts as 0x05.
    const uint32_t cmd = (word >> 24) & 0x3F;
    switch (cmd) {
    case 0x00: gpu_reset_state(0); break;
    case 0x01:
        // The upload is abandoned without a commit, so it must be closed at the back end while
        // gp0_state still shows that one was open. Pixels already stored stay in VRAM.
        if (fifo.gp0_state == GP0_PIXELS) gr_vram_upload_set_open(0);
        fifo.gp0_state = GP0_IDLE;
        fifo.gp0_words_collected = fifo.gp0_words_needed = 0;
        fifo.vram_write_remaining = 0;
        break;
    case 0x02: disp.irq1_flag = 0; break;
    case 0x03: disp.display_disabled = (int32_t)(word & 1); break;
    case 0x04: disp.dma_direction = (int32_t)(word & 3); break;
    case 0x05:
        disp.display_area_x = (int32_t)(word & 0x3FF);
        disp.display_area_y = (int32_t)((word >> 10) & 0x1FF);
        track_display_buffer((uint32_t)disp.display_area_x);
        g_psx_diag->gpu_timeline_note(2, (uint32_t)disp.display_area_x, (uint32_t)disp.display_area_y);
        break;
    case 0x06:
        disp.h_display_x1 = (int32_t)(word & 0xFFF);
        disp.h_display_x2 = (int32_t)((word >> 12) & 0xFFF);
        break;
    case 0x07: gp1_vertical_range(word); break;
    case 0x08: gp1_display_mode(word); break;
    default:
        if (cmd >= 0x10 && cmd <= 0x1F) {
            gp1_query(word);
            break;
        }
        gp0_fatal("GPU GP1 unknown command 0x%02X (word 0x%08X)", cmd, word);
    }
}

uint32_t gpu_read_gpustat(void) {
    // The 1000th poll restarts the count. With the poll switch on, it also flips the lcf bit and
    // raises interrupt 0, so a guest loop spinning on GPUSTAT can move on.
    if (++disp.gpustat_poll_count > 999) {
        disp.gpustat_poll_count = 0;
        if (pollhack_enabled()) {
            disp.lcf ^= 1;
            ++g_pollhack_vblank_count;
            psx_irq_raise(0, 0);
            g_psx_diag->event_ring_record(3, 0);
        }
    }
    return gpu_peek_gpustat();
}

// Assembles the status word without touching any state, so debuggers and other observers can call
// it without advancing the poll count.
uint32_t gpu_peek_gpustat(void) {
    uint32_t s = (uint32_t)texpage_x & 0xF;
    s |= ((uint32_t)texpage_y & 1) << 4;
    s |= ((uint32_t)semi_transparency & 3) << 5;
    s |= ((uint32_t)texpage_colors & 3) << 7;
    s |= ((uint32_t)dither_enabled & 1) << 9;
    s |= ((uint32_t)draw_to_display & 1) << 10;
    s |= ((uint32_t)set_mask_bit & 1) << 11;
    s |= ((uint32_t)check_mask_bit & 1) << 12;
    s |= ((uint32_t)disp.interlace_field & 1) << 13;
    s |= ((uint32_t)disp.reverse_flag & 1) << 14;
    s |= ((uint32_t)texture_disable & 1) << 15;
    s |= ((uint32_t)disp.hres2 & 1) << 16;
    s |= ((uint32_t)disp.hres1 & 3) << 17;
    s |= ((uint32_t)disp.vres & 1) << 19;
    s |= ((uint32_t)disp.video_mode & 1) << 20;
    s |= ((uint32_t)disp.display_depth & 1) << 21;
    s |= ((uint32_t)disp.vertical_interlace & 1) << 22;
    s |= ((uint32_t)disp.display_disabled & 1) << 23;
    s |= ((uint32_t)disp.irq1_flag & 1) << 24;
    s |= (disp.dma_direction & 3) ? 1u << 25 : 0u;
    // Bits 26 and 28 are constantly set, so a guest waiting on either one continues at once. Bit
    // 27 follows the open VRAM read.
    s |= 1u << 26;
    s |= (fifo.vram_read_active & 1) << 27;
    s |= 1u << 28;
    s |= ((uint32_t)disp.dma_direction & 3) << 29;
    s |= ((uint32_t)disp.lcf & 1) << 31;
    return s;
}

uint32_t gpu_read_gpuread(void) {
    if (!fifo.vram_read_active) return disp.gpuread_latch;
    uint32_t word = read_transfer_pixel();
    // The first pixel may have ended the transfer. A 3x1 read gives two words: pixels 0 and 1,
    // then pixel 2 with the spare pixel to its right in the high half.
    if (fifo.vram_read_active)
        word |= (uint32_t)read_transfer_pixel() << 16;
    else
        word |= (uint32_t)last_word_spare_pixel() << 16;
    history_c0_word(word);
    disp.gpuread_latch = word;
    return word;
}

// Clips the vertical range to the visible window of the video standard and returns the centring
// offset, even when info is null. In 15-bit mode the output is just the clipped lines; in 24-bit
// mode it is a full-height frame with the picture placed at top.
int32_t gpu_get_display_info(GpuDisplayInfo* info) {
    GpuDisplayInfo d{};
    d.x = disp.display_area_x;
    d.y = disp.display_area_y;
    d.depth24 = disp.display_depth & 1;
    d.disabled = disp.display_disabled;
    d.width = display_width();
    const bool pal = disp.video_mode != 0;
    const int32_t full = pal ? 576 : 480, half = pal ? 288 : 240;
    const int32_t win_lo = pal ? 20 : 16, win_hi = pal ? 308 : 256, ref = pal ? 326 : 272;
    const int32_t y1 = disp.v_display_y1, y2 = disp.v_display_y2;
    if (y1 >= y2) {
        d.visible_height = d.output_height = disp.vres ? 480 : 240;
    } else {
        const int32_t first = y1 < win_lo ? win_lo : (y1 > win_hi ? win_hi : y1);
        const int32_t last = y2 < win_lo ? win_lo : (y2 > win_hi ? win_hi : y2);
        // A range wholly outside the window shows nothing: visible_height stays 0, though 24-bit
        // mode still reports a frame to be filled with black.
        if (last <= first) {
            if (d.depth24) d.output_height = disp.vres ? full : half;
        } else {
            const int32_t L = last - first;
            const int32_t top = first - win_lo;
            const int32_t skip = y1 < win_lo ? win_lo - y1 : 0;
            // With a non-PAL range of 20 to 260, first is 20, last is clipped to 256, and the
            // offset is (276 - 272) / 2 = 2 lines down.
            int32_t centre = (first + last - ref) / 2;
            if (!disp.vres) {
                if (!d.depth24) {
                    d.visible_height = d.output_height = L;
                } else {
                    d.output_height = half;
                    d.top = top < half ? top : half;
                    d.visible_height = top < half ? (half - d.top < L ? half - d.top : L) : 0;
                    d.skip = skip;
                }
            } else {
                centre *= 2;
                if (!d.depth24) {
                    d.visible_height = d.output_height = 2 * L > 512 ? 512 : 2 * L;
                } else {
                    d.output_height = full;
                    d.top = 2 * top < full ? 2 * top : full;
                    d.visible_height = 2 * top >= full ? 0 : (full - d.top < 2 * L ? full - d.top : 2 * L);
                    d.skip = 2 * skip;
                }
            }
            d.centre = centre;
        }
    }
    if (info) *info = d;
    return d.centre;
}

int gpu_display_is_depth24(void) { return disp.display_depth & 1; }

namespace {

// The table of the screen kind in force, made on first use: the configured
// kind, or PSX_SCREEN when it names one. None for the raw look.
struct ScreenLook {
    bool resolved = false;
    ColorLut* lut = nullptr;
};
ScreenLook s_screen;

// The outcome is cached even when it is no table, so a raw or failed choice is not retried for
// each pixel. Null tells the caller to widen the channels itself.
const ColorLut* screen_lut() {
    if (s_screen.resolved) return s_screen.lut;
    s_screen.resolved = true;
    int kind = disp.screen_kind_cfg;
    screen_kind_from_name(psx_switch_text(PSX_SW_SCREEN), &kind);
    if (kind == SCREEN_KIND_RAW) return nullptr;
    const ColorLutConfig config{kind, -1.0, 0};
    s_screen.lut = color_lut_create(&config);
    // A table that changes nothing is dropped, so pixels take the cheaper direct path.
    if (s_screen.lut && color_lut_is_passthrough(s_screen.lut)) {
        color_lut_destroy(s_screen.lut);
        s_screen.lut = nullptr;
    }
    return s_screen.lut;
}

} // namespace

void gpu_display_pixel_rgb_in(const uint16_t* src, const GpuDisplayInfo* info, int x, int y, uint8_t* r,
                              uint8_t* g, uint8_t* b) {
    const uint16_t* v = src ? src : vram;
    if (info->depth24) {
        const int row = (info->y + y) & 511;
        const int p = 2 * (info->x & 1023) + 3 * x;
        // A 24-bit pixel spans three bytes of a 2048-byte row. One that would run past the row's
        // end is black and does not wrap, unlike the 15-bit path below.
        if (p + 2 > 2047) {
            *r = *g = *b = 0;
            return;
        }
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(v + row * PSX_VRAM_WIDTH);
        *r = bytes[p];
        *g = bytes[p + 1];
        *b = bytes[p + 2];
        return;
    }
    const uint16_t px = v[((info->y + y) & 511) * PSX_VRAM_WIDTH + ((info->x + x) & 1023)];
    if (const ColorLut* lut = screen_lut()) {
        color_lut_map555(lut, px, r, g, b);
        return;
    }
    // each 5-bit channel widened so that 31 is full intensity (255, not 248)
    const auto widen = [](uint32_t c) { return (uint8_t)((c << 3) | (c >> 2)); };
    *r = widen(px & 0x1F);
    *g = widen((px >> 5) & 0x1F);
    *b = widen((px >> 10) & 0x1F);
}

void gpu_display_pixel_rgb(const GpuDisplayInfo* info, int x, int y, uint8_t* r, uint8_t* g, uint8_t* b) {
    gpu_display_pixel_rgb_in(vram, info, x, y, r, g, b);
}

uint32_t gpu_display_pixel_argb(const GpuDisplayInfo* info, int x, int y) {
    uint8_t r, g, b;
    gpu_display_pixel_rgb(info, x, y, &r, &g, &b);
    return 0xFF000000u | ((uint32_t)r << 16) | ((uint32_t)g << 8) | b;
}

int gpu_set_screen_kind(int kind) {
    if (kind < 0 || kind > 3) kind = 0;
    disp.screen_kind_cfg = kind;
    // The old table is released before the cache is cleared, or its pointer would be lost. The
    // next 15-bit pixel read builds the new one. An out-of-range kind becomes 0.
    color_lut_destroy(s_screen.lut);
    s_screen = ScreenLook{};
    return 0;
}

void gpu_depth24_present_row(const GpuDisplayInfo* info, int row, uint32_t* dst, int count) {
    const int dx = info->x & 1023;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(vram + ((info->y + row) & 511) * PSX_VRAM_WIDTH);
    // Counts the whole pixels left in the row: from dx = 0, 2045 / 3 + 1 = 682. At dx = 1023 only
    // two bytes remain, but the division truncates -1 / 3 to 0 and would yield one pixel, hence
    // the special case.
    const int avail = dx == 1023 ? 0 : (2045 - 2 * dx) / 3 + 1;
    int i = 0;
    for (int p = 2 * dx; i < count && i < avail; ++i, p += 3)
        dst[i] = 0xFF000000u | ((uint32_t)bytes[p] << 16) | ((uint32_t)bytes[p + 1] << 8) | bytes[p + 2];
    for (; i < count; ++i) dst[i] = 0xFF000000u;
}

// Fills a frame of width by output_height pixels, so dst must hold that many. The whole frame is
// blackened first, which leaves the borders above and below the picture black. Returns the number
// of picture rows written, 0 for unusable arguments.
int gpu_depth24_stage_scanout(const GpuDisplayInfo* info, uint32_t* dst, int width, int blank_right) {
    if (!dst || width <= 0 || !info || info->output_height <= 0) return 0;
    for (long i = 0; i < (long)width * info->output_height; ++i) dst[i] = 0xFF000000u;
    if (info->top >= info->output_height) return 0;
    const int rows = info->visible_height < info->output_height - info->top ? info->visible_height
                                                                            : info->output_height - info->top;
    for (int i = 0; i < rows; ++i) gpu_depth24_present_row(info, info->skip + i, dst + (long)(info->top + i) * width, width);
    if (width > 7 && blank_right > 0 && blank_right < width) {
        int from = width - blank_right;
        if (disp.display_depth & 1) {
            const int dist = disp.d24_upload_x1 - (info->x & 1023);
            if (dist > 0 && 2 * dist > 3) {
                // Converts halfwords to 24-bit pixels at two bytes against three: an upload
                // reaching 480 halfwords right of the display start covers 320 pixels. Blanking
                // then starts there if that is further left than blank_right asks.
                const int c = 2 * dist / 3;
                if (c < width && c < width - blank_right) from = c;
            }
        }
        for (int i = 0; i < rows; ++i) {
            uint32_t* row = dst + (long)(info->top + i) * width;
            for (int x = from; x < width; ++x) row[x] = 0xFF000000u;
        }
    }
    return rows;
}

int gpu_depth24_present_hold_tick(void) { return disp.d24_present_skip; }
void gpu_depth24_upload_span_reset(void) { disp.d24_upload_x1 = 0; }
void gpu_depth24_on_savestate_loaded(void) { disp.d24_present_hold = disp.d24_present_skip = 0; }

// Limits n pixels starting at x to those the recorded uploads cover. With 15-bit display n comes
// back unchanged; in 24-bit mode with no upload recorded the answer is 0.
int gpu_depth24_rgb_limit(int x, int n) {
    if (!(disp.display_depth & 1) || n == 0) return n;
    const int dist = disp.d24_upload_x1 - (x & 1023);
    if (dist > 0 && 2 * dist > 3) return n < 2 * dist / 3 ? n : 2 * dist / 3;
    return 0;
}

void gpu_get_crtc_debug(int* x1, int* x2, int* y1, int* y2, int* h1, int* h2) {
    if (x1) *x1 = disp.h_display_x1;
    if (x2) *x2 = disp.h_display_x2;
    if (y1) *y1 = disp.v_display_y1;
    if (y2) *y2 = disp.v_display_y2;
    if (h1) *h1 = disp.hres1;
    if (h2) *h2 = disp.hres2;
}

// The guest state gate of the split-screen decision belongs to the
// widescreen configuration, absent here: no gate, so the ages decide.
int gpu_last_frame_vertical_split_screen(void) {
    // Both halves must have been seen recently, though not in the same frame; one age above 8 ends
    // the split.
    return disp.split_recent_left_age <= 8 && disp.split_recent_right_age <= 8;
}

void gpu_vertical_split_debug(int* split, int* left_age, int* right_age) {
    if (split) *split = gpu_last_frame_vertical_split_screen();
    if (left_age) *left_age = disp.split_recent_left_age;
    if (right_age) *right_age = disp.split_recent_right_age;
}

// Hands out the live array. Writes made through the pointer do not mark rows dirty, so the caller
// has to do that.
uint16_t* gpu_get_vram(void) { return vram; }
uint16_t* gpu_get_vram_ptr(void) { return vram; }
// A size in bytes, not in 16-bit pixels.
size_t gpu_get_vram_bytes(void) { return sizeof vram; }

}  // extern "C"
