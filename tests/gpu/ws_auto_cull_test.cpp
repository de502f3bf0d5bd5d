// Automatic cull detection: the compare and branch patterns over windows
// of code, the screen-size immediates, and the verdicts that follow code
// changes in guest RAM.
#include "core/dirty_ram.h"
#include "ws_test_support.h"

using namespace wstest;

namespace {

uint32_t slti(uint32_t rt, uint32_t rs, uint32_t imm) { return 0x28000000u | rs << 21 | rt << 16 | (imm & 0xFFFFu); }
uint32_t sltiu(uint32_t rt, uint32_t rs, uint32_t imm) { return 0x2C000000u | rs << 21 | rt << 16 | (imm & 0xFFFFu); }
uint32_t bltz(uint32_t rs, int off) { return 0x04000000u | rs << 21 | ((uint32_t)off & 0xFFFFu); }
uint32_t addu(uint32_t rd, uint32_t rs, uint32_t rt) { return rs << 21 | rt << 16 | rd << 11 | 0x21u; }
uint32_t subu(uint32_t rd, uint32_t rs, uint32_t rt) { return rs << 21 | rt << 16 | rd << 11 | 0x23u; }
constexpr uint32_t kNop = 0;

class WsAutoCull : public WsTest {};

TEST_F(WsAutoCull, CompareWindows) {
    struct Case {
        uint32_t w, h;
        int want;
    } cases[] = {{320, 240, 0}, {320, 241, 1}, {321, 224, 1}, {320, 320, 0}, {100, 241, 0}};
    for (const Case& c : cases) {
        const uint32_t window[3] = {slti(2, 4, c.w), kNop, sltiu(3, 5, c.h)};
        EXPECT_EQ(psx_ws_func_has_screen_cull(window, 3), c.want) << c.w << " " << c.h;
    }
    const uint32_t window[2] = {slti(2, 4, 320), slti(3, 5, 241)};
    EXPECT_EQ(psx_ws_func_has_screen_cull(window, 0), 0);
}

TEST_F(WsAutoCull, ImmediateLists) {
    const int32_t h[3] = {200, 240, 256};
    gpu_ws_set_cull_imms(nullptr, 0, h, 3);
    EXPECT_TRUE(psx_ws_is_cull_w_imm(321));
    const uint32_t window[2] = {slti(2, 4, 320), slti(3, 5, 240)};
    EXPECT_EQ(psx_ws_func_has_screen_cull(window, 2), 1);
    int32_t w[10];
    for (int i = 0; i < 10; ++i) w[i] = 300 + i;
    gpu_ws_set_cull_imms(w, 10, nullptr, 0);
    EXPECT_TRUE(psx_ws_is_cull_w_imm(307));
    EXPECT_FALSE(psx_ws_is_cull_w_imm(308));
    EXPECT_FALSE(psx_ws_is_cull_w_imm(320));
}

TEST_F(WsAutoCull, EdgeBranches) {
    // sign branch with the width compare in its delay slot
    const uint32_t a[2] = {bltz(4, 5), slti(2, 6, 320)};
    EXPECT_EQ(psx_ws_cull_bltz_at(a, 2, 0), 1);
    // add and subtract a half width around the branch
    const uint32_t b[5] = {addu(8, 4, 5), bltz(8, 5), kNop, subu(9, 4, 5), sltiu(2, 9, 321)};
    EXPECT_EQ(psx_ws_cull_bltz_at(b, 5, 1), 1);
    const uint32_t c[5] = {addu(8, 4, 5), bltz(8, 5), kNop, subu(9, 5, 4), sltiu(2, 9, 321)};
    EXPECT_EQ(psx_ws_cull_bltz_at(c, 5, 1), 0);  // the subtraction of other operands
    const uint32_t d[3] = {bltz(4, 5), kNop, slti(2, 6, 320)};
    EXPECT_EQ(psx_ws_cull_bltz_at(d, 3, 0), 0);  // at index 0 with no compare in the slot
    EXPECT_EQ(psx_ws_cull_bltz_at(a, 2, 1), 0);  // not a branch
}

TEST_F(WsAutoCull, VerdictFollowsCodeChanges) {
    const uint32_t pc = 0x80120400u;
    for (uint32_t a = pc - 512; a <= pc + 512; a += 4) ram_set_word(a, kNop);
    ram_set_word(pc, slti(2, 4, 320));
    ram_set_word(pc + 8, slti(3, 5, 241));
    EXPECT_EQ(ws_cull_site(pc), 1);
    ram_set_word(pc + 8, slti(3, 5, 240));
    EXPECT_EQ(ws_cull_site(pc), 1);  // the cached verdict while code and word stand
    ++g_dirty_ram_code_gen;
    EXPECT_EQ(ws_cull_site(pc), 0);  // rewritten code: scanned again
    ram_set_word(pc + 8, slti(3, 5, 241));
    ram_set_word(pc, slti(2, 4, 321));  // the word at the address itself changed
    EXPECT_EQ(ws_cull_site(pc), 1);
}

// An unlisted compare against the width is widened in the interpreter
// only with automatic hooks on and a height compare near it.
TEST_F(WsAutoCull, AutomaticSiteInTheInterpreter) {
    const Snippet s = snippet_load("ws_edge_cull");
    gpu_ws_set_full_2d(1);
    gpu_ws_configure(16, 9, 0, 0, 1);
    EXPECT_EQ(run(s, "ec_visible", (uint32_t)-30), 0u);
    gpu_ws_set_auto_hooks(1, 0);
    EXPECT_EQ(run(s, "ec_visible", (uint32_t)-30), 1u);
    EXPECT_EQ(run(s, "ec_visible", 340), 1u);
    EXPECT_EQ(run(s, "ec_visible", (uint32_t)-60), 0u);
}

}  // namespace
