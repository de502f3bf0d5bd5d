// The end of a run worked out from the clean class that started with a
// callee's shadow instead: the run's commit holds with the batch less the
// free cycles its first steps took, the same on a second end (where the
// walk is remembered) and after a word the walk read changed; a slot still
// holding a free cycle at the run's end takes the replay instead.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "psx_body.h"
#include "psx_memory.h"
#include "psx_timing.h"

namespace {

constexpr uint32_t addu(uint32_t d, uint32_t s, uint32_t t) { return s << 21 | t << 16 | d << 11 | 0x21u; }
constexpr uint32_t sll(uint32_t d, uint32_t t, uint32_t sa) { return t << 16 | d << 11 | sa << 6; }
constexpr uint32_t addiu(uint32_t t, uint32_t s, uint32_t imm) { return 9u << 26 | s << 21 | t << 16 | imm; }
constexpr uint32_t lw(uint32_t t, uint32_t s) { return 0x23u << 26 | s << 21 | t << 16; }

constexpr uint32_t kA = addu(3, 4, 5), kB = sll(3, 3, 2), kC = addu(16, 16, 2), kD = addiu(23, 23, 1),
                   kL = lw(8, 9);

struct Case {
    const char* name;
    std::vector<uint32_t> words;
    uint32_t d, free;
    bool commit;
    uint32_t taken; // the free cycles the run's steps took (commit)
};

// the slot d holding free cycles, nothing pending
void shadow_state(CPUState* ctx, uint32_t d, uint32_t free)
{
    std::memset(ctx, 0, sizeof *ctx);
    ctx->last_load_reg = PSX_CPU_NO_LOAD_REG;
    ctx->pending_load_reg = PSX_CPU_NO_LOAD_REG;
    ctx->pending_load_delay = 5;
    ctx->load_stall[32] = 3;
    ctx->load_stall_slot = (uint8_t)d;
    ctx->load_stall[d] = (uint8_t)free;
}

} // namespace

TEST(BodyEnd, ACalleesShadowAtAResumeRunTakesTheCleanCommit)
{
    // one run's address for all: each case's walk meets the one before's
    // remembered, which must hold only for the same slot, free cycles and words
    const Case cases[] = {
        {"the step naming the slot empties it", {kA, kB, kC, kD}, 16, 4, true, 3},
        {"a load empties it", {kA, kL, kC, kD}, 16, 4, true, 2},
        {"the free cycles run out first", {kA, kB, kC, kD}, 16, 2, true, 2},
        {"the first step names the slot", {kA, kB, kC, kD}, 3, 4, true, 1},
        {"the slot holds a cycle at the end", {kA, kB, kA, kD}, 16, 5, false, 0},
    };
    constexpr uint32_t pc = 0x00012340u;
    const int32_t load_delay = g_psx_load_delay;
    const uint32_t batch = g_psx_cyc_batch;
    uint8_t ram[16];
    std::memcpy(ram, g_psx_ram + pc, sizeof ram);
    uint32_t tags[1024];
    std::memcpy(tags, g_psx_icache_tv, sizeof tags);
    auto ctx = std::make_unique<CPUState>();
    g_psx_load_delay = 1;
    for (const Case& c : cases) {
        std::memcpy(g_psx_ram + pc, c.words.data(), 16);
        for (uint32_t j = 0; j < 4; j++)
            g_psx_icache_tv[((pc >> 2) & 0x3FFu) + j] = pc + 4u * j;
        const uint32_t cls = PSX_LD_SHADOW(c.d, c.free);
        for (const int pass : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + (pass == 1 ? ", first end" : ", second end"));
            shadow_state(ctx.get(), c.d, c.free);
            ASSERT_EQ(psx_body_ld_class(ctx.get()), cls);
            PsxBody b = {0, 0, 0, 0, ctx.get()};
            const uint32_t b0 = 100u;
            g_psx_cyc_batch = b0;
            const uint32_t pf = PSX_BODY_EXPECT(cls);
            const uint32_t got = psx_body_end(ctx.get(), &b, pf, pc, PSX_RUN_INFO(4, true, PSX_LD_CLEAN));
            if (c.commit) {
                EXPECT_EQ(got, PSX_BODY_EXPECT(PSX_LD_CLEAN) | PSX_BODY_COMMIT);
                EXPECT_EQ(g_psx_cyc_batch, b0 - c.taken);
                // the clean twin's state, its slot d
                EXPECT_EQ(psx_body_ld_class(ctx.get()), PSX_LD_CLEAN);
                EXPECT_EQ(ctx->load_stall_slot, c.d);
                EXPECT_EQ(ctx->load_stall[32], 5u);
            } else {
                // replayed: each step took a free cycle, one left
                EXPECT_EQ(got & PSX_BODY_COMMIT, 0u);
                EXPECT_EQ((got & PSX_BODY_LD_MASK) >> PSX_BODY_LD_SHIFT, PSX_LD_SHADOW(c.d, 1));
                EXPECT_EQ(g_psx_cyc_batch, b0);
            }
        }
    }
    g_psx_load_delay = load_delay;
    g_psx_cyc_batch = batch;
    std::memcpy(g_psx_ram + pc, ram, sizeof ram);
    std::memcpy(g_psx_icache_tv, tags, sizeof tags);
}
