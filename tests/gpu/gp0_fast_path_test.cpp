// The short GP0 path against the general one: random packet streams of
// every primitive family, sent once with the short path allowed and once
// with every packet taken the general way, must leave the same VRAM, the
// same back-end, texture-layer and widescreen-row calls in the same order,
// and the same counters, scene records and census.
#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "core/diag_sink.h"
#include "core/exec_state.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_vram.h"
#include "gpu/gpu_vram_dirty.h"
#include "gpu/gpu_ws_hooks.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/gpu_ws_steps.h"
#include "gpu/ws_bg2d.h"
#include "gpu/ws_engine.h"
#include "gpu/gr_neighbours.h"
#include "gpu/sw_renderer.h"
#include "psx_memory.h"

using namespace gpu;

namespace {

std::vector<std::string> g_calls;

template <class... T>
void note(const char* what, T... v) {
    std::string s = what;
    ((s += " " + std::to_string(v)), ...);
    g_calls.push_back(s);
}

// The software back end with every call that changes state or pixels noted.
void r_semi(int e, int m) { note("semi", e, m), sw_set_semi_transparency(e, m); }
void r_mask(int s, int c) { note("mask", s, c), sw_set_mask_bits(s, c); }
void r_window(uint32_t w) { note("window", w), sw_set_texture_window(w); }
void r_mod(int r, int g, int b, int raw) { note("mod", r, g, b, raw), sw_set_color_modulation(r, g, b, raw); }
void r_precise(int v, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) {
    note("precise", v, a, b, c, d, e, f), sw_set_precise_triangle(v, a, b, c, d, e, f);
}
void r_persp(int v, float a, float b, float c) { note("persp", v, a, b, c), sw_set_perspective_triangle(v, a, b, c); }
void r_fill(int x, int y, int w, int h, uint16_t c) { note("fill", x, y, w, h, c), sw_fill_rect(x, y, w, h, c); }
void r_copy(int a, int b, int c, int d, int w, int h) { note("copy", a, b, c, d, w, h), sw_copy_rect(a, b, c, d, w, h); }
int g_draw_phase = -1;  // the execution phase the last flat triangle was drawn in
void r_flat(const GrTriangle* t) {
    g_draw_phase = g_exec_phase;
    note("flat", t->x[0], t->y[0], t->x[1], t->y[1], t->x[2], t->y[2], t->c[0]);
    sw_flat_triangle(t);
}
void r_gouraud(const GrTriangle* t) {
    note("gouraud", t->x[0], t->y[0], t->c[0], t->x[1], t->y[1], t->c[1], t->x[2], t->y[2], t->c[2]);
    sw_gouraud_triangle(t);
}
void r_tex(const GrTriangle* t) {
    note("tex", t->x[0], t->y[0], t->u[0], t->v[0], t->x[1], t->y[1], t->u[1], t->v[1], t->x[2], t->y[2], t->u[2],
         t->v[2], t->clut_x, t->clut_y, t->texpage);
    sw_textured_triangle(t);
}
void r_shtex(const GrTriangle* t) {
    note("shtex", t->x[0], t->y[0], t->u[0], t->v[0], t->c[0], t->x[1], t->y[1], t->u[1], t->v[1], t->c[1], t->x[2],
         t->y[2], t->u[2], t->v[2], t->c[2], t->clut_x, t->clut_y, t->texpage, t->raw);
    sw_shaded_textured_triangle(t);
}
void r_rect(int x, int y, int w, int h, uint16_t c) { note("rect", x, y, w, h, c), sw_draw_flat_rect(x, y, w, h, c); }
void r_texrect(int x, int y, int w, int h, int u, int v, int cx, int cy, int tp) {
    note("texrect", x, y, w, h, u, v, cx, cy, tp), sw_draw_textured_rect(x, y, w, h, u, v, cx, cy, tp);
}
void r_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int cx, int cy, int tp) {
    note("scaled", x, y, w, h, u0, v0, u1, v1, cx, cy, tp);
    sw_draw_textured_rect_scaled(x, y, w, h, u0, v0, u1, v1, cx, cy, tp);
}
void r_line(int a, int b, int c, int d, uint16_t k) { note("line", a, b, c, d, k), sw_draw_line(a, b, c, d, k); }
void r_shline(int a, int b, uint32_t c0, int c, int d, uint32_t c1) {
    note("shline", a, b, c0, c, d, c1), sw_draw_shaded_line(a, b, c0, c, d, c1);
}
void r_in(int x, int y, int w, int h, const uint16_t* p) { note("upload", x, y, w, h, p[0]), sw_vram_transfer_in(x, y, w, h, p); }
void r_area(int l, int t, int r, int b) { note("area", l, t, r, b), sw_set_draw_area(l, t, r, b); }
void r_offset(int x, int y) { note("offset", x, y), sw_set_draw_offset(x, y); }
void r_view(int on, int s, int l, int r) { note("wide_view", on, s, l, r); }
uint16_t* r_target(int key) { return note("wide_target", key), nullptr; }
void r_untarget() { note("wide_untarget"); }
void r_wclear(int key, int y, int h, uint16_t c) { note("wide_clear", key, y, h, c); }
void r_margins(int key, int y, int h, uint16_t c, int f) { note("wide_margins", key, y, h, c, f); }
void r_feedback(int k, int sx, int sy, int dx, int dy, int w, int h, int r, int g, int b, int raw, int bl) {
    note("wide_feedback", k, sx, sy, dx, dy, w, h, r, g, b, raw, bl);
}

RenderBackend make_recorder() {
    RenderBackend t = SW_BACKEND;
    t.name = "recorder";
    t.set_semi_transparency = r_semi;
    t.set_mask_bits = r_mask;
    t.set_texture_window = r_window;
    t.set_color_modulation = r_mod;
    t.set_precise_triangle = r_precise;
    t.set_perspective_triangle = r_persp;
    t.fill_rect = r_fill;
    t.copy_rect = r_copy;
    t.draw_flat_triangle = r_flat;
    t.draw_gouraud_triangle = r_gouraud;
    t.draw_textured_triangle = r_tex;
    t.draw_shaded_textured_triangle = r_shtex;
    t.draw_flat_rect = r_rect;
    t.draw_textured_rect = r_texrect;
    t.draw_textured_rect_scaled = r_scaled;
    t.draw_line = r_line;
    t.draw_shaded_line = r_shline;
    t.vram_transfer_in = r_in;
    t.set_draw_area = r_area;
    t.set_draw_offset = r_offset;
    t.wide_set_view = r_view;
    t.wide_set_target = r_target;
    t.wide_disable_target = r_untarget;
    t.wide_clear = r_wclear;
    t.wide_clear_margins = r_margins;
    t.wide_feedback_rect = r_feedback;
    return t;
}
const RenderBackend kRecorder = make_recorder();

// A texture pack that is loaded and dumping: every note and observation.
int g_pack_on;
int t_active() { return g_pack_on; }
void t_vram(uint16_t*) {}
void t_invalidate(int x, int y, int w, int h) { note("hd_invalidate", x, y, w, h); }
void t_begin(int x, int y, int w, int h) { note("hd_upload_begin", x, y, w, h); }
void t_track(int x, int y, int w, int h) { note("hd_upload", x, y, w, h); }
void t_copy(int a, int b, int c, int d, int w, int h) { note("hd_copy", a, b, c, d, w, h); }
void t_end() { note("hd_copy_end"); }
void t_observe(int tp, int cx, int cy, const GpuHdTexelBounds* b, uint32_t window, int semi) {
    note("hd_observe", tp, cx, cy, b->u_min, b->v_min, b->u_max, b->v_max, window, semi);
}
int t_no_image(const GpuHdDrawQuery*, GpuHdImage*) { return 0; }
void t_no_release(GpuHdImage*) {}
void t_restage() {}
const GrTextureHooks kPack = {t_active, t_active,  t_vram,   t_invalidate, t_begin,
                              t_track,  t_copy,    t_end,    t_observe,    t_no_image, t_no_release, t_restage};

// A widescreen layer whose answers follow the packet, so that both runs
// are asked the same and answered the same; every question is noted.
uint32_t word0() { return fifo.gp0_cmd_buf[0]; }
int w_native43() { return note("native43"), 0; }
int w_native_scene() { return note("native_scene"), 0; }
int32_t w_offset() { return note("nw_offset"), ws_mode == 2 ? 48 : 0; }
int32_t w_cfg_offset() { return note("nw_cfg_offset"), ws_mode == 2 ? 48 : 0; }
int32_t w_disp_x() { return note("disp_x"), 0; }
int32_t w_disp_w() { return note("disp_w"), 320; }
void w_view(GpuWsView* v) { note("view"), *v = GpuWsView{(int32_t)(word0() & 7) - 3, 16, 24}; }
int w_view_enabled() { return note("view_enabled"), ws_view_manual; }
int w_anchor_ex(int32_t*, int32_t*) { return note("anchor_ex"), (int)(word0() >> 4 & 1); }
int w_tagged() { return note("tagged"), (int)(word0() >> 3 & 1); }
int w_in_backdrop() { return note("in_backdrop"), 0; }
uint32_t w_slot() { return note("slot"), 0; }
void w_evaluate() { note("bdx_evaluate"); }
const GpuWsUiItem* w_item() {
    static const GpuWsUiItem item = {0x1234, 1};
    return note("ui_item", ws_shared_ui_copy), (word0() & 0x20) ? &item : nullptr;
}
const GpuWsScreenTag* w_tag() {
    static const GpuWsScreenTag tag = {160, 24, 0};
    return note("screen_tag"), (word0() & 0x40) ? &tag : nullptr;
}
int w_anchor(int32_t* x) { return note("anchor"), *x = 160, (int)(word0() >> 2 & 1); }
int w_divider(int32_t a, int32_t b, int32_t c, int32_t d, uint32_t k, int s) {
    return note("divider", a, b, c, d, k, s), 0;
}
int w_target(int32_t* x) { return note("target"), x ? *x = 0 : 0, 0; }
int w_layout(int32_t*, int32_t*) { return note("layout"), 0; }
int w_rect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) { return note("ui_rect", *x, *y, *w, *h), 0; }
void w_quad(int32_t* xs, int32_t* ys) { note("ui_quad", xs[0], ys[0]); }
void w_part(int32_t* xs, int32_t* ys) {
    note("ui_part", xs[0], ys[0]);
    if (ws_mode == 1) xs[2] += 2;
}
void w_screen(int32_t* xs) { note("screen_quad", xs[0]); }
void w_stretch(int32_t* xs, int32_t* ys) { note("stretch", xs[0], ys[0]); }
int w_radial(int32_t* xs, int32_t* ys) { return note("radial", xs[0], ys[0]), 0; }
int32_t w_shift(int32_t x, int32_t w) { return note("hud_shift", x, w), ws_mode == 2 ? 5 : 0; }
void w_shift_vertices(int32_t* xs, int n) {
    note("hud_shift_vertices", n);
    for (int k = 0; k < n; ++k) xs[k] += ws_mode == 2 ? 5 : 0;
}
int32_t w_sprite(int32_t*, int32_t*, int32_t, int32_t*) { return note("sprite"), 0; }
void w_reveal(int32_t x, int32_t y, int32_t w, int32_t h, int, int, int, int) { note("reveal", x, y, w, h); }
void w_sync() { note("sync"); }
int w_projective() { return note("projective"), 0; }
int w_keep(const int32_t*, const int32_t*, int a, int b) { return note("keep", a, b), (int)(word0() & 1); }
void w_reset() { note("reset_scene"); }

const GpuWsHooks kLayer = {
    w_native43, w_native_scene, w_offset,  w_cfg_offset, w_disp_x,     w_disp_w,   w_view,   w_view,
    w_view_enabled, w_anchor_ex, w_tagged, w_in_backdrop, w_slot,      w_evaluate, w_item,   w_tag,
    w_anchor,   w_divider,      w_target,  w_target,     w_layout,     w_rect,     w_quad,   w_part,
    w_screen,   w_stretch,      w_radial,  w_shift,      w_shift_vertices, w_sprite, w_reveal, w_sync,
    w_projective, w_keep,       w_reset,
};

// What a run leaves behind.
struct Outcome {
    std::vector<uint16_t> vram;
    std::vector<std::string> calls;
    std::vector<uint32_t> counters;
    std::vector<WsCensusRecord> census;
    std::vector<uint8_t> backdrop, quads;
    std::vector<uint64_t> dirty;
};

void expect_same(const Outcome& fast, const Outcome& general, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(fast.vram, general.vram);
    ASSERT_EQ(fast.calls.size(), general.calls.size());
    for (size_t i = 0; i < fast.calls.size(); ++i) ASSERT_EQ(fast.calls[i], general.calls[i]) << "call " << i;
    EXPECT_EQ(fast.counters, general.counters);
    ASSERT_EQ(fast.census.size(), general.census.size());
    for (size_t i = 0; i < fast.census.size(); ++i)
        ASSERT_EQ(memcmp(&fast.census[i], &general.census[i], sizeof(WsCensusRecord)), 0) << "census " << i;
    EXPECT_EQ(fast.backdrop, general.backdrop);
    EXPECT_EQ(fast.quads, general.quads);
    EXPECT_EQ(fast.dirty, general.dirty);
}

uint32_t xy(int x, int y) { return ((uint32_t)(y & 0x7FF) << 16) | ((uint32_t)x & 0x7FF); }

// One packet stream: every command family the FIFO accepts, most of them
// small drawings in the draw area, some oversized, outside or oddly placed.
std::vector<std::vector<uint32_t>> make_stream(uint32_t seed, int packets) {
    std::mt19937 rng(seed);
    auto any = [&](uint32_t n) { return (uint32_t)(rng() % n); };
    auto coord = [&](int lo, int hi) { return lo + (int)any((uint32_t)(hi - lo + 1)); };
    auto vertex = [&]() {
        const uint32_t kind = any(16);
        if (kind == 0) return xy(coord(-1024, 1023), coord(-1024, 1023));  // often oversized
        if (kind == 1) return xy(coord(-60, 0), coord(-40, 0));             // beyond the left or top
        return xy(coord(0, 400), coord(0, 300));
    };
    auto texword = [&](uint32_t half) { return (half << 16) | (any(256) << 8) | any(256); };
    auto clut = [&]() { return (any(512) << 6) | any(64); };
    auto page = [&]() { return any(0x200) | (any(2) << 11); };
    auto colour = [&]() { return (uint32_t)rng() & 0xFFFFFFu; };
    std::vector<std::vector<uint32_t>> out;
    for (int i = 0; i < packets; ++i) {
        std::vector<uint32_t> p;
        const uint32_t pick = any(100);
        if (pick < 45) {  // polygons, every variant
            const uint32_t cmd = 0x20 + any(32);
            const bool tex = cmd & 0x04, quad = cmd & 0x08, shaded = cmd & 0x10;
            // now and then at most eight columns wide, as the narrow blocks
            // take them, at any column (the blocks' column tests)
            const bool narrow = any(3) == 0;
            const int nx = coord(-8, 1023), ny = coord(0, 300);
            p.push_back(cmd << 24 | colour());
            for (int k = 0; k < (quad ? 4 : 3); ++k) {
                if (k && shaded) p.push_back(colour());
                p.push_back(narrow ? xy(nx + coord(0, 8), ny + coord(0, 24)) : vertex());
                if (tex) p.push_back(texword(k == 0 ? clut() : k == 1 ? page() : any(0x10000)));
            }
        } else if (pick < 55) {  // lines and polylines
            const uint32_t cmd = 0x40 + any(32);
            const bool shaded = cmd & 0x10, poly = cmd & 0x08;
            p.push_back(cmd << 24 | colour());
            const int n = poly ? 2 + (int)any(4) : 2;
            for (int k = 0; k < n; ++k) {
                if (k && shaded) p.push_back(colour());
                p.push_back(vertex());
            }
            if (poly) p.push_back(0x55555555u);
        } else if (pick < 72) {  // rectangles and sprites
            const uint32_t cmd = 0x60 + any(32);
            p.push_back(cmd << 24 | colour());
            p.push_back(vertex());
            if (cmd & 0x04) p.push_back(texword(clut()));
            if ((cmd & 0x18) == 0) p.push_back((uint32_t)coord(0, 80) << 16 | (uint32_t)coord(0, 90));
        } else if (pick < 88) {  // drawing settings
            const uint32_t cmd = 0xE1 + any(6);
            uint32_t w = rng() & 0xFFFFFF;
            if (cmd == 0xE3) w = (uint32_t)coord(0, 64) | (uint32_t)coord(0, 48) << 10;
            if (cmd == 0xE4) w = (uint32_t)coord(300, 1023) | (uint32_t)coord(200, 511) << 10;
            if (cmd == 0xE5) w = ((uint32_t)coord(-40, 60) & 0x7FF) | ((uint32_t)coord(-30, 40) & 0x7FF) << 11;
            if (cmd == 0xE6) w &= any(4) == 0 ? 3u : 0u;  // mask bits now and then
            p.push_back(cmd << 24 | w);
        } else if (pick < 91) {
            p = {0x02000000u | colour(), xy(coord(0, 900), coord(0, 480)), (uint32_t)coord(0, 40) << 16 | (uint32_t)coord(0, 60)};
        } else if (pick < 94) {
            p = {0x80000000u, xy(coord(0, 1000), coord(0, 500)), xy(coord(0, 1000), coord(0, 500)),
                 (uint32_t)coord(1, 30) << 16 | (uint32_t)coord(1, 40)};
        } else if (pick < 97) {  // a small upload with its pixel data
            const uint32_t w = 1 + any(9), h = 1 + any(5);
            p = {0xA0000000u, xy(coord(0, 1020), coord(0, 510)), h << 16 | w};
            for (uint32_t k = 0; k < (w * h + 1) / 2; ++k) p.push_back(rng());
        } else if (pick < 98) {
            p = {0xC0000000u, xy(coord(0, 1000), coord(0, 500)), 0x00020002u};
        } else {
            p = {(any(2) ? 0x00u : 0xE0u) << 24 | colour()};
        }
        out.push_back(p);
    }
    return out;
}

constexpr uint32_t kPackets = 0x80040000u;

// Sends the stream as DMA would, each word with its guest address; every
// tenth packet has none, and the frame moves on now and then.
void send_stream(const std::vector<std::vector<uint32_t>>& stream) {
    uint32_t address = kPackets;
    for (size_t i = 0; i < stream.size(); ++i) {
        if (i % 97 == 0) ++s_frame_count;
        for (const uint32_t w : stream[i]) {
            gpu_set_gp0_source(i % 10 == 9 ? 0xFFFFFFFFu : address);
            gpu_write_gp0(w);
            address += 4;
        }
    }
}

// What the guest and the diagnostics could read of the FIFO between two
// runs of words.
std::vector<uint64_t> g_probes;
void probe() {
    for (const uint64_t v : {(uint64_t)gpu_read_gpustat(), (uint64_t)(uint32_t)fifo.gp0_state,
                             (uint64_t)(uint32_t)fifo.gp0_words_collected, (uint64_t)(uint32_t)fifo.gp0_words_needed,
                             (uint64_t)fifo.gp0_cmd_source_addr, (uint64_t)gpu_get_gp0_source(), g_gpu_gp0_words,
                             (uint64_t)(uint32_t)g_exec_phase, (uint64_t)(uint32_t)g_draw_phase,
                             (uint64_t)fifo.vram_write_remaining, (uint64_t)(uint32_t)fifo.polyline_has_prev})
        g_probes.push_back(v);
}

// The stream of send_stream, cut into runs of 1 to 40 words that start and
// end anywhere in a packet, or of one packet alone (and wherever the
// source address stops following on, or the frame moves on), probed after
// each run. `block`:
// each run as one gpu_write_gp0_words, else word by word.
void send_runs(const std::vector<std::vector<uint32_t>>& stream, bool block, uint32_t seed) {
    struct Word {
        uint32_t word, source;
        bool new_frame;
        size_t packet;  // at a packet's first word, its length
    };
    std::vector<Word> words;
    uint32_t address = kPackets;
    for (size_t i = 0; i < stream.size(); ++i) {
        for (size_t k = 0; k < stream[i].size(); ++k) {
            words.push_back({stream[i][k], i % 10 == 9 ? 0xFFFFFFFFu : address, i % 97 == 0 && k == 0,
                             k == 0 ? stream[i].size() : 0});
            address += 4;
        }
    }
    std::mt19937 rng(seed);
    std::vector<uint32_t> run;
    for (size_t i = 0; i < words.size();) {
        if (words[i].new_frame) ++s_frame_count;
        // one packet alone now and then, as a linked-list node brings it
        const uint32_t pick = rng();
        const size_t want = words[i].packet && pick % 3 == 0 ? words[i].packet : 1 + pick / 3 % 40;
        size_t n = 1;
        while (n < want && i + n < words.size() && !words[i + n].new_frame &&
               words[i + n].source == (words[i].source == 0xFFFFFFFFu ? words[i].source : words[i].source + 4 * n))
            ++n;
        if (block) {
            run.clear();
            for (size_t k = 0; k < n; ++k) run.push_back(words[i + k].word);
            gpu_write_gp0_words(run.data(), (uint32_t)n, words[i].source);
        } else {
            for (size_t k = 0; k < n; ++k) {
                gpu_set_gp0_source(words[i + k].source);
                gpu_write_gp0(words[i + k].word);
            }
        }
        probe();
        i += n;
    }
}

struct Setting {
    const char* name;
    bool layer;          // the noting widescreen row installed
    void (*arm)();       // configuration of the wide picture
    bool roles = false;  // two packets in three marked wide (16-bit x)
};

// Primitive roles for the packets of the stream, current in the frame each
// is sent in.
void mark_wide_packets(const std::vector<std::vector<uint32_t>>& stream) {
    uint32_t address = kPackets;
    for (size_t i = 0; i < stream.size(); ++i) {
        const uint32_t key = psx_gpu_packet_key(address - 4);
        WsPrimitiveRole& e = ws_primitive_roles[(key >> 2) & (WS_ROLE_ENTRIES - 1)];
        e.key = key;
        e.frame = (uint32_t)(s_frame_count + i / 97 + 1);
        e.wide = i % 3 != 0;
        address += 4 * (uint32_t)stream[i].size();
    }
}

class Gp0FastPath : public ::testing::Test {
protected:
    void SetUp() override {
        gr_register_hardware_backend(GR_BACKEND_VULKAN, &kRecorder);
        testing::internal::CaptureStdout();
        gr_set_backend(GR_BACKEND_VULKAN);  // not OpenGL: texture dumping observes draws
        testing::internal::GetCapturedStdout();
        gr_set_texture_hooks(&kPack);
        sw_renderer_set_scale(1);
    }
    void TearDown() override {
        gp0_set_fast_path(1);
        gpu_set_ws_hooks(nullptr);
        gpu_ws_clear_config();
        gr_set_texture_hooks(nullptr);
        gpu_vram_dirty_set_tracking(0);
        gpu_ws_census_set(1);
        s_texture_correction_enabled = 0;
        sq_cap_armed = sq_cap_count = 0;
        gr_set_backend(GR_BACKEND_SOFTWARE);
        gr_register_hardware_backend(GR_BACKEND_VULKAN, nullptr);
    }

    // The stream from one starting state, with the short path allowed or not.
    // `runs`: 0 word by word, else sent by send_runs with that seed, as
    // blocks when `block`.
    static Outcome run(const std::vector<std::vector<uint32_t>>& stream, const Setting& s, bool duties,
                       bool fast, uint32_t runs = 0, bool block = false) {
        gp0_set_fast_path(fast);
        gpu_set_ws_hooks(nullptr);
        gpu_ws_clear_config();
        s_frame_count = 500;
        gpu_init();
        gpu_reset_state(1);
        memset(vram, 0, sizeof(uint16_t) * PSX_VRAM_WIDTH * PSX_VRAM_HEIGHT);
        for (int i = 0; i < PSX_VRAM_WIDTH * PSX_VRAM_HEIGHT; i += 7) vram[i] = (uint16_t)(i * 2654435761u >> 16);
        s_bg_phase_frame = 0xFFFFFFFFu;
        s_bg_phase_over = 0;
        memset(clear_frame, 0, sizeof clear_frame);
        memset(clear_generation, 0, sizeof clear_generation);
        memset(fifo.gp0_opcode_count, 0, sizeof fifo.gp0_opcode_count);
        fifo.gp0_draw_count = fifo.gp0_nop_count = fifo.gp0_fill_count = fifo.gp0_copy_count = fifo.gp0_env_count = 0;
        memset(s_texcorr, 0, sizeof s_texcorr);
        g_pack_on = duties;
        gpu_ws_census_set(duties);
        s_texture_correction_enabled = duties;
        sq_cap_armed = duties;
        sq_cap_count = 0;
        memset(sq_cap_buf, 0, sizeof sq_cap_buf);
        gpu_vram_dirty_set_tracking(duties);
        gpu_vram_dirty_clear();
        if (s.layer) gpu_set_ws_hooks(&kLayer);
        s.arm();
        ws_arm_work();  // the settings were written directly, not by their setters
        if (s.roles) mark_wide_packets(stream);
        gpu_write_gp0(0xE3000000u);
        gpu_write_gp0(0xE4000000u | 639u | (479u << 10));
        g_calls.clear();
        const uint64_t census_first = gpu_ws_census_seq();

        g_probes.clear();
        g_gpu_gp0_words = 0;
        g_draw_phase = -1;
        gpu_write_gp1(0x04000002u);  // DMA towards GP0: GPUSTAT shows the request
        if (runs)
            send_runs(stream, block, runs);
        else
            send_stream(stream);

        Outcome o;
        o.vram.assign(vram, vram + PSX_VRAM_WIDTH * PSX_VRAM_HEIGHT);
        o.calls = g_calls;
        o.counters.assign(fifo.gp0_opcode_count, fifo.gp0_opcode_count + 256);
        for (const uint64_t c : {fifo.gp0_draw_count, fifo.gp0_nop_count, fifo.gp0_fill_count, fifo.gp0_copy_count, fifo.gp0_env_count})
            o.counters.push_back((uint32_t)c);
        for (const uint64_t c : s_texcorr) o.counters.push_back((uint32_t)c);
        for (const int32_t v : {s_bg_phase_over, ws_last_3d_stamp, ws_ovh_count, ws_ovh_prev, ws_last_ovh_stamp,
                                ws_sust_ovh_stamp, (int32_t)s_bg_phase_frame, (int32_t)ws_ovh_frame, texpage_x,
                                texpage_y, semi_transparency, texpage_colors, draw_offset_x, draw_offset_y,
                                draw_area_left, draw_area_right, sq_cap_count, fifo.gp0_state})
            o.counters.push_back((uint32_t)v);
        o.counters.insert(o.counters.end(), clear_frame, clear_frame + 512);
        o.counters.insert(o.counters.end(), clear_generation, clear_generation + 512);
        WsCensusRecord r;
        for (uint64_t i = census_first; gpu_ws_census_record(i, &r); ++i) o.census.push_back(r);
        const uint8_t* bdx = reinterpret_cast<const uint8_t*>(&ws_bdx);
        o.backdrop.assign(bdx, bdx + sizeof ws_bdx);
        const uint8_t* q = reinterpret_cast<const uint8_t*>(sq_cap_buf);
        o.quads.assign(q, q + sizeof sq_cap_buf);
        o.dirty.assign(gpu_vram_dirty_mask(), gpu_vram_dirty_mask() + 8);
        return o;
    }
};

const Setting kSettings[] = {
    {"console", false, [] {}},
    {"layer installed, mode off", true, [] {}},
    {"x-squash 3:4", true, [] { ws_mode = 1, ws_xnum = 3, ws_xden = 4, ws_hud_sprt = 1; }},
    {"native-wide", true, [] { ws_mode = 2; }},
    {"native-wide, wide packets, neutral row", false, [] { ws_mode = 2; }, true},
    {"x-squash, neutral row", false, [] { ws_mode = 1, ws_xnum = 2, ws_xden = 3; }},
    {"manual view", true, [] { ws_view_manual = 1; }},
    {"view camera", false, [] { ws_view_camera_addr = 0x1F800176u; }},
    {"host backdrop area", false, [] { g_bg2d_host_base = 0x80100000u, g_bg2d_host_size = 0x400; }},
    {"split-screen viewport", false, [] { ws_local_viewport_cfg = 1; }},
};

TEST_F(Gp0FastPath, RandomStreamsLeaveWhatTheGeneralPathLeaves) {
    for (const Setting& s : kSettings) {
        for (const bool duties : {false, true}) {
            for (const uint32_t seed : {1u, 2u}) {
                const auto stream = make_stream(seed * 7919u + (duties ? 1 : 0), 1200);
                const Outcome general = run(stream, s, duties, false);
                const Outcome fast = run(stream, s, duties, true);
                expect_same(fast, general,
                            std::string(s.name) + (duties ? ", duties on" : ", duties off") + ", seed " +
                                std::to_string(seed));
                // the stream drew: the comparison is not between two empty runs
                EXPECT_GT(general.calls.size(), 1000u) << s.name;
                if (HasFatalFailure()) return;
            }
        }
    }
}

// Runs of words handed over at once leave what the same words one by one
// leave, and between two runs the guest reads the same GPUSTAT (DMA request
// included) and the FIFO stands where it would: a state change between two
// packets of one run is seen by the next, the dirty rows, the census (with
// each packet's source address) and the counters are the same.
// Each setter of a wide-picture setting re-arms the one word packets test:
// set, packets go the general way; cleared, the short way again. The fast
// path switch keeps its own bit, so clearing a setting under it leaves the
// general way on.
TEST_F(Gp0FastPath, EverySetterArmsTheGeneralWay) {
    struct Case {
        const char* name;
        void (*set)();
        void (*clear)();
    };
    const Case cases[] = {
        {"mode", [] { gpu_ws_configure(16, 9, 0, 0, 2); }, [] { gpu_ws_configure(4, 3, 0, 0, 0); }},
        {"split-screen viewport", [] { gpu_ws_set_netplay_local_viewport(1, 0); },
         [] { gpu_ws_set_netplay_local_viewport(0, 0); }},
        {"view camera", [] { gpu_ws_set_view_anchor(0x1F800176u, 0, 0, 0); },
         [] { gpu_ws_set_view_anchor(0, 0, 0, 0); }},
        {"manual view", [] { gpu_ws_set_manual_view_anchor(1, 5); }, [] { gpu_ws_set_manual_view_anchor(0, 0); }},
        {"host backdrop area", [] { gpu_ws_bg2d_set_host_arena(0x80100000u, 0x400); },
         [] { gpu_ws_bg2d_set_host_arena(0, 0); }},
        {"widescreen row", [] { gpu_set_ws_hooks(&kLayer); }, [] { gpu_set_ws_hooks(nullptr); }},
    };
    gpu_init();
    gpu_ws_clear_config();
    gp0_set_fast_path(0);
    EXPECT_TRUE(ws_work_pending());
    gp0_set_fast_path(1);
    EXPECT_FALSE(ws_work_pending());
    for (const Case& c : cases) {
        gpu_ws_clear_config();
        EXPECT_FALSE(ws_work_pending()) << c.name;
        c.set();
        EXPECT_TRUE(ws_work_pending()) << c.name;
        c.clear();
        EXPECT_FALSE(ws_work_pending()) << c.name;
        // under the fast path switch the setting's clearing keeps the general way
        gp0_set_fast_path(0);
        c.set();
        c.clear();
        EXPECT_TRUE(ws_work_pending()) << c.name;
        gp0_set_fast_path(1);
        EXPECT_FALSE(ws_work_pending()) << c.name;
        // and a setting set under it survives the switch's return
        gp0_set_fast_path(0);
        c.set();
        gp0_set_fast_path(1);
        EXPECT_TRUE(ws_work_pending()) << c.name;
        c.clear();
    }
}

TEST_F(Gp0FastPath, RunsOfWordsLeaveWhatTheirWordsLeave) {
    for (const Setting& s : {kSettings[0], kSettings[3], kSettings[6]}) {
        for (const bool duties : {false, true}) {
            const uint32_t seed = duties ? 17u : 23u;
            const auto stream = make_stream(seed, 1500);
            const Outcome words = run(stream, s, duties, true, seed, false);
            const std::vector<uint64_t> word_probes = g_probes;
            const Outcome runs = run(stream, s, duties, true, seed, true);
            expect_same(runs, words, std::string(s.name) + (duties ? ", duties on" : ", duties off"));
            EXPECT_EQ(g_probes, word_probes) << s.name;
            // runs ended in the middle of packets and uploads
            size_t mid = 0;
            for (size_t i = 1; i < word_probes.size(); i += 11) mid += word_probes[i] != GP0_IDLE;
            EXPECT_GT(mid, 100u) << s.name;
            EXPECT_GT(words.calls.size(), 1000u) << s.name;
            if (HasFatalFailure()) return;
        }
    }
}

// The census record and the scene stamps of a triangle on the short path
// are those of the general path: the census record takes the first vertex
// and the x range before the drawing offset.
TEST_F(Gp0FastPath, TriangleCensusRecordsTheDecodedVertices) {
    const std::vector<std::vector<uint32_t>> stream = {
        {0xE5000000u | 10u | (4u << 11)},
        {0x30102030u, xy(-30, 5), 0x00FF00u, xy(100, -7), 0x0000FFu, xy(40, 60)},
    };
    const Outcome o = run(stream, kSettings[0], true, true);
    ASSERT_EQ(o.census.size(), 1u);
    const WsCensusRecord& r = o.census[0];
    EXPECT_EQ(r.opcode, 0x30);
    EXPECT_EQ(r.x, -30);
    EXPECT_EQ(r.y, 5);
    EXPECT_EQ(r.xmin, -30);
    EXPECT_EQ(r.xmax, 100);
    EXPECT_EQ(r.tagged, 0);
    EXPECT_EQ(ws_last_3d_stamp, (int32_t)s_frame_count);
    EXPECT_EQ(s_bg_phase_over, 1);
    // offset applied to the draw: (-20, 9), (110, -3), (50, 64)
    bool drawn = false;
    for (const std::string& c : o.calls)
        drawn = drawn || c.rfind("gouraud -20 9 ", 0) == 0;
    EXPECT_TRUE(drawn);
}

// A triangle of each kind reaches the back end as one record: every field
// of it as the packet gives it (offset vertices, colours, texels, CLUT, page
// and the raw flag), with the texture layer's observation before a
// textured draw and its invalidation after every draw, on either path.
TEST_F(Gp0FastPath, TriangleRecordsKeepEveryFieldAndDuty) {
    const uint32_t clut = ((300u << 6) | 44u) << 16, page = 10u << 16;
    const std::vector<std::vector<uint32_t>> stream = {
        {0xE5000000u | 10u | (4u << 11)},
        {0x200080FFu, xy(0, 60), xy(9, 60), xy(0, 70)},
        {0x30102030u, xy(0, 80), 0x405060u, xy(11, 80), 0x708090u, xy(0, 92)},
        {0x24808080u, xy(0, 0), clut | 2u << 8 | 1u, xy(20, 0), page | 21u, xy(0, 20), 21u << 8 | 1u},
        {0x37102030u, xy(0, 30), clut | 3u, 0x405060u, xy(20, 30), page | 4u << 8 | 19u, 0x708090u, xy(0, 50),
         17u << 8 | 2u},
    };
    for (const bool fast : {true, false}) {
        const Outcome o = run(stream, kSettings[0], true, fast);
        std::vector<std::string> seen;
        for (const std::string& c : o.calls) {
            if (c.rfind("hd_invalidate", 0) == 0)  // its size: where it lies is the layer's concern
                seen.push_back("hd_invalidate " + c.substr(c.find(' ', c.find(' ', 14) + 1) + 1));
            else if (c.rfind("flat", 0) == 0 || c.rfind("gouraud", 0) == 0 || c.rfind("tex", 0) == 0 ||
                     c.rfind("shtex", 0) == 0 || c.rfind("hd_", 0) == 0)
                seen.push_back(c);
        }
        EXPECT_EQ(seen, (std::vector<std::string>{
                            "flat 10 64 19 64 10 74 " + std::to_string(0x1F | 0x10 << 5),
                            "hd_invalidate 10 11",
                            "gouraud 10 84 1056816 21 84 4214880 10 96 7372944",
                            "hd_invalidate 12 13",
                            "hd_observe 10 704 300 1 0 20 21 0 0",
                            "tex 10 4 1 2 30 4 21 0 10 24 1 21 704 300 10",
                            "hd_invalidate 21 21",
                            "hd_observe 10 704 300 2 0 19 17 0 1",
                            "shtex 10 34 3 0 1056816 30 34 19 4 4214880 10 54 2 17 7372944 704 300 10 1",
                            "hd_invalidate 21 21",
                        }))
            << (fast ? "short path" : "general path");
    }
}

// A packet runs in the GPU's execution phase, which its words before the
// last leave as it was, and the phase before it stands again afterwards.
TEST_F(Gp0FastPath, PacketsRunInTheGpuPhase) {
    for (const bool fast : {true, false}) {
        run({}, kSettings[0], false, fast);
        g_exec_phase = PSX_EXEC_PHASE_COMPILED;
        g_draw_phase = -1;
        const uint32_t words[] = {0x20001234u, xy(10, 10), xy(30, 10), xy(10, 30)};
        for (const uint32_t w : words) {
            gpu_write_gp0(w);
            EXPECT_EQ(g_exec_phase, PSX_EXEC_PHASE_COMPILED);
        }
        EXPECT_EQ(g_draw_phase, PSX_EXEC_PHASE_GPU) << (fast ? "short path" : "general path");
        g_exec_phase = PSX_EXEC_PHASE_NONE;
    }
}

}  // namespace
