// 2D background streaming: the widened column hooks and their gates, the
// camera split of the extra width near a bound and the manual anchor's
// clamp, the host arena rules, and a ring refill from a small guest map
// that the validator then finds equal to the map.
#include "core/diag_sink.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_bg2d.h"
#include "psx_memory.h"
#include "ws_test_support.h"

using namespace wstest;

namespace {

constexpr int32_t kE = 53;

class WsBg2d : public WsTest {
protected:
    void SetUp() override {
        WsTest::SetUp();
        gpu_ws_set_full_2d(1);
        gpu_ws_configure(16, 9, 0, 0, 2);
    }
};

TEST_F(WsBg2d, StreamingHooksWidenByTheReveal) {
    gpu_ws_set_manual_view_anchor(1, 0);  // L = R = 53
    struct Case {
        const char* what;
        bool arena;
        int width;
        int32_t cols, startcol, startx, right;
    } cases[] = {
        {"widening", false, 320, 29, 6, 36, 564},
        {"host arena", true, 320, 21, 10, 100, 500},
        {"wider than 384", false, 512, 21, 10, 100, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gpu_ws_bg2d_set_host_arena(c.arena ? 0x80160000u : 0, c.arena ? 64 : 0);
        show_width(c.width);
        gpu_ws_set_manual_view_anchor(1, 0);
        EXPECT_EQ(psx_ws_tqz8_bg_cols(21), c.cols);
        EXPECT_EQ(psx_ws_tqz8_bg_startcol(10), c.startcol);
        EXPECT_EQ(psx_ws_tqz8_bg_startx(100), c.startx);
        EXPECT_EQ(psx_ws_tqz8_bg_stream_right(500), c.right);
    }
    // the cap: the title's cap while widening, the caller's otherwise
    gpu_ws_bg2d_set_host_arena(0, 0);
    show_width(320);
    gpu_ws_bg2d_configure(0x800971F8u, 0x800A21B8u, 0x800CD338u, 0x8008EC10u, 64, 3, 84, 1200);
    EXPECT_EQ(psx_ws_tqz8_bg_undercap(1100), 1);
    gpu_ws_bg2d_set_host_arena(0x80160000u, 64);
    EXPECT_EQ(psx_ws_tqz8_bg_undercap(999), 1);
    EXPECT_EQ(psx_ws_tqz8_bg_undercap(1000), 0);
}

TEST_F(WsBg2d, CameraSplitsTheExtraWidthNearItsBounds) {
    constexpr uint32_t kCam = 0x80170000u, kMin = 0x80170004u, kMax = 0x80170008u, kActive = 0x8017000Cu;
    gpu_ws_set_view_anchor(kCam, kMin, kMax, kActive);
    psx_host_write_half(kMin, 0);
    psx_host_write_half(kMax, 2000);
    psx_host_write_byte(kActive, 1);
    struct Case {
        int32_t cam, left, right, shift;
    } cases[] = {{0, 0, 2 * kE, -kE}, {10, 10, 96, -43}, {1000, kE, kE, 0}, {2000, 2 * kE, 0, kE}};
    for (const Case& c : cases) {
        psx_host_write_half(kCam, (uint16_t)c.cam);
        ws_view_sample();
        EXPECT_EQ(ws_view.left_reveal, c.left) << c.cam;
        EXPECT_EQ(ws_view.right_reveal, c.right) << c.cam;
        EXPECT_EQ(ws_view.shift, c.shift) << c.cam;
        EXPECT_EQ(ws_view.left_reveal + ws_view.right_reveal + ws_view.left_pad + ws_view.right_pad, 2 * kE);
    }
    psx_host_write_byte(kActive, 0);  // view inactive: even split
    ws_view_sample();
    EXPECT_EQ(ws_view.left_reveal, kE);
    EXPECT_EQ(ws_view.shift, 0);
    // the manual anchor is clamped to E
    gpu_ws_set_manual_view_anchor(1, 200);
    EXPECT_EQ(ws_view.left_reveal, 2 * kE);
    EXPECT_EQ(ws_view.right_reveal, 0);
    EXPECT_EQ(ws_view.shift, kE);
}

TEST_F(WsBg2d, HostArenaNeedsAlignedRoom) {
    struct Case {
        uint32_t base, size, stored;
    } cases[] = {{0x80160000u, 64, 64}, {0x80160000u, 16, 0}, {0x80160010u, 64, 0}};
    for (const Case& c : cases) {
        gpu_ws_bg2d_set_host_arena(c.base, c.size);
        EXPECT_EQ(g_bg2d_host_size, c.stored) << std::hex << c.base << " " << c.size;
    }
}

TEST_F(WsBg2d, RefillMakesTheRingMatchTheMap) {
    constexpr uint32_t kLayers = 0x80180000u, kRing = 0x80190000u, kMapSize = 0x801A0000u,
                       kStride = 0x801A0004u, kMap = 0x801A0100u, kTiles = 0x801B0000u;
    gpu_ws_bg2d_configure(kLayers, kRing, kMapSize, kStride, 64, 1, 84, 1000);
    // one independent layer scrolled to (100, 32), content blocks 0..3
    psx_host_write_half(kLayers + 10, 100);
    psx_host_write_half(kLayers + 14, 32);
    psx_host_write_byte(kLayers + 77, 0);
    psx_host_write_byte(kLayers + 78, 3);
    psx_host_write_byte(kLayers + 82, 0x80);
    // a map 4 blocks wide, 2 block rows; tiles numbered by block, row, column
    psx_host_write_byte(kMapSize, 4);
    psx_host_write_half(kStride, 8);
    for (uint32_t b = 0; b < 8; ++b) psx_host_write_byte(kMap + b, (uint8_t)(7 - b));
    for (uint32_t id = 0; id < 8; ++id)
        for (uint32_t t = 0; t < 16; ++t)
            for (uint32_t u = 0; u < 16; ++u)
                psx_host_write_half(kTiles + id * 512 + t * 32 + u * 2, (uint16_t)(id << 8 | t << 4 | u));
    psx_host_write_word(0x1F800004u, kMap);
    psx_host_write_word(0x1F800008u, kTiles);
    gpu_ws_set_manual_view_anchor(1, 0);
    uint32_t wrong = 0;
    const uint32_t compared = gpu_ws_tqz8_validate(&wrong);
    EXPECT_EQ(compared, 21u * 18u);
    EXPECT_GT(wrong, 0u) << "an empty ring differs from the map";
    psx_ws_tqz8_bg_refill_all();
    EXPECT_EQ(gpu_ws_tqz8_refill_cols(), 4 + 21 + 4);
    EXPECT_EQ(gpu_ws_tqz8_validate(&wrong), compared);
    EXPECT_EQ(wrong, 0u);
    // a revealed column left of the drawn ones: px 36, ring column 2, block
    // (row 0, column 0) = id 7; ring row 1 holds tile row 1
    uint32_t w = 0;
    psx_peek_word(kRing + 1 * 64 * 2 + 2 * 2, &w);
    EXPECT_EQ(w & 0xFFFF, (7u << 8) | (1u << 4) | 2u);
    // ring row 16 is tile row 0 of the next block row: block id 3
    psx_peek_word(kRing + 16 * 64 * 2 + 2 * 2, &w);
    EXPECT_EQ(w & 0xFFFF, (3u << 8) | 2u);
}

}  // namespace
