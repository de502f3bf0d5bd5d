// The inline multiply/divide unit set and wait of a run: each does its
// work only while the devices fall due after it (a device due at the
// instruction, or at the end of the wait, takes the slow path), and then
// leaves the ready cycle and the batch as the unit would; a set that tests
// its read's wait with its own passes only where the read's test would.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cg_emit.h"
#include "cg_insn.h"
#include "cg_program.h"
#include "cg_run.h"
#include "psx_body.h"
#include "psx_guest_clock.h"

namespace {

constexpr uint64_t kClock = 0x1'0000'1000ull; // above 32 bits: the ready cycle keeps its high word
constexpr uint64_t kReady = 0x5555ull;

struct Machine {
    CPUState ctx;
    Machine(uint32_t batch)
    {
        std::memset(&ctx, 0, sizeof ctx);
        ctx.muldiv_ready_cycle = kReady;
        psx_cycle_count = kClock;
        g_psx_cyc_batch = batch;
    }
    ~Machine() { g_psx_cyc_batch = 0, psx_cycle_count = 0; }
};

// The generated text of a one-function program of these words at 0x10000.
std::string emit_words(const std::vector<uint32_t>& w)
{
    CgImage im;
    im.base = im.entry = 0x10000;
    im.bytes.resize(w.size() * 4);
    std::memcpy(im.bytes.data(), w.data(), im.bytes.size());
    const CgProgram p = cg_analyse(im);
    if (p.functions.size() != 1u) {
        ADD_FAILURE() << p.functions.size() << " functions";
        return {};
    }
    return cg_emit_function(p, p.functions[0]);
}

} // namespace

TEST(BodyUnit, TheSetTakesTheReadyCycleOnlyBeforeTheDevicesFallDue)
{
    const struct {
        uint32_t batch, k;
        uint64_t dl;
        uint32_t latency;
        int done;
    } cases[] = {
        {100, 5, 106, 37, 1},                    // due the cycle after the instruction
        {100, 6, 106, 37, 0},                    // due at it
        {100, 0, 0, 7, 0},                       // dl 0: always the full path
        {0xFFFEFF00u, 0xF0, 0xFFFF0000u, 37, 1}, // dl at its top, the ready cycle past it
        {0xFFFEFF00u, 0x100, 0xFFFF0000u, 14, 0},
    };
    for (const auto& c : cases) {
        Machine m(c.batch);
        EXPECT_EQ(psx_body_unit_set(&m.ctx, &g_psx_cyc_batch, c.k, c.dl, c.latency), c.done) << c.batch << "+" << c.k;
        EXPECT_EQ(m.ctx.muldiv_ready_cycle, c.done ? kClock + c.batch + c.k + c.latency : kReady);
        EXPECT_EQ(g_psx_cyc_batch, c.batch);
    }
}

// The shared test reaches past the set by the read's wait; its sums are
// 32-bit, so a batch counting from minus the run's charge before a taken
// miss must come out as the count it stands for, not 2^32 above it.
TEST(BodyUnit, TheSharedSetTestsTheReachFromTheCountTheBatchStandsFor)
{
    const struct {
        uint32_t batch, k;
        uint64_t dl;
        uint32_t latency, reach;
        int done;
    } cases[] = {
        {100, 5, 143, 37, 37, 1},                     // due the cycle after the wait's end
        {100, 5, 142, 37, 37, 0},                     // due at it
        {100, 5, 126, 14, 20, 1},                     // a multiply's reach past its latency
        {100, 5, 125, 14, 20, 0},
        {100, 5, 0, 7, 14, 0},                        // dl 0
        {0u - 9u, 9, 38, 37, 37, 1},                  // counting from minus: t is 0
        {0u - 9u, 9, 37, 37, 37, 0},
        {0u - 9u, 12, 18, 10, 14, 1},                 // t is 3
        {0u - 9u, 12, 17, 10, 14, 0},
        {0xFFFEFF00u, 0x80, 0xFFFF0000u, 37, 37, 1},  // dl at its top
        {0xFFFEFF00u, 0xDB, 0xFFFF0000u, 37, 37, 0},
    };
    for (const auto& c : cases) {
        Machine m(c.batch);
        const uint64_t t = uint32_t(c.batch + c.k);
        EXPECT_EQ(psx_body_unit_set_to(&m.ctx, &g_psx_cyc_batch, c.k, c.dl, c.latency, c.reach), c.done)
            << c.batch << "+" << c.k;
        EXPECT_EQ(m.ctx.muldiv_ready_cycle, c.done ? kClock + t + c.latency : kReady) << c.batch << "+" << c.k;
        EXPECT_EQ(g_psx_cyc_batch, c.batch);
    }
}

TEST(BodyUnit, TheWaitGoesIntoTheBatchOnlyBeforeTheDevicesFallDue)
{
    const struct {
        uint32_t batch, k;
        uint64_t dl;
        int32_t w;
        int done;
        uint32_t batch_after;
        uint64_t ready_after;
    } cases[] = {
        {100, 3, 140, 36, 1, 136, kReady},    // due the cycle after the wait
        {100, 3, 139, 36, 0, 100, kReady},    // due at its end
        {100, 3, 120, 36, 0, 100, kReady},    // due inside it
        {100, 3, 0, 36, 0, 100, kReady},      // dl 0
        {100, 3, 104, 1, 1, 100, kReady - 1}, // one cycle: dropped, the ready cycle set back
        {100, 3, 103, 1, 0, 100, kReady},
        {100, 3, 104, 0, 1, 100, kReady},     // ready already: nothing to wait
        {100, 3, 104, -5, 1, 100, kReady},
        {100, 3, 103, -5, 0, 100, kReady},
    };
    for (const auto& c : cases) {
        Machine m(c.batch);
        EXPECT_EQ(psx_body_unit_wait(&m.ctx, &g_psx_cyc_batch, c.k, c.dl, c.w), c.done)
            << "dl " << c.dl << " w " << c.w;
        EXPECT_EQ(g_psx_cyc_batch, c.batch_after) << "dl " << c.dl << " w " << c.w;
        EXPECT_EQ(m.ctx.muldiv_ready_cycle, c.ready_after) << "dl " << c.dl << " w " << c.w;
    }
}

TEST(BodyUnit, TheSetsSharedTestPassesOnlyWhereItsReadsWouldHave)
{
    const uint32_t batch = 100;
    // mult, multu, div, divu $a0, $a1; nops; mflo $v0, from each word of a
    // line: where a line starts after the set, the read's reference is the
    // read of a set in an earlier run (a fetch between that does not miss
    // leaves the cycles as they are). From a clean start and inside a load's
    // window; split: the read starts the run after the set's, whose outcome
    // commits its charges between
    for (bool split : {false, true})
    for (uint32_t cls : {PSX_LD_CLEAN, PSX_LD_SHADOW(4, 5), PSX_LD_SHADOW(8, 3)})
    for (uint32_t at : {0u, 8u, 12u})
    for (uint32_t op : {0x00850018u, 0x00850019u, 0x0085001Au, 0x0085001Bu})
        for (unsigned nops = 0; nops < 7; nops++) {
            std::vector<CgInsn> v;
            uint32_t pc = 0x80010000u + at;
            v.push_back(cg_decode(pc, op));
            for (unsigned i = 0; i < nops; i++)
                v.push_back(cg_decode(pc += 4, 0));
            const CgInsn read = cg_decode(pc += 4, 0x00001012u);
            const bool across = split || at + 4 * (nops + 1) >= 16;
            CgRun::UnitPair up;
            uint32_t ks = 0, kr = 0, commit = 0;
            if (!split) {
                v.push_back(read);
                const CgRun run = cg_work_out_run(v, true, cls);
                up = run.pair.back();
                ASSERT_EQ(up.paired, !across) << at << ", " << nops;
                ks = run.kt.front(), kr = run.kt.back();
            } else {
                const CgRun run = cg_work_out_run(v, true, cls);
                ASSERT_NE(run.end_cls, 255u);
                const CgRun next = cg_work_out_run({read}, (read.pc & 15u) == 0, run.end_cls);
                up = cg_unit_pair_across(run, 0, v[0].op, next);
                ks = run.kt.front(), commit = run.end.charge, kr = next.kt[0];
            }
            ASSERT_EQ(up.fetched, across) << at << ", " << nops;
            const std::vector<uint32_t> latencies =
                op >= 0x0085001Au ? std::vector<uint32_t>{37} : std::vector<uint32_t>{7, 10, 14};
            for (uint32_t latency : latencies)
                for (uint64_t dl = 0; dl < batch + ks + 60; dl++) {
                    SCOPED_TRACE(::testing::Message() << std::hex << op << std::dec << " at " << at << ", " << nops
                                                      << " nops, class " << cls << (split ? ", split" : "")
                                                      << ", latency " << latency << ", dl " << dl);
                    // the wait: the ready cycle less the cycles since the set
                    const int32_t w = int32_t(latency) - int32_t(commit + kr - ks);
                    Machine apart(batch);
                    const int set = psx_body_unit_set(&apart.ctx, &g_psx_cyc_batch, ks, dl, latency);
                    g_psx_cyc_batch += commit;
                    const int waited = set && (across ? psx_body_unit_read(&apart.ctx, &g_psx_cyc_batch, kr, dl)
                                                      : psx_body_unit_wait(&apart.ctx, &g_psx_cyc_batch, kr, dl, w));
                    const uint32_t batch_apart = g_psx_cyc_batch;
                    const uint64_t ready_apart = apart.ctx.muldiv_ready_cycle;
                    // a multiply's read soon after its set: the wait's test
                    // as the plain add
                    const bool over = cg_unit_waits_over(up);
                    if (over && !across) {
                        Machine m(batch);
                        ASSERT_EQ(psx_body_unit_set(&m.ctx, &g_psx_cyc_batch, ks, dl, latency), set);
                        EXPECT_EQ(set && psx_body_unit_wait_over(&m.ctx, &g_psx_cyc_batch, kr, dl, w), waited);
                        EXPECT_EQ(g_psx_cyc_batch, batch_apart);
                        EXPECT_EQ(m.ctx.muldiv_ready_cycle, ready_apart);
                    }
                    Machine shared(batch);
                    if (!psx_body_unit_set_to(&shared.ctx, &g_psx_cyc_batch, ks, dl, latency, up.reach)) {
                        EXPECT_EQ(shared.ctx.muldiv_ready_cycle, kReady);
                        EXPECT_EQ(g_psx_cyc_batch, batch);
                        // the devices are due by the end of the wait
                        EXPECT_LE(dl, batch + ks + up.reach);
                        continue;
                    }
                    // the generator's wait: from the pair's cycles between
                    g_psx_cyc_batch += commit;
                    if (over)
                        psx_body_unit_waited_over(&shared.ctx, &g_psx_cyc_batch, int32_t(latency) - int32_t(up.d));
                    else
                        psx_body_unit_waited(&shared.ctx, &g_psx_cyc_batch, int32_t(latency) - int32_t(up.d));
                    ASSERT_TRUE(set && waited);
                    EXPECT_EQ(g_psx_cyc_batch, batch_apart);
                    EXPECT_EQ(shared.ctx.muldiv_ready_cycle, ready_apart);
                }
        }
}

// Only a read with nothing but register steps after its set takes the
// shared test: a store or load between has a slow path that moves the batch
// and the devices' distance after the set tested them.
TEST(BodyUnit, OnlyReadsWithRegisterStepsSinceTheSetShareItsTest)
{
    const struct {
        uint32_t between;
        bool shared;
    } cases[] = {
        {0x24C60001u, true},  // addiu $a2, $a2, 1
        {0xAFA60000u, false}, // sw $a2, 0($sp)
        {0x8FA60000u, false}, // lw $a2, 0($sp)
    };
    for (const auto& c : cases)
        for (uint32_t op : {0x0085001Au, 0x00850018u}) { // div, mult $a0, $a1
            // the set, the step and the read in one cache line
            const std::vector<uint32_t> w = {op, c.between, 0x00001012u /* mflo $v0 */, 0x03E00008u, 0};
            const std::string t = emit_words(w);
            ASSERT_FALSE(t.empty());
            EXPECT_EQ(t.find("psx_body_unit_set_to(") != std::string::npos, c.shared) << std::hex << c.between;
            EXPECT_EQ(t.find("psx_body_unit_waited") != std::string::npos, c.shared) << std::hex << c.between;
            EXPECT_NE(t.find("psx_gen_"), std::string::npos);
        }
}

// A read that starts the run after its set's (the set's run ends at a fetch
// inside a load's window) shares the set's test where only register steps
// follow the set in its run; the run's slow end then leaves the read its
// own, as a store's slow path would.
TEST(BodyUnit, AReadStartingTheNextRunSharesItsSetsTest)
{
    const struct {
        uint32_t between;
        bool shared;
    } cases[] = {
        {0x25290004u, true},  // addiu $t1, $t1, 4
        {0xAFA90000u, false}, // sw $t1, 0($sp)
    };
    for (const auto& c : cases) {
        // lw $a0 two words before a line; mult $t5, $a0 first in the line
        const std::vector<uint32_t> w = {0, 0, 0x8FA40000u, 0x25080001u, 0x01A40018u, c.between,
                                         0x00002012u /* mflo $a0 */, 0x03E00008u, 0};
        const std::string t = emit_words(w);
        ASSERT_FALSE(t.empty());
        SCOPED_TRACE(t);
        EXPECT_EQ(t.find("psx_body_unit_set_to(") != std::string::npos, c.shared) << std::hex << c.between;
        // a run's slow end marks the read before any of its ways
        bool marked = false;
        for (size_t end = t.find("pf = psx_body_end"); end != std::string::npos;
             end = t.find("pf = psx_body_end", end + 1)) {
            const size_t open = t.rfind("if (__builtin_expect(pf != ", end);
            const size_t mark = open == std::string::npos ? open : t.find("uw = 1;", open);
            marked = marked || (mark != std::string::npos && mark < end);
        }
        EXPECT_EQ(marked, c.shared) << std::hex << c.between;
        EXPECT_EQ(t.find("psx_body_unit_read_apart(") != std::string::npos, c.shared) << std::hex << c.between;
        EXPECT_EQ(t.find("psx_body_unit_read(ctx") == std::string::npos, c.shared) << std::hex << c.between;
    }
}
