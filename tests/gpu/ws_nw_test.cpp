// Native-wide geometry, backdrop primitives and reveal, wide views and the
// screen-point map, with the engine configured as a title configures it
// and packets executed through GP0 where the rule reads the packet.
#include <vector>

#include "core/diag_sink.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_neighbours.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/sw_internal.h"
#include "gpu/ws_nw.h"
#include "gpu/ws_tags.h"
#include "psx_memory.h"
#include "ws_test_support.h"

using namespace wstest;

namespace {

// Drives the native-wide rules with hand-built packets and a frame counter the tests set
// themselves. packet() puts a node in RAM and also makes it the packet GP0 appears to be
// executing, so rules that look up tags by address or guard them by content can be called
// directly. gp0() sends words through the real command path with no source address. Many results
// expire with age, so tests move s_frame_count to both sides of each limit. The last test works
// without the fixture and does its own setup and cleanup.
constexpr uint32_t kNode = 0x80120000u;
// 12 * 320 + 36 = 3876, and 3876 / 72 truncates to 53 for each side, which makes the wide picture
// 320 + 106 = 426 pixels.
constexpr int32_t kE = 53;  // 16:9 at 320: ((48 - 36) * 320 + 36) / 72

// Coordinates are 11-bit fields in a GP0 vertex word, so negative values are cut to 11 bits: -500
// becomes 1548.
uint32_t xy(int x, int y) { return ((uint32_t)(y & 0x7FF) << 16) | ((uint32_t)x & 0x7FF); }

class WsNw : public WsTest {
protected:
    void SetUp() override {
        WsTest::SetUp();
        gpu_ws_set_full_2d(1);  // no scene falls back to 4:3 here
        gpu_ws_configure(16, 9, 0, 0, 2);
    }
    // The packet of the ordering-table node at `node`, in RAM and as the
    // packet GP0 is executing.
    void packet(uint32_t node, const std::vector<uint32_t>& words) {
        // The header holds the word count in its top byte and an end-of-list link in the low 24
        // bits; the commands start 4 bytes later, which is the address GP0 reports as their
        // source.
        ram_set_word(node, ((uint32_t)words.size() << 24) | 0xFFFFFF);
        for (size_t i = 0; i < words.size(); ++i) ram_set_word(node + 4 + 4 * (uint32_t)i, words[i]);
        gpu::fifo.gp0_cmd_source_addr = node + 4;
        gpu::fifo.gp0_words_needed = (int32_t)words.size();
        for (size_t i = 0; i < words.size(); ++i) gpu::fifo.gp0_cmd_buf[i] = words[i];
    }
    void gp0(const std::vector<uint32_t>& words) {
        // All ones stands for words written directly to the port, so no tag of a RAM packet can
        // apply to them.
        gpu::fifo.gp0_cmd_source_addr = 0xFFFFFFFFu;
        for (uint32_t w : words) gpu_write_gp0(w);
    }
    // Moves time without drawing; the ages of views, tags and reveals are measured against this
    // counter.
    void frame(uint64_t f) { s_frame_count = f; }
};

// The shift tests pass x and width as arguments, so these words serve to identify the packet and
// not to place it.
const std::vector<uint32_t> kSprite = {0x74808080u, xy(10, 20), 0};

TEST_F(WsNw, ExtraWidthFollowsTheAspectAndMode) {
    // 21:9 gives (27 * 320 + 36) / 72 = 120. An aspect no wider than 4:3 gives 0, and so does 16:9
    // in mode 1, which squashes and adds no width.
    struct Case {
        int num, den, mode, e;
    } cases[] = {{16, 9, 2, 53}, {21, 9, 2, 120}, {4, 3, 2, 0}, {5, 4, 2, 0}, {16, 9, 1, 0}};
    for (const Case& c : cases) {
        gpu_ws_configure(c.num, c.den, 0, 0, c.mode);
        EXPECT_EQ(ws_nw_configured_offset(), c.e) << c.num << ":" << c.den << " mode " << c.mode;
        EXPECT_EQ(gpu_ws_configured_x_reveal(), c.e);
        EXPECT_EQ(ws_nw_extra(), 2 * c.e);
        EXPECT_EQ(ws_nw_present_width(), 320 + 2 * c.e);
    }
}

TEST_F(WsNw, HudShiftMovesEdgeElementsByTheExtraWidth) {
    // The limit compares 3 * (2x + w) with 2W = 640: x = 98 gives 636 and moves left, x = 99 gives
    // 642 and stays. In effect an element moves when its centre lies in the left third of the
    // picture.
    struct Case {
        const char* what;
        int corners;
        bool in_left_range;
        int32_t x, w, want;
    } cases[] = {
        {"left sprite, corners on", 1, false, 10, 16, -kE},
        {"left sprite, corners off", 0, false, 10, 16, 0},
        {"left sprite in the left-HUD range", 0, true, 10, 16, -kE},
        {"centred element", 1, false, 150, 20, 0},
        {"just below 2W", 1, false, 98, 16, -kE},
        {"just past 2W", 1, false, 99, 16, 0},
        {"right element", 1, false, 300, 16, kE},
    };
    for (const Case& c : cases) {
        gpu_ws_set_nw_hud_corners(c.corners);
        // A range of 0 to 0 switches the rule off, so a case does not inherit the range of the one
        // before.
        gpu_ws_set_nw_left_hud_packet_range(c.in_left_range ? kNode : 0, c.in_left_range ? kNode + 0x100 : 0);
        packet(kNode, kSprite);
        EXPECT_EQ(ws_nw_hud_shift(c.x, c.w), c.want) << c.what;
    }
    // without native-wide nothing moves
    gpu_ws_set_nw_hud_corners(1);
    gpu_ws_configure(4, 3, 0, 0, 2);
    EXPECT_EQ(ws_nw_hud_shift(10, 16), 0);
}

TEST_F(WsNw, RoleSideShiftsByExtraMinusViewShift) {
    packet(kNode, kSprite);
    // Tagging comes after the packet is in RAM, since a tag vouches only for the content it was
    // made with.
    gpu_ws_tag_hud_primitive(kNode, 1);
    EXPECT_EQ(ws_nw_hud_shift(150, 20), kE) << "a role decides even for a centred element, corners off";
    ws_view_manual = 1;
    ws_view = WsView{40, 66, 7, 0, 0};
    // A view counts only while its stamp is recent, so it is stamped with the current frame. The
    // shift is then 53 - 7 = 46.
    ws_view_frame = (uint32_t)s_frame_count;
    EXPECT_EQ(ws_nw_hud_shift(150, 20), kE - 7);
    // With the role expired only the position rule is left, and that does not move a centred
    // element.
    frame(s_frame_count + 3);
    EXPECT_EQ(ws_nw_hud_shift(150, 20), 0) << "the role is stale after 2 frames";
}

TEST_F(WsNw, ExplicitAnchorMovesEveryVertex) {
    packet(kNode, kSprite);
    gpu_ws_tag_hud_prim(kNode, -1);
    int32_t xs[3] = {150, 170, 160};
    // The anchor ignores position: all three vertices move by -53, so the shape keeps its size.
    ws_nw_hud_shift_vertices(xs, 3);
    EXPECT_EQ(xs[0], 150 - kE);
    EXPECT_EQ(xs[1], 170 - kE);
    EXPECT_EQ(xs[2], 160 - kE);
    // the packet changed: the tag no longer vouches, the position rule
    // (corners off) leaves it
    packet(kNode, {0x74808081u, xy(10, 20), 0});
    // These x lie at the left edge, where the position rule would move them if corners were on, so
    // an unchanged value shows that the tag was rejected.
    int32_t ys[2] = {10, 20};
    ws_nw_hud_shift_vertices(ys, 2);
    EXPECT_EQ(ys[0], 10);
}

TEST_F(WsNw, BackdropQuadIsStretchedFrom64LinesTall) {
    struct Case {
        int on;
        int32_t height;
        bool stretched;
    } cases[] = {{1, 64, true}, {1, 63, false}, {0, 64, false}};
    for (const Case& c : cases) {
        gpu_ws_set_nw_backdrop(c.on);
        packet(kNode, {0x28000000u, 0, 0, 0, 0});
        // Corners run top left, top right, bottom left, bottom right. Stretched, x = 0 becomes 160
        // - 160 * 426 / 320 = -53 and x = 320 becomes 373.
        int32_t xs[4] = {0, 320, 0, 320}, ys[4] = {0, 0, c.height, c.height};
        ws_nw_backdrop_stretch_quad(xs, ys);
        if (c.stretched) {
            // scaled about 160 by 426 / 320, halves away from zero
            EXPECT_EQ(xs[0], -kE);
            EXPECT_EQ(xs[1], 320 + kE);
        } else {
            EXPECT_EQ(xs[0], 0) << c.on << " " << c.height;
            EXPECT_EQ(xs[1], 320);
        }
    }
    // a vertex off the box's edges: not a backdrop rectangle
    gpu_ws_set_nw_backdrop(1);
    // The third vertex, at (100, 120), is on neither side of the box 0..320 by 0..239, so the quad
    // is left as it is.
    int32_t xs[4] = {0, 320, 100, 320}, ys[4] = {0, 0, 120, 239};
    ws_nw_backdrop_stretch_quad(xs, ys);
    EXPECT_EQ(xs[0], 0);
}

TEST_F(WsNw, RadialMaskIsEnlargedAboutThePictureCentre) {
    const std::vector<uint32_t> quad = {0x28000000u, 0, xy(320, 0), xy(0, 240), xy(320, 240)};
    packet(kNode, quad);
    int32_t xs[4] = {0, 320, 0, 320}, ys[4] = {0, 0, 240, 240};
    EXPECT_EQ(ws_nw_radial_mask_transform(xs, ys), 0) << "untagged";
    // The factor 2 doubles distances from (160, 120): x = 0 goes to 160 - 320 = -160 and y = 240
    // goes to 120 + 240 = 360.
    gpu_ws_tag_radial_screen_mask_quad(kNode, 2.0f);
    packet(kNode, quad);
    ASSERT_EQ(ws_nw_radial_mask_transform(xs, ys), 1);
    EXPECT_EQ(xs[0], -160);
    EXPECT_EQ(ys[0], -120);
    EXPECT_EQ(xs[3], 480);
    EXPECT_EQ(ys[3], 360);
}

TEST_F(WsNw, OversizedTriangleStaysDroppedWithoutPreciseData) {
    psx_mod_set_native_wide_projection_correction(1);
    packet(kNode, {0x20FFFFFFu, xy(-500, 0), xy(600, 10), xy(0, 100)});
    // The triangle is 600 + 500 = 1100 pixels wide, over the console's limit of 1023. The
    // correction is on, but there are no precise vertices for it to work from.
    const int32_t xs[3] = {-500, 600, 0}, ys[3] = {0, 10, 100};
    EXPECT_EQ(gpu_triangle_rejected(xs, ys, 0, 2), 1);
    const int32_t small[3] = {-400, 600, 0};
    EXPECT_EQ(gpu_triangle_rejected(small, ys, 0, 2), 0) << "1000 wide is the console's own";
    psx_mod_set_native_wide_projection_correction(0);
}

// A frame's backdrop: textured rectangles over the 4:3 picture, h lines
// tall, then a polygon that ends the collection.
void draw_backdrop(int h) {
    gpu_write_gp0(0xE3000000u);
    gpu_write_gp0(0xE4000000u | 319u | (239u << 10));
    // A textured rectangle of variable size takes four words: colour, position, texture
    // coordinates and size.
    gpu_write_gp0(0x64808080u);
    gpu_write_gp0(xy(0, 0));
    gpu_write_gp0(0);
    gpu_write_gp0(((uint32_t)h << 16) | 320u);
    // Without this polygon the collection would stay open and no result would be ready for the
    // caller.
    for (uint32_t w : {0x20FFFFFFu, xy(0, 0), xy(4, 0), xy(0, 4)}) gpu_write_gp0(w);
}

TEST_F(WsNw, FullBackdropWithoutStripsReveals) {
    // 30 bands of 8 lines; inside columns 7..46
    struct Case {
        // Percentages truncate: 232 lines fill 29 of 30 bands, which is 96; 216 fill 27, which is
        // 90; 208 fill 26, which is 86 and no longer counts as full.
        int h, full, reveal, pct;
    } cases[] = {{232, 1, 1, 96}, {216, 1, 1, 90}, {208, 0, 0, 86}};
    uint64_t f = 2000;
    for (const Case& c : cases) {
        gpu::fifo.gp0_cmd_source_addr = 0xFFFFFFFFu;
        // Frames 10 apart are too far from each other for one reveal to sustain the next.
        frame(f += 10);
        draw_backdrop(c.h);
        const WsBackdropEvaluation r = ws_bdx_result();
        EXPECT_EQ(r.inside_pct, c.pct) << c.h;
        EXPECT_EQ(r.full, c.full) << c.h;
        EXPECT_EQ(r.reveal, c.reveal) << c.h;
        EXPECT_EQ(r.sustained, 0);
    }
}

TEST_F(WsNw, RevealIsSustainedWithinSixFrames) {
    struct Case {
        uint64_t gap;
        int sustained;
    } cases[] = {{6, 1}, {7, 0}};
    for (const Case& c : cases) {
        // Clearing drops the reveal history of the previous case, which is why the count below is
        // 2 both times. It also drops the settings, so they are made again.
        gpu_ws_clear_config();
        gpu_ws_set_full_2d(1);
        gpu_ws_configure(16, 9, 0, 0, 2);
        gpu::fifo.gp0_cmd_source_addr = 0xFFFFFFFFu;
        frame(3000);
        draw_backdrop(240);
        // The second reveal counts as sustained when it comes at most 6 frames after the first.
        frame(3000 + c.gap);
        draw_backdrop(240);
        EXPECT_EQ(ws_bdx_result().sustained, c.sustained) << c.gap;
        EXPECT_EQ(ws_bdx_sustained_reveal(), c.sustained) << c.gap;
        EXPECT_EQ(ws_bdx_result().reveals, 2u);
    }
}

TEST_F(WsNw, RepeatTagDrawsPiecesIntoBothStrips) {
    // a 32-pixel tile at x = 0 repeating every 64 pixels: copies at -64
    // and 320 reach the strips as [-53, -32) and [320, 352)
    gp0({0xA0000000u, xy(640, 0), (16u << 16) | 32u});
    // The upload is 32 x 16 pixels, two to a word, hence 256 words.
    for (int i = 0; i < 16 * 16; ++i) gpu_write_gp0(0x7C1F7C1Fu);
    // Texture page 10 starts at x = 640, where the tile was uploaded, and colour mode 2 reads it
    // as 15-bit pixels without a palette.
    gp0({0xE1000000u | 10u | (2u << 7), 0xE3000000u, 0xE4000000u | 319u | (239u << 10), 0xE5000000u});
    const std::vector<uint32_t> rect = {0x65000000u, xy(0, 40), 0, (16u << 16) | 32u};
    packet(kNode, rect);
    gpu_ws_tag_repeat_rect(kNode, 64);
    gpu::setup_textured_draw(0, 0, 1);
    ws_repeat_textured_rect_reveal(0, 40, 32, 16, 0, 0, 0, 0);
    ASSERT_GT(sw::g_wide_w, 0);
    const uint16_t* surf = nullptr;
    // Several wide surfaces may exist; the one wanted belongs to the buffer at VRAM base 0.
    for (int i = 0; i < 4; ++i)
        if (sw::g_wide_surf[i] && sw::g_wide_base[i] == 0) surf = sw::g_wide_surf[i];
    ASSERT_NE(surf, nullptr);
    // Surface column 0 is screen x = -53, so kE is added. Row 48 lies within the tile's rows 40 to
    // 55, and the mask drops bit 15, leaving the colour.
    auto at = [&](int x) { return surf[48 * sw::g_wide_w + x + kE] & 0x7FFF; };
    EXPECT_EQ(at(-53), 0x7C1F);
    EXPECT_EQ(at(-33), 0x7C1F);
    EXPECT_EQ(at(-32), 0) << "the copy at -64 ends at -32";
    EXPECT_EQ(at(-1), 0) << "the copy at 0 lies inside the picture";
    EXPECT_EQ(at(320), 0x7C1F);
    EXPECT_EQ(at(351), 0x7C1F);
    EXPECT_EQ(at(352), 0);
}

TEST_F(WsNw, ScreenPointsAgeAndWrap) {
    gpu_ws_configure(16, 9, 0, 0, 1);  // X-squash
    gpu_ws_set_gte_sxy_tracking(1);
    frame(5000);
    gpu_ws_note_gte_sxy(600, 10);
    struct Case {
        // A point is remembered for 8 frames. x matches modulo 1024, so -424 finds the point noted
        // at 600, but 601 is a different point.
        uint64_t f;
        int32_t x;
        int recent;
    } cases[] = {{5000, 600, 1}, {5008, 600, 1}, {5009, 600, 0}, {5000, -424, 1}, {5000, 601, 0}};
    for (const Case& c : cases) {
        frame(c.f);
        EXPECT_EQ(gpu_ws_gte_sxy_recent(c.x, 10), c.recent) << c.f << " " << c.x;
    }
    // native-wide at ratio 1:1 never notes a point
    gpu_ws_configure(16, 9, 0, 0, 2);
    // Tracking is requested again so that the mode alone explains why no point is recorded.
    gpu_ws_set_gte_sxy_tracking(1);
    frame(6000);
    gpu_ws_note_gte_sxy(20, 20);
    EXPECT_EQ(gpu_ws_gte_sxy_recent(20, 20), 0);
}

TEST_F(WsNw, ViewsOfTheFrameAndOfThePacket) {
    ws_view_manual = 1;
    // The shift follows from the left reveal: 30 - 53 = -23.
    ws_view = WsView{30, 76, -23, 0, 0};
    frame(7000);
    ws_view_frame = 7000;
    EXPECT_EQ(ws_view_enabled(), 1);
    struct Case {
        uint64_t f;
        int32_t left, shift;
    } cases[] = {{7000, 30, -23}, {7001, 30, -23}, {7002, kE, 0}};
    // A view holds for its own frame and the next; at 7002 it has expired and the even split of 53
    // with no shift returns.
    for (const Case& c : cases) {
        frame(c.f);
        WsView v{};
        ws_view_current(&v);
        EXPECT_EQ(v.left_reveal, c.left) << c.f;
        EXPECT_EQ(v.shift, c.shift) << c.f;
    }
    // a layer's guest range gives its own view to its packets
    frame(7001);
    // Layer ranges are physical addresses with an exclusive end. The stamp of 7000 is still valid
    // in frame 7001.
    ws_view_layers[2] = WsViewLayer{kNode & 0x1FFFFFFFu, (kNode & 0x1FFFFFFFu) + 0x100, 7000, {10, 96, 5, 0, 0}};
    packet(kNode, kSprite);
    WsView v{};
    ws_view_packet(&v);
    EXPECT_EQ(v.left_reveal, 10);
    EXPECT_EQ(v.shift, 5);
    packet(kNode + 0x100, kSprite);  // the high bound is outside
    ws_view_packet(&v);
    EXPECT_EQ(v.left_reveal, 30);
    // wider than 384: no view
    show_width(512);
    EXPECT_EQ(ws_view_enabled(), 0);
}

TEST_F(WsNw, BackdropClassification) {
    packet(kNode, {0x2C808080u, xy(0, 0), 0, xy(10, 0), 0, xy(0, 10), 0, xy(10, 10), 0});
    EXPECT_EQ(ws_prim_in_backdrop(), 0);
    gpu_ws_set_nw_textured_edges(1, 150);
    EXPECT_EQ(ws_prim_in_backdrop(), 2) << "a textured polygon under edge fill";
    EXPECT_EQ(g_ws_tex_edge_pct, 150);
    // Edge fill is switched off so that the next results come from the phase alone.
    gpu_ws_set_nw_textured_edges(0, 0);
    // the phase: backdrop until the first shaded polygon of the frame
    gpu_ws_set_nw_phase_backdrop(1);
    frame(8000);
    EXPECT_EQ(ws_prim_in_backdrop(), 1);
    // 0x30 is a shaded triangle command, which ends the backdrop phase for the rest of this frame.
    ws_bg_phase_note(0x30);
    EXPECT_EQ(ws_prim_in_backdrop(), 0);
    frame(8001);
    EXPECT_EQ(ws_prim_in_backdrop(), 1) << "a new frame restarts the phase";
    EXPECT_EQ(gpu_ws_background_requires_full_composite(), 1);
    gpu_ws_set_nw_phase_backdrop(0);
    EXPECT_EQ(gpu_ws_background_requires_full_composite(), 0);
    // a background tag whose packet changed counts a guard mismatch
    gpu_ws_tag_background_prim(kNode);
    EXPECT_EQ(ws_prim_in_backdrop(), 1);
    EXPECT_EQ(gpu_ws_background_stretch_active(), 1);
    packet(kNode, {0x2C808081u, xy(0, 0), 0, xy(10, 0), 0, xy(0, 10), 0, xy(10, 10), 0});
    WsTagStats bg{};
    gpu_ws_get_tag_stats(nullptr, &bg);
    // The counter accumulates, so its value before the lookup is kept and the test checks for
    // exactly one more.
    const uint64_t mismatches = bg.guard_mismatch;
    EXPECT_EQ(ws_prim_in_backdrop(), 0);
    gpu_ws_get_tag_stats(nullptr, &bg);
    EXPECT_EQ(bg.guard_mismatch, mismatches + 1);
}

}  // namespace

namespace {

TEST(WsNwDecision, SustainedBackdropRevealShowsTheSceneAt43) {
    constexpr uint32_t kGate = 0x80130000u;
    gpu_ws_clear_config();
    s_frame_count = 4000;
    gpu_init();
    gpu_reset_state(1);
    show_width(320);
    ram_set_word(kGate, 7);
    // The gate passes while the word in RAM equals a listed value, here 7.
    const uint32_t v = 7;
    gpu_ws_configure(16, 9, 0, 0, 2);
    gpu_ws_set_gameplay_state_gate(kGate, &v, 1);  // game mode on
    ws_sust_ovh_stamp = 4000;                      // overhanging geometry: 3D
    EXPECT_EQ(gpu_ws_present_native_43(), 0);
    // Writing a sustained reveal into the stored result takes the place of drawing two backdrops.
    WsBackdropEvaluation r = ws_bdx_result();
    r.sustained = 1;
    r.last_reveal_frame = r.last_sustained_frame = 4000;
    ws_bdx_result_set(&r);
    struct Case {
        uint64_t f;
        int at43;
    } cases[] = {{4001, 1}, {4006, 1}, {4007, 0}};
    for (const Case& c : cases) {
        s_frame_count = c.f;
        // Refreshing the geometry stamp every frame keeps the scene 3D, so only the age of the
        // reveal changes: 6 frames still gives 4:3, 7 does not.
        ws_sust_ovh_stamp = (int32_t)c.f;
        EXPECT_EQ(gpu_ws_present_native_43(), c.at43) << c.f;
    }
    // No fixture cleans up after this test, so it clears the configuration itself.
    gpu_ws_clear_config();
    gpu_reset_state(1);
}

}  // namespace
