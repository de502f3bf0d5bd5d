// The out-of-line paths of translated function bodies (psx_body.h): the
// body's word read at its start and after calls out, the classes of the
// load-delay state, the replay that times a run's instructions from their
// guest words, cache misses inside runs, a run's end off its worked-out
// outcome, the transfer's full path (flush, interrupt check, host poll,
// precise slice), and the steps and multiply/divide timing of instructions
// off a run.
#include <stddef.h>
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "psx_body.h"
#include "core/body_carry.h"
#include "core/body_start.h"
#include "psx_translated.h"
#include "core/cpu_exceptions.h"
#include "core/interrupts.h"
#include "interp/precise_slice.h"

namespace {

constexpr uint32_t kNone = PSX_CPU_NO_LOAD_REG;

// The state part of psx_irq_quiet: nothing that would make the interrupt
// check do more than count.
bool irq_state_quiet(const CPUState* ctx)
{
    uint64_t exception_or_switch;
    memcpy(&exception_or_switch, &g_psx_irq_hot.in_exception, sizeof exception_or_switch);
    return (exception_or_switch | g_psx_guest_time_frozen | g_psx_savestate_pending | g_idle_skip_watch |
            (i_stat & i_mask & 0x7FFu) | (ctx->cop0[13] & ctx->cop0[12] & 0x300u)) == 0;
}

void tick_store(const PsxBody* b) { g_psx_irq_hot.fast_maintenance = b->fmr - b->tk; }

uint32_t word_at(uint32_t pc)
{
    uint32_t w;
    memcpy(&w, g_psx_ram + (pc & g_psx_ram_mask), 4);
    return w;
}

bool fetch_point(uint32_t pc, uint32_t i, uint32_t info) { return i == 0 ? (info & 0x100u) != 0 : (pc & 15u) == 0; }

// The tags a refill of the cached line at pc leaves (psx_icache_fill's),
// the line's four as one store.
inline void fill_line(uint32_t pc)
{
    typedef uint32_t line_t __attribute__((vector_size(16)));
    static const line_t from_word[4] = {{0, 4, 8, 12}, {2, 4, 8, 12}, {2, 6, 8, 12}, {2, 6, 10, 12}};
    const line_t tags = from_word[(pc >> 2) & 3u] + (pc & ~0xFu);
    memcpy(&g_psx_icache_tv[(pc >> 2) & 0x3FCu], &tags, sizeof tags);
}

// A step's or a RAM load's effect on the load-delay state, as psx_cyc_step
// and psx_cyc_ram_load_keep leave it, and the cycles it charges.
inline __attribute__((always_inline)) uint32_t event_state(CPUState* ctx, const PsxRunEvent& e)
{
    uint8_t* st = ctx->load_stall;
    uint32_t mask = e.mask;
    if (e.kind == 0) {
        uint32_t c = 0;
        if (st[ctx->load_stall_slot] > 0)
            st[ctx->load_stall_slot]--;
        else
            c = 1;
        for (mask &= ~1u; mask; mask &= mask - 1)
            st[__builtin_ctz(mask)] = 0;
        psx_cyc_step_commit(ctx);
        return c;
    }
    if (g_psx_load_delay < 0)
        psx_load_delay_enabled();
    if (!g_psx_load_delay)
        return 0;
    const bool byte = e.kind == 3;
    uint32_t c = 0;
    if (st[ctx->load_stall_slot] > 0)
        st[ctx->load_stall_slot]--;
    else
        c = 1;
    if (byte)
        mask &= ~1u;
    if (mask == 0) {
        if (!byte)
            st[32] = 0;
    } else {
        for (; mask; mask &= mask - 1)
            st[__builtin_ctz(mask)] = 0;
    }
    const uint32_t p = ctx->pending_load_reg;
    const bool same = p == e.dest;
    st[same ? 0 : p] = (uint8_t)ctx->pending_load_delay;
    ctx->last_load_reg = (uint8_t)(same ? 0 : p);
    st[same ? ctx->load_stall_slot : (ctx->load_stall_slot | (p & 0x1Fu))] = 0;
    ctx->load_stall_slot = 0;
    ctx->pending_load_delay = 5;
    ctx->pending_load_reg = (uint8_t)e.dest;
    return c + (p == kNone ? 7u : 5u);
}

// The load-delay state a replay reads and writes, as one block of ctx.
constexpr size_t kLdAt = offsetof(CPUState, load_stall);
constexpr size_t kLdBytes = offsetof(CPUState, pending_load_delay) + sizeof(uint32_t) - kLdAt;
static_assert(kLdBytes == 40, "the load-delay state is one block");

// Replays of short stretches remembered: with the clock plain and every
// fetch point hitting, a replay's outcome is a function of the guest words,
// the load-delay state and the miss taken where the steps take it (which
// only empties the consumed entry) alone. Loops that leave their run on
// every pass (a device register polled) replay the same stretch from the
// same state each time, and so does every pass of a program over code
// that outgrows the guest's cache: enough entries for such a pass's
// stretches to meet each other seldom.
constexpr uint32_t kMemoWords = 8;
constexpr uint32_t kMemoEntries = 1024;
struct ReplayMemo {
    uint32_t pc;
    uint32_t span; // from | to << 8 | first fetch << 16 | miss << 17 | 1 << 24 (in use) | miss's instruction << 25
    uint32_t sum;
    uint32_t words[kMemoWords];
    uint8_t in[kLdBytes];
    uint8_t out[kLdBytes];
};
ReplayMemo s_memo[kMemoEntries];

// Instructions [from, to) of the run at pc timed as the per-instruction
// form times them; with miss the fetch before instruction at >> 7 missed,
// and so did the one before at & 127 where that is not 0 (a second miss,
// as pf's bits 23-29 and 16-22 have them), each of which only empties the
// consumed entry (its cycles are in the clock already). With the clock plain (the body's clock bit) every charge only
// adds to the batch: the cycles are summed and added before anything else
// reads the batch. They are added as they are: after a miss taken where
// the steps take it the batch counts from minus the charge before it,
// which the cycles of the instructions before the miss bring back. True
// when every fetch point hit.
__attribute__((noinline)) bool replay_steps(CPUState* ctx, uint32_t pc, uint32_t info, uint32_t from, uint32_t to,
                                            bool miss, uint32_t at, bool plain)
{
    const uint32_t miss_at = at >> 7, second = (at & 127u) != 0 ? at & 127u : miss_at;
    uint32_t sum = 0;
    bool hits = true;
    for (uint32_t i = from; i < to; i++) {
        const uint32_t a = pc + 4u * i;
        const PsxRunEvent e = psx_run_event_of(word_at(a));
        if (miss && (i == miss_at || i == second)) {
            ctx->load_stall[ctx->load_stall_slot] = 0;
            ctx->load_stall_slot = 0;
        } else if (fetch_point(a, i, info) && !psx_icache_hit(a)) {
            g_psx_cyc_batch += sum;
            sum = 0;
            psx_icache_fetch(ctx, a);
            hits = false;
        }
        if (plain)
            sum += event_state(ctx, e);
        else if (e.kind == 0)
            psx_cyc_step(ctx, e.mask);
        else if (e.kind == 2)
            psx_cyc_ram_load_timing(ctx, e.dest, e.mask);
        else
            psx_cyc_ram_byte_timing(ctx, e.dest, e.mask);
    }
    g_psx_cyc_batch += sum;
    return hits;
}

inline bool same_state(const uint8_t* a, const uint8_t* b)
{
    uint64_t d = 0;
#pragma GCC unroll 8
    for (size_t i = 0; i < kLdBytes; i += 8) {
        uint64_t x, y;
        memcpy(&x, a + i, 8);
        memcpy(&y, b + i, 8);
        d |= x ^ y;
    }
    return d == 0;
}

// The state's copy word by word: a string move costs more to start than
// five moves.
inline __attribute__((always_inline)) void copy_state(uint8_t* to, const uint8_t* from)
{
    uint64_t w[kLdBytes / 8];
#pragma GCC unroll 8
    for (size_t i = 0; i < kLdBytes / 8; i++)
        memcpy(&w[i], from + 8 * i, 8);
#pragma GCC unroll 8
    for (size_t i = 0; i < kLdBytes / 8; i++)
        memcpy(to + 8 * i, &w[i], 8);
}

// A single word of a run replayed with the clock plain and the load delay
// on, for less than the memo's lookup and upkeep and, where its fetch hits,
// with no frame of the steps; true when it called nothing out of the body.
// Flattened: the word's decode inline, not a call.
__attribute__((noinline, flatten)) bool replay_one(CPUState* ctx, uint32_t pc, uint32_t info, uint32_t i)
{
    const uint32_t a = pc + 4u * i;
    if (fetch_point(a, i, info) && !psx_icache_hit(a))
        return replay_steps(ctx, pc, info, i, i + 1u, false, 0, true);
    g_psx_cyc_batch += event_state(ctx, psx_run_event_of(word_at(a)));
    return true;
}

// The words a memo entry holds still in RAM at [from, to) of the run at pc
// and their fetch points hitting: the first word's, then the line starts
// after it, apart from the words so that each loop keeps few registers.
inline bool memo_holds(const ReplayMemo& m, uint32_t pc, uint32_t info, uint32_t from, uint32_t to)
{
    const uint32_t a = pc + 4u * from, end = pc + 4u * to;
    if (fetch_point(a, from, info) && !psx_icache_hit(a))
        return false;
    for (uint32_t line = (a | 15u) + 1u; line < end; line += 16u)
        if (!psx_icache_hit(line))
            return false;
    for (uint32_t i = 0; i < to - from; i++)
        if (m.words[i] != word_at(a + 4u * i))
            return false;
    return true;
}

// replay_steps, through the memo where its outcome depends on nothing else;
// true when it called nothing out of the body: with the clock plain and the
// load delay on the steps touch only the load-delay state and the batch,
// and only a fetch that misses calls out
__attribute__((noinline)) bool replay_more(CPUState* ctx, uint32_t pc, uint32_t info, uint32_t from, uint32_t to,
                                           bool miss, uint32_t at, bool plain)
{
    const bool quiet = plain && g_psx_load_delay == 1;
    if (!quiet || to - from > kMemoWords || to - from < 2)
        return replay_steps(ctx, pc, info, from, to, miss, at, plain) && quiet;
    const uint32_t missed = miss ? 1u << 17 | (at & 63u) << 18 | (at >> 7) << 25 : 0u;
    const uint32_t span = from | to << 8 | (info & 0x100u) << 8 | missed | 1u << 24;
    uint8_t* st = reinterpret_cast<uint8_t*>(ctx) + kLdAt;
    ReplayMemo& m = s_memo[((pc >> 2) ^ (pc >> 8) ^ from * 5u ^ missed >> 17) & (kMemoEntries - 1u)];
    if (m.pc == pc && m.span == span && same_state(m.in, st) && memo_holds(m, pc, info, from, to)) {
        copy_state(st, m.out);
        g_psx_cyc_batch += m.sum;
        return true;
    }
    // kept where every fetch point hit (the replay meets them all)
    uint8_t in[kLdBytes];
    copy_state(in, st);
    const uint32_t before = g_psx_cyc_batch;
    if (!replay_steps(ctx, pc, info, from, to, miss, at, plain))
        return false;
    copy_state(m.in, in);
    m.pc = pc;
    m.span = span;
    m.sum = g_psx_cyc_batch - before;
    for (uint32_t i = from; i < to; i++)
        m.words[i - from] = word_at(pc + 4u * i);
    copy_state(m.out, st);
    return true;
}

// Instructions [from, to) of the run at pc timed (replay_steps); true when
// nothing was called out of the body
inline __attribute__((always_inline)) bool replay(CPUState* ctx, uint32_t pc, uint32_t info, uint32_t from, uint32_t to,
                                                  bool miss, uint32_t at, bool plain)
{
    if (from >= to)
        return true;
    if (to - from == 1 && plain && !miss && g_psx_load_delay == 1)
        return replay_one(ctx, pc, info, from);
    return replay_more(ctx, pc, info, from, to, miss, at, plain);
}

// A run worked out from the clean class that starts with a shadow instead
// (slot d holding f free cycles, as a callee's last load leaves it at a
// resume point) differs from its clean twin (the slot emptied) only in its
// first steps: each takes a free cycle while the slot holds one, until a
// step that names d or a load empties it, as a miss there does (miss: the
// point `to` is a miss). From then on both states are the same, the none
// entry and the last load being the ones any step leaves. A load into d
// still pending (one in the delay slot of the call that entered the body)
// is the same after the run's first step, a register step, has committed
// it: the slot d holds the load's delay, and a second step leaves the last
// load none. Where the slot is empty by `to`, ctx takes the twin (its slot
// d, so that the two stay the same byte for byte) and the batch the
// difference, so the run goes on as worked out; else nothing changes.
// Flattened: the words' decode inline, not a call a word.
//
// A shadow's outcome is a function of its slot and free cycles, `to`, the
// miss and the words it walks with their fetch points hitting: a resume
// point meets the same few callees' shadows time after time, so a success
// is remembered and taken again once its words and hits are seen to hold.
constexpr uint32_t kShadowWords = 5; // a shadow holds at most 5 free cycles
constexpr uint32_t kShadowEntries = 64;
struct ShadowMemo {
    uint32_t pc;
    uint32_t key; // d | free << 5 | to << 8 | miss << 16 | first fetch << 17, 0 unused
    uint32_t n;   // the words walked
    uint32_t words[kShadowWords];
};
ShadowMemo s_shadow[kShadowEntries];

inline uint32_t shadow_key(uint32_t d, uint32_t free, uint32_t to, bool miss, uint32_t info)
{
    return d | free << 5 | (to & 0xFFu) << 8 | (miss ? 1u : 0u) << 16 | (info & 0x100u) << 9;
}

inline ShadowMemo& shadow_entry(uint32_t pc, uint32_t d)
{
    return s_shadow[((pc >> 2) ^ (pc >> 9) ^ d) & (kShadowEntries - 1u)];
}

// The twin's state into ctx and the difference into the batch, the slot d
// emptied after `steps` of the run's steps took its free cycles (the
// class in the body's word is the caller's to clear).
inline __attribute__((always_inline)) void as_clean(CPUState* ctx, uint32_t d, uint32_t steps)
{
    ctx->load_stall[d] = 0;
    ctx->load_stall[32] = (uint8_t)ctx->pending_load_delay;
    ctx->load_stall_slot = (uint8_t)d;
    ctx->last_load_reg = kNone;
    ctx->pending_load_reg = kNone;
    g_psx_cyc_batch -= steps;
}

// A shadow whose walk is remembered, its words and their hits the same:
// other_as_clean_walk's outcome without its decode.
inline __attribute__((always_inline)) bool shadow_known_in(CPUState* ctx, uint32_t pc, uint32_t info, uint32_t to,
                                                            bool miss)
{
    const uint32_t d = ctx->load_stall_slot;
    if (d - 1u >= 31u)
        return false;
    const ShadowMemo& m = shadow_entry(pc, d);
    if (m.pc != pc || m.key != shadow_key(d, ctx->load_stall[d], to, miss, info))
        return false;
    // the fetch points of the words walked: the run's first fetch, and
    // after the first word the one line start that four words or fewer
    // can hold
    static_assert(kShadowWords <= 5, "a walk's words after its first hold one line start at most");
    const uint32_t n = m.n, next_line = (pc | 15u) + 1u;
    if (((info & 0x100u) && !psx_icache_hit(pc)) || (next_line < pc + 4u * n && !psx_icache_hit(next_line)))
        return false;
    for (uint32_t j = 0; j < n; j++)
        if (word_at(pc + 4u * j) != m.words[j])
            return false;
    as_clean(ctx, d, n);
    return true;
}

__attribute__((noinline)) bool shadow_known(CPUState* ctx, uint32_t pc, uint32_t info, uint32_t to, bool miss)
{
    return shadow_known_in(ctx, pc, info, to, miss);
}

__attribute__((noinline, flatten)) bool other_as_clean_walk(CPUState* ctx, uint32_t& pf, uint32_t pc, uint32_t info,
                                                            uint32_t to, bool miss)
{
    const uint32_t cls = (pf & PSX_BODY_LD_MASK) >> PSX_BODY_LD_SHIFT;
    if (g_psx_load_delay != 1)
        return false;
    const bool pending = cls < PSX_LD_SHADOW(1, 1);
    uint32_t d, free, i = 0;
    if (pending) {
        d = ctx->pending_load_reg;
        if (d != cls || d - 1u >= 31u || to < 2u || (fetch_point(pc, 0, info) && !psx_icache_hit(pc)) ||
            psx_run_event_of(word_at(pc)).kind != 0)
            return false;
        free = (uint8_t)ctx->pending_load_delay;
        i = 1;
    } else {
        d = ctx->load_stall_slot;
        free = d - 1u < 31u ? ctx->load_stall[d] : 0u;
    }
    if (free == 0)
        return false;
    const uint32_t first = i, free0 = free;
    for (; free != 0 && i < to; i++) {
        const uint32_t a = pc + 4u * i;
        if (fetch_point(a, i, info) && !psx_icache_hit(a))
            return false;
        const PsxRunEvent e = psx_run_event_of(word_at(a));
        free = (e.kind != 0 || (e.mask >> d) & 1u) ? 0u : free - 1u;
    }
    // no step after the commit: the none entry and the last load must be a
    // step's
    if ((free != 0 && !miss) ||
        (i == first && (pending || ctx->load_stall[32] != (uint8_t)ctx->pending_load_delay ||
                        ctx->last_load_reg != kNone)))
        return false;
    // a shadow's walk of some words: its outcome reads nothing else
    if (!pending && i != first && free0 <= kShadowWords) {
        ShadowMemo& m = shadow_entry(pc, d);
        m.pc = pc;
        m.key = shadow_key(d, free0, to, miss, info);
        m.n = i;
        for (uint32_t j = 0; j < i; j++)
            m.words[j] = word_at(pc + 4u * j);
    }
    as_clean(ctx, d, i - first);
    pf &= ~PSX_BODY_LD_MASK;
    return true;
}

// The tests of other_as_clean_walk that read the body's word and the run's
// class alone, so that its usual rejections (a run worked out in another
// class, the state clean or unknown, the run walked) take no frame.
inline __attribute__((always_inline)) bool may_be_clean(uint32_t pf, uint32_t info)
{
    const uint32_t cls = (pf & PSX_BODY_LD_MASK) >> PSX_BODY_LD_SHIFT;
    constexpr uint32_t kFlags = PSX_BODY_ALL & ~PSX_BODY_IRQ;
    return ((info >> 16) & 0xFFu) == PSX_LD_CLEAN && cls != PSX_LD_CLEAN && cls != PSX_LD_UNKNOWN &&
           (pf & (PSX_BODY_WALK | PSX_BODY_MISS_AT | kFlags)) == kFlags;
}

// A shadow may be remembered (past may_be_clean).
inline __attribute__((always_inline)) bool shadow_first(uint32_t pf)
{
    return ((pf & PSX_BODY_LD_MASK) >> PSX_BODY_LD_SHIFT) >= PSX_LD_SHADOW(1, 1) && g_psx_load_delay == 1;
}

inline __attribute__((always_inline)) bool other_as_clean(CPUState* ctx, uint32_t& pf, uint32_t pc, uint32_t info,
                                                          uint32_t to, bool miss)
{
    if (!may_be_clean(pf, info))
        return false;
    if (shadow_first(pf) && shadow_known(ctx, pc, info, to, miss)) {
        pf &= ~PSX_BODY_LD_MASK;
        return true;
    }
    return other_as_clean_walk(ctx, pf, pc, info, to, miss);
}

uint32_t walk_from(uint32_t pf) { return (pf & PSX_BODY_WALK) ? (pf >> 16) & 0x7Fu : 0u; }
// the miss taken to its outcome and a second one after it (0: none), as
// replay takes them: read only with walk_miss (a walked word's bits 16-22
// are its progress)
uint32_t misses_at(uint32_t pf) { return (pf >> 16) & 0x3FFFu; }
bool walk_miss(uint32_t pf) { return (pf & PSX_BODY_MISS_AT) != 0; }
uint32_t with_walk(uint32_t pf, uint32_t from) { return (pf & 0xFFFFu) | PSX_BODY_WALK | from << 16; }
bool clock_plain(uint32_t pf) { return (pf & PSX_BODY_CLOCK) != 0; }

uint32_t refresh(CPUState* ctx, PsxBody* b, uint32_t pf)
{
    pf = (pf & ~0x7Fu) | psx_body_flags(ctx) | b->force | (irq_state_quiet(ctx) ? PSX_BODY_IRQ : 0u);
    if (!(pf & PSX_BODY_WALK))
        pf = (pf & ~PSX_BODY_LD_MASK) | psx_body_ld_class(ctx) << PSX_BODY_LD_SHIFT;
    b->dl = psx_body_deadline(pf);
    return pf;
}

uint32_t sync(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t to)
{
    replay(ctx, pc, info, walk_from(pf), to, walk_miss(pf), misses_at(pf), clock_plain(pf));
    b->dl = 0;
    return with_walk(pf, to);
}

// A unit access of a run as worked out (dl set: not walked, in its class)
// whose inline timing found the devices due on the way, once the access
// ran with the run's charges through its step (at's k) in the batch: the
// batch counts from minus them, as after a miss taken where the steps take
// it, and the run goes on as worked out, its load-delay state in ctx still
// the start's. Where the service changed the word otherwise the run is
// walked from after the access, as a sync leaves it.
__attribute__((noinline)) uint32_t unit_due(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info,
                                            uint32_t at)
{
    g_psx_cyc_batch -= at >> 8 & 0xFFFFu;
    pf = refresh(ctx, b, pf);
    if ((pf & PSX_BODY_FAST) == PSX_BODY_FAST)
        return pf;
    // a miss taken to its outcome earlier in the run is taken again there
    replay(ctx, pc, info, 0, (at & 0xFFu) + 1u, walk_miss(pf), misses_at(pf), true);
    b->dl = 0;
    return with_walk(pf, (at & 0xFFu) + 1u);
}

// A miss inside a run taken exactly: the run's instructions before it
// timed, the miss through the model, the run walked from there.
__attribute__((noinline, cold)) uint32_t miss_exact(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t run_pc,
                                                    uint64_t where)
{
    const uint32_t info = (uint32_t)where, i = (uint32_t)(where >> 32) & 0xFFu, pc = run_pc + 4u * i;
    if (psx_icache_hit(pc))
        return pf;
    pf = sync(ctx, b, pf, run_pc, info, i);
    psx_icache_fetch(ctx, pc);
    return refresh(ctx, b, pf);
}

// miss_exact for the fetch at pc
__attribute__((noinline, cold)) uint32_t miss_exact_at(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc,
                                                       uint64_t where)
{
    return miss_exact(ctx, b, pf, pc - 4u * ((uint32_t)(where >> 32) & 0xFFu), where);
}

__attribute__((noinline, cold)) uint32_t miss_other_class(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc,
                                                          uint64_t where, uint32_t kind);

// A fetch point as the miss entries take it: pc and where apart, or packed
// in one word (PSX_BODY_PACK), where then made only for the rare paths.
struct PointApart {
    uint32_t pc_;
    uint64_t where_;
    uint32_t exact(CPUState* ctx, PsxBody* b, uint32_t pf) const { return miss_exact_at(ctx, b, pf, pc_, where_); }
    uint32_t other(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t kind) const
    {
        return miss_other_class(ctx, b, pf, pc_, where_, kind);
    }
    uint32_t pc() const { return pc_; }
    uint32_t cls() const { return ((uint32_t)where_ >> 16) & 0xFFu; }
    uint32_t k() const { return (uint32_t)(where_ >> 40) & 0xFFFFu; }
    uint32_t i() const { return (uint32_t)(where_ >> 32) & 0xFFu; }
    uint32_t kind() const { return (uint32_t)(where_ >> 56); }
    uint64_t where() const { return where_; }
};

// The rare paths of a packed point take the word as it is, so that the
// usual one keeps only what it uses of it.
__attribute__((noinline, cold)) uint32_t packed_exact(CPUState* ctx, PsxBody* b, uint32_t pf, uint64_t p)
{
    return miss_exact_at(ctx, b, pf, psx_body_pack_pc(p), psx_body_pack_where(p));
}

__attribute__((noinline, cold)) uint32_t packed_other(CPUState* ctx, PsxBody* b, uint32_t pf, uint64_t p,
                                                      uint32_t kind)
{
    return miss_other_class(ctx, b, pf, psx_body_pack_pc(p), psx_body_pack_where(p), kind);
}

struct PointPacked {
    uint64_t p;
    uint32_t exact(CPUState* ctx, PsxBody* b, uint32_t pf) const { return packed_exact(ctx, b, pf, p); }
    uint32_t other(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t kind) const
    {
        return packed_other(ctx, b, pf, p, kind);
    }
    uint32_t pc() const { return psx_body_pack_pc(p); }
    uint32_t cls() const { return (uint32_t)(p >> 40) & 0xFFu; }
    uint32_t k() const { return (uint32_t)(p >> 48); }
    uint32_t i() const { return (uint32_t)(p >> 21) & 0x7Fu; }
    uint32_t kind() const { return (uint32_t)(p >> 1) & 3u; }
};

// The miss where the steps take it, at a fetch of a run in cached memory
// (kind: the fetch point's, 1 to 3), the body's word as the run was
// worked out for.
template <class Point>
inline __attribute__((always_inline)) uint32_t miss_take(CPUState* ctx, PsxBody* b, uint32_t pf, const Point& at,
                                                         uint32_t kind)
{
    // the batch so far and the refill into the clock, no device due up to
    // the refill's end
    const uint32_t pc = at.pc(), k = at.k(), at_miss = g_psx_cyc_batch + k;
    const uint64_t t = psx_cycle_count + at_miss + (7u - ((pc >> 2) & 3u));
    const uint64_t next = psx_next_service_cycle;
    if (__builtin_expect(t >= next, 0))
        return at.exact(ctx, b, pf);
    const uint64_t d = next - t;
    // before any load ctx holds the state at the miss, which it empties;
    // elsewhere ctx keeps the run's start state (a replay from the run's
    // start meets the miss again)
    if (kind == 1) {
        ctx->load_stall[ctx->load_stall_slot] = 0;
        ctx->load_stall_slot = 0;
    }
    if (at_miss)
        g_psx_cyc_batch_limit = 0;
    fill_line(pc);
    psx_cycle_count = t;
    g_psx_cyc_batch = 0u - k;
    // the clock moved: the devices' distance with it
    b->dl = (pf & PSX_BODY_IRQ) ? (d < PSX_BODY_DEADLINE_CAP ? d : PSX_BODY_DEADLINE_CAP) : 0u;
    return kind == 3 ? pf | PSX_BODY_MISS_AT | at.i() << 23 : pf;
}

// A miss of a run whose load-delay state is not the class it was worked
// out from: taken short where the run can go on as worked out.
__attribute__((noinline, cold)) uint32_t miss_other_class(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc,
                                                          uint64_t where, uint32_t kind)
{
    const PointApart at{pc, where};
    if (!other_as_clean(ctx, pf, pc - 4u * at.i(), (uint32_t)where, at.i(), true))
        return miss_exact_at(ctx, b, pf, pc, where);
    return miss_take(ctx, b, pf, at, kind);
}

template <class Point>
inline __attribute__((always_inline)) uint32_t miss_short(CPUState* ctx, PsxBody* b, uint32_t pf, const Point& at,
                                                          uint32_t kind)
{
    // the word as the run was worked out for, but for the interrupt state;
    // no miss with an outcome of its own before (the run is no longer the
    // one the other kinds were worked out on)
    const uint32_t off = (pf ^ PSX_BODY_EXPECT(at.cls())) & ((0xFFFFu & ~PSX_BODY_IRQ) | PSX_BODY_MISS_AT);
    if (__builtin_expect((off | (uint32_t)(g_psx_icache_active ^ 1)) != 0, 0)) {
        if (((off & ~PSX_BODY_LD_MASK) | (uint32_t)(g_psx_icache_active ^ 1)) == 0)
            return at.other(ctx, b, pf, kind);
        return at.exact(ctx, b, pf);
    }
    return miss_take(ctx, b, pf, at, kind);
}

// A packed point whose fast path below does not hold: every case as the
// separate form takes it.
__attribute__((noinline)) uint32_t packed_short(PsxBody* b, uint32_t pf, uint64_t p)
{
    const PointPacked at{p};
    return miss_short(b->ctx, b, pf, at, at.kind());
}

// The tags a refill from word W of a cached line leaves (psx_icache_fill's),
// the line's four as one store of a constant plus the line, which is the
// bits of mask of a point's word w (bits 4-11 the line's in the tags).
// seg is the line's bit 31 where line does not hold it (a constant: it goes
// into the constant).
template <uint32_t W>
inline __attribute__((always_inline)) void fill_line_from(uint32_t w, uint32_t mask, uint32_t seg)
{
    typedef uint32_t line_t __attribute__((vector_size(16)));
    const line_t from = {(W > 0 ? 2u : 0u) + seg, (W > 1 ? 6u : 4u) + seg, (W > 2 ? 10u : 8u) + seg, 12u + seg};
    // the line taken out of the word in the vector, which so needs no copy
    // of the word beside its offset (the empty asm keeps the mask there)
    line_t words = {w, w, w, w};
    asm("" : "+x"(words));
    const line_t tags = (words & mask) + from;
    // the line's first tag, the line's address bits 4-11 a byte offset
    memcpy(reinterpret_cast<char*>(g_psx_icache_tv) + (w & 0xFF0u), &tags, sizeof tags);
}

// The usual taken miss of a packed point at word W of its line (Kind: the
// point's kind where the entry knows it, 1 to 3, the last two without the
// bit of a point after a miss of kind 3; 0 for one of kind 2 or 3 read
// from the point with that bit), the body's word as the run was
// worked out for and the refill ending before the devices are due (dl
// holds that distance; 0, as while the cache model is off, sends every
// miss the full way). The refill goes
// into the batch, not the clock, which then keeps its distance to the
// devices and so dl: the sum of the two, all that is read of them, comes
// out as miss_take leaves it. The batch's limit goes as a flush of it
// leaves it (0 only forces the full rules on the next charge outside).
template <uint32_t W, uint32_t Kind, class Form>
inline __attribute__((always_inline)) uint32_t line_miss(PsxBody* b, uint32_t pf, Form p)
{
    constexpr uint32_t cost = 7u - W;
    // after a miss of kind 3 the point may still be taken where it changes
    // nothing of that miss's run
    const uint32_t after = Kind != 0 ? 0u : p.after();
    const uint32_t off = p.off(pf, ((0xFFFFu & ~PSX_BODY_IRQ) | PSX_BODY_MISS_AT) ^ after);
    // a mark point with bit 3 after a miss of kind 3 (the word as the run
    // expects it but for that miss, no second one yet) goes to the outcome
    // of the run with both, its instruction in bits 16-22
    uint32_t second = 0;
    if (__builtin_expect(off != 0, 0)) {
        if (!(Kind == 3 && off == PSX_BODY_MISS_AT && p.after() != 0 && (pf & 0x7F0000u) == 0))
            return packed_short(b, pf, p.full());
        second = p.i() << 16;
    }
    // a batch counting from minus an earlier miss's charge (miss_take's)
    // reads here as far beyond dl: such a point takes the full way
    const uint32_t batch = g_psx_cyc_batch;
    const uint64_t end = (uint64_t)batch + cost + p.k();
    if (__builtin_expect(end >= b->dl, 0))
        return packed_short(b, pf, p.full());
    // a lead empties the slot's entry, which the clean class the run
    // expects already has empty: the slot alone moves
    if (Kind == 1)
        b->ctx->load_stall_slot = 0;
    g_psx_cyc_batch_limit = 0;
    fill_line_from<W>(p.word(), p.kLine, p.seg());
    // the refill added in memory, one instruction: the compiler, told the
    // batch may have moved, does not keep the sum in a register to store
    asm("" : "+m"(g_psx_cyc_batch));
    g_psx_cyc_batch += cost;
    // a miss of kind 3 goes to its outcome, unless one before it in the run
    // already does (which a point that knows its kind has not met: the
    // word's test above)
    if (Kind == 3 && second != 0)
        return pf | second;
    if (Kind == 3 || (Kind == 0 && p.kind3() && !(pf & PSX_BODY_MISS_AT)))
        return pf | PSX_BODY_MISS_AT | p.i() << 23;
    return pf;
}

// A point packed whole (PSX_BODY_PACK), as line_miss reads it.
struct WholeForm {
    uint64_t p;
    uint32_t i() const { return (uint32_t)(p >> 21) & 0x7Fu; }
    uint32_t word() const { return (uint32_t)p; }
    static constexpr uint32_t kLine = 0x801FFFF0u; // the line's bits of the word
    uint32_t seg() const { return 0u; }
    uint32_t k() const { return (uint32_t)(p >> 48); }
    // pf's bits of mask that are not as the point expects them
    uint32_t off(uint32_t pf, uint32_t mask) const { return ((uint32_t)(p >> 32) ^ pf) & mask; }
    uint32_t after() const { return ((uint32_t)p & 8u) << 27; }
    bool kind3() const { return (p & 6u) == 6u; }
    uint64_t full() const { return p; }
};
static_assert((8u << 27) == PSX_BODY_MISS_AT, "bit 3 of the point lifts the test of PSX_BODY_MISS_AT");

// A point packed short (PSX_BODY_PACK_SHORT) at word W of its line, Seg
// the line's bit 31.
template <uint32_t W, uint32_t Seg>
struct ShortForm {
    uint32_t s;
    uint32_t i() const { return s >> 21 & (PSX_BODY_SHORT_I - 1u); }
    uint32_t word() const { return s; }
    static constexpr uint32_t kLine = 0x001FFFF0u;
    uint32_t seg() const { return Seg; }
    uint32_t k() const { return s >> 27; }
    // as WholeForm's for a mask of bits 0-5, 7-15 and maybe 30: the
    // expected bits (0-5 set, the rest clear) taken off instead of
    // compared, which needs no copy of pf. A word with one of bits 0-5
    // clear either keeps one of them set or borrows through bits 7-15.
    uint32_t off(uint32_t pf, uint32_t mask) const { return (pf - kSet) & mask; }
    static constexpr uint32_t kSet = PSX_BODY_EXPECT(PSX_LD_CLEAN) & ~PSX_BODY_IRQ;
    static_assert(kSet == 0x3Fu && PSX_BODY_IRQ == 0x40u, "the flags are bits 0-5, the interrupt bit 6");
    uint32_t after() const { return (s & 8u) << 27; }
    bool kind3() const { return (s & 6u) == 6u; }
    uint64_t full() const { return psx_body_pack_full(s, W, Seg); }
};
template <uint32_t W>
using Low = ShortForm<W, 0u>;
template <uint32_t W>
using High = ShortForm<W, 0x80000000u>;

// psx_body_enter's word when it must be read: quiet, the chain handed the
// word over with a quiet interrupt state.
__attribute__((noinline)) uint32_t enter_word(const CPUState* ctx, int carried, bool quiet, uint32_t force)
{
    return (carried ? PSX_BODY_FAST : psx_body_flags(ctx) | force) |
           (quiet || irq_state_quiet(ctx) ? PSX_BODY_IRQ : 0u) | psx_body_ld_class(ctx) << PSX_BODY_LD_SHIFT;
}

// The entries 0-31 of the load-delay state that are not empty, a bit each.
inline uint32_t entries_set(const uint8_t* st)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(st));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(st + 16));
    const uint32_t empty = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(lo, zero)) |
                           (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(hi, zero)) << 16;
    return ~empty;
#else
    uint32_t set = 0;
    for (uint32_t i = 0; i < 32; i++)
        set |= (st[i] != 0 ? 1u : 0u) << i;
    return set;
#endif
}

// psx_body_ld_class past its clean test, apart so that the usual clean
// state keeps no registers of the other tests
__attribute__((noinline)) uint32_t ld_class_other(const CPUState* ctx)
{
    const uint8_t* st = ctx->load_stall;
    const uint32_t set = entries_set(st);
    const uint32_t p = ctx->pending_load_reg, slot = ctx->load_stall_slot;
    if (p == kNone) {
        if (set == 0)
            return ctx->last_load_reg == kNone && st[32] == (uint8_t)ctx->pending_load_delay && slot < 32u
                       ? PSX_LD_CLEAN
                       : PSX_LD_UNKNOWN;
        // a shadow: the slot's entry alone, holding at most five free cycles
        if (slot - 1u >= 31u || set != 1u << slot)
            return PSX_LD_UNKNOWN;
        const uint32_t f = st[slot];
        return f <= 5u && ctx->pending_load_delay == 5 ? PSX_LD_SHADOW(slot, f) : PSX_LD_UNKNOWN;
    }
    if (p - 1u < 31u && set == 0 && slot == 0 && ctx->pending_load_delay == 5)
        return PSX_LD_PENDING(p);
    return PSX_LD_UNKNOWN;
}

// end_off past a shadow it remembers
__attribute__((noinline)) uint32_t end_replay(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info)
{
    if (may_be_clean(pf, info) && other_as_clean_walk(ctx, pf, pc, info, info & 0xFFu, false))
        return (pf & 0xFFFFu) | PSX_BODY_COMMIT;
    if (!replay(ctx, pc, info, walk_from(pf), info & 0xFFu, walk_miss(pf), misses_at(pf), clock_plain(pf)))
        return refresh(ctx, b, pf & 0x7Fu);
    // nothing was called since the word's bits were read: only the
    // interrupt state, the class and dl are new
    pf = (pf & (PSX_BODY_ALL & ~PSX_BODY_IRQ)) | (irq_state_quiet(ctx) ? PSX_BODY_IRQ : 0u) |
         psx_body_ld_class(ctx) << PSX_BODY_LD_SHIFT;
    b->dl = psx_body_deadline(pf);
    return pf;
}

// psx_body_end for a run off its worked-out outcome, apart so that the
// usual end takes no frame; a callee's usual shadow at a resume point, its
// walk remembered, goes no further
__attribute__((noinline)) uint32_t end_off(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info)
{
    if (may_be_clean(pf, info) && shadow_first(pf) && shadow_known_in(ctx, pc, info, info & 0xFFu, false))
        return (pf & 0xFFFFu & ~PSX_BODY_LD_MASK) | PSX_BODY_COMMIT;
    return end_replay(ctx, b, pf, pc, info);
}

// A shadow at a resume run's start, walked over the run's first four
// instructions as the generator packed them (psx_body_end_after): the
// steps that take its free cycles, 0 where the run ends with one left.
inline __attribute__((always_inline)) uint32_t after_walk(uint64_t w, uint32_t d, uint32_t free, uint32_t to)
{
    // each register field against d at once: a field's bit 4 set where it
    // holds d (its low four bits xor d's plus 15 carry into bit 4 unless
    // zero, and no further)
    constexpr uint64_t kLow = 0x3DEF3DEF3DEF3DEFull, kTop = 0x4210421042104210ull, kLoad = 0x8000800080008000ull;
    const uint64_t x = w ^ (uint64_t)d * 0x0421042104210421ull;
    const uint64_t named = (~(((x & kLow) + kLow) | x) & kTop) | (w & kLoad);
    // a fifth step takes the shadow's last free cycle whatever it names
    const uint32_t first = named ? (uint32_t)__builtin_ctzll(named) / 16u : 4u;
    const uint32_t n = free < first + 1u ? free : first + 1u;
    return n <= to ? n : 0u;
}

// after_walk for the three words after a pending load's commit (fields
// 0-2 of w): with none of them naming d, a fourth step takes the last free
// cycle only where at most four were free; else 0, the walk not known.
inline __attribute__((always_inline)) uint32_t after_walk_next(uint64_t w, uint32_t d, uint32_t free, uint32_t to)
{
    const uint32_t n = after_walk(w & 0xFFFFFFFFFFFFull, d, free, to);
    return n < 5u ? n : 0u;
}

} // namespace

extern "C" {

namespace {

// The set and the read of a unit pair, each by its own test and slow path.
inline __attribute__((always_inline)) uint32_t unit_set_own(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc,
                                                            uint32_t info, uint32_t at, uint32_t latency)
{
    if (psx_body_unit_set(ctx, &g_psx_cyc_batch, at >> 8 & 0xFFFFu, b->dl, latency))
        return pf;
    return psx_body_muldiv_set(b, pf, pc, info, at, latency);
}

inline __attribute__((always_inline)) uint32_t unit_wait_own(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc,
                                                             uint32_t info, uint32_t at, int32_t w)
{
    if (psx_body_unit_wait(ctx, &g_psx_cyc_batch, at >> 8 & 0xFFFFu, b->dl, w))
        return pf;
    return psx_body_muldiv_read(ctx, b, pf, pc, info, at);
}

} // namespace

// not inline: a caller that seldom asks keeps no registers for it
__attribute__((noinline)) uint32_t psx_body_ld_class(const CPUState* ctx)
{
    if (psx_body_ld_clean(ctx))
        return PSX_LD_CLEAN;
    return ld_class_other(ctx);
}

} // extern "C"

namespace {

// A start past its usual case (carried in with the state handed over as
// quiet and the load-delay state clean): handed as enter found it. Apart,
// so that the usual start keeps no registers and makes no frame.
__attribute__((noinline)) uint32_t enter_other(CPUState* ctx, PsxBody* b, bool carried, uintptr_t handed,
                                               uint32_t force)
{
    const bool handed_quiet = carried && handed == 0;
    if (handed_quiet && psx_body_ld_clean(ctx))
        return psx_body_started(b, PSX_BODY_CARRIED_QUIET_CLEAN);
    return psx_body_started(b, enter_word(ctx, carried, handed_quiet, force));
}

// psx_body_enter with the entry word as read (entry); off 0 where carried,
// so that the usual start is one test
inline __attribute__((always_inline)) uint32_t enter(CPUState* ctx, PsxBody* b, uintptr_t off, uintptr_t entry,
                                                     uint32_t force)
{
    b->force = force;
    b->ctx = ctx;
    b->prev = g_psx_body_cur;
    g_psx_body_cur = b;
    // 0: handed over as quiet; 1: as quiet with the load-delay state clean
    const uintptr_t handed = g_psx_body_entry_quiet - entry;
    g_psx_body_entry_quiet = 0;
    // carried in with the state handed over as quiet and the load-delay
    // state clean, as most starts are: nothing to read out of line
    if (__builtin_expect((off | (handed ^ 1u)) == 0, 1))
        return psx_body_started(b, PSX_BODY_CARRIED_QUIET_CLEAN);
    return enter_other(ctx, b, off == 0, handed, force);
}

} // namespace

extern "C" {

uint32_t psx_body_enter(CPUState* ctx, PsxBody* b, int carried, uint32_t force)
{
    return enter(ctx, b, carried ? 0u : 1u, g_psx_body_entry, force);
}

uint32_t psx_body_start(CPUState* ctx, PsxBody* b, uintptr_t self, uint32_t force)
{
    b->cg = g_psx_call_gen;
    g_psx_call_gen = 0;
    // the word is read after the depth moved: its clock bit asks for it
    g_psx_cyc_bb_defer += 1;
    const uintptr_t entry = g_psx_body_entry;
    g_psx_body_entry = 0;
    return enter(ctx, b, entry ^ self, entry, force);
}

uint32_t psx_body_again(CPUState* ctx, PsxBody* b, int hand, uintptr_t self)
{
    // the depth back, the word as psx_body_enter finds it from what the
    // return step handed over, the entry words cleared
    g_psx_cyc_bb_defer += 1;
    const uintptr_t entry = g_psx_body_entry, quiet = g_psx_body_entry_quiet;
    g_psx_body_entry_quiet = 0;
    g_psx_body_entry = 0;
    // hand 3 comes here only where psx_body_call found the state not clean,
    // as a callee's last load leaves it: its class straight from the
    // other classes' test (which also finds a clean state clean)
    if (__builtin_expect(hand == 3, 1))
        return psx_body_started(b, PSX_BODY_FAST | PSX_BODY_IRQ | ld_class_other(ctx) << PSX_BODY_LD_SHIFT);
    if (hand != 1)
        return psx_body_started(b, enter_word(ctx, 1, false, b->force));
    const int carried = entry == self;
    return psx_body_started(b, enter_word(ctx, carried, carried && quiet - entry <= 1u, b->force));
}

uint32_t psx_body_resume(CPUState* ctx, PsxBody* b, uint32_t pf)
{
    psx_body_tick_load(b);
    return refresh(ctx, b, pf);
}

uint32_t psx_body_refresh(CPUState* ctx, PsxBody* b, uint32_t pf) { return refresh(ctx, b, pf); }

uint32_t psx_body_refresh_line(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t next)
{
    pf = refresh(ctx, b, pf);
    return psx_icache_line_gone(next) ? pf | PSX_BODY_LEAVE : pf;
}

void psx_body_address_error(CPUState* ctx, uint32_t a, uint32_t code, uint32_t pc, uint32_t in_slot, uint32_t next)
{
    ctx->cop0[PSX_COP0_BADVADDR] = a;
    ctx->pc = psx_exception_enter(ctx, code, pc, in_slot, next, 0);
}

uint32_t psx_body_sync(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t at, int through)
{
    return sync(ctx, b, pf, pc, info, (at & 0xFFu) + (through ? 1u : 0u));
}

// The steps a body's cold code made at each access off the plain path, in
// the same order, so that each site is one call (its flush of the run's
// registers and its store count stay at the site).
namespace {
// the misaligned access's address error, the tick count out first: the
// body leaves
uint32_t access_error(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t a, uint32_t code, uint32_t pc, uint32_t tk)
{
    g_psx_irq_hot.fast_maintenance = b->fmr - tk;
    psx_body_address_error(ctx, a, code, pc, 0u, 0u);
    return pf | PSX_BODY_LEAVE;
}
} // namespace

uint64_t psx_body_load_apart(PsxBody* b, uint32_t pf, uint32_t run_pc, uint64_t where, uint32_t a, uint32_t op,
                             uint32_t mask, uint32_t tk)
{
    CPUState* const ctx = b->ctx;
    const uint32_t at = (uint32_t)(where >> 32), dest = op & 31u, kind = (op >> 8) & 7u;
    pf = psx_body_sync(ctx, b, pf, run_pc, (uint32_t)where, at, 0);
    const uint32_t align = kind == PSX_BODY_LOAD_W ? 3u : kind <= PSX_BODY_LOAD_HU ? 1u : 0u;
    if (__builtin_expect((a & align) != 0, 0))
        return access_error(ctx, b, pf, a, PSX_EXC_ADEL, run_pc + 4u * (at & 0xFFu), tk);
    uint32_t v;
    switch (kind) {
    case PSX_BODY_LOAD_W: v = psx_cyc_load_word(ctx, a, dest, mask); break;
    case PSX_BODY_LOAD_H: v = (uint32_t)(int16_t)psx_cyc_load_half(ctx, a, dest, mask); break;
    case PSX_BODY_LOAD_HU: v = psx_cyc_load_half(ctx, a, dest, mask); break;
    case PSX_BODY_LOAD_B: v = (uint32_t)(int8_t)psx_cyc_load_byte(ctx, a, dest, mask); break;
    default: v = psx_cyc_load_byte(ctx, a, dest, mask); break;
    }
    pf = psx_body_refresh(ctx, b, pf + 0x10000u);
    return (uint64_t)v << 32 | pf;
}

uint32_t psx_body_store_apart(PsxBody* b, uint32_t pf, uint32_t run_pc, uint64_t where, uint32_t a, uint32_t v,
                              uint32_t op, uint32_t tk)
{
    CPUState* const ctx = b->ctx;
    const uint32_t at = (uint32_t)(where >> 32), width = op & 7u, pc = run_pc + 4u * (at & 0xFFu);
    pf = psx_body_sync(ctx, b, pf, run_pc, (uint32_t)where, at, 1);
    if (__builtin_expect((a & (width - 1u)) != 0, 0))
        return access_error(ctx, b, pf, a, PSX_EXC_ADES, pc, tk);
    g_debug_last_store_pc = pc;
    if (width == 4u)
        ctx->write_word(a, v);
    else if (width == 2u)
        psx_cpu_store_half(ctx, a, v);
    else
        psx_cpu_store_byte(ctx, a, v);
    if (!(op & PSX_BODY_STORE_NEXT))
        return psx_body_refresh(ctx, b, pf);
    pf = psx_body_refresh_line(ctx, b, pf, pc + 4u);
    if (__builtin_expect((pf & PSX_BODY_LEAVE) != 0, 0)) {
        g_psx_irq_hot.fast_maintenance = b->fmr - tk;
        ctx->pc = pc + 4u;
    }
    return pf;
}

uint32_t psx_body_miss(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t run_pc, uint64_t where)
{
    const uint32_t at = (uint32_t)(where >> 32), kind = at >> 24, pc = run_pc + 4u * (at & 0xFFu);
    if (__builtin_expect(((kind == 0) | (pc > 0x9FFFFFFFu)) == 0, 1))
        return psx_body_miss_at(ctx, b, pf, pc, where);
    return miss_exact(ctx, b, pf, run_pc, where);
}

uint32_t psx_body_miss_at(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint64_t where)
{
    return miss_short(ctx, b, pf, PointApart{pc, where}, (uint32_t)(where >> 56));
}

uint32_t psx_body_miss_lead(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint64_t where)
{
    return miss_short(ctx, b, pf, PointApart{pc, where}, 1u);
}

uint32_t psx_body_miss_b(PsxBody* b, uint32_t pf, uint32_t pc, uint64_t where)
{
    return miss_short(b->ctx, b, pf, PointApart{pc, where}, (uint32_t)(where >> 56));
}

uint32_t psx_body_lead_b(PsxBody* b, uint32_t pf, uint32_t pc, uint64_t where)
{
    return miss_short(b->ctx, b, pf, PointApart{pc, where}, 1u);
}

#define PSX_BODY_TAILS_8(s)                                                                                    \
    PSX_BODY_LD_TAIL(s), PSX_BODY_LD_TAIL(s + 1), PSX_BODY_LD_TAIL(s + 2), PSX_BODY_LD_TAIL(s + 3),             \
        PSX_BODY_LD_TAIL(s + 4), PSX_BODY_LD_TAIL(s + 5), PSX_BODY_LD_TAIL(s + 6), PSX_BODY_LD_TAIL(s + 7)
extern "C" const uint64_t psx_body_ld_tails[32] = {PSX_BODY_TAILS_8(0), PSX_BODY_TAILS_8(8), PSX_BODY_TAILS_8(16),
                                                   PSX_BODY_TAILS_8(24)};
#undef PSX_BODY_TAILS_8

uint32_t psx_body_lead_w0(uint32_t pf, uint64_t p) { return line_miss<0, 1u>(g_psx_body_cur, pf, WholeForm{p}); }
uint32_t psx_body_lead_w1(uint32_t pf, uint64_t p) { return line_miss<1, 1u>(g_psx_body_cur, pf, WholeForm{p}); }
uint32_t psx_body_lead_w2(uint32_t pf, uint64_t p) { return line_miss<2, 1u>(g_psx_body_cur, pf, WholeForm{p}); }
uint32_t psx_body_lead_w3(uint32_t pf, uint64_t p) { return line_miss<3, 1u>(g_psx_body_cur, pf, WholeForm{p}); }
uint32_t psx_body_miss_w0(uint32_t pf, uint64_t p) { return line_miss<0, 0u>(g_psx_body_cur, pf, WholeForm{p}); }
uint32_t psx_body_miss_w1(uint32_t pf, uint64_t p) { return line_miss<1, 0u>(g_psx_body_cur, pf, WholeForm{p}); }
uint32_t psx_body_miss_w2(uint32_t pf, uint64_t p) { return line_miss<2, 0u>(g_psx_body_cur, pf, WholeForm{p}); }
uint32_t psx_body_miss_w3(uint32_t pf, uint64_t p) { return line_miss<3, 0u>(g_psx_body_cur, pf, WholeForm{p}); }
uint32_t psx_body_lead_s0(uint32_t pf, uint32_t p) { return line_miss<0, 1u>(g_psx_body_cur, pf, Low<0>{p}); }
uint32_t psx_body_lead_s1(uint32_t pf, uint32_t p) { return line_miss<1, 1u>(g_psx_body_cur, pf, Low<1>{p}); }
uint32_t psx_body_lead_s2(uint32_t pf, uint32_t p) { return line_miss<2, 1u>(g_psx_body_cur, pf, Low<2>{p}); }
uint32_t psx_body_lead_s3(uint32_t pf, uint32_t p) { return line_miss<3, 1u>(g_psx_body_cur, pf, Low<3>{p}); }
uint32_t psx_body_keep_s0(uint32_t pf, uint32_t p) { return line_miss<0, 2u>(g_psx_body_cur, pf, Low<0>{p}); }
uint32_t psx_body_keep_s1(uint32_t pf, uint32_t p) { return line_miss<1, 2u>(g_psx_body_cur, pf, Low<1>{p}); }
uint32_t psx_body_keep_s2(uint32_t pf, uint32_t p) { return line_miss<2, 2u>(g_psx_body_cur, pf, Low<2>{p}); }
uint32_t psx_body_keep_s3(uint32_t pf, uint32_t p) { return line_miss<3, 2u>(g_psx_body_cur, pf, Low<3>{p}); }
uint32_t psx_body_mark_s0(uint32_t pf, uint32_t p) { return line_miss<0, 3u>(g_psx_body_cur, pf, Low<0>{p}); }
uint32_t psx_body_mark_s1(uint32_t pf, uint32_t p) { return line_miss<1, 3u>(g_psx_body_cur, pf, Low<1>{p}); }
uint32_t psx_body_mark_s2(uint32_t pf, uint32_t p) { return line_miss<2, 3u>(g_psx_body_cur, pf, Low<2>{p}); }
uint32_t psx_body_mark_s3(uint32_t pf, uint32_t p) { return line_miss<3, 3u>(g_psx_body_cur, pf, Low<3>{p}); }
uint32_t psx_body_miss_s0(uint32_t pf, uint32_t p) { return line_miss<0, 0u>(g_psx_body_cur, pf, Low<0>{p}); }
uint32_t psx_body_miss_s1(uint32_t pf, uint32_t p) { return line_miss<1, 0u>(g_psx_body_cur, pf, Low<1>{p}); }
uint32_t psx_body_miss_s2(uint32_t pf, uint32_t p) { return line_miss<2, 0u>(g_psx_body_cur, pf, Low<2>{p}); }
uint32_t psx_body_miss_s3(uint32_t pf, uint32_t p) { return line_miss<3, 0u>(g_psx_body_cur, pf, Low<3>{p}); }
uint32_t psx_body_lead_k0(uint32_t pf, uint32_t p) { return line_miss<0, 1u>(g_psx_body_cur, pf, High<0>{p}); }
uint32_t psx_body_lead_k1(uint32_t pf, uint32_t p) { return line_miss<1, 1u>(g_psx_body_cur, pf, High<1>{p}); }
uint32_t psx_body_lead_k2(uint32_t pf, uint32_t p) { return line_miss<2, 1u>(g_psx_body_cur, pf, High<2>{p}); }
uint32_t psx_body_lead_k3(uint32_t pf, uint32_t p) { return line_miss<3, 1u>(g_psx_body_cur, pf, High<3>{p}); }
uint32_t psx_body_keep_k0(uint32_t pf, uint32_t p) { return line_miss<0, 2u>(g_psx_body_cur, pf, High<0>{p}); }
uint32_t psx_body_keep_k1(uint32_t pf, uint32_t p) { return line_miss<1, 2u>(g_psx_body_cur, pf, High<1>{p}); }
uint32_t psx_body_keep_k2(uint32_t pf, uint32_t p) { return line_miss<2, 2u>(g_psx_body_cur, pf, High<2>{p}); }
uint32_t psx_body_keep_k3(uint32_t pf, uint32_t p) { return line_miss<3, 2u>(g_psx_body_cur, pf, High<3>{p}); }
uint32_t psx_body_mark_k0(uint32_t pf, uint32_t p) { return line_miss<0, 3u>(g_psx_body_cur, pf, High<0>{p}); }
uint32_t psx_body_mark_k1(uint32_t pf, uint32_t p) { return line_miss<1, 3u>(g_psx_body_cur, pf, High<1>{p}); }
uint32_t psx_body_mark_k2(uint32_t pf, uint32_t p) { return line_miss<2, 3u>(g_psx_body_cur, pf, High<2>{p}); }
uint32_t psx_body_mark_k3(uint32_t pf, uint32_t p) { return line_miss<3, 3u>(g_psx_body_cur, pf, High<3>{p}); }
uint32_t psx_body_miss_k0(uint32_t pf, uint32_t p) { return line_miss<0, 0u>(g_psx_body_cur, pf, High<0>{p}); }
uint32_t psx_body_miss_k1(uint32_t pf, uint32_t p) { return line_miss<1, 0u>(g_psx_body_cur, pf, High<1>{p}); }
uint32_t psx_body_miss_k2(uint32_t pf, uint32_t p) { return line_miss<2, 0u>(g_psx_body_cur, pf, High<2>{p}); }
uint32_t psx_body_miss_k3(uint32_t pf, uint32_t p) { return line_miss<3, 0u>(g_psx_body_cur, pf, High<3>{p}); }

#if defined(__x86_64__) && defined(__ELF__) && defined(__PIE__) && defined(__GNUC__) && !defined(__clang__)
// The short entries in the bodies' own convention (psx_body.h's
// psx_body_pt_lead_s0 ...): line_miss's usual taken path in asm, pf in and
// out in edi, the point in esi, the body's batch in and out in ecx, no
// register but rdx, rsi and xmm0 touched. Every other case goes to the C++
// entry of the same point, which tests again and takes it, with the batch
// in the global; its call saves the rest of the caller-saved registers the
// convention keeps.
static_assert(offsetof(PsxBody, dl) == 0, "the entries read dl at the body's address");
static_assert(PSX_BODY_MISS_AT == 0x40000000u && ShortForm<0, 0u>::kSet == 0x3Fu && PSX_BODY_SHORT_I == 64u,
              "the entries' constants");
static_assert(((0xFFFFu & ~PSX_BODY_IRQ) | PSX_BODY_MISS_AT) == 0x4000FFBFu, "the word's test mask");
__attribute__((used, noinline)) static void reg_entries()
{
    asm volatile(
        ".pushsection .rodata\n"
        ".balign 16\n"
        "psx_body_reg_consts:\n"
        // the line's bits of a short point, then the tags' constant of a
        // refill from word 0 ... 3, below 2 GiB, then above
        ".long 0x001FFFF0, 0x001FFFF0, 0x001FFFF0, 0x001FFFF0\n"
        ".long 0, 4, 8, 12\n"
        ".long 2, 4, 8, 12\n"
        ".long 2, 6, 8, 12\n"
        ".long 2, 6, 10, 12\n"
        ".long 0x80000000, 0x80000004, 0x80000008, 0x8000000C\n"
        ".long 0x80000002, 0x80000004, 0x80000008, 0x8000000C\n"
        ".long 0x80000002, 0x80000006, 0x80000008, 0x8000000C\n"
        ".long 0x80000002, 0x80000006, 0x8000000A, 0x8000000C\n"
        ".popsection\n"
        // kind: 1 lead, 2 keep, 3 mark, 0 read from the point; seg 0 (_s) or 1 (_k)
        ".macro psx_body_reg_entry name, w, kind, seg\n"
        ".pushsection .text\n"
        ".globl psx_body_reg_\\name\n"
        ".hidden psx_body_reg_\\name\n"
        ".type psx_body_reg_\\name, @function\n"
        ".p2align 4\n"
        "psx_body_reg_\\name:\n"
        // the point kept in xmm0 until the refill: esi is free
        "    movd %%esi, %%xmm0\n"
        ".if \\kind == 0\n"
        // after a miss of kind 3 the point's bit 3 lifts the test of it
        "    andl $8, %%esi\n"
        "    shll $27, %%esi\n"
        "    xorl $0x4000FFBF, %%esi\n"
        "    leal -0x3F(%%rdi), %%edx\n"
        "    testl %%esi, %%edx\n"
        "    movd %%xmm0, %%esi\n"
        ".else\n"
        "    leal -0x3F(%%rdi), %%edx\n"
        "    testl $0x4000FFBF, %%edx\n"
        ".endif\n"
        "    jnz 9f\n"
        // the refill's end against dl, in 64 bits as line_miss reads it:
        // a carry out of 32 is beyond any dl
        "    shrl $27, %%esi\n"
        "    addl $7-\\w, %%esi\n"
        "    addl %%ecx, %%esi\n"
        "    jc 9f\n"
        "    movq g_psx_body_cur(%%rip), %%rdx\n"
        "    cmpq (%%rdx), %%rsi\n"
        "    jae 9f\n"
        ".if \\kind == 1\n"
        "    movq %c0(%%rdx), %%rdx\n"
        "    movb $0, %c1(%%rdx)\n"
        ".endif\n"
        "    movl $0, g_psx_cyc_batch_limit(%%rip)\n"
        "    movd %%xmm0, %%esi\n"
        ".if \\kind == 0\n"
        "    movl %%esi, %%edx\n"
        "    andl $6, %%edx\n"
        "    cmpl $6, %%edx\n"
        "    jne 1f\n"
        "    testl $0x40000000, %%edi\n"
        "    jnz 1f\n"
        ".endif\n"
        ".if \\kind == 0 || \\kind == 3\n"
        "    movl %%esi, %%edx\n"
        "    shrl $21, %%edx\n"
        "    andl $63, %%edx\n"
        "    shll $23, %%edx\n"
        "    orl $0x40000000, %%edx\n"
        "    orl %%edx, %%edi\n"
        "1:\n"
        ".endif\n"
        "    pshufd $0, %%xmm0, %%xmm0\n"
        "    pand psx_body_reg_consts(%%rip), %%xmm0\n"
        "    paddd psx_body_reg_consts+16+16*\\w+64*\\seg(%%rip), %%xmm0\n"
        "    andl $0xFF0, %%esi\n"
        "    leaq g_psx_icache_tv(%%rip), %%rdx\n"
        "    movups %%xmm0, (%%rdx,%%rsi)\n"
        "    addl $7-\\w, %%ecx\n"
        "    ret\n"
        // the C++ entry with the point as it came, on a stack aligned here
        // (the call site's alignment is the compiler's, unseen by it), and
        // the batch through the global, which it reads and writes
        "9:  movd %%xmm0, %%esi\n"
        "    movl %%ecx, g_psx_cyc_batch(%%rip)\n"
        "    pushq %%rbp\n"
        "    movq %%rsp, %%rbp\n"
        "    andq $-16, %%rsp\n"
        "    pushq %%rax\n"
        "    pushq %%rcx\n"
        "    pushq %%r8\n"
        "    pushq %%r9\n"
        "    pushq %%r10\n"
        "    pushq %%r11\n"
        "    subq $240, %%rsp\n"
        "    movaps %%xmm1, 0(%%rsp)\n"
        "    movaps %%xmm2, 16(%%rsp)\n"
        "    movaps %%xmm3, 32(%%rsp)\n"
        "    movaps %%xmm4, 48(%%rsp)\n"
        "    movaps %%xmm5, 64(%%rsp)\n"
        "    movaps %%xmm6, 80(%%rsp)\n"
        "    movaps %%xmm7, 96(%%rsp)\n"
        "    movaps %%xmm8, 112(%%rsp)\n"
        "    movaps %%xmm9, 128(%%rsp)\n"
        "    movaps %%xmm10, 144(%%rsp)\n"
        "    movaps %%xmm11, 160(%%rsp)\n"
        "    movaps %%xmm12, 176(%%rsp)\n"
        "    movaps %%xmm13, 192(%%rsp)\n"
        "    movaps %%xmm14, 208(%%rsp)\n"
        "    movaps %%xmm15, 224(%%rsp)\n"
        "    call psx_body_\\name@PLT\n"
        "    movl %%eax, %%edi\n"
        "    movaps 0(%%rsp), %%xmm1\n"
        "    movaps 16(%%rsp), %%xmm2\n"
        "    movaps 32(%%rsp), %%xmm3\n"
        "    movaps 48(%%rsp), %%xmm4\n"
        "    movaps 64(%%rsp), %%xmm5\n"
        "    movaps 80(%%rsp), %%xmm6\n"
        "    movaps 96(%%rsp), %%xmm7\n"
        "    movaps 112(%%rsp), %%xmm8\n"
        "    movaps 128(%%rsp), %%xmm9\n"
        "    movaps 144(%%rsp), %%xmm10\n"
        "    movaps 160(%%rsp), %%xmm11\n"
        "    movaps 176(%%rsp), %%xmm12\n"
        "    movaps 192(%%rsp), %%xmm13\n"
        "    movaps 208(%%rsp), %%xmm14\n"
        "    movaps 224(%%rsp), %%xmm15\n"
        "    addq $240, %%rsp\n"
        "    popq %%r11\n"
        "    popq %%r10\n"
        "    popq %%r9\n"
        "    popq %%r8\n"
        "    popq %%rcx\n"
        "    popq %%rax\n"
        "    movq %%rbp, %%rsp\n"
        "    popq %%rbp\n"
        "    movl g_psx_cyc_batch(%%rip), %%ecx\n"
        "    ret\n"
        ".size psx_body_reg_\\name, .-psx_body_reg_\\name\n"
        ".popsection\n"
        ".endm\n"
        ".macro psx_body_reg_4 kind, k, form, seg\n"
        "psx_body_reg_entry \\kind\\()_\\form\\()0, 0, \\k, \\seg\n"
        "psx_body_reg_entry \\kind\\()_\\form\\()1, 1, \\k, \\seg\n"
        "psx_body_reg_entry \\kind\\()_\\form\\()2, 2, \\k, \\seg\n"
        "psx_body_reg_entry \\kind\\()_\\form\\()3, 3, \\k, \\seg\n"
        ".endm\n"
        "psx_body_reg_4 lead, 1, s, 0\n"
        "psx_body_reg_4 lead, 1, k, 1\n"
        "psx_body_reg_4 keep, 2, s, 0\n"
        "psx_body_reg_4 keep, 2, k, 1\n"
        "psx_body_reg_4 mark, 3, s, 0\n"
        "psx_body_reg_4 mark, 3, k, 1\n"
        "psx_body_reg_4 miss, 0, s, 0\n"
        "psx_body_reg_4 miss, 0, k, 1\n"
        ".purgem psx_body_reg_4\n"
        ".purgem psx_body_reg_entry\n"
        :
        : "i"(offsetof(PsxBody, ctx)), "i"(offsetof(CPUState, load_stall_slot)));
}
#endif

uint32_t psx_body_end_after(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint64_t w)
{
    // a shadow or a load pending where the run was worked out clean:
    // other_as_clean_walk's outcome from the words the run was worked out
    // from, their fetch points hitting (the run's first and the one line
    // start that five words or fewer hold)
    if (may_be_clean(pf, info) && g_psx_load_delay == 1) {
        const uint32_t cls = (pf & PSX_BODY_LD_MASK) >> PSX_BODY_LD_SHIFT, to = info & 0xFFu;
        uint32_t d, n, lead;
        if (cls >= PSX_LD_SHADOW(1, 1)) {
            // the callee's usual shadow
            d = ctx->load_stall_slot;
            const uint32_t free = d - 1u < 31u ? ctx->load_stall[d] : 0u;
            n = free <= kShadowWords ? after_walk(w, d, free, to) : 0u;
            lead = 0;
        } else {
            // a load into d just issued: the run's first step, a register
            // step, commits it, and the walk starts at the second
            d = ctx->pending_load_reg;
            const uint32_t free = (uint8_t)ctx->pending_load_delay;
            n = d == cls && to >= 2u && !(w & PSX_BODY_AFTER_LOAD) && free - 1u < kShadowWords
                    ? after_walk_next(w >> 16, d, free, to - 1u)
                    : 0u;
            lead = 1;
        }
        const uint32_t next_line = (pc | 15u) + 1u;
        static_assert(kShadowWords <= 5, "a walk's words after its first hold one line start at most");
        if (n != 0 && !((info & 0x100u) && !psx_icache_hit(pc)) &&
            !(next_line < pc + 4u * (lead + n) && !psx_icache_hit(next_line))) {
            as_clean(ctx, d, n);
            return (pf & 0xFFFFu & ~PSX_BODY_LD_MASK) | PSX_BODY_COMMIT;
        }
    }
    return psx_body_end(ctx, b, pf, pc, info);
}

uint32_t psx_body_end(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info)
{
    // the run went as worked out but for the interrupt state, or but for a
    // miss with an outcome of its own: the emitted commit
    if (((pf & 0xFFFFu) | PSX_BODY_IRQ) == PSX_BODY_EXPECT(info >> 16))
        return walk_miss(pf) ? pf : (pf & 0xFFFFu) | PSX_BODY_COMMIT;
    return end_off(ctx, b, pf, pc, info);
}

uint32_t psx_body_end_missed(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info)
{
    return psx_body_end(ctx, b, pf, pc, info);
}

void psx_body_leave(void)
{
    g_psx_body_carry = 0;
    psx_cyc_bb_defer_end();
}

uint32_t psx_body_walk(PsxBody* b, uint32_t pf)
{
    b->dl = 0;
    return with_walk(pf, 0);
}

uint32_t psx_body_xfer(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t target, uint32_t len)
{
    // the inline test counted the check when it failed on the poll alone:
    // that check is the full one's, which counts itself
    const uint32_t batch = g_psx_cyc_batch;
    if (b->dl != 0 && batch < b->dl)
        b->tk++;
    const uint32_t flags = pf & PSX_BODY_FAST;
    bool serviced = false;
    if (flags != PSX_BODY_FAST || psx_cycle_count + batch >= psx_next_service_cycle) {
        if (flags & PSX_BODY_CLOCK) {
            if (batch) {
                g_psx_cyc_batch = 0;
                g_psx_cyc_batch_limit = 0;
                psx_cycle_count += batch;
                if (psx_cycle_count >= psx_next_service_cycle) {
                    psx_devices_service_to_now();
                    serviced = true;
                }
            }
        } else {
            psx_cyc_batch_flush();
            serviced = true;
        }
    }
    const uint64_t ticks = b->fmr - b->tk + 1;
    const bool kept = (pf & PSX_BODY_IRQ) && !serviced;
    if ((ticks & psx_irq_quiet_cadence()) != 0 && (kept || irq_state_quiet(ctx))) {
        b->tk--;
        if (serviced)
            pf = refresh(ctx, b, pf);
        else
            b->dl = psx_body_deadline(pf | PSX_BODY_IRQ), pf |= PSX_BODY_IRQ;
    } else {
        psx_cyc_batch_flush_slow();
        tick_store(b);
        psx_check_interrupts_at(ctx, target);
        psx_body_tick_load(b);
        pf = refresh(ctx, b, pf);
    }
    if ((len & PSX_BODY_XFER_FETCH) && !psx_icache_hit(target)) {
        psx_icache_fetch(ctx, target);
        pf = refresh(ctx, b, pf);
    }
    len &= ~PSX_BODY_XFER_FETCH;
    if (len)
        return psx_body_block(ctx, b, pf, target, len);
    return pf;
}

uint32_t psx_body_block(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint32_t len)
{
    // as at a block start of the per-instruction form, while the word is
    // not whole; the slice runs the interpreter, which counts the checks
    if (!g_psx_precise_slice || (pf & PSX_BODY_FAST) == PSX_BODY_FAST)
        return pf;
    tick_store(b);
    if (psx_slice_block_impl(ctx, pc, len, 0))
        return pf | PSX_BODY_LEAVE;
    psx_body_tick_load(b);
    return refresh(ctx, b, pf);
}

uint32_t psx_body_step(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t mask)
{
    psx_cyc_step(ctx, mask);
    // with the clock plain the step's cycle only went into the batch
    if (!(pf & PSX_BODY_CLOCK))
        return refresh(ctx, b, pf);
    return (pf & ~PSX_BODY_LD_MASK) | psx_body_ld_class(ctx) << PSX_BODY_LD_SHIFT;
}

uint32_t psx_body_fetch(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc)
{
    if (!psx_icache_hit(pc))
        psx_icache_fetch(ctx, pc);
    return refresh(ctx, b, pf);
}

uint32_t psx_body_muldiv_set(PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t at, uint32_t latency)
{
    CPUState* const ctx = b->ctx;
    if (b->dl != 0) {
        g_psx_cyc_batch += at >> 8 & 0xFFFFu;
        psx_muldiv_set_fast(ctx, latency);
        return unit_due(ctx, b, pf, pc, info, at);
    }
    pf = sync(ctx, b, pf, pc, info, (at & 0xFFu) + 1u);
    psx_muldiv_set_fast(ctx, latency);
    return refresh(ctx, b, pf);
}

uint32_t psx_body_muldiv_read(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t at)
{
    if (b->dl != 0) {
        // the state at the read has no free cycle: the wait empties none
        // of it, and ctx's entry, the run's start state's, stays
        uint8_t* const slot = &ctx->load_stall[ctx->load_stall_slot];
        const uint8_t keep = *slot;
        g_psx_cyc_batch += at >> 8 & 0xFFFFu;
        psx_muldiv_stall_fast(ctx);
        *slot = keep;
        return unit_due(ctx, b, pf, pc, info, at);
    }
    pf = sync(ctx, b, pf, pc, info, (at & 0xFFu) + 1u);
    psx_muldiv_stall_fast(ctx);
    return refresh(ctx, b, pf);
}

uint32_t psx_body_unit_set_apart(PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t at, uint32_t latency)
{
    return unit_set_own(b->ctx, b, pf, pc, info, at, latency);
}

uint32_t psx_body_unit_wait_apart(PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t at, int32_t w)
{
    return unit_wait_own(b->ctx, b, pf, pc, info, at, w);
}

uint32_t psx_body_unit_set_missed(PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t at, uint32_t latency)
{
    return unit_set_own(b->ctx, b, pf, pc, info, at, latency);
}

uint32_t psx_body_unit_wait_missed(PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t at, int32_t w)
{
    return unit_wait_own(b->ctx, b, pf, pc, info, at, w);
}

uint32_t psx_body_unit_read_apart(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t at)
{
    if (psx_body_unit_read(ctx, &g_psx_cyc_batch, at >> 8 & 0xFFFFu, b->dl))
        return pf;
    return psx_body_muldiv_read(ctx, b, pf, pc, info, at);
}

uint32_t psx_body_muldiv_set_missed(PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t at, uint32_t latency)
{
    return psx_body_muldiv_set(b, pf, pc, info, at, latency);
}

uint32_t psx_body_muldiv_read_missed(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t at)
{
    return psx_body_muldiv_read(ctx, b, pf, pc, info, at);
}

uint32_t psx_body_mul_set(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t latency)
{
    // while the devices are not due the batch stays out of the clock, as at
    // a branch: the ready cycle counts from the clock and the batch
    const uint64_t now = psx_cycle_count + g_psx_cyc_batch;
    if ((pf & PSX_BODY_FAST) == PSX_BODY_FAST && now < psx_next_service_cycle) {
        ctx->muldiv_ready_cycle = now + latency;
        return pf;
    }
    psx_muldiv_set_fast(ctx, latency);
    return refresh(ctx, b, pf);
}

uint32_t psx_body_mul_read(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t mask)
{
    psx_cyc_step(ctx, mask);
    psx_muldiv_stall_fast(ctx);
    return refresh(ctx, b, pf);
}

} // extern "C"
