// The render back-end table's forwarders: back-end choice and fall-back,
// empty optional slots, and the texture-replacement bookkeeping around
// every VRAM change, seen through a recording texture layer and recording
// OpenGL and Vulkan tables, registered as the renderers would.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "gpu/gpu_render.h"
#include "gpu/gpu_vram.h"
#include "gpu/gr_neighbours.h"
#include "gpu/sw_internal.h"
#include "gpu/sw_renderer.h"

namespace {

std::vector<std::string> g_log;
int g_active;
int g_dump;

template <class... T>
void logf(const char* what, T... v) {
    std::string s = what;
    ((s += " " + std::to_string(v)), ...);
    g_log.push_back(s);
}

}  // namespace

// The recording texture-replacement layer.
namespace {
int tex_active(void) { return g_active; }
int tex_dump_enabled(void) { return g_dump; }
void tex_set_vram(uint16_t*) { logf("set_vram"); }
void tex_invalidate(int x, int y, int w, int h) { logf("inval", x, y, w, h); }
void tex_begin_upload(int x, int y, int w, int h) { logf("begin_upload", x, y, w, h); }
void tex_track_upload(int x, int y, int w, int h) { logf("track", x, y, w, h); }
void tex_begin_copy(int sx, int sy, int dx, int dy, int w, int h) {
    logf("begin_copy", sx, sy, dx, dy, w, h, (int)vram[dy * 1024 + dx]);
}
void tex_end_copy(void) { logf("end_copy"); }
void tex_observe_draw(int texpage, int clut_x, int clut_y, const GpuHdTexelBounds* b, uint32_t tw, int semi) {
    logf("observe", texpage, clut_x, clut_y, b->u_min, b->v_min, b->u_max, b->v_max, (int)tw, semi);
}
int tex_no_image(const GpuHdDrawQuery*, GpuHdImage*) { return 0; }
void tex_no_release(GpuHdImage*) {}
void tex_restage(void) {}
const GrTextureHooks kRecordingTextures = {tex_active,       tex_dump_enabled, tex_set_vram,
                                           tex_invalidate,   tex_begin_upload, tex_track_upload,
                                           tex_begin_copy,   tex_end_copy,     tex_observe_draw,
                                           tex_no_image,     tex_no_release,   tex_restage};
}  // namespace

namespace {

// Recording slots layered over the software back end.
void rec_init(uint16_t* v) {
    logf("init");
    sw_renderer_init(v);
}
void rec_copy(int sx, int sy, int dx, int dy, int w, int h) {
    logf("copy");
    sw_copy_rect(sx, sy, dx, dy, w, h);
}
uint16_t rec_read(int x, int y) {
    logf("read", x, y);
    return sw_vram_read(x, y);
}
void rec_flat_rect(int x, int y, int w, int h, uint16_t c) {
    logf("flat_rect", w);
    sw_draw_flat_rect(x, y, w, h, c);
}
void rec_note(int kind, int a0, int a1, int a2, int a3, int a4, int a5) {
    logf("note", kind, a0, a1, a2, a3, a4, a5);
}
void rec_open(int open) { logf("open", open); }
void rec_transfer_in(int x, int y, int w, int h, const uint16_t* src) {
    logf("transfer_in");
    sw_vram_transfer_in(x, y, w, h, src);
}
void rec_dither(int on) { logf("dither", on); }
void rec_textured_tri(const GrTriangle* t) {
    logf("textured_tri");
    sw_textured_triangle(t);
}

RenderBackend make_gl(const char* tag) {
    RenderBackend t = SW_BACKEND;
    t.name = tag;
    t.init = rec_init;
    t.copy_rect = rec_copy;
    t.draw_flat_rect = rec_flat_rect;
    t.hd_texture_note = rec_note;
    t.vram_upload_open = rec_open;
    t.vram_transfer_in = rec_transfer_in;
    t.set_dither = rec_dither;
    t.draw_textured_triangle = rec_textured_tri;
    return t;
}

RenderBackend make_vk() {
    RenderBackend t = SW_BACKEND;
    t.name = "vulkan";
    t.copy_rect = rec_copy;
    t.vram_read = rec_read;
    t.wide_dump_full = nullptr;
    t.wide_feedback_rect = nullptr;
    return t;
}

void rec_precise(int valid, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    logf("precise", valid);
    sw_set_precise_triangle(valid, x0, y0, x1, y1, x2, y2);
}
void rec_perspective(int valid, float q0, float q1, float q2) {
    logf("perspective", valid);
    sw_set_perspective_triangle(valid, q0, q1, q2);
}

// The software back end with its hint slots noted.
RenderBackend make_hints() {
    RenderBackend t = SW_BACKEND;
    t.name = "hints";
    t.set_precise_triangle = rec_precise;
    t.set_perspective_triangle = rec_perspective;
    t.init = rec_init;
    return t;
}

const RenderBackend kGl = make_gl("opengl");
const RenderBackend kGlRt = make_gl("opengl-rt");
const RenderBackend kVk = make_vk();
const RenderBackend kHints = make_hints();

class GrTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_active = 0;
        g_dump = 0;
        gr_register_hardware_backend(GR_BACKEND_OPENGL, nullptr);
        gr_register_hardware_backend(GR_BACKEND_VULKAN, nullptr);
        gr_set_texture_hooks(&kRecordingTextures);
        gr_set_backend(GR_BACKEND_SOFTWARE);
        sw_renderer_set_scale(1);
        gr_init(vram);
        std::fill(vram, vram + 1024 * 512, 0);
        g_log.clear();
    }

    void select(int kind) {
        testing::internal::CaptureStdout();
        gr_set_backend(kind);
        last_stdout_ = testing::internal::GetCapturedStdout();
        g_log.clear();
    }

    std::string last_stdout_;
};

using Log = std::vector<std::string>;

TEST_F(GrTest, BackendChoiceAndFallBack) {
    select(GR_BACKEND_VULKAN);
    EXPECT_EQ(gr_backend(), GR_BACKEND_SOFTWARE);
    EXPECT_EQ(last_stdout_,
              "kelvanite: renderer = vulkan requested but unavailable \xE2\x80\x94 falling back to "
              "software\n");
    select(GR_BACKEND_OPENGL);
    EXPECT_EQ(gr_backend(), GR_BACKEND_SOFTWARE);
    EXPECT_NE(last_stdout_.find("opengl requested but unavailable"), std::string::npos);

    gr_register_hardware_backend(GR_BACKEND_OPENGL, &kGl);
    select(GR_BACKEND_OPENGL);
    EXPECT_EQ(gr_backend(), GR_BACKEND_OPENGL);
    EXPECT_EQ(last_stdout_, "kelvanite: renderer = opengl (opengl)\n");

    // The GL module swaps its tables; a refresh takes the current one.
    gr_register_hardware_backend(GR_BACKEND_OPENGL, &kGlRt);
    gr_refresh_backend();
    gr_init(vram);
    EXPECT_EQ(g_log, (Log{"set_vram", "init"}));

    gr_register_hardware_backend(GR_BACKEND_VULKAN, &kVk);
    select(GR_BACKEND_VULKAN);
    EXPECT_EQ(gr_backend(), GR_BACKEND_VULKAN);
    EXPECT_EQ(last_stdout_, "kelvanite: renderer = vulkan (vulkan)\n");
    select(7);
    EXPECT_EQ(gr_backend(), GR_BACKEND_SOFTWARE);
    EXPECT_EQ(last_stdout_, "");
}

TEST_F(GrTest, OptionalSlots) {
    EXPECT_EQ(gr_set_dither(1), 0);
    EXPECT_EQ(gr_set_depth_triangle(1, 1.0f, 1.0f, 1.0f), 0);
    EXPECT_EQ(gr_vram_upload_set_open(1), 0);
    EXPECT_EQ(gr_wide_supported(), 1);
    EXPECT_EQ(gr_set_precise_triangle(0, 0, 0, 0, 0, 0, 0), 1);

    gr_register_hardware_backend(GR_BACKEND_OPENGL, &kGl);
    select(GR_BACKEND_OPENGL);
    EXPECT_EQ(gr_set_dither(1), 1);
    EXPECT_EQ(gr_vram_upload_set_open(5), 1);
    EXPECT_EQ(g_log, (Log{"dither 1", "open 1"}));
    EXPECT_EQ(gr_wide_supported(), 1);

    gr_register_hardware_backend(GR_BACKEND_VULKAN, &kVk);
    select(GR_BACKEND_VULKAN);
    int w = 0, h = 0;
    uint32_t px = 0;
    EXPECT_EQ(gr_wide_dump_full(&px, 1, &w, &h, 0), 0);
    EXPECT_EQ(gr_wide_feedback_rect(0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, -1), 0);
}

TEST_F(GrTest, CopyBracketsForTheTextureLayer) {
    vram[0] = 5;
    gr_copy_rect(0, 0, 10, 0, 1, 1);
    EXPECT_TRUE(g_log.empty());  // no pack: nothing told

    g_active = 1;
    vram[0] = 6;
    gr_copy_rect(0, 0, 11, 0, 1, 1);
    // The destination still holds its old value when the copy begins.
    EXPECT_EQ(g_log, (Log{"begin_copy 0 0 11 0 1 1 0", "end_copy"}));
    EXPECT_EQ(vram[11], 6);

    gr_register_hardware_backend(GR_BACKEND_OPENGL, &kGlRt);
    select(GR_BACKEND_OPENGL);
    gr_copy_rect(1, 2, 30, 40, 3, 4);
    EXPECT_EQ(g_log, (Log{"note 3 30 40 3 4 1 2", "copy", "note 4 0 0 0 0 0 0"}));

    gr_register_hardware_backend(GR_BACKEND_VULKAN, &kVk);
    select(GR_BACKEND_VULKAN);
    gr_copy_rect(1, 2, 30, 40, 3, 4);
    EXPECT_EQ(g_log, (Log{"read 0 0", "begin_copy 1 2 30 40 3 4 0", "copy", "read 0 0", "end_copy"}));
}

TEST_F(GrTest, DrawsInvalidateTheirBoxInsideTheDrawArea) {
    g_active = 1;
    gr_set_draw_area(10, 10, 20, 20);
    // Coordinates arrive with the drawing offset added: the box is where
    // the pixels land, not shifted by the offset a second time.
    gr_set_draw_offset(5, 5);
    gr_draw_flat_triangle(5, 5, 15, 5, 5, 15, 0x1F);
    gr_draw_flat_rect(5, 5, 0, 5, 0x1F);  // zero width: drawn, nothing invalidated
    gr_draw_line(17, 8, 13, 14, 0x1F);
    gr_draw_flat_rect(21, 12, 4, 4, 0x1F);  // right of the draw area
    EXPECT_EQ(g_log, (Log{"inval 10 10 6 6", "inval 13 10 5 5"}));

    g_log.clear();
    gr_fill_rect(1020, 500, 8, 4, 0);
    gr_vram_write(3, 4, 0);
    const uint16_t px[2] = {1, 2};
    gr_vram_transfer_in(7, 8, 2, 1, px);
    EXPECT_EQ(g_log, (Log{"inval 1020 500 8 4", "inval 3 4 1 1", "track 7 8 2 1"}));

    gr_register_hardware_backend(GR_BACKEND_OPENGL, &kGl);
    select(GR_BACKEND_OPENGL);
    gr_draw_flat_rect(0, 0, 0, 5, 0x1F);
    EXPECT_EQ(g_log, (Log{"flat_rect 0"}));
}

TEST_F(GrTest, UploadBracket) {
    const uint16_t px[2] = {1, 2};
    gr_vram_upload_begin(4, 5, 2, 1);
    gr_vram_upload_commit(4, 5, 2, 1, px);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(vram[5 * 1024 + 5], 2);

    g_active = 1;
    gr_vram_upload_begin(4, 5, 2, 1);
    gr_vram_upload_commit(4, 5, 2, 1, px);
    EXPECT_EQ(g_log, (Log{"begin_upload 4 5 2 1", "track 4 5 2 1"}));

    gr_register_hardware_backend(GR_BACKEND_OPENGL, &kGlRt);
    select(GR_BACKEND_OPENGL);
    g_active = 0;
    gr_vram_upload_begin(4, 5, 2, 1);
    gr_vram_upload_commit(4, 5, 2, 1, px);
    EXPECT_EQ(g_log, (Log{"open 1", "transfer_in", "open 0"}));
    g_log.clear();
    g_active = 1;
    gr_vram_upload_begin(4, 5, 2, 1);
    gr_vram_upload_commit(4, 5, 2, 1, px);
    EXPECT_EQ(g_log, (Log{"open 1", "note 2 4 5 2 1 0 0", "transfer_in", "note 1 4 5 2 1 0 0",
                          "open 0"}));
}

TEST_F(GrTest, DumpingObservesTexelBounds) {
    g_active = 1;
    g_dump = 1;
    gr_set_texture_window(0x1234);
    gr_set_semi_transparency(1, 2);
    auto tri = [] { gr_draw_textured_triangle(0, 0, 0, 0, 16, 0, 16, 0, 0, 16, 0, 16, 64, 480, 8); };
    tri();
    gr_set_perspective_triangle(1, 1.0f, 1.0f, 1.0f);
    tri();
    tri();  // the hint is spent
    gr_set_perspective_triangle(1, 1.0f, 0.0f, 2.0f);  // a zero weight: no hint
    tri();
    gr_set_perspective_triangle(1, 1.0f, 1.0f, 1.0f);
    gr_draw_flat_triangle(0, 0, 1, 0, 0, 1, 0);  // any triangle spends it
    tri();
    // The other winding: negative area, same narrowing.
    gr_draw_textured_triangle(0, 0, 0, 0, 0, 16, 0, 16, 16, 0, 16, 0, 64, 480, 8);
    std::vector<std::string> seen;
    for (const std::string& s : g_log)
        if (s.rfind("observe", 0) == 0) seen.push_back(s);
    const std::string narrowed = "observe 8 64 480 0 0 15 15 4660 1";
    const std::string plain = "observe 8 64 480 0 0 16 16 4660 1";
    EXPECT_EQ(seen, (Log{narrowed, plain, narrowed, narrowed, narrowed, narrowed}));

    g_log.clear();
    gr_set_semi_transparency(0, 0);
    gr_draw_textured_rect(0, 0, 10, 3, 250, 5, 0, 0, 8);
    gr_draw_textured_rect(0, 0, 16, 3, 0, 5, 0, 0, 8);
    gr_draw_textured_rect_scaled(0, 0, 4, 4, 20, 0, 10, 4, 0, 0, 8);  // mirrored texel box
    seen.clear();
    for (const std::string& s : g_log)
        if (s.rfind("observe", 0) == 0) seen.push_back(s);
    EXPECT_EQ(seen, (Log{"observe 8 0 0 0 5 255 7 4660 0", "observe 8 0 0 0 5 15 7 4660 0",
                         "observe 8 0 0 11 0 20 3 4660 0"}));

    // The OpenGL back end observes draws itself.
    gr_register_hardware_backend(GR_BACKEND_OPENGL, &kGl);
    select(GR_BACKEND_OPENGL);
    tri();
    EXPECT_EQ(g_log.front(), "textured_tri");
}

// The software back end spends both hints with every triangle: a clear
// reaches it only while a hint may stand there (after a valid hint, after
// init and after a change of back end). The one call clears both.
TEST_F(GrTest, SoftwareHintsAreClearedWhileOneMayStand) {
    auto hints = [] { return std::vector<int>{sw::g_sw.precise_valid, sw::g_sw.perspective_valid}; };
    auto set = [] {
        gr_set_precise_triangle(1, 0x10000, 0, 0x80000, 0, 0, 0x80000);
        gr_set_perspective_triangle(1, 1.0f, 2.0f, 1.0f);
    };
    using V = std::vector<int>;
    set();
    EXPECT_EQ(hints(), (V{1, 1}));
    gr_set_perspective_triangle(0, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(hints(), (V{1, 0}));
    gr_set_precise_triangle(0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(hints(), (V{0, 0}));
    set();
    gr_draw_flat_rect(0, 0, 4, 4, 0x1F);  // spends nothing
    EXPECT_EQ(hints(), (V{1, 1}));
    gr_clear_triangle_hints();
    EXPECT_EQ(hints(), (V{0, 0}));
    gr_set_precise_triangle(1, 0x10000, 0, 0x80000, 0, 0, 0x80000);
    gr_clear_triangle_hints();  // the sub-pixel hint alone
    EXPECT_EQ(hints(), (V{0, 0}));
    gr_set_perspective_triangle(1, 1.0f, 2.0f, 1.0f);
    gr_clear_triangle_hints();  // the perspective hint alone
    EXPECT_EQ(hints(), (V{0, 0}));
    set();
    gr_draw_textured_triangle(0, 0, 0, 0, 8, 0, 8, 0, 0, 8, 0, 8, 0, 0, 8);  // spends both
    EXPECT_EQ(hints(), (V{0, 0}));
    // Hints the back end holds unknown to this layer: after init, and after
    // a time on another back end.
    gr_init(vram);
    sw_set_precise_triangle(1, 1, 2, 3, 4, 5, 6);
    gr_clear_triangle_hints();
    EXPECT_EQ(hints(), (V{0, 0}));
    gr_draw_flat_triangle(0, 0, 8, 0, 0, 8, 0x1F);  // nothing stands
    gr_register_hardware_backend(GR_BACKEND_VULKAN, &kHints);
    select(GR_BACKEND_VULKAN);
    sw_set_perspective_triangle(1, 1.0f, 2.0f, 1.0f);  // while the software one is not asked
    select(GR_BACKEND_SOFTWARE);
    gr_clear_triangle_hints();
    EXPECT_EQ(hints(), (V{0, 0}));
}

// Every other back end is told every clear, whatever it was told before.
TEST_F(GrTest, OtherBackEndsAreToldEveryHintClear) {
    gr_draw_flat_triangle(0, 0, 8, 0, 0, 8, 0x1F);  // the software one needs no clear now
    gr_register_hardware_backend(GR_BACKEND_VULKAN, &kHints);
    select(GR_BACKEND_VULKAN);
    gr_clear_triangle_hints();
    gr_clear_triangle_hints();
    gr_draw_flat_triangle(0, 0, 8, 0, 0, 8, 0x1F);
    gr_set_precise_triangle(0, 0, 0, 0, 0, 0, 0);
    gr_set_perspective_triangle(0, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(g_log, (Log{"perspective 0", "precise 0", "perspective 0", "precise 0", "precise 0",
                          "perspective 0"}));
}

// The picture: a perspective hint set and cleared before a textured triangle
// leaves it affine, as if no hint had been set.
TEST_F(GrTest, ClearedPerspectiveHintLeavesTheTriangleAffine) {
    for (int i = 0; i < 64; ++i)
        for (int x = 0; x < 64; ++x) vram[(256 + i) * 1024 + 640 + x] = (uint16_t)(0x0421 * ((x ^ i) & 15) + 1);
    auto draw = [] {
        std::fill(vram, vram + 1024 * 64, 0);
        gr_draw_textured_triangle(0, 0, 0, 0, 48, 0, 48, 0, 0, 48, 0, 48, 0, 0, 10 | 16 | 2 << 7);
        return std::vector<uint16_t>(vram, vram + 1024 * 64);
    };
    const std::vector<uint16_t> affine = draw();
    gr_set_perspective_triangle(1, 1.0f, 4.0f, 1.0f);
    const std::vector<uint16_t> hinted = draw();
    EXPECT_NE(hinted, affine);  // the hint shows
    gr_set_perspective_triangle(1, 1.0f, 4.0f, 1.0f);
    gr_set_perspective_triangle(0, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(draw(), affine);
}

// Every call a triangle's set-up and draw make, noted over the software back end.
void pk_semi(int e, int m) { logf("semi", e, m), sw_set_semi_transparency(e, m); }
void pk_mod(int r, int g, int b, int raw) { logf("mod", r, g, b, raw), sw_set_color_modulation(r, g, b, raw); }
void pk_tri(const char* kind, const GrTriangle* t) {
    logf(kind, t->x[0], t->y[0], t->x[1], t->y[1], t->x[2], t->y[2], t->u[0], t->v[2], (int)t->c[0], (int)t->c[2],
         t->clut_x, t->clut_y, t->texpage, t->raw);
}
void pk_flat(const GrTriangle* t) { pk_tri("flat", t), sw_flat_triangle(t); }
void pk_gouraud(const GrTriangle* t) { pk_tri("gouraud", t), sw_gouraud_triangle(t); }
void pk_tex(const GrTriangle* t) { pk_tri("tex", t), sw_textured_triangle(t); }
void pk_shtex(const GrTriangle* t) { pk_tri("shtex", t), sw_shaded_textured_triangle(t); }

RenderBackend make_packet_recorder() {
    RenderBackend t = make_hints();
    t.name = "packet recorder";
    t.set_semi_transparency = pk_semi;
    t.set_color_modulation = pk_mod;
    t.draw_flat_triangle = pk_flat;
    t.draw_gouraud_triangle = pk_gouraud;
    t.draw_textured_triangle = pk_tex;
    t.draw_shaded_textured_triangle = pk_shtex;
    return t;
}
const RenderBackend kPacketRecorder = make_packet_recorder();

// A packet's one call (gr_packet_*) makes the calls of its parts, in their
// order: modulation (textured), semi-transparency, the hints' clear, the
// texture layer's observation, the draw and the invalidation, on every back
// end, with a hint standing or not; the software back end draws the same.
TEST_F(GrTest, PacketDrawsMakeTheCallsOfTheirParts) {
    const GrTriangle t = gr_textured_record(10, 20, 3, 4, 0x102030, 40, 22, 60, 5, 0x405060, 12, 50, 7, 61,
                                            0x708090, 704, 300, 10 | (1 << 5), 1);
    const GrPacketTriangle pt = gr_packet_record(t);
    const GrTriangle flat = gr_flat_record(10, 20, 40, 22, 12, 50, 0x1234);
    for (int i = 0; i < 64; ++i)
        for (int x = 640; x < 720; ++x) vram[(256 + i) * 1024 + x] = (uint16_t)(x * 7 + i * 13);
    // kind 0 flat .. 3 shaded textured; `packet`: the one call, else its parts
    auto draw = [&](int kind, bool packet, int semi, int mode) {
        const uint32_t colour = 0x336699;
        if (packet) {
            if (kind == 0) gr_packet_flat_triangle(&flat, semi, mode);
            if (kind == 1) gr_packet_gouraud_triangle(&t, semi, mode);
            if (kind == 2) gr_packet_textured_triangle(&pt, colour, 1, semi, mode);
            if (kind == 3) gr_packet_shaded_textured_triangle(&pt, semi, mode);
            return;
        }
        if (kind == 2) gr_set_color_modulation(0x99, 0x66, 0x33, 1);
        gr_set_semi_transparency(semi, mode);
        gr_clear_triangle_hints();
        if (kind == 0) gr_flat_triangle(&flat);
        if (kind == 1) gr_gouraud_triangle(&t);
        if (kind == 2) gr_textured_triangle(&t);
        if (kind == 3) gr_shaded_textured_triangle(&t);
    };
    gr_register_hardware_backend(GR_BACKEND_OPENGL, &kPacketRecorder);
    gr_register_hardware_backend(GR_BACKEND_VULKAN, &kPacketRecorder);
    size_t calls = 0;
    for (const int backend : {GR_BACKEND_SOFTWARE, GR_BACKEND_OPENGL, GR_BACKEND_VULKAN}) {
        for (const int pack : {0, 1}) {
            for (const bool hint : {false, true}) {
                for (int kind = 0; kind < 4; ++kind) {
                    auto run = [&](bool packet) {
                        select(backend);
                        g_active = g_dump = pack;
                        std::fill(vram, vram + 1024 * 64, 0);
                        if (hint) gr_set_perspective_triangle(1, 1.0f, 2.0f, 1.0f);
                        g_log.clear();
                        draw(kind, packet, 1, 2);
                        draw(kind, packet, 0, 3);
                        return std::make_pair(g_log, std::vector<uint16_t>(vram, vram + 1024 * 64));
                    };
                    const auto parts = run(false), packet = run(true);
                    const std::string what = "back end " + std::to_string(backend) + ", pack " +
                                             std::to_string(pack) + ", hint " + std::to_string(hint) +
                                             ", kind " + std::to_string(kind);
                    EXPECT_EQ(packet.first, parts.first) << what;
                    EXPECT_EQ(packet.second, parts.second) << what;
                    EXPECT_EQ(sw::g_sw.semi_trans_mode, 3) << what;
                    calls += parts.first.size();
                }
            }
        }
    }
    EXPECT_GT(calls, 150u);  // the recorders and the texture layer saw the calls
}

// With no pack (the neutral texture row) the software back end takes a
// packet's blend with its draw: a run of packets of every kind, their
// blends changing from one to the next and a hint standing before some,
// leaves the picture, the back end's state and the blend the texture layer
// is later told that the separate calls leave.
TEST_F(GrTest, SoftwarePacketsWithNoPackLeaveWhatTheirPartsLeave) {
    gr_set_texture_hooks(nullptr);
    struct Step {
        int kind, semi, mode, hint;  // hint: 1 perspective, 2 sub-pixel
    };
    const Step steps[] = {{3, 1, 1, 0}, {0, 1, 2, 0}, {3, 0, 3, 1}, {1, 1, 0, 0}, {2, 1, 3, 0},
                          {2, 0, 1, 2}, {3, 1, 2, 0}, {0, 0, 0, 0}, {1, 0, 1, 1}, {3, 1, 3, 0}};
    auto run = [&](bool packet) {
        gr_init(vram);
        // the texture page at x 640 and its CLUT at (704, 300) too
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 1024; ++x) vram[y * 1024 + x] = (uint16_t)(x * 5 + y * 11);
        int k = 0;
        for (const Step& s : steps) {
            const int d = 64 * k++;  // a place of its own
            const GrTriangle t = gr_textured_record(10 + d, 20, 3, 4, 0x102030, 60 + d, 24, 60, 5, 0x405060, 14 + d,
                                                    70, 7, 61, 0x708090, 704, 300, 10, k & 1);
            const GrPacketTriangle pt = gr_packet_record(t);
            const GrTriangle flat = gr_flat_record(10 + d, 20, 60 + d, 24, 14 + d, 70, (uint16_t)(0x1234 + k));
            if (s.hint == 1) gr_set_perspective_triangle(1, 1.0f, 2.0f, 1.0f);
            if (s.hint == 2) gr_set_precise_triangle(1, (10 + d) << 16, 20 << 16, (60 + d) << 16, 24 << 16,
                                                     ((14 + d) << 16) + 0x8000, 70 << 16);
            if (packet) {
                if (s.kind == 0) gr_packet_flat_triangle(&flat, s.semi, s.mode);
                if (s.kind == 1) gr_packet_gouraud_triangle(&t, s.semi, s.mode);
                if (s.kind == 2) gr_packet_textured_triangle(&pt, 0x336699, k & 1, s.semi, s.mode);
                if (s.kind == 3) gr_packet_shaded_textured_triangle(&pt, s.semi, s.mode);
                continue;
            }
            if (s.kind == 2) gr_set_color_modulation(0x99, 0x66, 0x33, k & 1);
            gr_set_semi_transparency(s.semi, s.mode);
            gr_clear_triangle_hints();
            if (s.kind == 0) gr_flat_triangle(&flat);
            if (s.kind == 1) gr_gouraud_triangle(&t);
            if (s.kind == 2) gr_textured_triangle(&t);
            if (s.kind == 3) gr_shaded_textured_triangle(&t);
        }
        const std::vector<int> state = {sw::g_sw.semi_trans_enabled, sw::g_sw.semi_trans_mode, sw::g_sw.precise_valid,
                                        sw::g_sw.perspective_valid};
        // the blend the texture layer is told with a later draw
        gr_set_texture_hooks(&kRecordingTextures);
        g_active = g_dump = 1;
        g_log.clear();
        gr_draw_textured_rect(200, 200, 8, 8, 0, 0, 704, 300, 10);
        const Log told = g_log;
        g_active = g_dump = 0;
        gr_set_texture_hooks(nullptr);
        return std::make_tuple(std::vector<uint16_t>(vram, vram + 1024 * 512), state, told);
    };
    const auto parts = run(false), packets = run(true);
    EXPECT_TRUE(std::get<0>(packets) == std::get<0>(parts)) << "picture";
    EXPECT_EQ(std::get<1>(packets), std::get<1>(parts));
    EXPECT_EQ(std::get<2>(packets), std::get<2>(parts));
    ASSERT_FALSE(std::get<2>(parts).empty());
    EXPECT_EQ(std::get<2>(parts)[0].back(), '1');  // the last packet's blend
    gr_set_texture_hooks(&kRecordingTextures);
}

// The software packets' short way is chosen again whenever the texture
// layer's row changes: a pack installed after packets took the short way
// (no pack, hints spent) is told of the next packet of each kind as of its
// parts.
TEST_F(GrTest, APackInstalledBetweenSoftwarePacketsIsToldOfTheNext) {
    const GrTriangle t = gr_textured_record(10, 20, 3, 4, 0x102030, 40, 22, 60, 5, 0x405060, 12, 50, 7, 61,
                                            0x708090, 704, 300, 10, 1);
    const GrPacketTriangle pt = gr_packet_record(t);
    const GrTriangle flat = gr_flat_record(10, 20, 40, 22, 12, 50, 0x1234);
    auto packet = [&](int kind) {
        if (kind == 0) gr_packet_flat_triangle(&flat, 1, 2);
        if (kind == 1) gr_packet_gouraud_triangle(&t, 1, 2);
        if (kind == 2) gr_packet_textured_triangle(&pt, 0x336699, 1, 1, 2);
        if (kind == 3) gr_packet_shaded_textured_triangle(&pt, 1, 2);
    };
    auto parts = [&](int kind) {
        if (kind == 2) gr_set_color_modulation(0x99, 0x66, 0x33, 1);
        gr_set_semi_transparency(1, 2);
        gr_clear_triangle_hints();
        if (kind == 0) gr_flat_triangle(&flat);
        if (kind == 1) gr_gouraud_triangle(&t);
        if (kind == 2) gr_textured_triangle(&t);
        if (kind == 3) gr_shaded_textured_triangle(&t);
    };
    for (int kind = 0; kind < 4; ++kind) {
        gr_set_texture_hooks(nullptr);
        gr_init(vram);
        packet(kind);  // spends the hints set at init
        packet(kind);
        g_active = 1;
        gr_set_texture_hooks(&kRecordingTextures);
        g_log.clear();
        packet(kind);
        const Log told = g_log;
        g_log.clear();
        parts(kind);
        EXPECT_EQ(told, g_log) << "kind " << kind;
        EXPECT_FALSE(g_log.empty()) << "kind " << kind;
    }
    g_active = 0;
}

TEST_F(GrTest, SoftwareNeverDithers) {
    EXPECT_EQ(gr_set_dither(1), 0);
    gr_draw_gouraud_triangle(0, 0, 0x0C0C0C, 8, 0, 0x0C0C0C, 0, 8, 0x0C0C0C);  // 12 -> 1 per channel
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8 - y; ++x) EXPECT_EQ(vram[y * 1024 + x], 0x0421) << x << "," << y;
}

// A textured packet on the native target alone takes a short way; each
// change that adds a target or the filter must end it for the next packet,
// so that packets leave what their parts leave on every target.
TEST_F(GrTest, TexturedPacketsFollowEachChangeOfTheirTargets) {
    gr_set_texture_hooks(nullptr);
    struct Case {
        const char* name;
        void (*change)();
    };
    const Case cases[] = {
        {"filter", [] { sw_set_texture_filter(1, 0); }},
        {"filter asked under authority", [] {
             sw_set_faithful_authority(1);
             sw_set_texture_filter(1, 0);
             sw_set_faithful_authority(0);
         }},
        {"scale", [] { sw_renderer_set_scale(2); }},
        {"scale kept by init", [] {
             sw_renderer_set_scale(2);
             gr_init(vram);
         }},
        {"wide target", [] {
             sw_wide_configure(1100, 38);
             sw_wide_set_target(0);
         }},
    };
    const GrTriangle t = gr_textured_record(10, 20, 3, 4, 0x102030, 40, 22, 60, 5, 0x405060, 12, 50, 7, 61,
                                            0x708090, 704, 300, 10, 0);
    const GrPacketTriangle pt = gr_packet_record(t);
    const GrTriangle away = gr_textured_record(300, 300, 100, 90, 0, 320, 300, 130, 90, 0, 300, 330, 100, 120, 0,
                                               704, 300, 10, 0);
    using Picture = std::vector<uint16_t>;
    auto run = [&](const Case& c, bool packet) {
        gr_init(vram);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 1024; ++x) vram[y * 1024 + x] = (uint16_t)(x * 5 + y * 11);
        // the filter's texel limits left at another triangle's
        sw_set_texture_filter(1, 0);
        gr_textured_triangle(&away);
        sw_set_texture_filter(0, 0);
        // the short way taken first
        gr_packet_textured_triangle(&pt, 0x808080, 0, 0, 0);
        gr_packet_shaded_textured_triangle(&pt, 0, 0);
        c.change();
        if (packet) {
            gr_packet_textured_triangle(&pt, 0x336699, 0, 0, 0);
            gr_packet_shaded_textured_triangle(&pt, 0, 0);
        } else {
            gr_set_color_modulation(0x99, 0x66, 0x33, 0);
            gr_set_semi_transparency(0, 0);
            gr_clear_triangle_hints();
            gr_textured_triangle(&t);
            gr_clear_triangle_hints();
            gr_shaded_textured_triangle(&t);
        }
        Picture native(vram, vram + 1024 * 512), hr, wide;
        if (sw::g_sw.hr) hr.assign(sw::g_sw.hr, sw::g_sw.hr + (size_t)sw::g_sw.hr_w * sw::g_sw.hr_h);
        if (sw::g_wide_cur) wide.assign(sw::g_wide_cur, sw::g_wide_cur + (size_t)sw::g_wide_w * 512);
        sw_wide_disable_target();
        sw_wide_configure(0, 0);
        sw_set_texture_filter(0, 0);
        sw_renderer_set_scale(1);
        return std::make_tuple(native, hr, wide);
    };
    const auto unchanged = run(Case{"none", [] {}}, false);
    for (const Case& c : cases) {
        const auto parts = run(c, false), packets = run(c, true);
        EXPECT_NE(parts, unchanged) << c.name << ": the change shows in the picture";
        EXPECT_TRUE(std::get<0>(packets) == std::get<0>(parts)) << c.name << ": native";
        EXPECT_TRUE(std::get<1>(packets) == std::get<1>(parts)) << c.name << ": high resolution";
        EXPECT_TRUE(std::get<2>(packets) == std::get<2>(parts)) << c.name << ": wide";
    }
    gr_set_texture_hooks(&kRecordingTextures);
}

}  // namespace
