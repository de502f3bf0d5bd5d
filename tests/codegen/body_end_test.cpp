// The end of a run worked out from the clean class that started with a
// callee's shadow instead: the run's commit holds with the batch less the
// free cycles its first steps took, the same on a second end (where the
// walk is remembered) and after a word the walk read changed; a slot still
// holding a free cycle at the run's end takes the replay instead. From
// the run's packed words it ends so too, and so with a load pending at
// its start. The end
// of a walked run with one word left times it as the per-instruction
// steps do, its fetch taken where it misses, and reads the word again
// only after that fetch. A walked run's end after a miss taken where the
// steps take it times the run as the steps do with that miss, the same
// when an end of the run with another miss or none came before; after a
// second miss to the outcome with both it is the steps with both. A walk
// or replay remembered is taken only while the lines of its words hit. A
// unit access that finds the word changed after a miss went to its
// outcome times the run with that miss too.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "psx_body.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"
#include "psx_translated.h"

namespace {

constexpr uint32_t addu(uint32_t d, uint32_t s, uint32_t t) { return s << 21 | t << 16 | d << 11 | 0x21u; }
constexpr uint32_t sll(uint32_t d, uint32_t t, uint32_t sa) { return t << 16 | d << 11 | sa << 6; }
constexpr uint32_t addiu(uint32_t t, uint32_t s, uint32_t imm) { return 9u << 26 | s << 21 | t << 16 | imm; }
constexpr uint32_t lw(uint32_t t, uint32_t s) { return 0x23u << 26 | s << 21 | t << 16; }
constexpr uint32_t lb(uint32_t t, uint32_t s) { return 0x20u << 26 | s << 21 | t << 16; }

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

// a RAM load into d just issued
void pending_state(CPUState* ctx, uint32_t d)
{
    shadow_state(ctx, 0, 0);
    ctx->pending_load_reg = (uint8_t)d;
}

// the load-delay state and the guest time a run's end leaves
struct After {
    uint8_t ld[40];
    uint64_t time;
    uint32_t tag;
};

After after(const CPUState* ctx, uint32_t a)
{
    After r;
    std::memcpy(r.ld, ctx->load_stall, sizeof r.ld);
    r.time = psx_cycle_count + g_psx_cyc_batch;
    r.tag = g_psx_icache_tv[(a >> 2) & 0x3FFu];
    return r;
}

// The globals a test changes, put back when it ends (a failed assertion
// included): the load delay, the batch, the clock, 16 bytes of RAM at the
// run and the instruction cache's tags.
class KeptGlobals {
public:
    explicit KeptGlobals(uint32_t at)
        : at_(at), load_delay_(g_psx_load_delay), batch_(g_psx_cyc_batch), clock_(psx_cycle_count)
    {
        std::memcpy(ram_, g_psx_ram + at, sizeof ram_);
        std::memcpy(tags_, g_psx_icache_tv, sizeof tags_);
    }
    ~KeptGlobals()
    {
        g_psx_load_delay = load_delay_;
        g_psx_cyc_batch = batch_;
        psx_cycle_count = clock_;
        std::memcpy(g_psx_ram + at_, ram_, sizeof ram_);
        std::memcpy(g_psx_icache_tv, tags_, sizeof tags_);
    }
    KeptGlobals(const KeptGlobals&) = delete;
    KeptGlobals& operator=(const KeptGlobals&) = delete;

private:
    uint32_t at_;
    int32_t load_delay_;
    uint32_t batch_;
    uint64_t clock_;
    uint8_t ram_[16];
    uint32_t tags_[1024];
};

// A run's four words put at pc in RAM with their line cached.
void place_cached(const uint32_t (&words)[4], uint32_t pc)
{
    std::memcpy(g_psx_ram + pc, words, sizeof words);
    for (uint32_t j = 0; j < 4; j++)
        g_psx_icache_tv[((pc >> 2) & 0x3FFu) + j] = pc + 4u * j;
}

// The run's start: the shadow d, 3, the clock at 1000 and the batch at 50.
void start_in_shadow(CPUState* ctx, uint32_t d)
{
    shadow_state(ctx, d, 3);
    psx_cycle_count = 1000;
    g_psx_cyc_batch = 50;
}

// What the steps leave of that start, one word at a time, a miss at
// instruction at (where taken) and one at second emptying the slot before
// their steps.
After stepped(CPUState* ctx, const uint32_t (&words)[4], uint32_t pc, uint32_t d, bool taken, uint32_t at,
              uint32_t second = 4)
{
    start_in_shadow(ctx, d);
    for (uint32_t i = 0; i < 4; i++) {
        if ((taken && i == at) || i == second) {
            ctx->load_stall[ctx->load_stall_slot] = 0;
            ctx->load_stall_slot = 0;
        }
        const PsxRunEvent e = psx_run_event_of(words[i]);
        if (e.kind == 0)
            psx_cyc_step(ctx, e.mask);
        else
            psx_cyc_ram_load_timing(ctx, e.dest, e.mask);
    }
    return after(ctx, pc);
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
    const KeptGlobals kept(pc);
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
            PsxBody b = {0, 0, 0, 0, ctx.get(), nullptr};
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
}

// A run's first words packed as the generator packs them for
// psx_body_end_after: a load, else the registers its step names.
uint64_t packed(const std::vector<uint32_t>& words, uint32_t to)
{
    uint64_t w = 0;
    for (uint32_t j = 0; j < 4 && j < to; j++) {
        const PsxRunEvent e = psx_run_event_of(words[j]);
        uint64_t f = PSX_BODY_AFTER_LOAD;
        if (e.kind == 0) {
            f = 0;
            unsigned k = 0;
            for (uint32_t m = e.mask & ~1u; m; m &= m - 1)
                f |= (uint64_t)__builtin_ctz(m) << (5 * k++);
        }
        w |= f << (16 * j);
    }
    return w;
}

TEST(BodyEnd, ARunsPackedWordsEndItAsTheWalkOfItsWordsInRamDoes)
{
    // bgezal names its register and the link register
    constexpr uint32_t kLink = 1u << 26 | 16u << 21 | 0x11u << 16 | 4u;
    const std::vector<uint32_t> runs[] = {
        {kA, kB, kC, kD, kA, kB},       // the slot 16 named third
        {kA, kL, kC, kD, kA, kB},       // a load second
        {kA, kB, kA, lb(3, 4), kA, kC}, // a byte load fourth
        {addu(17, 18, 19), kLink, kD, kA, kB, kC},
        {kA, kB, kD, kA, kC, kB}, // the slot 16 named fifth
        {kL, kA, kB, kC, kD, kA}, // a load first
    };
    constexpr uint32_t kBase = 0x00012340u;
    const KeptGlobals kept0(kBase), kept1(kBase + 16u), kept2(kBase + 32u), kept3(kBase + 48u);
    auto ctx = std::make_unique<CPUState>();
    g_psx_load_delay = 1;
    // the cache model on, as the walk's misses take it (else the first
    // miss decides it)
    const int32_t active = g_psx_icache_active;
    g_psx_icache_active = 1;
    // no device due on the way: a service would move the clock
    const uint64_t next = psx_next_service_cycle;
    psx_next_service_cycle = 1ull << 40;
    int commits = 0, pending_commits = 0;
    for (const bool pending : {false, true})
    for (const auto& words : runs) {
        // the run's first word at a line's start, or with a line start
        // the walk meets second or fourth
        for (const uint32_t pc : {kBase, kBase + 12u, kBase + 4u}) {
            std::memcpy(g_psx_ram + pc, words.data(), 4 * words.size());
            for (const bool line_hit : {true, false}) {
                for (const uint32_t d : {16u, 3u, 17u, 31u, 4u}) {
                    for (uint32_t free = 1; free <= 5; free++) {
                        for (uint32_t to = 1; to <= words.size(); to++) {
                            SCOPED_TRACE(std::string(pending ? "a load pending, " : "") + "run " +
                                         std::to_string(&words - runs) + " at " + std::to_string(pc & 15u) +
                                         (line_hit ? "" : ", the next line missing") + ", slot " +
                                         std::to_string(d) + " holding " + std::to_string(free) + ", " +
                                         std::to_string(to) + " words");
                            auto start = [&] {
                                // a load pending: its delay the free cycles
                                shadow_state(ctx.get(), d, free);
                                if (pending) {
                                    pending_state(ctx.get(), d);
                                    ctx->pending_load_delay = free;
                                }
                                // the run's lines: its first and third hit
                                for (uint32_t j = 0; j < 4; j++) {
                                    g_psx_icache_tv[((pc >> 2) & 0x3FCu) + j] = (pc & ~15u) + 4u * j;
                                    g_psx_icache_tv[(((pc + 16u) >> 2) & 0x3FCu) + j] =
                                        line_hit ? ((pc + 16u) & ~15u) + 4u * j : 1u;
                                    g_psx_icache_tv[(((pc + 32u) >> 2) & 0x3FCu) + j] = ((pc + 32u) & ~15u) + 4u * j;
                                }
                                psx_cycle_count = 1000;
                                g_psx_cyc_batch = 100;
                            };
                            const uint32_t pf = PSX_BODY_EXPECT(pending ? PSX_LD_PENDING(d) : PSX_LD_SHADOW(d, free)),
                                           info = PSX_RUN_INFO(to, true, PSX_LD_CLEAN);
                            start();
                            PsxBody want_b = {0, 0, 0, 0, ctx.get(), nullptr};
                            const uint32_t want = psx_body_end(ctx.get(), &want_b, pf, pc, info);
                            const After want_after = after(ctx.get(), pc + 16u);
                            start();
                            PsxBody b = {0, 0, 0, 0, ctx.get(), nullptr};
                            const uint32_t got = psx_body_end_after(ctx.get(), &b, pf, pc, info, packed(words, to));
                            const After got_after = after(ctx.get(), pc + 16u);
                            EXPECT_EQ(got, want);
                            EXPECT_EQ(0, std::memcmp(got_after.ld, want_after.ld, sizeof got_after.ld));
                            EXPECT_EQ(got_after.time, want_after.time);
                            EXPECT_EQ(got_after.tag, want_after.tag);
                            EXPECT_EQ(b.dl, want_b.dl);
                            (pending ? pending_commits : commits) += (got & PSX_BODY_COMMIT) != 0;
                        }
                    }
                }
            }
        }
    }
    g_psx_icache_active = active;
    psx_next_service_cycle = next;
    // the walk's outcome taken, not only its fallback
    EXPECT_GT(commits, 0);
    EXPECT_GT(pending_commits, 0);
}

TEST(BodyEnd, AWalkedRunsLastWordIsTimedAsItsStepAndItsFetch)
{
    struct Word {
        const char* name;
        uint32_t w;
    } const words[] = {
        {"a step", kA}, {"a step naming the slot", addu(16, 16, 3)}, {"a word load", lw(3, 9)},
        {"a byte load", lb(16, 0)},
    };
    constexpr uint32_t kStart = 0x0001233Cu;
    const KeptGlobals kept(kStart);
    auto ctx = std::make_unique<CPUState>();
    g_psx_load_delay = 1;
    // the run's second word at a line's start (a fetch point) or not
    for (const uint32_t pc : {kStart, kStart + 4u}) {
        const uint32_t a = pc + 4u;
        for (const Word& word : words) {
            for (const bool hit : {true, false}) {
                for (int st = 0; st < 3; st++) {
                    SCOPED_TRACE(std::string(word.name) + (a & 15u ? "" : ", at a fetch point") +
                                 (hit ? ", hit" : ", missed") + ", state " + std::to_string(st));
                    std::memcpy(g_psx_ram + pc, &kB, 4);
                    std::memcpy(g_psx_ram + a, &word.w, 4);
                    auto start = [&] {
                        if (st == 0)
                            shadow_state(ctx.get(), 0, 0);
                        else if (st == 1)
                            shadow_state(ctx.get(), 16, 3);
                        else
                            pending_state(ctx.get(), 3);
                        for (uint32_t j = 0; j < 4; j++)
                            g_psx_icache_tv[((a >> 2) & 0x3FCu) + j] = hit ? (a & ~15u) + 4u * j : 1u;
                        psx_cycle_count = 1000;
                        g_psx_cyc_batch = 50;
                    };
                    start();
                    if ((a & 15u) == 0 && !hit)
                        psx_icache_fetch(ctx.get(), a);
                    const PsxRunEvent e = psx_run_event_of(word.w);
                    if (e.kind == 0)
                        psx_cyc_step(ctx.get(), e.mask);
                    else if (e.kind == 2)
                        psx_cyc_ram_load_timing(ctx.get(), e.dest, e.mask);
                    else
                        psx_cyc_ram_byte_timing(ctx.get(), e.dest, e.mask);
                    const After want = after(ctx.get(), a);
                    PsxBody again = {0, 0, 0, 0, ctx.get(), nullptr};
                    const uint32_t read = psx_body_refresh(ctx.get(), &again, 0) & PSX_BODY_ALL;

                    start();
                    const uint32_t cls = psx_body_ld_class(ctx.get());
                    PsxBody b = {0, 0, 0, 0, ctx.get(), nullptr};
                    const uint32_t pf = PSX_BODY_EXPECT(cls) | PSX_BODY_WALK | 1u << 16;
                    const uint32_t got = psx_body_end(ctx.get(), &b, pf, pc, PSX_RUN_INFO(2, true, PSX_LD_CLEAN));
                    const After end = after(ctx.get(), a);
                    EXPECT_EQ(0, std::memcmp(end.ld, want.ld, sizeof end.ld));
                    EXPECT_EQ(end.time, want.time);
                    EXPECT_EQ(end.tag, want.tag);
                    EXPECT_EQ(got & (PSX_BODY_COMMIT | PSX_BODY_WALK), 0u);
                    EXPECT_EQ((got & PSX_BODY_LD_MASK) >> PSX_BODY_LD_SHIFT, psx_body_ld_class(ctx.get()));
                    // a fetch taken may have serviced anything: the word is read again
                    if ((a & 15u) == 0 && !hit)
                        EXPECT_EQ(got & PSX_BODY_ALL, read);
                }
            }
        }
    }
}

TEST(BodyEnd, AWalkedRunsEndAfterAMissIsTheStepsWithThatMissAlone)
{
    const uint32_t words[] = {kA, kB, kC, kD};
    constexpr uint32_t pc = 0x00012340u, d = 16;
    // a miss at instruction at (0: none), in an order where each end meets
    // the ones before
    const uint32_t misses[] = {0, 1, 2, 0, 1, 3, 2};
    const KeptGlobals kept(pc);
    place_cached(words, pc);
    auto ctx = std::make_unique<CPUState>();
    g_psx_load_delay = 1;
    for (const uint32_t at : misses) {
        SCOPED_TRACE(at ? "a miss at " + std::to_string(at) : std::string("no miss"));
        const After want = stepped(ctx.get(), words, pc, d, at != 0, at);

        start_in_shadow(ctx.get(), d);
        PsxBody b = {0, 0, 0, 0, ctx.get(), nullptr};
        const uint32_t missed = at ? PSX_BODY_MISS_AT | at << 23 : 0u;
        const uint32_t pf = PSX_BODY_EXPECT(PSX_LD_SHADOW(d, 3)) | PSX_BODY_WALK | missed;
        const uint32_t got = psx_body_end(ctx.get(), &b, pf, pc, PSX_RUN_INFO(4, true, PSX_LD_CLEAN));
        const After end = after(ctx.get(), pc);
        EXPECT_EQ(0, std::memcmp(end.ld, want.ld, sizeof end.ld));
        EXPECT_EQ(end.time, want.time);
        EXPECT_EQ((got & PSX_BODY_LD_MASK) >> PSX_BODY_LD_SHIFT, psx_body_ld_class(ctx.get()));
    }
}

TEST(BodyEnd, AnEndAfterASecondMissToTheOutcomeWithBothIsTheStepsWithBoth)
{
    // a load at the run's start: each miss after it empties a slot whose
    // entry holds free cycles, so every miss moves the charge
    const uint32_t words[] = {kL, kA, kB, kC};
    constexpr uint32_t pc = 0x00012340u, d = 16;
    struct Miss {
        uint32_t at, second; // 4: none
    };
    // each pair after the run's end with its first miss alone, whose replay
    // is remembered
    const Miss misses[] = {{1, 4}, {1, 2}, {1, 3}, {2, 4}, {2, 3}, {1, 2}};
    const KeptGlobals kept(pc);
    place_cached(words, pc);
    auto ctx = std::make_unique<CPUState>();
    g_psx_load_delay = 1;
    for (const Miss m : misses) {
        SCOPED_TRACE("misses at " + std::to_string(m.at) + " and " + std::to_string(m.second));
        const After want = stepped(ctx.get(), words, pc, d, true, m.at, m.second);

        start_in_shadow(ctx.get(), d);
        PsxBody b = {0, 0, 0, 0, ctx.get(), nullptr};
        const uint32_t pf = PSX_BODY_EXPECT(PSX_LD_SHADOW(d, 3)) | PSX_BODY_MISS_AT | m.at << 23 |
                            (m.second < 4 ? m.second << 16 : 0u);
        const uint32_t got = psx_body_end(ctx.get(), &b, pf, pc, PSX_RUN_INFO(4, true, PSX_LD_CLEAN));
        const After end = after(ctx.get(), pc);
        EXPECT_EQ(0, std::memcmp(end.ld, want.ld, sizeof end.ld));
        EXPECT_EQ(end.time, want.time);
        EXPECT_EQ((got & PSX_BODY_LD_MASK) >> PSX_BODY_LD_SHIFT, psx_body_ld_class(ctx.get()));
        EXPECT_EQ(got & PSX_BODY_MISS_AT, 0u);
    }
}

TEST(BodyEnd, ARememberedWalkIsTakenOnlyWhileTheLinesOfItsWordsHit)
{
    // words 0-1 end a line, word 2 starts the next: the walk's third word
    const uint32_t words[] = {kA, kB, kC, kD};
    constexpr uint32_t pc = 0x00012338u, line = 0x00012340u, d = 16;
    const KeptGlobals kept(pc);
    std::memcpy(g_psx_ram + pc, words, sizeof words);
    auto ctx = std::make_unique<CPUState>();
    g_psx_load_delay = 1;
    // the line that misses (0: none), after a walk remembered
    for (const uint32_t missed : {0u, 0u, line, pc & ~15u, 0u}) {
        SCOPED_TRACE(missed ? "the line at " + std::to_string(missed) + " missed" : std::string("both lines hit"));
        const bool hit = missed == 0;
        for (uint32_t a = pc & ~15u; a < line + 16u; a += 4)
            g_psx_icache_tv[(a >> 2) & 0x3FFu] = (a & ~15u) == missed ? 1u : a;
        shadow_state(ctx.get(), d, 4);
        psx_cycle_count = 1000;
        g_psx_cyc_batch = 50;
        PsxBody b = {0, 0, 0, 0, ctx.get(), nullptr};
        const uint32_t got = psx_body_end(ctx.get(), &b, PSX_BODY_EXPECT(PSX_LD_SHADOW(d, 4)), pc,
                                          PSX_RUN_INFO(4, true, PSX_LD_CLEAN));
        // the walk holds where the lines hit; else the replay takes the miss
        EXPECT_EQ((got & PSX_BODY_COMMIT) != 0, hit);
        EXPECT_EQ(g_psx_icache_tv[(pc >> 2) & 0x3FFu], pc);
        EXPECT_EQ(g_psx_icache_tv[(line >> 2) & 0x3FFu], line);
    }
}

TEST(BodyEnd, ARememberedReplayIsTakenOnlyWhileTheLinesOfItsWordsHit)
{
    const uint32_t words[] = {kA, kB, kC, kD};
    constexpr uint32_t pc = 0x00012338u, line = 0x00012340u;
    const KeptGlobals kept(pc);
    std::memcpy(g_psx_ram + pc, words, sizeof words);
    auto ctx = std::make_unique<CPUState>();
    g_psx_load_delay = 1;
    // the line that misses (0: none), after a replay remembered
    for (const uint32_t missed : {0u, 0u, line, pc & ~15u, 0u}) {
        SCOPED_TRACE(missed ? "the line at " + std::to_string(missed) + " missed" : std::string("both lines hit"));
        auto start = [&] {
            shadow_state(ctx.get(), 0, 0);
            for (uint32_t a = pc & ~15u; a < line + 16u; a += 4)
                g_psx_icache_tv[(a >> 2) & 0x3FFu] = (a & ~15u) == missed ? 1u : a;
            psx_cycle_count = 1000;
            g_psx_cyc_batch = 50;
        };
        start();
        for (uint32_t i = 0; i < 4; i++) {
            const uint32_t a = pc + 4u * i;
            if ((i == 0 || (a & 15u) == 0) && !psx_icache_hit(a))
                psx_icache_fetch(ctx.get(), a);
            psx_cyc_step(ctx.get(), psx_run_event_of(words[i]).mask);
        }
        const After want = after(ctx.get(), line);

        start();
        PsxBody b = {0, 0, 0, 0, ctx.get(), nullptr};
        (void)psx_body_end(ctx.get(), &b, PSX_BODY_EXPECT(PSX_LD_CLEAN) | PSX_BODY_WALK, pc,
                           PSX_RUN_INFO(4, true, PSX_LD_CLEAN));
        const After end = after(ctx.get(), line);
        EXPECT_EQ(0, std::memcmp(end.ld, want.ld, sizeof end.ld));
        EXPECT_EQ(end.time, want.time);
        EXPECT_EQ(end.tag, line);
        EXPECT_EQ(g_psx_icache_tv[(pc >> 2) & 0x3FFu], pc);
    }
}

TEST(BodyEnd, AUnitAccessThatFindsTheWordChangedAfterAMissToItsOutcomeTimesTheRunWithThatMiss)
{
    // a multiply as the run's last word, the devices' word no longer the
    // usual one when its set finds them due (a precise slice asked for)
    constexpr uint32_t kM = 4u << 21 | 5u << 16 | 0x18u;
    const uint32_t words[] = {kA, kB, kC, kM};
    constexpr uint32_t pc = 0x00012340u, d = 16, cls = PSX_LD_SHADOW(16, 3);
    const KeptGlobals kept(pc);
    const int32_t slice = g_psx_precise_slice;
    place_cached(words, pc);
    auto ctx = std::make_unique<CPUState>();
    g_psx_load_delay = 1;
    struct Miss {
        bool taken;
        uint32_t at;
    };
    for (const Miss m : {Miss{false, 0}, Miss{true, 0}, Miss{true, 1}, Miss{true, 2}}) {
        SCOPED_TRACE(m.taken ? "a miss at " + std::to_string(m.at) : std::string("no miss"));
        const After want = stepped(ctx.get(), words, pc, d, m.taken, m.at);

        start_in_shadow(ctx.get(), d);
        PsxBody b = {1000, 0, 0, 0, ctx.get(), nullptr};
        g_psx_precise_slice = 1;
        const uint32_t missed = m.taken ? PSX_BODY_MISS_AT | m.at << 23 : 0u;
        const uint32_t got = psx_body_muldiv_set(&b, PSX_BODY_EXPECT(cls) | missed, pc, PSX_RUN_INFO(4, true, cls),
                                                 PSX_RUN_AT(3, 3, 0), 5);
        g_psx_precise_slice = slice;
        const After end = after(ctx.get(), pc);
        EXPECT_EQ(0, std::memcmp(end.ld, want.ld, sizeof end.ld));
        // the set moved the batch into the clock: it counts from minus the
        // set's charge
        EXPECT_EQ(psx_cycle_count + (int64_t)(int32_t)g_psx_cyc_batch, want.time);
        // walked from after the set, its devices' distance 0
        EXPECT_EQ(got & (PSX_BODY_WALK | 0x7F0000u | PSX_BODY_MISS_AT), PSX_BODY_WALK | 4u << 16);
        EXPECT_EQ(b.dl, 0u);
    }
}
