// The wide-picture steps of GP0 execution against a fake widescreen row and
// a recording back end over the software one: with the layer off the
// pixels and the forwarder calls are the console's; native-wide letterbox
// bars fill the margins in their colour; X-squash re-anchors HUD
// rectangles; backdrop sprites, shared split-screen items, the overhang
// count and the backdrop columns.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/diag_sink.h"
#include "gpu/gpu_census.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_vram.h"
#include "gpu/gpu_ws_hooks.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/gr_neighbours.h"
#include "gpu/sw_renderer.h"
#include "psx_memory.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::string> g_log;

template <class... T>
void logf(const char* what, T... v) {
    std::string s = what;
    ((s += " " + std::to_string(v)), ...);
    g_log.push_back(s);
}

void rec_flat_rect(int x, int y, int w, int h, uint16_t c) {
    logf("flat_rect", x, y, w, h, (int)c);
    sw_draw_flat_rect(x, y, w, h, c);
}
void rec_textured_rect(int x, int y, int w, int h, int u, int v, int cx, int cy, int tp) {
    logf("textured_rect", x, y, w, h, u, v);
    sw_draw_textured_rect(x, y, w, h, u, v, cx, cy, tp);
}
void rec_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int cx, int cy,
                              int tp) {
    logf("scaled_rect", x, y, w, h, u0, v0, u1, v1);
    sw_draw_textured_rect_scaled(x, y, w, h, u0, v0, u1, v1, cx, cy, tp);
}
void rec_wide_set_view(int on, int shift, int l, int r) { logf("wide_set_view", on, shift, l, r); }
uint16_t* rec_wide_set_target(int key) {
    logf("wide_set_target", key);
    return nullptr;
}
void rec_wide_disable() { logf("wide_disable_target"); }
void rec_wide_clear(int key, int y, int h, uint16_t c) { logf("wide_clear", key, y, h, (int)c); }
void rec_wide_clear_margins(int key, int y, int h, uint16_t c, int flags) {
    logf("wide_clear_margins", key, y, h, (int)c, flags);
}
void rec_wide_feedback(int key, int sx, int sy, int dx, int dy, int w, int h, int r, int g, int b, int raw,
                       int blend) {
    logf("wide_feedback", key, sx, sy, dx, dy, w, h, r, g, b, raw, blend);
}

RenderBackend make_recorder() {
    RenderBackend t = SW_BACKEND;
    t.name = "recorder";
    t.draw_flat_rect = rec_flat_rect;
    t.draw_textured_rect = rec_textured_rect;
    t.draw_textured_rect_scaled = rec_textured_rect_scaled;
    t.wide_set_view = rec_wide_set_view;
    t.wide_set_target = rec_wide_set_target;
    t.wide_disable_target = rec_wide_disable;
    t.wide_clear = rec_wide_clear;
    t.wide_clear_margins = rec_wide_clear_margins;
    t.wide_feedback_rect = rec_wide_feedback;
    return t;
}
const RenderBackend kRecorder = make_recorder();

}  // namespace

namespace {

// What the fake widescreen layer answers; like the real layer it widens
// and moves nothing while ws_mode is 0.
struct Fake {
    int native43 = 0;
    int32_t offset = 64, disp_x = 0, disp_w = 320;
    int tagged = 0;
    uint32_t slot = 0;
    int evaluations = 0;
    GpuWsUiItem item{};
    bool has_item = false;
    GpuWsScreenTag tag{};
    bool has_tag = false;
    int32_t hud_shift = 0;
    std::vector<int> copies_seen;
    int divider = 0;
    int syncs = 0;
};
Fake g_fake;

bool wide() { return ws_mode == 2 && !g_fake.native43; }
int f_native43() { return ws_mode != 0 && g_fake.native43; }
int32_t f_offset() { return wide() ? g_fake.offset : 0; }
int32_t f_cfg_offset() { return ws_mode == 2 ? g_fake.offset : 0; }
int32_t f_disp_x() { return g_fake.disp_x; }
int32_t f_disp_w() { return g_fake.disp_w; }
int f_tagged() { return ws_mode != 0 && g_fake.tagged; }
uint32_t f_slot() { return g_bg2d_host_size ? g_fake.slot : 0; }
void f_evaluate() { ++g_fake.evaluations; }
const GpuWsUiItem* f_item() {
    g_fake.copies_seen.push_back(ws_shared_ui_copy);
    return ws_mode != 0 && g_fake.has_item ? &g_fake.item : nullptr;
}
const GpuWsScreenTag* f_tag() { return ws_mode == 1 && g_fake.has_tag ? &g_fake.tag : nullptr; }
int f_divider(int32_t, int32_t, int32_t, int32_t, uint32_t, int) { return ws_mode == 2 && g_fake.divider; }
int32_t f_hud_shift(int32_t, int32_t) { return wide() ? g_fake.hud_shift : 0; }
void f_hud_shift_vertices(int32_t* xs, int n) {
    for (int k = 0; k < n; ++k) xs[k] += f_hud_shift(xs[k], 0);
}
void f_sync() { ++g_fake.syncs; }

GpuWsHooks make_fake() {
    GpuWsHooks h = *gpu_ws_hooks_neutral();
    h.present_native_43 = f_native43;
    h.nw_offset = f_offset;
    h.nw_configured_offset = f_cfg_offset;
    h.disp_x = f_disp_x;
    h.disp_w = f_disp_w;
    h.prim_is_tagged = f_tagged;
    h.bg2d_host_packet = f_slot;
    h.bdx_evaluate = f_evaluate;
    h.auto_ui_item = f_item;
    h.screen_tag = f_tag;
    h.local_viewport_divider = f_divider;
    h.nw_hud_shift = f_hud_shift;
    h.nw_hud_shift_vertices = f_hud_shift_vertices;
    h.nw_sync_target = f_sync;
    return h;
}
const GpuWsHooks kFake = make_fake();

uint32_t vtx(int x, int y) { return ((uint32_t)(y & 0x7FF) << 16) | ((uint32_t)x & 0x7FF); }
uint32_t wh(int w, int h) { return ((uint32_t)h << 16) | (uint32_t)w; }

constexpr uint32_t kPacket = 0x80010000u;  // guest address of the packets sent

// Sends a packet as DMA would: each word with its guest address.
void send(const std::vector<uint32_t>& words, uint32_t address = kPacket) {
    for (size_t i = 0; i < words.size(); ++i) {
        gpu_set_gp0_source(address + 4 * (uint32_t)i);
        gpu_write_gp0(words[i]);
    }
}

uint64_t vram_hash() {
    uint64_t h = 0x14650FB0739D0383ull;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(vram);
    for (size_t i = 0; i < sizeof vram; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

void tag_screen_mask(const std::vector<uint32_t>& words, uint32_t frame) {
    const uint32_t key = psx_gpu_packet_key(kPacket);
    WsPacketTag& e = ws_screen_mask_tags[(key >> 2) & (WS_TAG_ENTRIES - 1)];
    e.key = key;
    e.frame = frame;
    e.valid = 1;
    e.words = (uint8_t)words.size();
    e.hash = gpu_ws_packet_hash(words.data(), (int)words.size());
}

class GpuWsSteps : public ::testing::Test {
protected:
    void SetUp() override {
        g_fake = Fake{};
        gpu_ws_clear_config();
        gpu_set_ws_hooks(&kFake);
        gpu_set_gl_bank_hooks(nullptr);
        // The recorder stands in for the OpenGL table.
        gr_register_hardware_backend(GR_BACKEND_OPENGL, &kRecorder);
        testing::internal::CaptureStdout();
        gr_set_backend(GR_BACKEND_OPENGL);
        testing::internal::GetCapturedStdout();
        sw_renderer_set_scale(1);
        s_frame_count = 100;
        gpu_init();
        restart();
    }
    // A cleared GPU showing x 0, 320 wide, 240 rows; whole draw area, no offset.
    static void restart() {
        gpu_reset_state(1);
        for (uint32_t w : {0x05000000u, 0x06C60260u, 0x07040010u, 0x08000001u}) gpu_write_gp1(w);
        send({0xE1000000u | 8u | (2u << 7), 0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u});
        g_log.clear();
    }
    void TearDown() override {
        gpu_set_ws_hooks(nullptr);
        gpu_set_gl_bank_hooks(nullptr);
        gpu_ws_clear_config();
        gr_set_backend(GR_BACKEND_SOFTWARE);
        gr_register_hardware_backend(GR_BACKEND_OPENGL, nullptr);
    }

    static std::vector<std::string> matching(const char* prefix) {
        std::vector<std::string> out;
        for (const std::string& s : g_log)
            if (s.rfind(prefix, 0) == 0) out.push_back(s);
        return out;
    }
};

// A scene of every kind of primitive, some reaching past the 4:3 picture.
const std::vector<std::vector<uint32_t>> kScene = {
    {0x02102030u, vtx(0, 300), wh(64, 16)},
    {0x20FF0000u, vtx(-40, 10), vtx(100, 20), vtx(30, 90)},
    {0x2800FF00u, vtx(0, 0), vtx(320, 0), vtx(0, 20), vtx(320, 20)},
    {0x380000FFu, vtx(10, 100), 0x0000FF00u, vtx(60, 100), 0x00FF0000u, vtx(10, 140), 0x00FFFFFFu, vtx(70, 150)},
    {0x2C808080u, vtx(200, 30), 0x00000000u, vtx(232, 30), (8u | (2u << 7)) << 16 | 0x0020u, vtx(200, 62),
     0x00002000u, vtx(232, 62), 0x00002020u},
    {0x40FFFFFFu, vtx(5, 200), vtx(300, 230)},
    {0x60123456u, vtx(280, 180), wh(40, 30)},
    {0x64808080u, vtx(290, 60), 0x00000000u, wh(32, 24)},
    {0x7C808080u, vtx(300, 120), 0x00000404u},
    {0x68FF00FFu, vtx(2, 2)},
};

void draw_scene() {
    for (const auto& p : kScene) send(p);
}

TEST_F(GpuWsSteps, WithTheLayerOffThePixelsAndCallsAreTheConsoles) {
    // Neutral row: the console's picture.
    gpu_set_ws_hooks(nullptr);
    draw_scene();
    const uint64_t console = vram_hash();
    const std::vector<std::string> console_calls = g_log;
    // The fake layer armed with shifts, tags and items, but ws_mode 0.
    gpu_set_ws_hooks(&kFake);
    restart();
    g_fake.hud_shift = 12;
    g_fake.tagged = 1;
    g_fake.has_item = true;
    g_fake.has_tag = true;
    g_fake.tag = GpuWsScreenTag{160, 8, 0};
    tag_screen_mask(kScene[2], 100);
    draw_scene();
    EXPECT_EQ(vram_hash(), console);
    EXPECT_EQ(g_log, console_calls);
    EXPECT_TRUE(matching("wide_").empty());
    EXPECT_EQ(g_fake.evaluations, 0);
}

TEST_F(GpuWsSteps, LetterboxBarsFillTheMarginsInTheirColour) {
    struct Case {
        const char* what;
        int x0, y0, x1, y1;                    // the bar's corners
        std::vector<std::string> margins;      // flat rectangles besides the bar's own
    };
    const std::vector<Case> cases = {
        {"top bar", 0, 0, 320, 20, {"flat_rect -64 0 64 20 992", "flat_rect 320 0 64 20 992"}},
        {"bottom bar", 0, 220, 320, 240, {"flat_rect -64 220 64 20 992", "flat_rect 320 220 64 20 992"}},
        {"bar wider than the margin", -80, 0, 400, 20, {}},
        {"right pillar", 300, 0, 320, 240, {"flat_rect 320 0 64 240 992"}},
        {"left pillar", 0, 0, 20, 240, {"flat_rect -64 0 64 240 992"}},
        {"not touching an edge", 0, 100, 320, 120, {}},
    };
    ws_mode = 2;
    for (const Case& c : cases) {
        const std::vector<uint32_t> bar = {0x2800FF00u, vtx(c.x0, c.y0), vtx(c.x1, c.y0), vtx(c.x0, c.y1),
                                           vtx(c.x1, c.y1)};
        tag_screen_mask(bar, 99);
        g_log.clear();
        send(bar);
        std::vector<std::string> rects = matching("flat_rect");
        EXPECT_EQ(rects, c.margins) << c.what;
    }
}

TEST_F(GpuWsSteps, OnlyACurrentTagOfTheSamePacketMakesABar) {
    const std::vector<uint32_t> bar = {0x2800FF00u, vtx(0, 0), vtx(320, 0), vtx(0, 20), vtx(320, 20)};
    ws_mode = 2;
    struct Case {
        const char* what;
        uint32_t frame;
        uint32_t changed_word;
        int native43;
        size_t margins;
    };
    const std::vector<Case> cases = {
        {"current", 98, 0, 0, 2},
        {"three frames old", 97, 0, 0, 0},
        {"another packet at the address", 100, 0x2800FF01u, 0, 0},
        {"scene shown at 4:3", 100, 0, 1, 0},
    };
    for (const Case& c : cases) {
        tag_screen_mask(bar, c.frame);
        std::vector<uint32_t> sent = bar;
        if (c.changed_word) sent[0] = c.changed_word;
        g_fake.native43 = c.native43;
        g_log.clear();
        send(sent);
        EXPECT_EQ(matching("flat_rect").size(), c.margins) << c.what;
    }
}

TEST_F(GpuWsSteps, HudSpritesAreSquashedAboutTheirNearestEdge) {
    // X-squash 3:4 of a 32 x 24 HUD rectangle in a 320-wide display:
    // 6x + 96 < 640 keeps the left edge, up to 1280 the centre, else the
    // right edge.
    ws_mode = 1;
    ws_xnum = 3;
    ws_xden = 4;
    ws_hud_sprt = 1;
    const struct {
        int x;
        const char* drawn;
    } cases[] = {
        {10, "scaled_rect 8 60 24 24 0 0 32 24"},
        {144, "scaled_rect 148 60 24 24 0 0 32 24"},
        {280, "scaled_rect 290 60 24 24 0 0 32 24"},
    };
    for (const auto& c : cases) {
        g_log.clear();
        send({0x64808080u, vtx(c.x, 60), 0x00000000u, wh(32, 24)});
        EXPECT_EQ(matching("scaled_rect"), std::vector<std::string>{c.drawn}) << "x " << c.x;
    }
    // Without the HUD-sprite rule or at 4:3 it stays as the console draws it.
    ws_hud_sprt = 0;
    g_log.clear();
    send({0x64808080u, vtx(280, 60), 0x00000000u, wh(32, 24)});
    EXPECT_EQ(matching("textured_rect"), std::vector<std::string>{"textured_rect 280 60 32 24 0 0"});
}

TEST_F(GpuWsSteps, ScreenTagsSquashFlatRectanglesAndTileRepeatedOnes) {
    ws_mode = 1;
    ws_xnum = 3;
    ws_xden = 4;
    g_fake.has_tag = true;
    g_fake.tag = GpuWsScreenTag{160, 0, 0};
    send({0x60123456u, vtx(0, 10), wh(40, 8)});
    EXPECT_EQ(matching("flat_rect"), std::vector<std::string>{"flat_rect 40 10 30 8 2250"});
    // A tiled rectangle: step 32 over the display mapped back through the
    // squash (L -53, R 373): tiles at -64 .. 352, each squashed to 24.
    g_fake.tag = GpuWsScreenTag{160, 32, 0};
    g_log.clear();
    send({0x64808080u, vtx(0, 100), 0x00000000u, wh(32, 16)});
    const std::vector<std::string> tiles = matching("scaled_rect");
    ASSERT_EQ(tiles.size(), 14u);
    EXPECT_EQ(tiles.front(), "scaled_rect -8 100 24 16 0 0 32 16");
    EXPECT_EQ(tiles.back(), "scaled_rect 304 100 24 16 0 0 32 16");
    // More than 129 tiles: the rectangle is drawn once, the normal way.
    g_fake.tag = GpuWsScreenTag{160, 2, 0};
    g_log.clear();
    send({0x64808080u, vtx(0, 100), 0x00000000u, wh(32, 16)});
    EXPECT_EQ(matching("scaled_rect").size() + matching("textured_rect").size(), 1u);
}

TEST_F(GpuWsSteps, HostBackdropSpritesKeepTheirPlaceAndMayBeMirrored) {
    const uint32_t slot = 0x80020000u;
    uint32_t words[8] = {0, 0x7C808080u, vtx(100, 50), 0x00000810u, 0, 0, 0, 0x58364247u | 0x80000000u};
    memcpy(g_psx_ram + (slot & 0x1FFFFF), words, sizeof words);
    g_bg2d_host_base = slot;
    g_bg2d_host_size = 32;
    g_fake.slot = slot;
    g_fake.hud_shift = 40;
    ws_mode = 2;
    send({0x7C808080u, vtx(100, 50), 0x00000810u}, slot + 4);
    EXPECT_EQ(matching("scaled_rect"), std::vector<std::string>{"scaled_rect 100 50 16 16 31 8 15 24"});
    // A sprite announcing a bank is drawn only when the OpenGL banks take it.
    words[7] = 0x58364248u;
    words[4] = 0x00050000u;
    memcpy(g_psx_ram + (slot & 0x1FFFFF), words, sizeof words);
    g_log.clear();
    send({0x7C808080u, vtx(100, 50), 0x00000810u}, slot + 4);
    EXPECT_TRUE(matching("textured_rect").empty());
    EXPECT_TRUE(matching("scaled_rect").empty());
}

TEST_F(GpuWsSteps, SharedSplitScreenItemsAreDrawnOncePerHalf) {
    ws_mode = 1;
    ws_local_viewport_cfg = 1;
    gpu::disp.split_recent_left_age = gpu::disp.split_recent_right_age = 0;
    g_fake.has_item = true;
    g_fake.item = GpuWsUiItem{0x1234, 1};
    ws_ui_prepass[0] = WsUiPrepassItem{0x1234, 1};
    ws_ui_prepass_count = 1;
    send({0x60123456u, vtx(0, 10), wh(40, 8)});
    EXPECT_EQ(matching("flat_rect").size(), 2u);
    EXPECT_EQ(g_fake.copies_seen, (std::vector<int>{-1}));
    EXPECT_EQ(ws_shared_ui_copy, -1);
    // Not shared, or a split screen that stopped showing: once.
    ws_ui_prepass[0].shared = 0;
    g_log.clear();
    send({0x60123456u, vtx(0, 10), wh(40, 8)});
    EXPECT_EQ(matching("flat_rect").size(), 1u);
    ws_ui_prepass[0].shared = 1;
    gpu::disp.split_recent_right_age = 9;
    g_log.clear();
    send({0x60123456u, vtx(0, 10), wh(40, 8)});
    EXPECT_EQ(matching("flat_rect").size(), 1u);
}

TEST_F(GpuWsSteps, OverhangingPolygonsStampTheFrameAfterThreeOfThem) {
    const std::vector<uint32_t> past_left = {0x20FF0000u, vtx(-40, 10), vtx(100, 20), vtx(30, 90)};
    for (int k = 0; k < 3; ++k) send(past_left);
    EXPECT_EQ(ws_ovh_count, 3);
    EXPECT_NE(ws_last_ovh_stamp, 100);
    send(past_left);
    EXPECT_EQ(ws_last_ovh_stamp, 100);
    EXPECT_NE(ws_sust_ovh_stamp, 100);
    s_frame_count = 101;
    for (int k = 0; k < 4; ++k) send(past_left);
    EXPECT_EQ(ws_ovh_prev, 4);
    EXPECT_EQ(ws_sust_ovh_stamp, 101);
    // Tagged polygons and ones inside the picture do not count.
    s_frame_count = 102;
    ws_mode = 1;
    g_fake.tagged = 1;
    send(past_left);
    g_fake.tagged = 0;
    send({0x20FF0000u, vtx(-20, 10), vtx(100, 20), vtx(340, 90)});
    EXPECT_EQ(ws_ovh_frame, 101u);
    // A GPU reset forgets the count.
    gpu_reset_state(0);
    EXPECT_EQ(ws_ovh_count, 0);
    EXPECT_EQ(ws_last_ovh_stamp, 102 - 1000);
}

TEST_F(GpuWsSteps, BackdropColumnsCollectSpritesUntilTheFirstPolygon) {
    ws_mode = 2;
    send({0x7C808080u, vtx(0, 0), 0x00000000u});
    // Margin 64 on 320: origin -64, 56 columns; 240 rows in bands of 8.
    EXPECT_EQ(ws_bdx.origin, -64);
    EXPECT_EQ(ws_bdx.columns, 56);
    EXPECT_EQ(ws_bdx.band_rows, 8);
    EXPECT_EQ(ws_bdx.bands, 30);
    EXPECT_EQ(ws_bdx.rects, 1);
    for (int c = 0; c < 56; ++c) EXPECT_EQ(ws_bdx.mask[c], c == 8 || c == 9 ? 3u : 0u) << "column " << c;
    send({0x20FF0000u, vtx(0, 10), vtx(100, 20), vtx(30, 90)});
    EXPECT_EQ(ws_bdx.collecting, 0u);
    EXPECT_EQ(g_fake.evaluations, 1);
    send({0x7C808080u, vtx(100, 100), 0x00000000u});
    EXPECT_EQ(ws_bdx.rects, 1);
    // The next frame restarts the record.
    s_frame_count = 101;
    send({0x74808080u, vtx(-64, 0), 0x00000000u});
    EXPECT_EQ(ws_bdx.rects, 1);
    EXPECT_EQ(ws_bdx.mask[0], 1u);
    EXPECT_EQ(ws_bdx.mask[8], 0u);
}

TEST_F(GpuWsSteps, FillsOfADisplayBufferClearItsWideSurface) {
    ws_mode = 2;
    send({0x02102030u, vtx(0, 16), wh(320, 200)});
    EXPECT_EQ(matching("wide_clear"), std::vector<std::string>{"wide_clear 0 16 200 2182"});
    g_log.clear();
    send({0x02102030u, vtx(512, 16), wh(320, 200)});
    EXPECT_TRUE(matching("wide_clear").empty());
}

TEST_F(GpuWsSteps, SplitScreenDividersAreDrawnOutsideTheWideSurface) {
    ws_mode = 2;
    g_fake.divider = 1;
    g_fake.hud_shift = 30;
    g_fake.syncs = 0;
    send({0x60000000u, vtx(159, 0), wh(2, 240)});
    EXPECT_EQ(g_log, (std::vector<std::string>{"wide_disable_target", "flat_rect 159 0 2 240 0"}));
    EXPECT_EQ(g_fake.syncs, 1);
}

TEST_F(GpuWsSteps, ViewsAreSentPerPacketAndMarginsClearedOncePerFrame) {
    ws_mode = 2;
    ws_view_manual = 1;
    GpuWsHooks row = kFake;
    row.view_enabled = [] { return 1; };
    row.view_current = [](GpuWsView* v) { *v = GpuWsView{0, 32, 32}; };
    row.view_packet = [](GpuWsView* v) { *v = GpuWsView{5, 32, 32}; };
    gpu_set_ws_hooks(&row);
    send({0x60123456u, vtx(0, 10), wh(40, 8)});
    send({0x60123456u, vtx(0, 30), wh(40, 8)});
    EXPECT_EQ(matching("wide_clear_margins"), std::vector<std::string>{"wide_clear_margins 0 0 512 0 3"});
    EXPECT_EQ(matching("wide_set_view"),
              (std::vector<std::string>{"wide_set_view 1 5 32 32", "wide_set_view 1 5 32 32"}));
    // Packets of the left-HUD range get no view.
    ws_nw_left_hud_packet_lo = kPacket & 0x1FFFFFFF;
    ws_nw_left_hud_packet_hi = ws_nw_left_hud_packet_lo + 0x100;
    g_log.clear();
    send({0x60123456u, vtx(0, 30), wh(40, 8)});
    EXPECT_EQ(matching("wide_set_view"), std::vector<std::string>{"wide_set_view 1 0 0 0"});
    gpu_set_ws_hooks(&kFake);
}

TEST_F(GpuWsSteps, TaggedRectanglesClearAndFeedTheMargins) {
    // A full-width feedback rectangle reading the displayed buffer at x 0
    // (page 0, 15-bit) into a draw area of exactly 320 pixels.
    ws_mode = 2;
    send({0xE1000000u | (2u << 7), 0xE3000000u, 0xE4000000u | 319u | (239u << 10)});
    const std::vector<uint32_t> rect = {0x64808080u, vtx(0, 0), 0x00000000u, wh(320, 240)};
    const uint32_t phys = kPacket & 0x1FFFFFFFu;
    WsPacketTag& reveal = ws_reveal_clear_tags[(phys >> 2) & (WS_TAG_ENTRIES - 1)];
    reveal = WsPacketTag{phys, 100, 1, 4, gpu_ws_packet_hash(rect.data(), 4)};
    WsFeedbackTag& feedback = ws_feedback_rect_tags[(phys >> 2) & (WS_FEEDBACK_ENTRIES - 1)];
    feedback = WsFeedbackTag{phys, 100, 1, 1, 4, gpu_ws_packet_hash(rect.data(), 4)};
    g_log.clear();
    send(rect);
    EXPECT_EQ(matching("wide_clear_margins"), std::vector<std::string>{"wide_clear_margins 0 0 240 0 3"});
    EXPECT_EQ(matching("wide_feedback"),
              (std::vector<std::string>{"wide_feedback 0 -64 0 -64 0 64 240 128 128 128 0 -1",
                                        "wide_feedback 0 320 0 320 0 64 240 128 128 128 0 -1"}));
    // A disabled feedback tag or a 4-bit page copies nothing.
    feedback.enabled = 0;
    g_log.clear();
    send(rect);
    EXPECT_TRUE(matching("wide_feedback").empty());
    EXPECT_EQ(matching("wide_clear_margins").size(), 1u);
}

TEST_F(GpuWsSteps, ARenderPassLeavesTagsAndTheSceneDecisionAsTheyWere) {
    const std::vector<uint32_t> past_left = {0x20FF0000u, vtx(-40, 10), vtx(100, 20), vtx(30, 90)};
    ws_mode = 2;
    send(past_left);
    ws_primitive_roles[7] = WsPrimitiveRole{0x1C, 100, 1, 0};
    ws_ui_prepass_count = 1;
    const WsBackdropColumns bdx = ws_bdx;
    const uint64_t before = gpu_pass_state_hash();
    ASSERT_EQ(gpu_pass_checkpoint_save(), 1);
    for (int k = 0; k < 5; ++k) send(past_left);
    send({0x7C808080u, vtx(0, 0), 0x00000000u});
    ws_primitive_roles[7].wide = 0;
    ws_ui_prepass_count = 3;
    ASSERT_EQ(gpu_pass_checkpoint_restore(), 1);
    EXPECT_EQ(gpu_pass_state_hash(), before);
    EXPECT_EQ(ws_ovh_count, 1);
    EXPECT_EQ(ws_last_ovh_stamp, 100 - 1000);
    EXPECT_EQ(ws_primitive_roles[7].wide, 1);
    EXPECT_EQ(ws_ui_prepass_count, 1);
    EXPECT_EQ(memcmp(&ws_bdx, &bdx, sizeof bdx), 0);
    EXPECT_EQ(gpu_pass_checkpoint_restore(), 0);
}

TEST_F(GpuWsSteps, TheCensusRecordsDrawingCommandsAndDumpsAFrameRange) {
    gpu_ws_census_set(1);
    // Frames of their own: earlier tests of this program were recorded too.
    s_frame_count = 5000;
    const uint64_t seq = gpu_ws_census_seq();
    // the camera half-words of the scratchpad, little-endian and signed
    uint8_t* pad = memory_get_scratchpad_ptr();
    const uint8_t cam[4] = {0x9C, 0xFF, 0x34, 0x12};
    pad[0x176] = cam[0], pad[0x177] = cam[1], pad[0x186] = cam[2], pad[0x187] = cam[3];
    send({0x20FF0000u, vtx(-40, 10), vtx(100, 20), vtx(30, 90)});
    pad[0x176] = pad[0x177] = pad[0x186] = pad[0x187] = 0;
    s_frame_count = 5001;
    send({0x60123456u, vtx(7, 9), wh(40, 8)});
    send({0xE5000000u});  // not a drawing command
    ASSERT_EQ(gpu_ws_census_seq(), seq + 2);
    psxtest::TempDir dir("census");
    const std::string path = (dir.path() / "census.csv").string();
    ASSERT_EQ(gpu_ws_census_dump(5001, 5001, path.c_str()), 1);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "frame,src_addr,cam_x,cam_y,x,y,xmin,xmax,base_x,opcode,tagged\n"
              "5001,0x80010000,0,0,7,9,7,7,0,0x60,0\n");
    WsCensusRecord r;
    ASSERT_TRUE(gpu_ws_census_record(seq, &r));
    EXPECT_EQ(r.frame, 5000u);
    EXPECT_EQ(r.opcode, 0x20);
    EXPECT_EQ(r.xmin, -40);
    EXPECT_EQ(r.xmax, 100);
    EXPECT_EQ(r.cam_x, -100);
    EXPECT_EQ(r.cam_y, 0x1234);
    EXPECT_FALSE(gpu_ws_census_record(seq + 2, &r));
    EXPECT_EQ(gpu_ws_census_dump(0, 200, (dir.path() / "missing" / "c.csv").string().c_str()), -1);
    // Off: nothing more is recorded.
    gpu_ws_census_set(0);
    send({0x60123456u, vtx(7, 9), wh(40, 8)});
    EXPECT_EQ(gpu_ws_census_seq(), seq + 2);
    gpu_ws_census_set(1);
}

// A record keeps the packet's whole opcode and its tag, plain or tagged.
TEST_F(GpuWsSteps, ACensusRecordKeepsItsOpcodeAndTag) {
    gpu_ws_census_set(1);
    const uint64_t seq = gpu_ws_census_seq();
    send({0x23FF0000u, vtx(-40, 10), vtx(100, 20), vtx(30, 90)});
    ws_mode = 1;
    g_fake.tagged = 1;
    send({0x32FF0000u, vtx(-40, 10), 0x00FF00u, vtx(100, 20), 0x0000FFu, vtx(30, 90)});
    const uint64_t kept = std::min<uint64_t>(gpu_ws_census_seq(), WS_CENSUS_RECORDS);
    ASSERT_EQ(gpu_ws_census_seq(), seq + 2);
    WsCensusRecord r;
    ASSERT_TRUE(gpu_ws_census_record(kept - 2, &r));
    EXPECT_EQ(r.opcode, 0x23);
    EXPECT_EQ(r.tagged, 0);
    ASSERT_TRUE(gpu_ws_census_record(kept - 1, &r));
    EXPECT_EQ(r.opcode, 0x32);
    EXPECT_EQ(r.tagged, 1);
}

// The ring wraps after its last record, and a census switched off and on
// again goes on where it stopped.
TEST_F(GpuWsSteps, TheCensusRingWrapsAndResumesWhereItStopped) {
    gpu_ws_census_set(1);
    send({0x60000000u, vtx(1, 1), wh(4, 4)});  // the ring is made
    const uint64_t seq = gpu_ws_census_seq();
    gpu_ws_census_set(0);
    gpu::census_seq = WS_CENSUS_RECORDS - 1;  // as if that many were made
    send({0x60000000u, vtx(2, 1), wh(4, 4)});  // off: not recorded
    gpu_ws_census_set(1);
    for (int x = 3; x < 6; ++x) send({0x60000000u, vtx(x, 1), wh(4, 4)});
    EXPECT_EQ(gpu_ws_census_seq(), (uint64_t)WS_CENSUS_RECORDS + 2);
    EXPECT_EQ(gpu::census_ring[WS_CENSUS_RECORDS - 1].x, 3);
    EXPECT_EQ(gpu::census_ring[0].x, 4);
    EXPECT_EQ(gpu::census_ring[1].x, 5);
    WsCensusRecord r;
    ASSERT_TRUE(gpu_ws_census_record(WS_CENSUS_RECORDS - 1, &r));  // the newest kept
    EXPECT_EQ(r.x, 5);
    EXPECT_FALSE(gpu_ws_census_record(WS_CENSUS_RECORDS, &r));
    gpu_ws_census_set(0);
    gpu::census_seq = seq;
    gpu_ws_census_set(1);
    send({0x60000000u, vtx(6, 1), wh(4, 4)});
    EXPECT_EQ(gpu::census_ring[seq].x, 6);
}

TEST_F(GpuWsSteps, ANativeWideSurfaceWidensTheDrawArea) {
    // Draw area 0..319 at the displayed buffer, margin 64: x from -64 to 383.
    send({0xE4000000u | 319u | (239u << 10)});
    const struct {
        int mode, x;
        bool drawn;
    } cases[] = {{2, -64, true}, {2, -65, false}, {2, 383, true}, {2, 384, false}, {0, -1, false}, {0, 320, false}};
    for (const auto& c : cases) {
        ws_mode = c.mode;
        g_log.clear();
        send({0x60123456u, vtx(c.x, 10), wh(1, 1)});
        EXPECT_EQ(matching("flat_rect").size(), c.drawn ? 1u : 0u) << "mode " << c.mode << " x " << c.x;
    }
    // Another draw area is not a wide surface.
    ws_mode = 2;
    send({0xE3000000u | 512u, 0xE4000000u | 831u | (239u << 10)});
    g_log.clear();
    send({0x60123456u, vtx(-1, 10), wh(1, 1)});
    EXPECT_TRUE(matching("flat_rect").empty());
}

TEST_F(GpuWsSteps, PacketsMarkedWideCarrySixteenBitX) {
    // x word 0x0400: -1024 in the console's 11 bits, 1024 in 16; offset -100.
    send({0xE5000000u | (uint32_t)(-100 & 0x7FF)});
    const uint32_t key = psx_gpu_packet_key(kPacket - 4);
    WsPrimitiveRole& role = ws_primitive_roles[(key >> 2) & (WS_ROLE_ENTRIES - 1)];
    const struct {
        const char* what;
        int mode;
        uint32_t frame;
        uint8_t wide;
        bool drawn;
    } cases[] = {
        {"marked wide", 2, 100, 1, true},
        {"marked narrow", 2, 100, 0, false},
        {"stale mark", 2, 97, 1, false},
        {"not native-wide", 1, 100, 1, false},
    };
    for (const auto& c : cases) {
        ws_mode = c.mode;
        role = WsPrimitiveRole{key, c.frame, c.wide, 0};
        g_log.clear();
        send({0x60123456u, 0x000A0400u, wh(8, 8)});
        EXPECT_EQ(matching("flat_rect"),
                  c.drawn ? std::vector<std::string>{"flat_rect 924 10 8 8 2250"} : std::vector<std::string>{})
            << c.what;
    }
}

TEST_F(GpuWsSteps, TexturedPolygonsTheLayerDrewItselfGoNoFurther) {
    GpuWsHooks row = kFake;
    row.native_wide_projective_draw = [] { return ws_mode == 2 ? 1 : 0; };
    gpu_set_ws_hooks(&row);
    const std::vector<std::vector<uint32_t>> polygons = {
        {0x24808080u, vtx(0, 0), 0x00000000u, vtx(16, 0), (8u | (2u << 7)) << 16 | 0x0010u, vtx(0, 16), 0x1000u},
        kScene[4],
        {0x2C808080u, vtx(0, 0), 0x00000000u, vtx(16, 0), (8u | (2u << 7)) << 16 | 0x0010u, vtx(0, 16),
         0x00001000u, vtx(16, 16), 0x00001010u},
        {0x380000FFu, vtx(10, 100), 0x0000FF00u, vtx(60, 100), 0x00FF0000u, vtx(10, 140), 0x00FFFFFFu,
         vtx(70, 150)},
    };
    // A texture page of opaque texels (0 would be transparent).
    auto texture = [] {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) vram[y * 1024 + 512 + x] = (uint16_t)(0x0421u * (1 + (x + y) % 30));
    };
    uint64_t drawn[2];
    for (int mode : {0, 2}) {
        restart();
        texture();
        ws_mode = mode;
        for (const auto& p : polygons) send(p);
        drawn[mode / 2] = vram_hash();
    }
    // Only the flat shaded quad reaches VRAM when the layer takes the textured ones.
    restart();
    texture();
    send(polygons[3]);
    EXPECT_EQ(drawn[1], vram_hash());
    EXPECT_NE(drawn[0], drawn[1]);
    gpu_set_ws_hooks(&kFake);
}

TEST_F(GpuWsSteps, TheSplitScreenTraceSeesDrawAreasOfEachHalf) {
    // 320 wide at x 0, shown: tolerance 10, centre 160.
    gpu_write_gp1(0x03000000u);
    const struct {
        int left, right;
        uint8_t left_hit, right_hit;
    } cases[] = {{0, 159, 1, 0}, {160, 319, 0, 1}, {0, 319, 0, 0}, {5, 150, 1, 0}, {171, 319, 0, 0}};
    for (const auto& c : cases) {
        gpu::disp.split_trace_this = gpu::SplitTrace{};
        send({0xE3000000u | (uint32_t)c.left, 0xE4000000u | (uint32_t)c.right | (239u << 10)});
        EXPECT_EQ(gpu::disp.split_trace_this.left, c.left_hit) << c.left << ".." << c.right;
        EXPECT_EQ(gpu::disp.split_trace_this.right, c.right_hit) << c.left << ".." << c.right;
        EXPECT_EQ(gpu::disp.split_trace_this.w, 320);
        EXPECT_EQ(gpu::disp.split_trace_this.h, 240);
    }
    // A 24-bit display is not traced.
    gpu::disp.split_trace_this = gpu::SplitTrace{};
    gpu_write_gp1(0x08000011u);
    send({0xE3000000u, 0xE4000000u | 159u | (239u << 10)});
    EXPECT_EQ(gpu::disp.split_trace_this.w, 0);
}

TEST(GpuWsPacketHash, FinishesWithTheWordCount) {
    const uint32_t words[2] = {0x11223344u, 0};
    uint64_t h = 0x14650FB0739D0383ull;
    for (uint8_t b : {0x44, 0x33, 0x22, 0x11}) h = (h ^ b) * 0x100000001B3ull;
    EXPECT_EQ(gpu_ws_packet_hash(words, 1), (h ^ 1u) * 0x100000001B3ull);
    EXPECT_NE(gpu_ws_packet_hash(words, 2), gpu_ws_packet_hash(words, 1));
}

}  // namespace
