// The entries of a run's usual taken fetch miss, with the point packed whole
// or in 32 bits: the refill goes into the batch only while it ends before
// the body's device distance, and the clock takes it from there on; either
// way the line's tags, the load-delay state, the word returned and the
// sum of clock and batch come out the same. The short entries are called
// both as C++ functions and in the bodies' own convention (built here as
// the bodies are, without a red zone), which must keep every register it
// does not name.
#define PSX_BODY_NO_RED_ZONE 1
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "psx_body.h"
#include "core/body_carry.h"
#include "core/body_start.h"
#include "psx_guest_clock.h"
#include "psx_timing.h"

namespace {

typedef uint32_t (*WholeEntry)(uint32_t, uint64_t);
typedef uint32_t (*ShortEntry)(uint32_t, uint32_t);

struct Case {
    const char* name;
    WholeEntry whole; // or
    ShortEntry short_entry;
    uint32_t pc, i, k, kind;
    bool after; // a miss of kind 3 taken before in the run, which this one keeps
};

// a clean load-delay state, its slot on a register (which a lead point empties)
void clean_state(CPUState* ctx)
{
    std::memset(ctx, 0, sizeof *ctx);
    ctx->last_load_reg = PSX_CPU_NO_LOAD_REG;
    ctx->pending_load_reg = PSX_CPU_NO_LOAD_REG;
    ctx->pending_load_delay = 5;
    ctx->load_stall[32] = 5;
    ctx->load_stall_slot = 9;
}

// The bodies' call of a short entry (psx_body_pt_lead_s0 ...) for each
// C++ one, with the batch in a local as the bodies keep it (in and out of
// the call in a register) and the global brought up to date around it.
#define PT_CALL(name)                                                                                          \
    [](uint32_t pf, uint32_t p) {                                                                              \
        uint32_t bt = g_psx_cyc_batch;                                                                         \
        g_psx_cyc_batch = ~bt; /* the call reads the batch from bt alone */                                    \
        pf = psx_body_pt_##name(pf, p, bt);                                                                    \
        g_psx_cyc_batch = bt;                                                                                  \
        return pf;                                                                                             \
    }
#define PT_4(kind, form)                                                                                       \
    {psx_body_##kind##_##form##0, PT_CALL(kind##_##form##0)}, {psx_body_##kind##_##form##1, PT_CALL(kind##_##form##1)}, \
        {psx_body_##kind##_##form##2, PT_CALL(kind##_##form##2)},                                              \
        {psx_body_##kind##_##form##3, PT_CALL(kind##_##form##3)}
const struct {
    ShortEntry entry, pt;
} kPointCalls[] = {PT_4(lead, s), PT_4(lead, k), PT_4(keep, s), PT_4(keep, k),
                   PT_4(mark, s), PT_4(mark, k), PT_4(miss, s), PT_4(miss, k)};
#undef PT_4
#undef PT_CALL

// The entry itself and, for a short one, the bodies' call of it.
std::vector<std::pair<std::string, ShortEntry>> short_calls(const Case& c)
{
    std::vector<std::pair<std::string, ShortEntry>> v;
    if (!c.short_entry)
        return {{"", nullptr}};
    v.push_back({"", c.short_entry});
    for (const auto& k : kPointCalls)
        if (k.entry == c.short_entry)
            v.push_back({" (the bodies' call)", k.pt});
    EXPECT_EQ(v.size(), 2u) << c.name;
    return v;
}

} // namespace

TEST(BodyMiss, TheRefillStaysInTheBatchOnlyUpToTheDevicesDistance)
{
    const Case cases[] = {
        {"lead_w0", psx_body_lead_w0, nullptr, 0x00047290u, 0, 0x3FFEu, 1, false},
        {"lead_w1", psx_body_lead_w1, nullptr, 0x801FFFF4u, 127, 9, 1, false},
        {"lead_w3", psx_body_lead_w3, nullptr, 0x0004729Cu, 3, 0, 1, false},
        {"miss_w2", psx_body_miss_w2, nullptr, 0x00010008u, 6, 40, 2, false},
        {"miss_w3", psx_body_miss_w3, nullptr, 0x8001000Cu, 17, 23, 3, false},
        {"miss_w1 after", psx_body_miss_w1, nullptr, 0x00010004u, 9, 12, 3, true},
        {"miss_w0 after", psx_body_miss_w0, nullptr, 0x00012340u, 11, 47, 2, true},
        {"lead_s0", nullptr, psx_body_lead_s0, 0x00047290u, 0, 5, 1, false},
        {"lead_k2", nullptr, psx_body_lead_k2, 0x801FFFF8u, 63, 31, 1, false},
        {"lead_s3", nullptr, psx_body_lead_s3, 0x0004729Cu, 3, 0, 1, false},
        {"lead_k1", nullptr, psx_body_lead_k1, 0x80047294u, 40, 17, 1, false},
        {"miss_s1", nullptr, psx_body_miss_s1, 0x00010004u, 2, 6, 2, false},
        {"miss_k3", nullptr, psx_body_miss_k3, 0x8001000Cu, 62, 4, 3, false},
        {"miss_k0", nullptr, psx_body_miss_k0, 0x801FFFF0u, 33, 30, 2, false},
        {"miss_s2 after", nullptr, psx_body_miss_s2, 0x00012348u, 7, 3, 2, true},
        {"miss_s0 after", nullptr, psx_body_miss_s0, 0x00012340u, 11, 31, 3, true},
        {"miss_k3 after", nullptr, psx_body_miss_k3, 0x8001234Cu, 63, 9, 3, true},
        {"keep_s1", nullptr, psx_body_keep_s1, 0x00010004u, 2, 6, 2, false},
        {"keep_k0", nullptr, psx_body_keep_k0, 0x801FFFF0u, 33, 31, 2, false},
        {"mark_s3", nullptr, psx_body_mark_s3, 0x0001000Cu, 62, 4, 3, false},
        {"mark_k2", nullptr, psx_body_mark_k2, 0x80047298u, 17, 0, 3, false},
    };
    const int32_t active = g_psx_icache_active;
    const uint64_t clock = psx_cycle_count, next = psx_next_service_cycle;
    const uint32_t batch = g_psx_cyc_batch, limit = g_psx_cyc_batch_limit;
    uint32_t tags[1024];
    std::memcpy(tags, g_psx_icache_tv, sizeof tags);
    auto ctx = std::make_unique<CPUState>();
    for (const Case& c : cases) {
        const uint32_t w = (c.pc >> 2) & 3u, cost = 7u - w, b0 = 31u;
        const uint64_t c0 = 1000000u;
        for (const auto& [how, short_entry] : short_calls(c))
        for (const bool in_batch : {true, false}) {
            // (after a miss of kind 3 the clock's way is the exact one, which
            // needs a machine: the batch's way alone)
            if (c.after && !in_batch)
                continue;
            SCOPED_TRACE(std::string(c.name) + how + (in_batch ? " in the batch" : " in the clock"));
            clean_state(ctx.get());
            for (uint32_t& t : g_psx_icache_tv)
                t = 1u;
            g_psx_icache_active = 1;
            psx_cycle_count = c0;
            psx_next_service_cycle = c0 + 100000u; // the devices far off: no exact path
            g_psx_cyc_batch = b0;
            g_psx_cyc_batch_limit = 77u;
            // a distance the body holds short of the devices': one beyond the
            // refill's end keeps the fast path, at it the clock takes the miss
            const uint64_t dl = b0 + c.k + cost + (in_batch ? 1u : 0u);
            PsxBody b = {dl, 0, 0, 0, ctx.get(), nullptr};
            PsxBody* const running = g_psx_body_cur;
            g_psx_body_cur = &b;
            const uint32_t pf = PSX_BODY_EXPECT(PSX_LD_CLEAN) | PSX_BODY_IRQ | (c.after ? PSX_BODY_MISS_AT | 5u << 23 : 0u);
            const uint32_t got =
                c.whole ? c.whole(pf, PSX_BODY_PACK(c.pc, c.i, c.k, c.kind, 0, PSX_LD_CLEAN, c.after))
                        : short_entry(pf, PSX_BODY_PACK_SHORT(c.pc, c.i, c.k, c.kind, 0, c.after));
            g_psx_body_cur = running;
            EXPECT_EQ(got, c.kind == 3 && !c.after ? pf | PSX_BODY_MISS_AT | c.i << 23 : pf);
            EXPECT_EQ(psx_cycle_count + uint64_t(int64_t(int32_t(g_psx_cyc_batch))), c0 + b0 + cost);
            if (in_batch) {
                EXPECT_EQ(psx_cycle_count, c0);
                EXPECT_EQ(b.dl, dl);
            } else {
                EXPECT_EQ(psx_cycle_count, c0 + b0 + c.k + cost);
                EXPECT_EQ(g_psx_cyc_batch, 0u - c.k);
                EXPECT_EQ(b.dl, psx_next_service_cycle - psx_cycle_count);
            }
            EXPECT_EQ(g_psx_cyc_batch_limit, 0u);
            // the line valid from the fetch's word on, nothing else touched
            for (uint32_t j = 0; j < 1024; j++) {
                const uint32_t line = c.pc & ~0xFu, at = (c.pc >> 2) & 0x3FCu;
                const uint32_t want = j >= at && j < at + 4 ? line + 4u * (j - at) + (j - at < w ? 2u : 0u) : 1u;
                if (g_psx_icache_tv[j] != want) {
                    ADD_FAILURE() << "tag " << j << ": " << std::hex << g_psx_icache_tv[j] << " for " << want;
                    break;
                }
            }
            EXPECT_EQ(ctx->load_stall_slot, c.kind == 1 ? 0u : 9u);
            EXPECT_EQ(ctx->load_stall[32], 5u);
        }
    }
    g_psx_icache_active = active;
    psx_cycle_count = clock;
    psx_next_service_cycle = next;
    g_psx_cyc_batch = batch;
    g_psx_cyc_batch_limit = limit;
    std::memcpy(g_psx_icache_tv, tags, sizeof tags);
}

// The usual miss is taken only with the body's word as the run was worked
// out for, but for the interrupt bit: a word with any flag clear, walked,
// in another class or with an earlier miss of kind 3 (for a point without
// the bit of one after it) goes the full way, which, with the line found
// held, changes nothing.
TEST(BodyMiss, AWordOtherThanTheRunExpectsTakesTheFullWay)
{
    const Case entries[] = {
        {"lead_w1", psx_body_lead_w1, nullptr, 0x00047294u, 4, 9, 1, false},
        {"miss_w2", psx_body_miss_w2, nullptr, 0x00010008u, 6, 40, 2, false},
        {"lead_s0", nullptr, psx_body_lead_s0, 0x00047290u, 0, 5, 1, false},
        {"keep_s1", nullptr, psx_body_keep_s1, 0x00010004u, 2, 6, 2, false},
        {"mark_k2", nullptr, psx_body_mark_k2, 0x80047298u, 17, 0, 3, false},
        {"miss_s3", nullptr, psx_body_miss_s3, 0x0001000Cu, 62, 4, 3, false},
    };
    const uint32_t expect = PSX_BODY_EXPECT(PSX_LD_CLEAN);
    std::vector<uint32_t> words = {expect | PSX_BODY_WALK, expect | PSX_LD_UNKNOWN << PSX_BODY_LD_SHIFT,
                                   expect | PSX_BODY_MISS_AT | 5u << 23};
    for (uint32_t bit = 1; bit < PSX_BODY_IRQ; bit <<= 1)
        words.push_back(expect & ~bit);
    const int32_t active = g_psx_icache_active;
    const uint32_t batch = g_psx_cyc_batch;
    uint32_t tags[1024];
    std::memcpy(tags, g_psx_icache_tv, sizeof tags);
    auto ctx = std::make_unique<CPUState>();
    for (const Case& c : entries) {
        for (const auto& [how, short_entry] : short_calls(c))
        for (const uint32_t pf : words) {
            SCOPED_TRACE(std::string(c.name) + how + " word " + std::to_string(pf));
            clean_state(ctx.get());
            for (uint32_t& t : g_psx_icache_tv)
                t = 1u;
            const uint32_t at = (c.pc >> 2) & 0x3FFu;
            g_psx_icache_tv[at] = c.pc;
            g_psx_icache_active = 1;
            g_psx_cyc_batch = 31u;
            PsxBody b = {1000u, 0, 0, 0, ctx.get(), nullptr};
            PsxBody* const running = g_psx_body_cur;
            g_psx_body_cur = &b;
            const uint32_t got =
                c.whole ? c.whole(pf, PSX_BODY_PACK(c.pc, c.i, c.k, c.kind, 0, PSX_LD_CLEAN, c.after))
                        : short_entry(pf, PSX_BODY_PACK_SHORT(c.pc, c.i, c.k, c.kind, 0, c.after));
            g_psx_body_cur = running;
            EXPECT_EQ(got, pf);
            EXPECT_EQ(g_psx_cyc_batch, 31u);
            for (uint32_t j = 0; j < 1024; j++)
                if (g_psx_icache_tv[j] != (j == at ? c.pc : 1u)) {
                    ADD_FAILURE() << "tag " << j << " changed";
                    break;
                }
            EXPECT_EQ(ctx->load_stall_slot, 9u);
        }
    }
    g_psx_icache_active = active;
    g_psx_cyc_batch = batch;
    std::memcpy(g_psx_icache_tv, tags, sizeof tags);
}

// A mark point with the bit of one after a miss of kind 3 takes a second
// miss after such a one to the outcome of the run with both: the refill in
// the batch, the line's tags, the second's instruction in bits 16-22 of
// the word and nothing else moved. A word with a second miss already, one
// the run does not expect but for the first miss, a point without the bit
// and a refill that would end at the devices' distance go the full way,
// which, with the line found held, changes nothing.
TEST(BodyMiss, ASecondMissAfterOneOfKind3GoesToTheOutcomeWithBoth)
{
    constexpr uint32_t pc = 0x00012344u, i = 9, k = 12, cost = 6, b0 = 31;
    const uint32_t first = PSX_BODY_EXPECT(PSX_LD_CLEAN) | PSX_BODY_MISS_AT | 5u << 23;
    struct Way {
        const char* name;
        uint32_t pf;
        bool bit;
        uint64_t dl;
        bool taken; // the refill in the batch
        uint32_t want;
    };
    constexpr uint64_t near = b0 + k + cost + 1u;
    const Way ways[] = {
        {"taken", first, true, near, true, first | i << 16},
        {"the interrupt state not quiet", first & ~PSX_BODY_IRQ, true, near, true, (first & ~PSX_BODY_IRQ) | i << 16},
        // the point's own outcome, as without the bit
        {"no miss before", PSX_BODY_EXPECT(PSX_LD_CLEAN), true, near, true,
         PSX_BODY_EXPECT(PSX_LD_CLEAN) | PSX_BODY_MISS_AT | i << 23},
        {"a second miss already", first | 7u << 16, true, near, false, first | 7u << 16},
        {"walked", first | PSX_BODY_WALK, true, near, false, first | PSX_BODY_WALK},
        {"no bit", first, false, near, false, first},
        {"at the devices' distance", first, true, near - 1u, false, first},
    };
    const int32_t active = g_psx_icache_active;
    const uint32_t batch = g_psx_cyc_batch;
    uint32_t tags[1024];
    std::memcpy(tags, g_psx_icache_tv, sizeof tags);
    auto ctx = std::make_unique<CPUState>();
    const Case c = {"mark_s1", nullptr, psx_body_mark_s1, pc, i, k, 3, true};
    for (const auto& [how, entry] : short_calls(c))
    for (const Way& w : ways) {
        SCOPED_TRACE(std::string(w.name) + how);
        clean_state(ctx.get());
        for (uint32_t& t : g_psx_icache_tv)
            t = 1u;
        const uint32_t at = (pc >> 2) & 0x3FFu;
        if (!w.taken)
            g_psx_icache_tv[at] = pc; // the full way finds the line held
        g_psx_icache_active = 1;
        g_psx_cyc_batch = b0;
        PsxBody b = {w.dl, 0, 0, 0, ctx.get(), nullptr};
        PsxBody* const running = g_psx_body_cur;
        g_psx_body_cur = &b;
        const uint32_t got = entry(w.pf, PSX_BODY_PACK_SHORT(pc, i, k, 3, 0, w.bit));
        g_psx_body_cur = running;
        EXPECT_EQ(got, w.want);
        EXPECT_EQ(g_psx_cyc_batch, w.taken ? b0 + cost : b0);
        EXPECT_EQ(b.dl, w.dl);
        for (uint32_t j = 0; j < 1024; j++) {
            const uint32_t line = pc & ~0xFu, from = (pc >> 2) & 0x3FCu;
            const uint32_t want = w.taken && j >= from && j < from + 4 ? line + 4u * (j - from) + (j == from ? 2u : 0u)
                                  : j == at ? pc
                                            : 1u;
            if (g_psx_icache_tv[j] != want) {
                ADD_FAILURE() << "tag " << j << ": " << std::hex << g_psx_icache_tv[j] << " for " << want;
                break;
            }
        }
        EXPECT_EQ(ctx->load_stall_slot, 9u);
    }
    g_psx_icache_active = active;
    g_psx_cyc_batch = batch;
    std::memcpy(g_psx_icache_tv, tags, sizeof tags);
}

// A lead point's fast path moves only the slot: the entry the slot names is
// empty in any state of the clean class the run expects, so the slot may
// not name the no-register entry (which holds the delay) there.
TEST(BodyMiss, TheCleanClassHasItsSlotOnAnEmptyEntry)
{
    const struct {
        uint8_t slot;
        bool clean;
    } cases[] = {{0, true}, {9, true}, {31, true}, {32, false}, {64, false}, {128, false}};
    auto ctx = std::make_unique<CPUState>();
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.slot));
        clean_state(ctx.get());
        ctx->load_stall_slot = c.slot;
        EXPECT_EQ(psx_body_ld_clean(ctx.get()), c.clean);
        EXPECT_EQ(psx_body_ld_class(ctx.get()) == PSX_LD_CLEAN, c.clean);
    }
}

#if defined(__x86_64__) && defined(__ELF__) && defined(__PIE__) && defined(__GNUC__) && !defined(__clang__)
extern "C" void psx_body_reg_lead_s0();

// The bodies' convention gives up rdx, rsi and xmm0 alone and carries the
// batch in ecx: the taken miss and the full way (a word the run does not
// expect, its line held) both keep rax, r8-r11 and the other vector
// registers, which an ordinary call loses; the taken miss leaves the global
// batch alone, the full way brings it up to the batch it returns.
TEST(BodyMiss, TheBodiesCallKeepsTheRegistersItDoesNotName)
{
    const int32_t active = g_psx_icache_active;
    const uint32_t batch = g_psx_cyc_batch, limit = g_psx_cyc_batch_limit;
    uint32_t tags[1024];
    std::memcpy(tags, g_psx_icache_tv, sizeof tags);
    auto ctx = std::make_unique<CPUState>();
    const uint32_t pc = 0x00047290u, expect = PSX_BODY_EXPECT(PSX_LD_CLEAN) | PSX_BODY_IRQ;
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "taken" : "the full way");
        clean_state(ctx.get());
        for (uint32_t& t : g_psx_icache_tv)
            t = 1u;
        if (!taken)
            g_psx_icache_tv[(pc >> 2) & 0x3FFu] = pc;
        g_psx_icache_active = 1;
        g_psx_cyc_batch = 99u;
        PsxBody b = {1000u, 0, 0, 0, ctx.get(), nullptr};
        PsxBody* const running = g_psx_body_cur;
        g_psx_body_cur = &b;
        const uint32_t pf_in = taken ? expect : expect | PSX_BODY_WALK;
        register uint64_t rax asm("rax") = 0x1111111111111111ull, rcx asm("rcx") = 0xCCCCCCCC00000003ull,
                                         r8 asm("r8") = 0x8888888888888888ull,
                                         r9 asm("r9") = 0x9999999999999999ull, r10 asm("r10") = 0xAAAAAAAAAAAAAAAAull,
                                         r11 asm("r11") = 0xBBBBBBBBBBBBBBBBull;
        register double x1 asm("xmm1") = 1.5, x15 asm("xmm15") = -2.25;
        uint32_t pf = pf_in, p = PSX_BODY_PACK_SHORT(pc, 0, 5, 1, 0, false);
        asm volatile("call psx_body_reg_lead_s0"
                     : "+D"(pf), "+S"(p), "+r"(rax), "+r"(rcx), "+r"(r8), "+r"(r9), "+r"(r10), "+r"(r11), "+x"(x1),
                       "+x"(x15)
                     :
                     : "rdx", "xmm0", "cc", "memory");
        const uint64_t kept[] = {rax, r8, r9, r10, r11}, batch_out = rcx;
        EXPECT_EQ(batch_out, taken ? 3u + 7u : 3u);
        const double kept_x1 = x1, kept_x15 = x15;
        EXPECT_EQ(kept_x1, 1.5);
        EXPECT_EQ(kept_x15, -2.25);
        g_psx_body_cur = running;
        EXPECT_EQ(pf, pf_in);
        EXPECT_EQ(g_psx_cyc_batch, taken ? 99u : 3u);
        EXPECT_EQ(g_psx_icache_tv[(pc >> 2) & 0x3FFu], pc);
        const uint64_t want[] = {0x1111111111111111ull, 0x8888888888888888ull, 0x9999999999999999ull,
                                 0xAAAAAAAAAAAAAAAAull, 0xBBBBBBBBBBBBBBBBull};
        for (int r = 0; r < 5; r++)
            EXPECT_EQ(kept[r], want[r]) << "register " << r;
    }
    g_psx_icache_active = active;
    g_psx_cyc_batch = batch;
    g_psx_cyc_batch_limit = limit;
    std::memcpy(g_psx_icache_tv, tags, sizeof tags);
}
#endif
