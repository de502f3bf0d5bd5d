// A run's stores of the load-delay state, from every start class and for
// every outcome (as worked out, and after each miss with an outcome of its
// own), applied through the bodies' helpers to a state whose fields the
// start class does not know hold marks: the end state's known fields get
// their values, every other field keeps what it held, nothing else in the
// machine moves. A run with two line starts in loads' windows has an
// outcome for the second miss after the first, and each outcome's charge
// and stores are what the per-instruction steps leave with those misses.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "cg_insn.h"
#include "cg_run.h"
#include "psx_body.h"
#include "psx_guest_clock.h"
#include "psx_timing.h"

namespace {

constexpr uint32_t addu(uint32_t d, uint32_t s, uint32_t t) { return s << 21 | t << 16 | d << 11 | 0x21u; }
constexpr uint32_t lw(uint32_t t, uint32_t s) { return 0x23u << 26 | s << 21 | t << 16; }
constexpr uint32_t lb(uint32_t t, uint32_t s) { return 0x20u << 26 | s << 21 | t << 16; }
constexpr uint8_t kMark = 0xA5;
constexpr size_t kAt = offsetof(CPUState, load_stall);

// field i of the load-delay bytes (36: the delay)
int field(const CgLdState& s, int i)
{
    return i < 33 ? s.st[i] : i == 33 ? s.slot : i == 34 ? s.last : i == 35 ? s.pending : s.delay;
}

// One statement of a run's stores on ctx; false for one this does not know.
bool apply(CPUState* ctx, const std::string& w)
{
    static const std::regex byte(R"(ctx->load_stall\[(\d+)\] = (\d+);)");
    static const std::regex named(R"(ctx->(load_stall_slot|last_load_reg|pending_load_reg|pending_load_delay) = (\d+);)");
    static const std::regex put(R"(psx_body_ld_put(16|32|64)\(ctx, (\d+), (\d+)u(ll)?\);)");
    static const std::regex tail(R"(psx_body_ld_tail\(ctx, (\d+)u\);)");
    std::smatch m;
    if (std::regex_match(w, m, byte)) {
        ctx->load_stall[std::stoi(m[1])] = uint8_t(std::stoul(m[2]));
    } else if (std::regex_match(w, m, named)) {
        const unsigned long v = std::stoul(m[2]);
        if (m[1] == "load_stall_slot")
            ctx->load_stall_slot = uint8_t(v);
        else if (m[1] == "last_load_reg")
            ctx->last_load_reg = uint8_t(v);
        else if (m[1] == "pending_load_reg")
            ctx->pending_load_reg = uint8_t(v);
        else
            ctx->pending_load_delay = uint32_t(v);
    } else if (std::regex_match(w, m, put)) {
        const unsigned i = unsigned(std::stoul(m[2]));
        const unsigned long long v = std::stoull(m[3]);
        if (m[1] == "16")
            psx_body_ld_put16(ctx, i, uint16_t(v));
        else if (m[1] == "32")
            psx_body_ld_put32(ctx, i, uint32_t(v));
        else
            psx_body_ld_put64(ctx, i, v);
    } else if (std::regex_match(w, m, tail)) {
        psx_body_ld_tail(ctx, unsigned(std::stoul(m[1])));
    } else {
        return false;
    }
    return true;
}

void check(const CgLdState& start, const CgLdState& end, const std::vector<std::string>& writes)
{
    CPUState ctx;
    std::memset(&ctx, kMark, sizeof ctx);
    for (int i = 0; i < 36; i++)
        if (field(start, i) >= 0)
            reinterpret_cast<uint8_t*>(&ctx)[kAt + i] = uint8_t(field(start, i));
    if (start.delay >= 0)
        ctx.pending_load_delay = uint32_t(start.delay);
    CPUState before;
    std::memcpy(&before, &ctx, sizeof ctx);
    for (const std::string& w : writes)
        ASSERT_TRUE(apply(&ctx, w)) << w;
    const uint8_t* const a = reinterpret_cast<const uint8_t*>(&ctx);
    const uint8_t* const b = reinterpret_cast<const uint8_t*>(&before);
    for (int i = 0; i < 36; i++) {
        const int e = field(end, i);
        EXPECT_EQ(a[kAt + i], e >= 0 ? uint8_t(e) : b[kAt + i]) << "field " << i;
    }
    EXPECT_EQ(ctx.pending_load_delay, end.delay >= 0 ? uint32_t(end.delay) : before.pending_load_delay);
    EXPECT_EQ(std::memcmp(a, b, kAt), 0);
    EXPECT_EQ(std::memcmp(a + kAt + 40, b + kAt + 40, sizeof ctx - kAt - 40), 0);
}

} // namespace

TEST(RunWrites, TakeTheStateFromItsStartToItsEndAndTouchNothingElse)
{
    const std::vector<std::vector<uint32_t>> runs = {
        {addu(3, 4, 5), addu(6, 3, 3)},                          // steps alone
        {lw(16, 29), addu(2, 4, 5)},                             // a load, its shadow left
        {lw(16, 29), addu(2, 16, 5)},                            // a load used at once
        {lw(16, 29), addu(2, 4, 5), addu(3, 4, 5), addu(6, 7, 8)}, // its shadow run out
        {addu(2, 4, 5), lw(17, 29)},                             // a load at the end, pending
        {lw(2, 29), lw(3, 29), addu(4, 5, 6)},                   // loads back to back
        {lw(2, 29), lw(2, 2)},                                   // a load into the register it loads from
        {lb(4, 29), addu(2, 5, 6), lw(8, 4)},                    // a byte load
        {lw(16, 29), lw(17, 16), addu(2, 17, 16), lb(31, 2)},    // a chain ending pending
    };
    const uint32_t classes[] = {PSX_LD_CLEAN,        PSX_LD_PENDING(2),     PSX_LD_PENDING(16),
                                PSX_LD_PENDING(31),  PSX_LD_SHADOW(16, 1),  PSX_LD_SHADOW(16, 5),
                                PSX_LD_SHADOW(3, 2), PSX_LD_SHADOW(31, 3)};
    for (size_t r = 0; r < runs.size(); r++)
        for (const uint32_t cls : classes) {
            SCOPED_TRACE(::testing::Message() << "run " << r << ", class " << cls);
            std::vector<CgInsn> v;
            for (size_t i = 0; i < runs[r].size(); i++)
                v.push_back(cg_decode(0x10000u + 4u * uint32_t(i), runs[r][i]));
            const CgRun run = cg_work_out_run(v, true, cls);
            const CgLdState start = CgLdState::from_class(cls);
            check(start, run.end, run.writes);
            for (const auto& [i, o] : run.miss_outcomes) {
                SCOPED_TRACE(::testing::Message() << "miss at " << i);
                check(start, o.end, o.writes);
            }
        }
}

TEST(RunWrites, ASecondMissInALoadsWindowHasTheOutcomeOfTheStepsWithBoth)
{
    // loads into 16 and 17, each committed by the step after it: the line
    // starts at 2 and 6 fall in their windows, the slot holding free cycles
    const uint32_t words[] = {lw(16, 29),    addu(2, 4, 5), addu(3, 4, 5), addu(6, 7, 8), lw(17, 29),
                              addu(2, 4, 5), addu(3, 4, 5), addu(6, 7, 8), addu(9, 16, 17)};
    std::vector<CgInsn> v;
    for (uint32_t i = 0; i < 9; i++)
        v.push_back(cg_decode(0x10008u + 4u * i, words[i]));
    const CgRun run = cg_work_out_run(v, true, PSX_LD_CLEAN);
    ASSERT_EQ(run.kind[2], 3u);
    ASSERT_EQ(run.kind[6], 3u);
    EXPECT_FALSE(run.noop_after_miss[6]);
    ASSERT_EQ(run.pair_outcomes.size(), 1u);
    EXPECT_EQ(run.pair_outcomes[0].first, 2u);
    EXPECT_EQ(run.pair_outcomes[0].second, 6u);
    const CgRunOutcome* single = nullptr;
    for (const auto& [i, o] : run.miss_outcomes)
        if (i == 2)
            single = &o;
    ASSERT_NE(single, nullptr);
    CgRunOutcome plain;
    plain.charge = run.end.charge, plain.end = run.end, plain.writes = run.writes;
    struct Way {
        const char* name;
        uint32_t at, second; // 9: none
        const CgRunOutcome& o;
    };
    const Way ways[] = {{"no miss", 9, 9, plain}, {"a miss at 2", 2, 9, *single},
                        {"misses at 2 and 6", 2, 6, run.pair_outcomes[0].o}};
    const int32_t delay = g_psx_load_delay;
    const uint64_t clock = psx_cycle_count;
    const uint32_t batch = g_psx_cyc_batch;
    g_psx_load_delay = 1;
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        // a clean state, its slot on an empty entry
        CPUState ctx;
        std::memset(&ctx, 0, sizeof ctx);
        ctx.last_load_reg = PSX_CPU_NO_LOAD_REG;
        ctx.pending_load_reg = PSX_CPU_NO_LOAD_REG;
        ctx.pending_load_delay = 5;
        ctx.load_stall[32] = 5;
        CPUState outcome = ctx;
        psx_cycle_count = 1000;
        g_psx_cyc_batch = 0;
        for (uint32_t i = 0; i < 9; i++) {
            if (i == w.at || i == w.second) {
                ctx.load_stall[ctx.load_stall_slot] = 0;
                ctx.load_stall_slot = 0;
            }
            const PsxRunEvent e = psx_run_event_of(words[i]);
            if (e.kind == 0)
                psx_cyc_step(&ctx, e.mask);
            else
                psx_cyc_ram_load_timing(&ctx, e.dest, e.mask);
        }
        EXPECT_EQ(psx_cycle_count + g_psx_cyc_batch - 1000u, w.o.charge);
        for (const std::string& s : w.o.writes)
            ASSERT_TRUE(apply(&outcome, s)) << s;
        EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&outcome) + kAt,
                              reinterpret_cast<const uint8_t*>(&ctx) + kAt, 40),
                  0);
    }
    g_psx_load_delay = delay;
    psx_cycle_count = clock;
    g_psx_cyc_batch = batch;
}
