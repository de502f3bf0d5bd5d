// Runs timed at once: from any load-delay, batch and mode state, the plain
// test with the one-shot commit (or, when it fails, the replay of the run's
// events) leaves exactly what the per-instruction steps and fetches leave:
// the load-delay fields, the batch, the clock and the cache tags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "clock_test_util.h"
#include "core_fakes.h"
#include "psx_timing.h"

namespace {

struct Start {
    CPUState ctx;
    uint32_t batch = 0, recip = 0x10000u, conservative = 0, in_service = 0, acc_value = 0;
    int32_t defer = 1;
    bool attach_acc = false, icache_off = false;
    uint32_t warm_line = 0; // a line made valid before the run (0: none)
};

struct End {
    uint8_t stall[33], slot, last, pending;
    uint32_t delay, batch, acc, frac;
    uint64_t clock;
    uint32_t tags[1024];
    bool operator==(const End& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

class TimingRunsTest : public ClockTest {
protected:
    uint32_t acc_ = 0;
    CPUState ctx_;

    void begin(const Start& s)
    {
        ClockTest::SetUp();
        fake::install(ctx_);
        psx_icache_reset();
        g_psx_icache_active = s.icache_off ? 0 : 1;
        if (s.warm_line)
            psx_icache_fetch(&ctx_, s.warm_line);
        std::memcpy(ctx_.load_stall, s.ctx.load_stall, sizeof ctx_.load_stall);
        ctx_.load_stall_slot = s.ctx.load_stall_slot;
        ctx_.last_load_reg = s.ctx.last_load_reg;
        ctx_.pending_load_reg = s.ctx.pending_load_reg;
        ctx_.pending_load_delay = s.ctx.pending_load_delay;
        psx_cycle_count = 1000;
        psx_next_service_cycle = 1u << 30;
        g_psx_cyc_batch = s.batch;
        g_psx_gcs_recip_q16 = s.recip;
        g_event_step_conservative = s.conservative;
        psx_in_device_service = s.in_service;
        g_psx_cyc_bb_defer = s.defer;
        acc_ = s.acc_value;
        g_psx_cyc_local_acc = s.attach_acc ? &acc_ : nullptr;
    }
    End end()
    {
        End e;
        std::memset(&e, 0, sizeof e);
        std::memcpy(e.stall, ctx_.load_stall, sizeof e.stall);
        e.slot = ctx_.load_stall_slot;
        e.last = ctx_.last_load_reg;
        e.pending = ctx_.pending_load_reg;
        e.delay = ctx_.pending_load_delay;
        e.batch = g_psx_cyc_batch;
        e.acc = acc_;
        e.frac = g_psx_gcs_frac;
        e.clock = psx_cycle_count;
        std::memcpy(e.tags, g_psx_icache_tv, sizeof e.tags);
        g_psx_cyc_local_acc = nullptr;
        psx_in_device_service = 0;
        return e;
    }
    // What translated code emits for a run: the plain test, then the commit
    // or the replay.
    void run_at_once(const std::vector<PsxCycEvent>& ev)
    {
        uint32_t steps = 0, mask = 0;
        bool hits = true;
        for (const PsxCycEvent& e : ev) {
            if (e.fetch) {
                hits = hits && psx_icache_hit(e.value);
            } else {
                steps++;
                mask |= e.value;
            }
        }
        if (psx_cyc_run_plain(&ctx_, steps) && (g_psx_icache_active == 0 || hits))
            psx_cyc_run_commit(&ctx_, steps, mask);
        else
            psx_cyc_run_events(&ctx_, ev.data(), uint32_t(ev.size()));
    }
    void run_one_by_one(const std::vector<PsxCycEvent>& ev)
    {
        for (const PsxCycEvent& e : ev) {
            if (e.fetch)
                psx_icache_fetch(&ctx_, e.value);
            else
                psx_cyc_step(&ctx_, e.value);
        }
    }
    // both ways from the same start; true when the plain path was taken
    bool compare(const Start& s, const std::vector<PsxCycEvent>& ev, const char* what)
    {
        begin(s);
        const uint32_t steps = uint32_t(std::count_if(ev.begin(), ev.end(), [](const PsxCycEvent& e) { return !e.fetch; }));
        const bool plain = psx_cyc_run_plain(&ctx_, steps);
        run_one_by_one(ev);
        const End want = end();
        begin(s);
        run_at_once(ev);
        const End got = end();
        EXPECT_TRUE(got == want) << what << ": batch " << got.batch << " vs " << want.batch << ", clock "
                                 << got.clock << " vs " << want.clock << ", slot " << int(got.slot) << " vs "
                                 << int(want.slot);
        return plain;
    }
};

std::vector<PsxCycEvent> random_run(std::mt19937& rng)
{
    std::vector<PsxCycEvent> ev;
    const unsigned n = 2 + rng() % 12;
    uint32_t pc = 0x80010000u + 4 * (rng() % 8);
    ev.push_back({1, pc, 0});
    for (unsigned i = 0; i < n; i++) {
        if (i && (pc & 15) == 0)
            ev.push_back({1, pc, 0});
        uint32_t m = 0;
        for (unsigned k = rng() % 3; k; k--)
            m |= 1u << (rng() % 32);
        ev.push_back({0, m, 0});
        pc += 4;
    }
    return ev;
}

Start random_start(std::mt19937& rng)
{
    Start s;
    std::memset(&s.ctx, 0, sizeof s.ctx);
    for (uint8_t& v : s.ctx.load_stall)
        v = rng() % 4 == 0 ? uint8_t(rng() % 6) : 0;
    s.ctx.load_stall_slot = uint8_t(rng() % 4 == 0 ? rng() % 32 : 0);
    s.ctx.pending_load_reg = uint8_t(rng() % 3 == 0 ? rng() % 32 : PSX_CPU_NO_LOAD_REG);
    s.ctx.pending_load_delay = rng() % 2 ? 5 : rng() % 8;
    s.ctx.last_load_reg = uint8_t(rng() % 33);
    s.batch = rng() % 100;
    s.defer = rng() % 4 == 0 ? 0 : 1;
    const unsigned mode = rng() % 8;
    s.recip = mode == 1 ? 0x8000u : 0x10000u;
    s.conservative = mode == 2;
    s.in_service = mode == 3;
    s.attach_acc = mode == 4;
    s.acc_value = mode == 4 ? (rng() % 2 ? 0x0FFFFFFEu : 7u) : 0;
    s.icache_off = rng() % 6 == 0;
    s.warm_line = rng() % 2 ? 0x80010000u : 0;
    return s;
}

// A run of n steps, each touching one or two random registers, with k
// fetches, each right before one of steps 1 .. n-1 (`at`, in order): fetch
// f at pc_of(f).
struct FetchRun {
    std::vector<uint32_t> at, masks;
    std::vector<PsxCycEvent> ev;
    uint32_t mask_of(uint32_t from, uint32_t to) const // steps [from, to)
    {
        uint32_t m = 0;
        for (uint32_t x = from; x < to; x++)
            m |= masks[x];
        return m;
    }
};

template <class PcOf> FetchRun random_fetch_run(std::mt19937& rng, uint32_t k, uint32_t n, PcOf pc_of)
{
    FetchRun r;
    while (r.at.size() < k) {
        const uint32_t x = 1 + rng() % (n - 1);
        if (std::find(r.at.begin(), r.at.end(), x) == r.at.end())
            r.at.push_back(x);
    }
    std::sort(r.at.begin(), r.at.end());
    for (uint32_t x = 0, f = 0; x < n; x++) {
        if (f < k && r.at[f] == x) {
            r.ev.push_back({1, uint32_t(pc_of(f)), 0});
            f++;
        }
        const uint32_t m = (1u << (rng() % 32)) | (rng() % 2 ? 1u << (rng() % 32) : 0u);
        r.masks.push_back(m);
        r.ev.push_back({0, m, 0});
    }
    return r;
}

// The start state of the miss tests: stalls on a few registers, entry 0
// busy one time in `busy0`, the slot's own counter left one time in
// `slot_left`, a load in flight one time in `in_flight`.
Start random_miss_start(std::mt19937& rng, unsigned busy0, unsigned slot_left, unsigned in_flight)
{
    Start s;
    std::memset(&s.ctx, 0, sizeof s.ctx);
    for (unsigned r = 1; r < 33; r++)
        s.ctx.load_stall[r] = rng() % 3 == 0 ? uint8_t(rng() % 6) : 0;
    s.ctx.load_stall[0] = rng() % busy0 == 0 ? uint8_t(1 + rng() % 4) : 0;
    s.ctx.load_stall_slot = uint8_t(rng() % 4 == 0 ? 1 + rng() % 31 : 0);
    if (rng() % slot_left)
        s.ctx.load_stall[s.ctx.load_stall_slot] = 0;
    s.ctx.pending_load_reg = rng() % in_flight == 0 ? uint8_t(1 + rng() % 31) : PSX_CPU_NO_LOAD_REG;
    s.ctx.pending_load_delay = rng() % 2 ? 5 : rng() % 8;
    s.ctx.last_load_reg = uint8_t(rng() % 33);
    s.batch = rng() % 3 == 0 ? 0 : rng() % 60;
    return s;
}

TEST_F(TimingRunsTest, AnyStartLeavesWhatTheStepsLeave)
{
    std::mt19937 rng(20261219);
    unsigned plain = 0;
    for (int i = 0; i < 3000; i++) {
        const Start s = random_start(rng);
        const std::vector<PsxCycEvent> ev = random_run(rng);
        plain += compare(s, ev, ("case " + std::to_string(i)).c_str());
    }
    // both paths are exercised
    EXPECT_GT(plain, 300u);
    EXPECT_LT(plain, 2700u);
}

TEST_F(TimingRunsTest, StatesThatAreNotPlainReplay)
{
    std::mt19937 rng(7);
    const std::vector<PsxCycEvent> ev = random_run(rng);
    Start quiet;
    std::memset(&quiet.ctx, 0, sizeof quiet.ctx);
    quiet.ctx.pending_load_reg = PSX_CPU_NO_LOAD_REG;
    quiet.ctx.pending_load_delay = 5;
    struct Case {
        const char* what;
        void (*change)(Start&);
        bool plain;
    } cases[] = {
        {"quiet", [](Start&) {}, true},
        {"a load outstanding", [](Start& s) { s.ctx.pending_load_reg = 8; }, false},
        {"a free cycle in the consumed entry", [](Start& s) { s.ctx.load_stall_slot = 3, s.ctx.load_stall[3] = 2; }, false},
        {"free cycles elsewhere", [](Start& s) { s.ctx.load_stall[9] = 4; }, true},
        {"outside translated code", [](Start& s) { s.defer = 0; }, false},
        {"scaled time", [](Start& s) { s.recip = 0x8000u; }, false},
        {"conservative stepping", [](Start& s) { s.conservative = 1; }, false},
        {"device service", [](Start& s) { s.in_service = 1; }, false},
        {"an attached accumulator", [](Start& s) { s.attach_acc = true; }, false},
        {"a batch about to overflow", [](Start& s) { s.batch = 0xFFFFFFFEu; }, false},
        // the replay's steps then wrap the batch before any fetch folds it
        {"a batch about to overflow, the first line warm", [](Start& s) { s.batch = 0xFFFFFFFEu, s.warm_line = 1; },
         false},
    };
    for (const Case& c : cases) {
        Start s = quiet;
        c.change(s);
        if (s.warm_line == 1)
            s.warm_line = ev[0].value;
        EXPECT_EQ(compare(s, ev, c.what), c.plain) << c.what;
    }
}

// A run whose fetches miss, from the plain state, as translated code times
// it: the misses taken where the steps take them (psx_cyc_run_misses), the
// refill inline while the clock takes it plainly. Lines warm or cold, the
// batch full or empty, a device service due before, at or after a miss (one
// that makes stepping conservative, so the steps after it replay): the
// tags, the clock, the batch and the load-delay fields the per-instruction
// fetches and steps leave.
TEST_F(TimingRunsTest, MissesFromThePlainStateLeaveWhatTheStepsLeave)
{
    std::mt19937 rng(20261220);
    unsigned missed = 0, serviced = 0, by_lines = 0, by_line = 0;
    for (int i = 0; i < 3000; i++) {
        Start s;
        std::memset(&s.ctx, 0, sizeof s.ctx);
        for (unsigned r = 1; r < 33; r++)
            s.ctx.load_stall[r] = rng() % 3 == 0 ? uint8_t(rng() % 6) : 0;
        if (rng() % 8 == 0) // entry 0 not empty: the run replays
            s.ctx.load_stall[0] = uint8_t(1 + rng() % 4);
        s.ctx.load_stall_slot = uint8_t(rng() % 4 == 0 ? 1 + rng() % 31 : 0);
        s.ctx.load_stall[s.ctx.load_stall_slot] = 0;
        s.ctx.pending_load_reg = PSX_CPU_NO_LOAD_REG;
        s.ctx.pending_load_delay = rng() % 2 ? 5 : rng() % 8;
        s.ctx.last_load_reg = uint8_t(rng() % 33);
        s.batch = rng() % 3 == 0 ? 0 : rng() % 60;
        s.warm_line = rng() % 2 ? 0x80010000u : 0;
        std::vector<PsxCycEvent> ev = random_run(rng);
        // fetches of other lines and uncached code too
        for (PsxCycEvent& e : ev)
            if (e.fetch && rng() % 4 == 0)
                e.value = rng() % 3 ? e.value + 0x1000u : 0xBFC00000u + (e.value & 0xFFFu);
        const unsigned service = rng() % 3 == 0 ? 1 + rng() % 40 : 0;
        const bool turns_conservative = rng() % 2;
        if (i % 10 == 0) // every fetch uncached
            for (PsxCycEvent& e : ev)
                if (e.fetch)
                    e.value = 0xBFC00000u + (e.value & 0xFFFu);
        // lines that follow each other, four steps apart, as the generator
        // hands them to psx_cyc_run_lines
        uint32_t first = 0, before = 0, lines = 0, seen_steps = 0;
        bool consecutive = true;
        for (const PsxCycEvent& e : ev) {
            if (!e.fetch) {
                seen_steps++;
                continue;
            }
            if (lines == 0)
                first = e.value, before = seen_steps;
            consecutive = consecutive && e.value == first + 16 * lines && seen_steps == before + 4 * lines;
            lines++;
        }
        bool took_misses = false;
        uint32_t limit = 0;
        auto run = [&](int how) {
            const bool emitted = how != 0;
            begin(s);
            // a second line warm, so that some runs hit throughout
            psx_icache_fetch(&ctx_, 0x80010010u);
            ctx_.load_stall_slot = s.ctx.load_stall_slot;
            g_psx_cyc_batch = s.batch;
            psx_cycle_count = 1000;
            if (service) {
                psx_next_service_cycle = 1000 + s.batch + service;
                if (turns_conservative)
                    fake::timers.on_advance = [](uint32_t) { g_event_step_conservative = 1; };
            }
            const uint64_t start = psx_cycle_count;
            g_psx_cyc_batch_limit = 77;
            if (!emitted) {
                run_one_by_one(ev);
            } else {
                uint32_t steps = 0, mask = 0;
                bool hits = true;
                for (const PsxCycEvent& e : ev) {
                    if (e.fetch)
                        hits = hits && psx_icache_hit(e.value);
                    else
                        steps++, mask |= e.value;
                }
                EXPECT_TRUE(psx_cyc_run_plain(&ctx_, steps));
                if (hits) {
                    psx_cyc_run_commit(&ctx_, steps, mask);
                } else if (how == 2 && psx_cyc_run_lines(&ctx_, first, lines, before)) {
                    // the misses at once, then the plain commit completes the run
                    by_lines++;
                    psx_cyc_run_commit(&ctx_, steps, mask);
                } else if (how == 3 && psx_cyc_run_line(&ctx_, first, before)) {
                    // one line, which the failed hit test says misses
                    by_line++;
                    psx_cyc_run_commit(&ctx_, steps, mask);
                } else {
                    took_misses = true;
                    psx_cyc_run_misses(&ctx_, ev.data(), uint32_t(ev.size()));
                }
            }
            serviced += emitted && service && psx_cycle_count >= start + service;
            fake::timers.on_advance = nullptr;
            g_event_step_conservative = 0;
            limit = g_psx_cyc_batch_limit;
            return end();
        };
        const End want = run(0);
        const uint32_t want_limit = limit;
        for (int how = 1; how <= (consecutive ? lines == 1 ? 3 : 2 : 1); how++) {
            const End got = run(how);
            EXPECT_TRUE(got == want) << "case " << i << (how == 2 ? " by lines" : how == 3 ? " by line" : "")
                                     << ": batch " << got.batch
                                     << " vs " << want.batch << ", clock " << got.clock << " vs " << want.clock
                                     << ", slot " << int(got.slot) << " vs " << int(want.slot) << ", stall[0] "
                                     << int(got.stall[0]) << " vs " << int(want.stall[0]);
            EXPECT_EQ(limit, want_limit) << "case " << i << (how == 2 ? " by lines" : how == 3 ? " by line" : "");
            if (how == 1)
                missed += took_misses;
        }
    }
    EXPECT_GT(by_lines, 300u);
    EXPECT_GT(by_line, 100u);
    EXPECT_GT(missed, 1000u);
    EXPECT_LT(missed, 2900u);
    EXPECT_GT(serviced, 100u);
}

// A stretch's outcome for steps alone, as the code generator lays it out:
// from a plain start, or from just after a miss (entry 0 consumed and read
// before it is written, no load pending).
// end_follows: it ends at the run's last fetch with no access after it.
std::vector<uint8_t> step_stretch(uint32_t steps, uint32_t mask, bool after_miss, bool end_follows = false)
{
    const uint32_t zero = mask & ~1u;
    std::vector<uint8_t> b = {uint8_t(steps), 0, uint8_t((after_miss ? 1 : 0) | (end_follows ? 4 : 0)), 0, 32, 32,
                              uint8_t(after_miss ? 32 : 0xFF), 0xFF, uint8_t(zero), uint8_t(zero >> 8),
                              uint8_t(zero >> 16), uint8_t(zero >> 24)};
    b.push_back(after_miss ? 1 : 0);
    if (after_miss)
        b.push_back(0);
    b.insert(b.end(), {1, 32, 0xFF}); // the none entry takes the pending delay as it was
    return b;
}

// A run with RAM accesses is timed where it ends; its fetches that miss are
// taken in place through its stretch table (psx_cyc_walk_fetch, then
// psx_cyc_walk_end or the start state's own commit). From plain and other
// starts, entry 0 empty or not, lines warm or cold, cached or not, a device
// service due (one that makes stepping conservative): what the
// per-instruction fetches and steps leave.
TEST_F(TimingRunsTest, StretchWalkLeavesWhatTheStepsLeave)
{
    std::mt19937 rng(4096);
    unsigned walked = 0, fell_back = 0, at_once = 0;
    for (int i = 0; i < 2000; i++) {
        uint32_t m[5];
        for (uint32_t& x : m)
            x = (1u << (rng() % 32)) | (rng() % 2 ? 1u << (rng() % 32) : 0u);
        const uint32_t fa = rng() % 2 ? 0x80010010u : 0x80010014u;
        const uint32_t fb = rng() % 3 == 0 ? 0xBFC00020u : rng() % 2 ? 0x80010020u : 0x8001002Cu;
        const std::vector<PsxCycEvent> ev = {{0, m[0], 0}, {0, m[1], 0}, {1, fa, 0}, {0, m[2], 0},
                                             {0, m[3], 0}, {1, fb, 0}, {0, m[4], 0}};
        // a miss at the last fetch may take the run's end at once
        const bool eager = rng() % 2;
        const std::vector<uint8_t> r0a = step_stretch(2, m[0] | m[1], false),
                                   r0b = step_stretch(4, m[0] | m[1] | m[2] | m[3], false, eager),
                                   r2b = step_stretch(2, m[2] | m[3], true, eager),
                                   r2e = step_stretch(3, m[2] | m[3] | m[4], true),
                                   r3e = step_stretch(1, m[4], true);
        // [from * (fetches + 1) + to]: rows 0 (plain start), 1 (no guess), 2 and 3 (after each miss)
        const uint8_t* const seg[] = {r0a.data(), r0b.data(), nullptr, nullptr, nullptr, nullptr,
                                      nullptr,    r2b.data(), r2e.data(), nullptr, nullptr, r3e.data()};
        Start s = random_miss_start(rng, 6, 5, 6);
        const uint32_t warm = rng() % 4;
        const unsigned service = rng() % 3 == 0 ? 1 + rng() % 30 : 0;
        auto run = [&](bool walk) {
            begin(s);
            if (warm & 1)
                psx_icache_fetch(&ctx_, 0x80010010u);
            if (warm & 2)
                psx_icache_fetch(&ctx_, 0x80010020u);
            std::memcpy(ctx_.load_stall, s.ctx.load_stall, sizeof ctx_.load_stall);
            ctx_.load_stall_slot = s.ctx.load_stall_slot;
            g_psx_cyc_batch = s.batch;
            psx_cycle_count = 1000;
            if (service) {
                psx_next_service_cycle = 1000 + s.batch + service;
                fake::timers.on_advance = [](uint32_t) { g_event_step_conservative = 1; };
            }
            if (!walk) {
                run_one_by_one(ev);
            } else {
                uint32_t w = psx_cyc_run_plain(&ctx_, 5) ? 0u : PSX_CYC_WALK_LOST;
                if (!psx_icache_hit(fa))
                    w = psx_cyc_walk_fetch(&ctx_, ev.data(), seg, 2, 0, 2, w, 0);
                if (!psx_icache_hit(fb))
                    w = psx_cyc_walk_fetch(&ctx_, ev.data(), seg, 2, 1, 5, w, 0);
                at_once += psx_cyc_walk_from(w) == PSX_CYC_WALK_DONE;
                if (psx_cyc_walk_from(w) == 0u) {
                    psx_cyc_run_commit(&ctx_, 5, m[0] | m[1] | m[2] | m[3] | m[4]);
                } else {
                    walked += psx_cyc_walk_known(w);
                    fell_back += !psx_cyc_walk_known(w) && psx_cyc_walk_from(w) != PSX_CYC_WALK_DONE;
                    psx_cyc_walk_end(&ctx_, ev.data(), seg, 7, 2, w);
                }
            }
            fake::timers.on_advance = nullptr;
            g_event_step_conservative = 0;
            return end();
        };
        const End want = run(false), got = run(true);
        EXPECT_TRUE(got == want) << "case " << i << ": batch " << got.batch << " vs " << want.batch << ", clock "
                                 << got.clock << " vs " << want.clock << ", slot " << int(got.slot) << " vs "
                                 << int(want.slot);
    }
    EXPECT_GT(walked, 500u);
    EXPECT_GT(fell_back, 30u);
    EXPECT_GT(at_once, 100u);
}

// The outcome of a stretch with a miss at the fetch it ends at (rest: and
// the rest of the run after it), for steps alone, as the code generator
// lays it out behind flag 8: from a plain start (entry 0 read after the
// miss, never emptied by the steps) or from just after an earlier miss
// (entry 0 the consumed one throughout).
std::vector<uint8_t> step_miss(uint32_t pre, uint32_t pre_mask, uint32_t post, uint32_t post_mask, bool after_miss,
                               bool rest)
{
    if (!rest)
        post = post_mask = 0;
    std::vector<uint8_t> b = {uint8_t(pre), uint8_t(pre >> 8), uint8_t(post), uint8_t(post >> 8),
                              uint8_t(rest ? 6 : 2), 0xFF, 0, 32, 32};
    uint8_t keep[32], val[32] = {}, empty[32] = {};
    const uint32_t zero = (pre_mask | post_mask) & ~1u;
    for (unsigned e = 0; e < 32; e++)
        keep[e] = zero >> e & 1u ? 0 : 0xFF;
    if (after_miss) {
        keep[0] = 0; // the miss empties it
        empty[0] = pre ? 0xFF : 0;
    } else {
        empty[0] = rest ? 0xFF : 0;
    }
    b.insert(b.end(), keep, keep + 32);
    b.insert(b.end(), val, val + 32);
    b.insert(b.end(), empty, empty + 32);
    return b;
}

// A stretch with a miss at the fetch it ends at taken as one outcome
// (psx_cyc_walk_miss, read behind flag 8), at the run's last fetch with
// the rest of the run: random runs of one to three fetches, each miss from
// a plain start, a start not worked out or just after an earlier miss,
// entry 0 empty or not, cached lines at every word and uncached code, a
// device service due before, at or after the refill: what the
// per-instruction fetches and steps leave, the batch limit and the device
// services included. The old tail (flag 4) is left out of half the
// tables, so the outcome alone must finish those runs.
TEST_F(TimingRunsTest, AMissWithTheStretchBeforeItAtOnce)
{
    std::mt19937 rng(20261223);
    unsigned combined = 0, serviced = 0;
    for (int i = 0; i < 4000; i++) {
        // steps, each fetch right before a step, the run starting with one
        const uint32_t k = 1 + rng() % 3, n = k + 1 + rng() % 8;
        const FetchRun fr = random_fetch_run(rng, k, n, [&](uint32_t) {
            return rng() % 5 == 0 ? 0xBFC00000u + 4 * (rng() % 16) : 0x80010000u + 4 * (rng() % 16);
        });
        const std::vector<uint32_t>& at = fr.at;
        const std::vector<PsxCycEvent>& ev = fr.ev;
        auto mask_of = [&](uint32_t from, uint32_t to) { return fr.mask_of(from, to); };
        // rows 0 (plain), 1 (none), 2 + i (after a miss at fetch i); to
        // each fetch and to the end; each fetch's cells with the outcome
        // of a miss there, the last one's with or without the old tail
        const bool old_tail = rng() % 2;
        std::vector<std::vector<uint8_t>> cells((2 + k) * (k + 1));
        for (uint32_t from = 0; from < 2 + k; from++) {
            if (from == 1)
                continue;
            const uint32_t s0 = from == 0 ? 0 : at[from - 2];
            for (uint32_t to = from == 0 ? 0 : from - 1; to <= k; to++) {
                const uint32_t s1 = to == k ? n : at[to];
                const bool last = to + 1 == k;
                std::vector<uint8_t> c = step_stretch(s1 - s0, mask_of(s0, s1), from != 0, last && old_tail);
                if (to < k) {
                    c[2] |= 8u;
                    const std::vector<uint8_t> l =
                        step_miss(s1 - s0, mask_of(s0, s1), n - s1, mask_of(s1, n), from != 0, last);
                    c.insert(c.end(), l.begin(), l.end());
                }
                cells[from * (k + 1) + to] = c;
            }
        }
        std::vector<const uint8_t*> seg;
        for (const std::vector<uint8_t>& c : cells)
            seg.push_back(c.empty() ? nullptr : c.data());
        Start s = random_miss_start(rng, 5, 6, 8);
        // outside translated code or in a device service the clock is not
        // plain: the rows after a miss must not take the outcome then
        const unsigned mode = rng() % 16;
        s.defer = mode == 0 ? 0 : 1;
        s.in_service = mode == 1;
        const uint32_t warm = rng() % 4;
        const unsigned service = rng() % 3 == 0 ? 1 + rng() % (s.batch + n + 12) : 0;
        const bool body_known = rng() % 2;
        s.icache_off = rng() % 10 == 0; // the body's clock bit does not say the model is on
        uint32_t limit = 0, runs = 0;
        bool done = false;
        auto run = [&](bool walk) {
            begin(s);
            if (warm & 1)
                psx_icache_fetch(&ctx_, 0x80010010u);
            if (warm & 2)
                psx_icache_fetch(&ctx_, 0x80010024u);
            std::memcpy(ctx_.load_stall, s.ctx.load_stall, sizeof ctx_.load_stall);
            ctx_.load_stall_slot = s.ctx.load_stall_slot;
            g_psx_cyc_batch = s.batch;
            g_psx_cyc_batch_limit = 77;
            psx_cycle_count = 1000;
            if (service) {
                psx_next_service_cycle = 1000 + s.batch + service;
                fake::timers.on_advance = [](uint32_t) { g_event_step_conservative = 1; };
            }
            const uint32_t epoch = g_psx_service_epoch;
            done = false;
            if (!walk) {
                run_one_by_one(ev);
            } else {
                // the body's word as the run's start reads it, or not known;
                // cleared once a service moved the epoch
                uint32_t body = body_known ? PSX_BODY_KNOWN | (psx_cyc_run_clock_static() ? PSX_BODY_CLOCK : 0u) : 0u;
                uint32_t w = psx_cyc_run_plain(&ctx_, n) ? 0u : PSX_CYC_WALK_LOST;
                for (uint32_t e = 0, j = 0; e < ev.size(); e++)
                    if (ev[e].fetch) {
                        if (!psx_icache_hit(ev[e].value)) {
                            w = psx_cyc_walk_fetch(&ctx_, ev.data(), seg.data(), k, j, e, w, body);
                            if (g_psx_service_epoch != epoch)
                                body = 0;
                        }
                        j++;
                    }
                done = psx_cyc_walk_from(w) == PSX_CYC_WALK_DONE;
                if (psx_cyc_walk_from(w) == 0u)
                    psx_cyc_run_commit(&ctx_, n, mask_of(0, n));
                else if (!done)
                    psx_cyc_walk_end(&ctx_, ev.data(), seg.data(), uint32_t(ev.size()), k, w);
            }
            fake::timers.on_advance = nullptr;
            g_event_step_conservative = 0;
            limit = g_psx_cyc_batch_limit;
            runs = g_psx_service_epoch - epoch;
            return end();
        };
        const End want = run(false);
        const uint32_t want_limit = limit, want_runs = runs;
        const End got = run(true);
        EXPECT_TRUE(got == want) << "case " << i << ": batch " << got.batch << " vs " << want.batch << ", clock "
                                 << got.clock << " vs " << want.clock << ", slot " << int(got.slot) << " vs "
                                 << int(want.slot) << ", stall[0] " << int(got.stall[0]) << " vs "
                                 << int(want.stall[0]);
        EXPECT_EQ(limit, want_limit) << "case " << i;
        EXPECT_EQ(runs, want_runs) << "case " << i;
        combined += done && !old_tail;
        serviced += want_runs != 0;
    }
    EXPECT_GT(combined, 400u);
    EXPECT_GT(serviced, 100u);
}

// The whole run from a plain start with every fetch missing, for steps
// alone (psx_cyc_walk_all): n steps, the last fetch before step last_at,
// k fetches at the starts of the lines from pc on. Every step charges one
// cycle; entry 0, read after the first miss, must be empty, and a second
// miss empties it.
std::vector<uint8_t> step_all(uint32_t n, uint32_t last_at, uint32_t mask, uint32_t k, uint32_t pc)
{
    std::vector<uint8_t> b = step_miss(last_at, mask, n - last_at, 0, false, true);
    const uint32_t zero = mask & ~1u;
    for (unsigned e = 0; e < 32; e++)
        b[9 + e] = zero >> e & 1u ? 0 : 0xFF;
    if (k >= 2)
        b[9] = 0;
    b[73] = 0xFF;
    b.insert(b.end(), {uint8_t(k), uint8_t(pc), uint8_t(pc >> 8), uint8_t(pc >> 16), uint8_t(pc >> 24)});
    return b;
}

// A run with accesses whose fetches miss from a start state: the misses
// are left for the run's end (psx_cyc_walk_fetch_left) when no device service
// can fall due and the body's store bit holds, then timed there together
// (psx_cyc_walk_close: the whole run at once when every line missed, else
// miss by miss through the stretches, else a replay from the last miss
// taken). Random runs of one to four line starts, each line cold, warm or
// warm from its third word, random load-delay and batch states, the start
// state plain or not, the store bit on or off, a device service due
// before, at or after the refills, cells left out of the table: what the
// per-instruction fetches and steps leave, the batch limit and the device
// services included.
TEST_F(TimingRunsTest, MissesLeftForTheRunsEndLeaveWhatTheStepsLeave)
{
    std::mt19937 rng(20261220);
    unsigned whole = 0, chained = 0, left = 0, serviced = 0;
    for (int i = 0; i < 4000; i++) {
        const uint32_t k = 1 + rng() % 4, n = k + 1 + rng() % 8, pc0 = 0x80010010u;
        const FetchRun fr = random_fetch_run(rng, k, n, [&](uint32_t f) { return pc0 + 16u * f; });
        const std::vector<uint32_t>& at = fr.at;
        const std::vector<PsxCycEvent>& ev = fr.ev;
        auto mask_of = [&](uint32_t from, uint32_t to) { return fr.mask_of(from, to); };
        // an access after step acc_at: a mark a device service sees, and,
        // without the store bit, an isolated store that empties one line
        const uint32_t acc_at = rng() % n, acc_line = rng() % k;
        // rows 0 and 2 + i as the generator lays them out, each miss's
        // outcome behind flag 8 (at the last fetch with the rest of the
        // run when no access follows); then the whole run's cell from
        // state 0
        const bool tail_free = acc_at < at[k - 1];
        const uint32_t base = (2 + k) * (k + 1);
        std::vector<std::vector<uint8_t>> cells(base + 2);
        const bool drop = rng() % 4 == 0; // a cell left out
        const uint32_t dropped = rng() % uint32_t(cells.size());
        for (uint32_t from = 0; from < 2 + k; from++) {
            if (from == 1)
                continue;
            const uint32_t s0 = from == 0 ? 0 : at[from - 2];
            for (uint32_t to = from == 0 ? 0 : from - 1; to <= k; to++) {
                const uint32_t s1 = to == k ? n : at[to];
                const bool last = to + 1 == k;
                std::vector<uint8_t> c = step_stretch(s1 - s0, mask_of(s0, s1), from != 0);
                if (to < k) {
                    c[2] |= 8u;
                    const std::vector<uint8_t> l =
                        step_miss(s1 - s0, mask_of(s0, s1), n - s1, mask_of(s1, n), from != 0, last && tail_free);
                    c.insert(c.end(), l.begin(), l.end());
                }
                cells[from * (k + 1) + to] = c;
            }
        }
        cells[base] = step_all(n, at[k - 1], mask_of(0, n), k, pc0);
        if (drop)
            cells[dropped].clear();
        std::vector<const uint8_t*> seg;
        for (const std::vector<uint8_t>& c : cells)
            seg.push_back(c.empty() ? nullptr : c.data());
        Start s = random_miss_start(rng, 5, 6, 8);
        const unsigned mode = rng() % 16;
        s.defer = mode == 0 ? 0 : 1;
        s.in_service = mode == 1;
        s.icache_off = rng() % 12 == 0;
        uint32_t warm[4];
        for (uint32_t& w : warm)
            w = rng() % 3; // cold, warm, warm from the third word
        const unsigned service = rng() % 3 == 0 ? 1 + rng() % (s.batch + n + 7 * k + 8) : 0;
        // bus: the store takes the bus accessor (a watched page), which
        // clears the body's word
        const bool store = rng() % 5 != 0, bus = rng() % 2;
        uint32_t mark = 0, seen = 0;
        auto access = [&] {
            mark = 1;
            if (!store)
                psx_icache_isc_store(0x804u, pc0 + 16u * acc_line, 0);
        };
        uint32_t limit = 0, runs = 0;
        auto run = [&](bool walk) {
            begin(s);
            for (uint32_t j = 0; j < k; j++)
                if (warm[j])
                    psx_icache_fetch(&ctx_, pc0 + 16u * j + (warm[j] == 2 ? 8u : 0u));
            std::memcpy(ctx_.load_stall, s.ctx.load_stall, sizeof ctx_.load_stall);
            ctx_.load_stall_slot = s.ctx.load_stall_slot;
            g_psx_cyc_batch = s.batch;
            g_psx_cyc_batch_limit = 77;
            psx_cycle_count = 1000;
            mark = seen = 0;
            if (service) {
                psx_next_service_cycle = 1000 + s.batch + service;
                fake::timers.on_advance = [&](uint32_t) {
                    g_event_step_conservative = 1;
                    if (!seen)
                        seen = 1 + mark;
                };
            }
            const uint32_t epoch = g_psx_service_epoch;
            if (!walk) {
                for (uint32_t e = 0, x = 0; e < ev.size(); e++) {
                    if (ev[e].fetch) {
                        psx_icache_fetch(&ctx_, ev[e].value);
                    } else {
                        psx_cyc_step(&ctx_, ev[e].value);
                        if (x++ == acc_at)
                            access();
                    }
                }
            } else {
                // as translated code makes the run: the start state from the
                // body's word, each fetch's hit test, a plain RAM access
                // timing the events before it in a lost state, the end
                uint32_t body = PSX_BODY_KNOWN | (psx_cyc_run_clock_static() ? PSX_BODY_CLOCK : 0u) |
                                (store ? PSX_BODY_STORE : 0u);
                // an isolated cache leaves the body's mem bit clear
                uint32_t w = !store                                 ? PSX_CYC_WALK_NONE
                             : psx_cyc_run_plain_at(&ctx_, body, n) ? 0u
                                                                    : PSX_CYC_WALK_LOST;
                for (uint32_t e = 0, j = 0, x = 0; e < ev.size(); e++)
                    if (!ev[e].fetch) {
                        if (x++ == acc_at) {
                            if (!psx_cyc_walk_known(w))
                                w = psx_cyc_walk_sync(&ctx_, ev.data(), e + 1, w);
                            access();
                            if (!store || bus)
                                body = 0;
                        }
                    } else {
                        if (!psx_icache_hit(ev[e].value)) {
                            if (w >> PSX_CYC_WALK_MISSED) {
                                w |= 1u << (PSX_CYC_WALK_MISSED + j);
                            } else {
                                w = psx_cyc_walk_fetch_left(&ctx_, ev.data(), seg.data(), w, body,
                                                            k | e << 4 | (n + 7 * k) << 12 |
                                                                1u << (PSX_CYC_WALK_MISSED + j));
                                if (g_psx_service_epoch != epoch)
                                    body = 0;
                            }
                        }
                        j++;
                    }
                const uint32_t m = w >> PSX_CYC_WALK_MISSED;
                left += m != 0;
                whole += m == (1u << k) - 1u && seg[base];
                chained += m != 0 && m != (1u << k) - 1u;
                if (w == 0u)
                    psx_cyc_run_commit(&ctx_, n, mask_of(0, n));
                else if (psx_cyc_walk_from(w) != PSX_CYC_WALK_DONE)
                    psx_cyc_walk_close(&ctx_, ev.data(), seg.data(), uint32_t(ev.size()), k, w);
            }
            fake::timers.on_advance = nullptr;
            g_event_step_conservative = 0;
            limit = g_psx_cyc_batch_limit;
            runs = g_psx_service_epoch - epoch;
            return end();
        };
        const End want = run(false);
        const uint32_t want_limit = limit, want_runs = runs, want_seen = seen;
        const End got = run(true);
        EXPECT_TRUE(got == want) << "case " << i << ": batch " << got.batch << " vs " << want.batch << ", clock "
                                 << got.clock << " vs " << want.clock << ", slot " << int(got.slot) << " vs "
                                 << int(want.slot) << ", stall[0] " << int(got.stall[0]) << " vs "
                                 << int(want.stall[0]);
        EXPECT_EQ(limit, want_limit) << "case " << i;
        EXPECT_EQ(runs, want_runs) << "case " << i;
        EXPECT_EQ(seen, want_seen) << "case " << i << ": the service before or after the access";
        serviced += want_runs != 0;
    }
    EXPECT_GT(left, 1000u);
    EXPECT_GT(whole, 400u);
    EXPECT_GT(chained, 300u);
    EXPECT_GT(serviced, 100u);
}

// A miss's refill alone, from states the inline refill leaves to the model's
// full rules (a service due when the batch is folded in, during a service,
// scaled time, an attached accumulator, conservative stepping, the model off
// or undecided): the same tags, clock, batch and load-delay fields as a
// fetch through the model.
TEST_F(TimingRunsTest, InlineRefillMatchesTheModel)
{
    struct Case {
        const char* what;
        void (*change)(Start&);
    } cases[] = {
        {"quiet", [](Start&) {}},
        {"an empty batch", [](Start& s) { s.batch = 0; }},
        {"scaled time", [](Start& s) { s.recip = 0x8000u; }},
        {"conservative stepping", [](Start& s) { s.conservative = 1; }},
        {"device service", [](Start& s) { s.in_service = 1; }},
        {"an attached accumulator", [](Start& s) { s.attach_acc = true, s.acc_value = 9; }},
        {"the model off", [](Start& s) { s.icache_off = true; }},
    };
    for (const Case& c : cases)
        for (uint32_t pc : {0x80010000u, 0x80010004u, 0x80010008u, 0x8001000Cu, 0x00010004u, 0xBFC00008u})
            for (uint64_t due : {uint64_t(1u << 30), uint64_t(1010), uint64_t(1016), uint64_t(1000)}) {
                Start s;
                std::memset(&s.ctx, 0, sizeof s.ctx);
                s.ctx.pending_load_reg = PSX_CPU_NO_LOAD_REG;
                s.ctx.load_stall_slot = 7;
                s.ctx.load_stall[7] = 3;
                s.ctx.load_stall[0] = 2;
                s.batch = 12;
                c.change(s);
                auto run = [&](bool inline_path, int32_t active) {
                    begin(s);
                    if (!s.icache_off)
                        g_psx_icache_active = active;
                    psx_next_service_cycle = due;
                    if (inline_path)
                        psx_icache_miss(&ctx_, pc);
                    else
                        psx_icache_fetch(&ctx_, pc);
                    return end();
                };
                // the model's result: with the switch undecided no inline refill is tried
                const End want = run(false, -1);
                const End got = run(true, 1);
                EXPECT_TRUE(got == want) << c.what << " pc " << std::hex << pc << " due " << std::dec << due
                                         << ": clock " << got.clock << " vs " << want.clock << ", batch " << got.batch
                                         << " vs " << want.batch;
            }
}

// A block's first fetch in a function body, as translated code makes it:
// the hit test, the inline refill through the body's word, the model's
// fetch for what that leaves. From random load-delay, batch and mode
// states, the word read from the state or cleared, the model's switch on,
// off or undecided, a device service due before, at or after the refill
// (one that makes stepping conservative): the same tags, clock, batch,
// load-delay fields and device services as the model's fetch alone.
TEST_F(TimingRunsTest, TheBlocksFirstFetchThroughTheWordMatchesTheModel)
{
    std::mt19937 rng(20261222);
    unsigned inline_refills = 0, serviced = 0;
    for (int i = 0; i < 3000; i++) {
        const Start s = random_start(rng);
        const uint32_t pc = rng() % 8 == 0 ? 0xBFC00000u + 4 * (rng() % 8) : 0x80010000u + 4 * (rng() % 8);
        const int32_t active = rng() % 8 == 0 ? int32_t(rng() % 2) - 1 : 1;
        const bool cleared = rng() % 6 == 0;
        const unsigned service = rng() % 3 == 0 ? rng() % (s.batch + 12) : 0;
        const bool turns_conservative = rng() % 2;
        bool took_inline = false;
        uint32_t word = 0, body_in = 0;
        // 0: the model's fetch; 1: the inline refill then the model; 2: the
        // body's out-of-line call, which hands the word back
        auto run = [&](int emitted, uint32_t& runs) {
            begin(s);
            if (!s.icache_off)
                g_psx_icache_active = active;
            if (service) {
                psx_next_service_cycle = psx_cycle_count + service;
                if (turns_conservative)
                    fake::timers.on_advance = [](uint32_t) { g_event_step_conservative = 1; };
            }
            const uint32_t epoch = g_psx_service_epoch;
            if (!emitted) {
                psx_icache_fetch(&ctx_, pc);
            } else {
                const uint32_t body =
                    cleared ? 0u : PSX_BODY_KNOWN | (psx_cyc_run_clock_static() ? PSX_BODY_CLOCK : 0u);
                body_in = word = body;
                if (!psx_icache_hit(pc)) {
                    if (emitted == 2) {
                        word = psx_icache_miss_body(&ctx_, pc, body, epoch);
                    } else {
                        took_inline = psx_icache_miss_at(&ctx_, pc, body) != 0;
                        if (!took_inline)
                            psx_icache_fetch(&ctx_, pc);
                    }
                }
            }
            runs = g_psx_service_epoch - epoch;
            fake::timers.on_advance = nullptr;
            g_event_step_conservative = 0;
            return end();
        };
        uint32_t want_runs = 0, got_runs = 0;
        const End want = run(0, want_runs);
        for (int emitted = 1; emitted <= 2; emitted++) {
            const End got = run(emitted, got_runs);
            EXPECT_TRUE(got == want) << "case " << i << " way " << emitted << std::hex << " pc " << pc << std::dec
                                     << ": batch " << got.batch << " vs " << want.batch << ", clock " << got.clock
                                     << " vs " << want.clock << ", slot " << int(got.slot) << " vs "
                                     << int(want.slot);
            EXPECT_EQ(got_runs, want_runs) << "case " << i << " way " << emitted;
        }
        // the word comes back cleared exactly when the devices were serviced
        EXPECT_EQ(word, want_runs ? 0u : body_in) << "case " << i;
        inline_refills += took_inline;
        serviced += want_runs != 0;
    }
    EXPECT_GT(inline_refills, 300u);
    EXPECT_GT(serviced, 100u);
}

// A byte load's event replayed in a run keeps the byte path's bookkeeping:
// r0's entry (base r0) and, with no base, the none entry stay as they are,
// where a word load's bookkeeping would clear them.
TEST_F(TimingRunsTest, ReplayedByteLoadKeepsTheBytePathsBookkeeping)
{
    Start s;
    std::memset(&s.ctx, 0, sizeof s.ctx);
    s.ctx.load_stall[0] = 3;
    s.ctx.load_stall[32] = 4;
    s.ctx.load_stall_slot = 6;
    s.ctx.load_stall[6] = 2;
    s.ctx.pending_load_reg = 8;
    s.ctx.pending_load_delay = 5;
    for (uint32_t mask : {0x1u, 0x201u, 0x0u}) {
        begin(s);
        (void)psx_cyc_load_byte(&ctx_, 0x80000100u, 9, mask);
        const End want = end();
        begin(s);
        const PsxCycEvent ev = {3, mask, 9};
        psx_cyc_run_events(&ctx_, &ev, 1);
        const End got = end();
        EXPECT_EQ(0, std::memcmp(got.stall, want.stall, sizeof got.stall)) << std::hex << mask;
        EXPECT_EQ(got.stall[0], 3u) << std::hex << mask;
        EXPECT_EQ(got.slot, want.slot);
        EXPECT_EQ(got.last, want.last);
        EXPECT_EQ(got.pending, want.pending);
        EXPECT_EQ(got.delay, want.delay);
        EXPECT_EQ(got.clock + got.batch, want.clock + want.batch) << std::hex << mask;
    }
}

// The inline multiply/divide timing of translated code leaves what the
// runtime's calls leave: the clock, the batch, the ready cycle, the consumed
// entry, with the batch empty or not, the result ready or not, scaled time.
TEST_F(TimingRunsTest, InlineMultiplyDivideTimingMatchesTheCalls)
{
    // each class's bounds on both signs (as signed: -0x801, -0x100000 and
    // -0x100001 after -0x800)
    for (uint32_t v : {0u, 1u, 0x3FFu, 0x400u, 0x7FFu, 0x800u, 0xFFFFFu, 0x100000u, 0x7FFFFFFFu, 0x80000000u,
                       0xFFFFF800u, 0xFFFFF7FFu, 0xFFF00000u, 0xFFEFFFFFu, 0xFFFFFFFFu}) {
        EXPECT_EQ(psx_mult_latency_u_fast(v), psx_mult_latency_u(v)) << std::hex << v;
        EXPECT_EQ(psx_mult_latency_s_fast(int32_t(v)), psx_mult_latency_s(int32_t(v))) << std::hex << v;
    }
    struct State {
        uint64_t clock, ready;
        uint32_t batch, recip;
        uint8_t stall;
        bool operator==(const State& o) const
        {
            return clock == o.clock && ready == o.ready && batch == o.batch && stall == o.stall;
        }
    };
    auto run = [&](const State& s, bool fast, bool set) {
        Start st;
        std::memset(&st.ctx, 0, sizeof st.ctx);
        st.ctx.pending_load_reg = PSX_CPU_NO_LOAD_REG;
        st.batch = s.batch;
        st.recip = s.recip;
        begin(st);
        psx_cycle_count = s.clock;
        ctx_.muldiv_ready_cycle = s.ready;
        ctx_.load_stall_slot = 4;
        ctx_.load_stall[4] = s.stall;
        if (set)
            fast ? psx_muldiv_set_fast(&ctx_, 37) : psx_muldiv_set(&ctx_, 37);
        else
            fast ? psx_muldiv_stall_fast(&ctx_) : psx_muldiv_stall(&ctx_);
        const State out{psx_cycle_count, ctx_.muldiv_ready_cycle, g_psx_cyc_batch, s.recip, ctx_.load_stall[4]};
        end();
        return out;
    };
    const State states[] = {
        {1000, 900, 0, 0x10000u, 0},  {1000, 1001, 0, 0x10000u, 0}, {1000, 1030, 5, 0x10000u, 3},
        {1000, 1010, 20, 0x10000u, 2}, {1000, 2000, 0, 0x8000u, 1},  {5000, 4000, 9, 0x8000u, 0},
    };
    for (const State& s : states)
        for (bool set : {true, false}) {
            const State want = run(s, false, set), got = run(s, true, set);
            EXPECT_TRUE(got == want) << (set ? "set" : "stall") << " from clock " << s.clock << " ready " << s.ready
                                     << ": clock " << got.clock << " vs " << want.clock << ", ready " << got.ready
                                     << " vs " << want.ready;
        }
}

// A function body's step, batch flush and multiply/divide timing, through
// the word it read of the machine (or with the word cleared), leave what
// the per-instruction step, the flush and the runtime's calls leave, from
// any load-delay, batch and mode state.
TEST_F(TimingRunsTest, TheBodysTimingThroughItsWordLeavesWhatTheCallsLeave)
{
    std::mt19937 rng(20261220);
    unsigned fast = 0;
    for (int i = 0; i < 600; i++) {
        const Start s = random_start(rng);
        uint32_t mask = 0;
        for (unsigned k = rng() % 3; k; k--)
            mask |= 1u << (rng() % 32);
        const uint64_t ready = 1000 + rng() % 40;
        const bool cleared = rng() % 4 == 0;
        for (int what = 0; what < 4; what++) {
            begin(s);
            ctx_.muldiv_ready_cycle = ready;
            if (what == 0)
                psx_cyc_step(&ctx_, mask);
            else if (what == 1)
                psx_cyc_batch_flush();
            else if (what == 2)
                psx_muldiv_set(&ctx_, 10);
            else
                psx_muldiv_stall(&ctx_);
            const uint64_t want_ready = ctx_.muldiv_ready_cycle;
            const End want = end();
            begin(s);
            ctx_.muldiv_ready_cycle = ready;
            const uint32_t body = cleared ? 0u : PSX_BODY_KNOWN | (psx_cyc_run_clock_static() ? PSX_BODY_CLOCK : 0u);
            fast += (body & PSX_BODY_CLOCK) != 0;
            if (what == 0) {
                (void)psx_cyc_step_cycle_at(&ctx_, body);
                psx_cyc_clear_stalls(&ctx_, mask);
                psx_cyc_step_commit(&ctx_);
            } else if (what == 1) {
                (void)psx_cyc_body_flush(body);
            } else if (what == 2) {
                (void)psx_muldiv_set_at(&ctx_, 10, body);
            } else {
                (void)psx_muldiv_stall_at(&ctx_, body, g_psx_service_epoch);
            }
            const uint64_t got_ready = ctx_.muldiv_ready_cycle;
            const End got = end();
            EXPECT_TRUE(got == want) << "case " << i << " form " << what << ": batch " << got.batch << " vs "
                                     << want.batch << ", clock " << got.clock << " vs " << want.clock;
            EXPECT_EQ(got_ready, want_ready) << "case " << i << " form " << what;
        }
    }
    // the word's fast paths are exercised
    EXPECT_GT(fast, 300u);
}

// With the word all fast the multiply/divide timing and MFLO/MFHI's step
// keep the batch out of the clock while the devices are not due: the
// guest time (clock and batch), the ready cycle, the load-delay state and
// the cycles the devices are serviced at stay what the per-instruction
// step and the runtime's calls leave, with the devices due before, inside
// or after a wait. The quiet flag of the read is taken only where it
// holds, and set only where the state is left quiet.
TEST_F(TimingRunsTest, TheBodysKeptBatchMultiplyDivideTimingLeavesWhatTheCallsLeave)
{
    std::mt19937 rng(20261221);
    static std::vector<uint64_t> serviced;
    unsigned kept = 0, quiet = 0;
    for (int i = 0; i < 3000; i++) {
        Start s = random_start(rng);
        s.defer = 1;
        const bool make_quiet = rng() % 2 == 0;
        if (make_quiet) {
            s.ctx.pending_load_reg = PSX_CPU_NO_LOAD_REG;
            s.ctx.load_stall[s.ctx.load_stall_slot] = 0;
            s.ctx.load_stall[PSX_CPU_NO_LOAD_REG] = uint8_t(s.ctx.pending_load_delay);
            s.ctx.last_load_reg = PSX_CPU_NO_LOAD_REG;
        }
        const uint64_t ready = 1000 + rng() % 60;
        const uint32_t due = rng() % 3 ? uint32_t(rng() % 70) : 0;
        const uint32_t rd = rng() % 4 ? 1 + rng() % 31 : 0, latency = rng() % 2 ? 37u : 7u + rng() % 8;
        for (int what = 0; what < 3; what++) {
            uint32_t q = 0;
            auto run = [&](bool fast) {
                begin(s);
                ctx_.muldiv_ready_cycle = ready;
                if (due)
                    psx_next_service_cycle = 1000 + due;
                serviced.clear();
                fake::timers.on_advance = [](uint32_t) { serviced.push_back(psx_cycle_count); };
                const uint32_t body = psx_cyc_run_clock_static() ? PSX_BODY_FAST : PSX_BODY_KNOWN;
                kept += fast && body == PSX_BODY_FAST;
                if (!fast) {
                    if (what == 0) {
                        psx_cyc_step(&ctx_, rd ? 1u << rd : 0u);
                        psx_muldiv_stall(&ctx_);
                    } else if (what == 1) {
                        psx_muldiv_set(&ctx_, latency);
                    } else {
                        psx_muldiv_stall(&ctx_);
                    }
                } else if (what == 0) {
                    q = make_quiet && rng() % 2;
                    quiet += q;
                    (void)psx_muldiv_read_at(&ctx_, body, g_psx_service_epoch, rd, &q);
                } else if (what == 1) {
                    (void)psx_muldiv_set_at(&ctx_, latency, body);
                } else {
                    (void)psx_muldiv_stall_at(&ctx_, body, g_psx_service_epoch);
                }
                fake::timers.on_advance = nullptr;
                return std::make_pair(end(), ctx_.muldiv_ready_cycle);
            };
            const auto want = run(false);
            const std::vector<uint64_t> want_serviced = serviced;
            const auto got = run(true);
            SCOPED_TRACE(::testing::Message() << "case " << i << " form " << what << " ready " << ready << " due "
                                              << due);
            EXPECT_EQ(got.first.clock + got.first.batch, want.first.clock + want.first.batch);
            EXPECT_EQ(got.second, want.second);
            EXPECT_EQ(std::memcmp(got.first.stall, want.first.stall, sizeof got.first.stall), 0);
            EXPECT_EQ(got.first.slot, want.first.slot);
            EXPECT_EQ(got.first.last, want.first.last);
            EXPECT_EQ(got.first.pending, want.first.pending);
            EXPECT_EQ(got.first.frac, want.first.frac);
            EXPECT_EQ(serviced, want_serviced);
            if (what == 0 && q)
                EXPECT_TRUE(got.first.pending == PSX_CPU_NO_LOAD_REG && got.first.stall[got.first.slot] == 0 &&
                            got.first.stall[PSX_CPU_NO_LOAD_REG] == uint8_t(got.first.delay) &&
                            got.first.last == PSX_CPU_NO_LOAD_REG);
        }
    }
    // the kept ways and the flag are exercised
    EXPECT_GT(kept, 3000u);
    EXPECT_GT(quiet, 300u);
}

// The word comes back cleared once the devices were serviced (anything may
// have changed then), and kept otherwise.
TEST_F(TimingRunsTest, TheBodysWordIsClearedOnceTheDevicesAreServiced)
{
    Start s;
    std::memset(&s.ctx, 0, sizeof s.ctx);
    s.ctx.pending_load_reg = PSX_CPU_NO_LOAD_REG;
    s.batch = 10;
    begin(s);
    EXPECT_EQ(psx_cyc_body_flush(PSX_BODY_FAST), PSX_BODY_FAST);
    end();
    begin(s);
    psx_next_service_cycle = psx_cycle_count + 5;
    uint32_t epoch = g_psx_service_epoch;
    EXPECT_EQ(psx_cyc_body_flush(PSX_BODY_FAST), 0u);
    EXPECT_NE(g_psx_service_epoch, epoch);
    end();
    s.batch = 0;
    begin(s);
    ctx_.muldiv_ready_cycle = psx_cycle_count + 20;
    psx_next_service_cycle = psx_cycle_count + 10;
    epoch = g_psx_service_epoch;
    EXPECT_EQ(psx_muldiv_stall_at(&ctx_, PSX_BODY_FAST, epoch), 0u);
    EXPECT_EQ(psx_cycle_count, 1020u);
    end();
    begin(s);
    ctx_.muldiv_ready_cycle = psx_cycle_count + 20;
    EXPECT_EQ(psx_muldiv_stall_at(&ctx_, PSX_BODY_FAST, g_psx_service_epoch), PSX_BODY_FAST);
    end();
}

// A branch that stays in the body keeps the batch out of the clock only
// while nothing is due: the devices run exactly where the flush runs them,
// and the flush that follows leaves what the flush alone leaves.
TEST_F(TimingRunsTest, TheBodysKeptBatchServicesWhereTheFlushDoes)
{
    std::mt19937 rng(20261221);
    unsigned kept = 0, serviced = 0;
    for (int i = 0; i < 600; i++) {
        const Start s = random_start(rng);
        const uint64_t next = 1000 + rng() % 120;
        const bool fast = rng() % 4 != 0;
        begin(s);
        psx_next_service_cycle = next;
        // the word as a body reads it from this state
        const bool clock = psx_cyc_run_clock_static() != 0;
        const uint32_t body = fast && clock ? PSX_BODY_FAST : PSX_BODY_KNOWN | (clock ? PSX_BODY_CLOCK : 0u);
        const uint32_t epoch0 = g_psx_service_epoch;
        (void)psx_cyc_body_flush(body);
        const End want = end();
        const uint32_t want_runs = g_psx_service_epoch - epoch0;
        begin(s);
        psx_next_service_cycle = next;
        const uint32_t epoch = g_psx_service_epoch;
        const uint32_t got_body = psx_cyc_body_due(body);
        const bool ran = g_psx_service_epoch != epoch;
        if (got_body == body && g_psx_cyc_batch == s.batch && s.batch != 0) {
            kept++;
            EXPECT_EQ(body, PSX_BODY_FAST) << "case " << i;
            EXPECT_LT(psx_cycle_count + g_psx_cyc_batch, next) << "case " << i;
        }
        serviced += ran;
        (void)psx_cyc_body_flush(got_body);
        const End got = end();
        EXPECT_TRUE(got == want) << "case " << i << ": batch " << got.batch << " vs " << want.batch << ", clock "
                                 << got.clock << " vs " << want.clock;
        // the devices ran as often as under the flush alone
        EXPECT_EQ(g_psx_service_epoch - epoch, want_runs) << "case " << i;
        if (ran)
            EXPECT_EQ(got_body, 0u) << "case " << i;
    }
    EXPECT_GT(kept, 50u);
    EXPECT_GT(serviced, 20u);
}

// An exit right after the transfer's flush: while the word the flush
// returns keeps the clock bit, moving the depth alone leaves what the
// epilogue leaves (its flush finds nothing to do), nested depths included;
// once a call charged cycles and cleared the word, the epilogue flushes.
TEST_F(TimingRunsTest, TheExitAfterItsFlushLeavesWhatTheEpilogueLeaves)
{
    std::mt19937 rng(20261222);
    unsigned left = 0;
    for (int i = 0; i < 600; i++) {
        Start s = random_start(rng);
        s.defer = int32_t(rng() % 3);
        const uint64_t next = 1000 + rng() % 120;
        End e[2];
        int32_t depth[2];
        uint32_t runs[2];
        for (int fast = 0; fast < 2; fast++) {
            begin(s);
            psx_next_service_cycle = next;
            const uint32_t epoch = g_psx_service_epoch;
            const uint32_t body = psx_cyc_run_clock_static() ? PSX_BODY_FAST : PSX_BODY_KNOWN;
            uint32_t after = psx_cyc_body_flush(body);
            if (i % 3 == 0) {
                // the interrupt check's call charged cycles: the word is cleared
                psx_cyc_charge(3);
                after = 0;
            }
            if (fast && (after & PSX_BODY_CLOCK) != 0) {
                psx_cyc_bb_defer_leave();
                left++;
            } else {
                psx_cyc_bb_defer_end();
            }
            depth[fast] = g_psx_cyc_bb_defer;
            runs[fast] = g_psx_service_epoch - epoch;
            e[fast] = end();
        }
        EXPECT_TRUE(e[1] == e[0]) << "case " << i << ": batch " << e[1].batch << " vs " << e[0].batch;
        EXPECT_EQ(depth[1], depth[0]) << "case " << i;
        EXPECT_EQ(runs[1], runs[0]) << "case " << i;
    }
    EXPECT_GT(left, 50u);
}

} // namespace
