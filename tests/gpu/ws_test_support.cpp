/*
 * Display setup goes through GP1 command words, while packet lists are written straight into guest
 * RAM. SetUp clears the widescreen configuration before resetting the GPU and showing a 320-pixel
 * picture, and TearDown clears it again, so one test's settings do not reach the next.
 */
#include "ws_test_support.h"

#include "core/diag_sink.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_ws_state.h"

namespace wstest {

namespace {
void gp1_range(int hres_bits, int x2) {
    gpu_write_gp1(0x03000000u);  // display on
    gpu_write_gp1(0x05000000u);
    gpu_write_gp1(0x06000000u | ((uint32_t)x2 << 12) | 608u);
    gpu_write_gp1(0x07040010u);
    gpu_write_gp1(0x08000000u | (uint32_t)hres_bits);
}
int hres_of(int width) {
    switch (width) {
    case 256: return 0;
    case 512: return 2;
    case 640: return 3;
    case 368: return 0x40;
    default: return 1;
    }
}
}  // namespace

void show_width(int width) {
    // 2560 GPU clocks at the dividers 10, 8, 5, 4; 368 pixels at 7
    gp1_range(hres_of(width), width == 368 ? 608 + 2576 : 608 + 2560);
}

void show_empty_range(int width) { gp1_range(hres_of(width), 608); }

std::vector<uint32_t> lay_list(uint32_t a, const std::vector<std::vector<uint32_t>>& nodes) {
    std::vector<uint32_t> at;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const uint32_t n = (uint32_t)nodes[i].size();
        // The link skips the header and n data words and keeps 24 bits. With nodes of 2 and 0
        // words from 0x1000, the first header is 0x0200100C and the second, at 0x100C, is
        // 0x00FFFFFF.
        const uint32_t next = i + 1 < nodes.size() ? (a + 4 * (n + 1)) & 0xFFFFFF : 0xFFFFFF;
        ram_set_word(a, (n << 24) | next);
        for (uint32_t k = 0; k < n; ++k) ram_set_word(a + 4 + 4 * k, nodes[i][k]);
        at.push_back(a);
        a += 4 * (n + 1);
    }
    return at;
}

void WsTest::SetUp() {
    gpu_ws_clear_config();
    s_frame_count = 1000;
    gpu_init();
    gpu_reset_state(1);
    show_width(320);
    interp_test_reset();
    cpu_reset(cpu);
}

void WsTest::TearDown() { gpu_ws_clear_config(); }

uint32_t WsTest::run(const Snippet& s, const char* label, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
    cpu_reset(cpu);
    cpu.gpr[4] = a0;
    cpu.gpr[5] = a1;
    cpu.gpr[6] = a2;
    cpu.gpr[7] = a3;
    // Preloading v0 makes a routine that never sets its result return a recognisable value.
    cpu.gpr[2] = 0xDEADBEEFu;
    EXPECT_EQ(step_until(cpu, s.at(label), kReturnPc), kReturnPc) << label;
    return cpu.gpr[2];
}

}  // namespace wstest
