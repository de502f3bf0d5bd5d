// Register file of the emulated GPU shared by its core units (FIFO, command
// execution, primitive set-up, quads, display, VBlank, snapshot, debug).
// Everything lives on the emulation thread; nothing here is locked.
#pragma once
#include <emmintrin.h>
#include <stdint.h>

#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"

namespace gpu {

// Drawing settings (GP0 0xE1-0xE6 and textured primitives). The current
// page's fields are one record, so that a polygon's page half-word lands in
// it by one store; the names stand for its fields.
struct TexPage {
    int32_t x, y, semi, colors;
};
extern TexPage texpage;
inline constexpr int32_t& texpage_x = texpage.x;
inline constexpr int32_t& texpage_y = texpage.y;
inline constexpr int32_t& semi_transparency = texpage.semi;
inline constexpr int32_t& texpage_colors = texpage.colors;
extern int32_t dither_enabled, draw_to_display, texture_disable;
// 0xE1 bits 12 and 13: textured rectangles read their texels backwards.
extern int32_t texrect_flip_x, texrect_flip_y;
extern uint32_t texture_window_value;
extern int32_t set_mask_bit, check_mask_bit;
extern int32_t draw_area_left, draw_area_top, draw_area_right, draw_area_bottom;
extern int32_t draw_offset_x, draw_offset_y;

// Per-frame traces aged by the VBlank tick.
struct SplitTrace {
    uint8_t left, right;
    uint16_t w, h;
};

// The display side's one record (GP1): modes, the display area and range,
// the read latch, the tracked display buffers, the 24-bit display state and
// the per-frame split traces. A GP1 reset keeps the power-on video mode,
// the configured screen kind, the tracked buffers and the aged traces.
struct GpuDisplay {
    int32_t interlace_field = 0, reverse_flag = 0;
    int32_t hres1 = 0, hres2 = 0, vres = 0, video_mode = 0, display_depth = 0, vertical_interlace = 0;
    int32_t display_disabled = 1, irq1_flag = 0, dma_direction = 0, lcf = 0;
    int32_t display_area_x = 0, display_area_y = 0;
    int32_t h_display_x1 = 512, h_display_x2 = 3072, v_display_y1 = 16, v_display_y2 = 256;
    uint32_t gpuread_latch = 0;
    uint32_t gpustat_poll_count = 0;
    uint32_t ws_fb_base[4] = {};
    int32_t ws_fb_n = 0;

    // 24-bit display state.
    int32_t d24_upload_x1 = 0, d24_present_hold = 0, d24_present_skip = 0, d24_prev_disp_h = 0;

    SplitTrace split_trace_this = {}, split_trace_last = {};
    int32_t split_recent_display_w = 0, split_recent_display_h = 0;
    uint8_t split_recent_left_age = 255, split_recent_right_age = 255;

    int32_t power_on_video_mode = 0;
    int32_t screen_kind_cfg = 0;
};
extern GpuDisplay disp;
// Back to the state after a GP1 reset.
void display_reset();

// GP0 FIFO.
enum { GP0_IDLE = 0, GP0_COLLECT = 1, GP0_PIXELS = 2, GP0_POLY_FLAT = 3, GP0_POLY_SHADED = 4 };
// The GP0 FIFO's one record: the packet being assembled, the polyline being
// drawn, the two VRAM transfers, and the command counters (statistics: a GP1
// reset keeps them).
struct GpuFifo {
    int32_t gp0_state = GP0_IDLE;
    uint32_t gp0_cmd_buf[16] = {};
    int32_t gp0_words_collected = 0, gp0_words_needed = 0;
    // guest address of the next word and of the packet's first word
    uint32_t gp0_next_source_addr = 0xFFFFFFFFu, gp0_cmd_source_addr = 0xFFFFFFFFu;

    // Polyline.
    int32_t polyline_has_prev = 0;
    uint32_t polyline_semi_trans = 0;
    // 24-bit colours (0xBBGGRR) of the current and previous vertex.
    uint32_t polyline_color = 0, polyline_prev_c = 0;
    int32_t polyline_prev_x = 0, polyline_prev_y = 0;

    // Transfers.
    uint16_t vram_write_x = 0, vram_write_y = 0, vram_write_w = 0, vram_write_h = 0, vram_write_col = 0,
             vram_write_row = 0;
    uint32_t vram_write_remaining = 0;
    uint16_t vram_read_x = 0, vram_read_y = 0, vram_read_w = 0, vram_read_h = 0, vram_read_col = 0,
             vram_read_row = 0;
    uint32_t vram_read_active = 0;

    // Counters.
    uint32_t gp0_opcode_count[256] = {};
    uint64_t gp0_draw_count = 0, gp0_nop_count = 0, gp0_fill_count = 0, gp0_copy_count = 0, gp0_env_count = 0;
};
extern GpuFifo fifo;
// Back to power-on, all but the counters.
void fifo_reset();

extern int32_t g_doff_cnt_this, g_doff_min_this, g_doff_max_this;
extern int32_t g_doff_cnt_last, g_doff_min_last, g_doff_max_last;
// VBlank interrupts raised by the GPUSTAT poll shortcut.
extern uint64_t g_pollhack_vblank_count;

// Shaded-quad capture.
struct ShadedQuadRecord {
    int32_t x[4], y[4];
    uint32_t c[4];
};
extern int32_t sq_cap_armed, sq_cap_count;
extern ShadedQuadRecord sq_cap_buf[32];

// Texture-correction switch and counters.
extern int32_t s_texture_correction_enabled;
extern uint64_t s_texcorr[5];

// 15-bit VRAM colour of a 0xBBGGRR word.
inline uint16_t rgb24_to_15(uint32_t c) {
    return (uint16_t)(((c >> 3) & 0x1F) | (((c >> 11) & 0x1F) << 5) | (((c >> 19) & 0x1F) << 10));
}
inline int32_t sext11(uint32_t v) { return (int32_t)(v << 21) >> 21; }

// FIFO and command execution.
int gp0_command_word_count(uint32_t cmd);
void gp0_execute_command();
// gp0_execute_command by command number: polygons go to their kind's form
// at once, every other command to gp0_execute_command.
using Gp0Exec = void (*)();
struct Gp0ExecTable {
    Gp0Exec of[256];
};
extern Gp0ExecTable gp0_exec_table;
// A run that is one whole polygon packet of its kind, found at the idle
// state, its command word from guest address `source`: the FIFO's notes
// and the packet's execution in one step. One form per kind.
template <bool kTex, bool kQuad, bool kShaded>
void gp0_whole_polygon(const uint32_t* words, uint32_t source);
// 0 takes every packet the general way, through each wide-picture step
// and the widescreen row (the short path's reference); 1 at start.
void gp0_set_fast_path(int on);
// On while mods have texture-packet memory: shaded textured triangles take
// the forms that ask whether a packet is a mod's; off, the forms without.
void gp0_set_mod_packets(int on);
// The whole-run form of a command (gp0_set_mod_packets swaps the triangle's).
void gp0_set_whole_run(uint32_t cmd, void (*run)(const uint32_t* words, uint32_t source));
void gp0_dispatch_command(uint32_t cmd);
void gp0_commit_cpu_to_vram();
void gp0_open_cpu_to_vram();
void gp0_open_vram_to_cpu();
// `plain`: no wide-picture work is pending; the widescreen row is not asked.
void gp0_exec_textured_rect(bool plain = false);
// Vertices of a polygon (three or four) the short path decoded while no
// wide-picture work is pending: a quad handler given them neither decodes
// again nor asks the widescreen row, whose neutral answers would change
// nothing.
struct PlainPolygon {
    int32_t xs[4], ys[4];
};
void gp0_exec_mono_quad(const PlainPolygon* plain = nullptr);
void gp0_exec_textured_quad(const PlainPolygon* plain = nullptr);
void gp0_exec_shaded_quad(const PlainPolygon* plain = nullptr);
void gp0_exec_shaded_textured_quad(const PlainPolygon* plain = nullptr);
[[noreturn]] void gp0_fatal(const char* fmt, uint32_t cmd, uint32_t word);

// Primitive set-up.
int32_t parse_vertex(uint32_t word, int32_t* x, int32_t* y);
// Modulation and blending of a textured primitive.
inline void setup_textured_draw(uint32_t colour, int semi, int raw) {
    gr_set_color_modulation((int)(colour & 0xFF), (int)((colour >> 8) & 0xFF), (int)(colour >> 16), raw);
    gr_set_semi_transparency(semi, semi_transparency);
}
// The precision layer of the geometry coprocessor is not part of this
// build, so no vertex ever carries a recorded depth or sub-pixel position:
// the hints stay cleared and each texture attempt counts by the reason it
// stopped. Every caller has cleared the perspective hint with the sub-pixel
// one first (prepare_precise_triangle, or a gr_packet_ draw, which clears
// them before its draw). Every attempt stops for one of the three reasons,
// so the count of attempts (s_texcorr[0], unused) is the sum of the
// others, taken when read.
// Off is the usual case: its count falls through.
inline void prepare_texture_triangle(int, int, int) {
    if (__builtin_expect(!s_texture_correction_enabled, 1)) {
        ++s_texcorr[2];
        return;
    }
    if (fifo.gp0_cmd_source_addr == 0xFFFFFFFFu) {
        ++s_texcorr[3];
        return;
    }
    ++s_texcorr[4];
}
inline void prepare_precise_triangle(int, int, int, const int32_t*, const int32_t*) { gr_clear_triangle_hints(); }
void draw_area_host_x_bounds(int32_t* left, int32_t* right);
int draw_area_out_bbox(const int32_t* xs, const int32_t* ys, int n);
int draw_area_out_rect(int32_t x, int32_t y, int32_t w, int32_t h);
// The page half-word of a textured polygon becomes the current page.
// Each field masked in its own lane and multiplied up to bit 7 (products
// below 2^16, so a 16-bit multiply keeps them), then all shifted down.
inline void apply_texpage(uint32_t half) {
    const __m128i fields = _mm_and_si128(_mm_set1_epi32((int)half), _mm_setr_epi32(0xF, 0x10, 0x60, 0x180));
    _mm_storeu_si128((__m128i*)&texpage,
                     _mm_srli_epi32(_mm_mullo_epi16(fields, _mm_setr_epi32(128, 8, 4, 1)), 7));
}
uint32_t current_texpage();
// Size limit of a triangle of vertices a, 1, b (x span > 1023 or y span > 511).
int triangle_rejected(const int32_t* xs, const int32_t* ys, int a, int b);

// Display.
void split_trace_note_draw_area();
int display_width();

// Debug histories (filled by the FIFO and GPUREAD).
void history_a0_begin(int x, int y, int w, int h);
void history_a0_word(uint32_t word);
void history_c0_begin(int x, int y, int w, int h);
void history_c0_word(uint32_t word);

}  // namespace gpu
