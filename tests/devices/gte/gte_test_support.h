// Shared fixture of the geometry coprocessor tests: a zeroed CPU state, the
// host settings and neighbour rows back at their defaults, command words
// and register shorthands.
#pragma once
#include <string.h>

#include <gtest/gtest.h>

#include "devices/gte/gte.h"
#include "devices/gte/gte_hooks.h"
#include "devices/gte/gte_nclip.h"
#include "devices/gte/gte_projection.h"

namespace gtetest {

// COP2 command word: number, sf, lm and MVMVA's selections.
constexpr uint32_t cmd(uint32_t n, bool sf = true, bool lm = false, uint32_t mx = 0, uint32_t v = 0, uint32_t tv = 0) {
    // The arguments are not masked, so mx, v and tv must each stay within 0 to 3: an mx of 4 would
    // set bit 19, which is sf, and a tv of 4 would land in v. With the defaults, cmd(MVMVA) is
    // 0x12 | 0x80000 = 0x80012.
    return n | (sf ? 1u << 19 : 0) | (lm ? 1u << 10 : 0) | mx << 17 | v << 15 | tv << 13;
}

// Command numbers fill only the low six bits, so cmd() can or them with the flag fields, which
// start at bit 10.
enum : uint32_t {
    RTPS = 0x01, NCLIP = 0x06, OP = 0x0C, DPCS = 0x10, INTPL = 0x11, MVMVA = 0x12, NCDS = 0x13, CDP = 0x14,
    NCDT = 0x16, NCCS = 0x1B, CC = 0x1C, NCS = 0x1E, NCT = 0x20, SQR = 0x28, DPCL = 0x29, DPCT = 0x2A,
    AVSZ3 = 0x2D, AVSZ4 = 0x2E, RTPT = 0x30, GPF = 0x3D, GPL = 0x3E, NCCT = 0x3F,
};

// Data registers.
enum : uint32_t {
    // These numbers overlap those of the control registers below (IR0 and L11L12 are both 8). Both
    // enums convert to plain uint32_t, so the compiler does not notice a name handed to the wrong
    // one of data() and ctrl().
    VXY0 = 0, VZ0 = 1, VXY1 = 2, VZ1 = 3, VXY2 = 4, VZ2 = 5, RGBC = 6, OTZ = 7, IR0 = 8, IR1 = 9, IR2 = 10,
    IR3 = 11, SXY0 = 12, SXY1 = 13, SXY2 = 14, SXYP = 15, SZ0 = 16, SZ1 = 17, SZ2 = 18, SZ3 = 19, RGB0 = 20,
    RGB1 = 21, RGB2 = 22, MAC0 = 24, MAC1 = 25, MAC2 = 26, MAC3 = 27, IRGB = 28, ORGB = 29, LZCS = 30, LZCR = 31,
};
// Control registers.
enum : uint32_t {
    RT11RT12 = 0, RT13RT21 = 1, RT22RT23 = 2, RT31RT32 = 3, RT33 = 4, TRX = 5, TRY = 6, TRZ = 7, L11L12 = 8,
    L13L21 = 9, L22L23 = 10, L31L32 = 11, L33 = 12, RBK = 13, GBK = 14, BBK = 15, LR1LR2 = 16, LR3LG1 = 17,
    LG2LG3 = 18, LB1LB2 = 19, LB3 = 20, RFC = 21, GFC = 22, BFC = 23, OFX = 24, OFY = 25, H = 26, DQA = 27,
    DQB = 28, ZSF3 = 29, ZSF4 = 30, FLAG = 31,
};

// The mask keeps the sign bits of a negative x out of y's half: xy(-1, 2) is 0x0002FFFF.
constexpr uint32_t xy(int32_t x, int32_t y) { return ((uint32_t)y << 16) | ((uint32_t)x & 0xFFFFu); }

class GteTest : public ::testing::Test {
protected:
    // Clearing cpu is not enough, because the rows and the settings live outside it and would
    // carry over from one test to the next.
    void SetUp() override {
        memset(&cpu, 0, sizeof cpu);
        gte_widescreen_row_reset();
        gte_render_row_reset();
        gte_netplay_row_reset();
        gte_overlay_row_reset();
        gte_precision_row_reset();
        g_psx_projection_command = nullptr;
        gte_set_fov_scale(1, 1);
        gte_set_display_aspect(4, 3);
        gte_ws_set_suppress(0);
        gte_ws_set_far_threshold(900);
        gte_ws_set_dome_expand(0, 4, 3);
        gte_ws_configure_dome_sites(nullptr, 0);
        gte_ws_get_sz_stats(nullptr, nullptr, nullptr, nullptr);
        gte_dome_probe(0, 4000);
        GteRenderPose cleared{};
        gte_render_pose_set(&cleared);
        gte_nclip_exact_set_enabled(1);
        gte_nclip_stats_reset();
    }
    // Runs the reset again so that tests outside this fixture also find the defaults.
    void TearDown() override { SetUp(); }

    void data(uint32_t r, uint32_t v) { gte_write_data(&cpu, r, v); }
    void ctrl(uint32_t r, uint32_t v) { gte_write_ctrl(&cpu, r, v); }
    uint32_t data(uint32_t r) { return gte_read_data(&cpu, r); }
    uint32_t ctrl(uint32_t r) { return gte_read_ctrl(&cpu, r); }
    int32_t sdata(uint32_t r) { return (int32_t)gte_read_data(&cpu, r); }
    void run(uint32_t word) { psx_hle_gte_execute(&cpu, word); }

    // Matrix rows as three triples into the five control words at base.
    void matrix(uint32_t base, const int16_t m[9]) {
        // The pairs run across row ends: word 1 takes m[2] and m[3], the end of the first row and
        // the start of the second. The ninth entry has a word to itself.
        for (uint32_t i = 0; i < 4; ++i) ctrl(base + i, xy(m[2 * i], m[2 * i + 1]));
        ctrl(base + 4, (uint32_t)(int32_t)m[8]);
    }
    void diagonal(uint32_t base, int16_t d) {
        const int16_t m[9] = {d, 0, 0, 0, d, 0, 0, 0, d};
        matrix(base, m);
    }
    // n must be 0 to 2; a 3 would overwrite RGBC and OTZ.
    void vertex(uint32_t n, int16_t x, int16_t y, int16_t z) {
        data(2 * n, xy(x, y));
        data(2 * n + 1, (uint32_t)(int32_t)z);
    }
    // Fits the register triples that lie side by side, such as TRX, RBK or RFC.
    void vec(uint32_t base, int32_t a, int32_t b, int32_t c) {
        ctrl(base, (uint32_t)a);
        ctrl(base + 1, (uint32_t)b);
        ctrl(base + 2, (uint32_t)c);
    }
    void ir(int16_t a, int16_t b, int16_t c) {
        data(IR1, (uint32_t)(int32_t)a);
        data(IR2, (uint32_t)(int32_t)b);
        data(IR3, (uint32_t)(int32_t)c);
    }

    CPUState cpu;
};

}  // namespace gtetest
