// Straight-line blocks of the interpreter's fast path: decoding a block once
// per start PC and running it with one dispatch per instruction kind.
#include "interp/interp_block.h"

#include "config/psx_switches.h"
#include "core/psx_dispatch_chain.h"
#include "interp/guest_spans.h"
#include "interp/interp_calls.h"
#include "interp/interp_dispatch.h"
#include "interp/interp_overlay_hooks.h"

InterpBlock g_interp_blocks[INTERP_BLOCK_ROWS];

namespace {

// Stretches of warm running: a new one starts with each run, after any
// instruction that took the general fast step (a bus access may write RAM,
// clear executed marks or run devices) and after a block that ran cold (its
// fetches may refill cache lines other blocks' words share). Inside one, and
// in one service epoch, nothing but those can have changed what made a
// block of the page warm: warm stores never land on a page with executed
// code, and a warm instruction fetches nothing.
uint64_t s_warm_seq = 0;

inline bool seq_kind(uint32_t kind) { return kind != INTERP_K_GENERAL && kind < INTERP_K_FIRST_BRANCH; }

// Set in InterpBlock::branch's place when no control transfer follows and
// the instruction after the block is one the fast path does not run here:
// the block then ends the straight run without a recheck.
constexpr uint8_t kKindEnd = 2;

inline uint32_t word_at(const uint8_t* ram, uint32_t k) {
    uint32_t w;
    memcpy(&w, ram + 4u * k, 4);
    return w;
}

// Decodes the block at pc (in RAM, word = the word there).
void build(InterpBlock& b, uint32_t pc, uint32_t word) {
    b.pc = pc;
    b.n = 0;
    b.branch = 0;
    b.ops[0] = interp_decoded(pc, word); // kept for the start test when nothing follows
    const uint32_t page = pc & ~0xFFFu;
    uint32_t d = pc, w = word;
    for (;;) {
        const InterpDecoded e = interp_decoded(d, w);
        if (d != pc && (e.flags & INTERP_F_FN_ENTRY)) return;
        if (!seq_kind(e.kind)) {
            // the delay slot must be on the same page: its word is read there
            if (e.kind >= INTERP_K_FIRST_BRANCH && ((d + 4u) & ~0xFFFu) == page) {
                const InterpDecoded& s = interp_decoded(d + 4u, interp_fetch(d + 4u));
                if (seq_kind(s.kind)) {
                    b.ops[b.n] = e;
                    b.ops[b.n + 1] = s;
                    b.branch = 1;
                    return;
                }
            }
            b.branch = kKindEnd;
            return;
        }
        if (b.n == INTERP_BLOCK_OPS) return;
        b.ops[b.n++] = e;
        d += 4u;
        if ((d & ~0xFFFu) != page) return;
        w = interp_fetch(d);
    }
}

// build, with the words decoded kept side by side for the one compare, and
// a block that ends on no control transfer closed by an entry of the
// general kind (warm, a whole block runs up to its end kind, a control
// transfer's or that one, with no count of its own).
void build_block(InterpBlock& b, uint32_t pc, uint32_t word) {
    build(b, pc, word);
    b.warm_seq = 0;
    const uint32_t count = b.n + (b.branch == 1 ? 2u : 0u);
    for (uint32_t i = 0; i < count; ++i) b.words[i] = b.ops[i].word;
    if (b.branch != 1 && b.n != 0) b.ops[b.n].kind = INTERP_K_GENERAL; // (ops[0] stays whole for the start test)
}

// Whether RAM from ram still holds the count block words from want (at
// most a block's): four at a time, the last four overlapping the ones
// before, as the per-word compare before each instruction would find.
__attribute__((noinline)) bool words_match(const uint32_t* want, const uint8_t* ram, uint32_t count) {
    if (count < 4u) {
        uint32_t diff = 0;
        for (uint32_t i = 0; i < count; ++i) diff |= want[i] ^ word_at(ram, i);
        return diff == 0;
    }
    typedef uint32_t Quad __attribute__((vector_size(16)));
    Quad diff4 = {0, 0, 0, 0}, a, m;
    uint32_t i = 0;
    for (; i + 4u < count; i += 4u) {
        memcpy(&a, want + i, sizeof a);
        memcpy(&m, ram + 4u * i, sizeof m);
        diff4 |= a ^ m;
    }
    i = count - 4u;
    memcpy(&a, want + i, sizeof a);
    memcpy(&m, ram + 4u * i, sizeof m);
    diff4 |= a ^ m;
    typedef uint64_t Pair __attribute__((vector_size(16)));
    const Pair d = (Pair)diff4;
    return (d[0] | d[1]) == 0;
}

// Whether the executed-page bit of the RAM page holding ph is set. Every
// clear of a page's executed bits clears it too, and only a run guest
// instruction sets it again.
inline __attribute__((always_inline)) bool exec_page_marked(uint32_t ph) {
    return (g_dirty_ram_exec_page_bitmap[ph >> 17] >> ((ph >> 12) & 31u)) & 1u;
}

// Whether the count words from start (physical start = ph, one page) all
// have their executed bits and valid cache tags: their marks and fetches
// then change nothing, so a run skips them while no clear or tag write can
// have come between.
inline __attribute__((always_inline)) bool block_warm(uint32_t start, uint32_t ph, uint32_t count) {
    const int32_t active = g_psx_icache_active;
    if (active < 0 || count == 0 || ph + 4u * count > g_psx_ram_size || !exec_page_marked(ph)) return false;
    // executed bits: at most 32 words, so at most two bitmap words
    const uint32_t first = ph >> 2, sh = first & 31u;
    const uint32_t* map = g_dirty_ram_exec_pc_bitmap + (first >> 5);
    const uint64_t want = ((uint64_t{1} << count) - 1u) << sh;
    uint64_t have = map[0];
    if (sh + count > 32u) have |= (uint64_t)map[1] << 32;
    if ((have & want) != want) return false;
    if (active == 0) return true;
    // a hit is a tag equal to the word's PC; four tags at a time, the last
    // four overlapping the ones before
    const uint32_t* tv = g_psx_icache_tv + ((start >> 2) & 0x3FFu); // a page never wraps the tag array
    if (count < 4u) {
        uint32_t diff = 0;
        for (uint32_t i = 0; i < count; ++i) diff |= tv[i] ^ (start + 4u * i);
        return diff == 0;
    }
    typedef uint32_t Quad __attribute__((vector_size(16)));
    const Quad first4 = {start, start + 4u, start + 8u, start + 12u};
    Quad tag4 = first4, diff4 = {0, 0, 0, 0}, t;
    uint32_t i = 0;
    for (; i + 4u < count; i += 4u, tag4 += 16u) {
        memcpy(&t, tv + i, sizeof t);
        diff4 |= t ^ tag4;
    }
    i = count - 4u;
    memcpy(&t, tv + i, sizeof t);
    diff4 |= t ^ (first4 + 4u * i);
    typedef uint64_t Pair __attribute__((vector_size(16)));
    const Pair d = (Pair)diff4;
    return (d[0] | d[1]) == 0;
}
static_assert(INTERP_BLOCK_OPS + 2u <= 32u, "a block's executed bits fit two bitmap words");

// The timing of a word or halfword load from RAM as psx_cyc_ram_load_keep
// books it, its step and its wait joining a started owed run and charged
// with it, when the run takes both without charging now: inside a run no
// load is outstanding, so the wait is the full one and nothing of the
// outstanding load's is committed but the none entry, which the run's
// charge writes. Base r0 (whose entry the load, unlike a step, clears),
// load delays off or not yet read, or no room: false, nothing done.
inline __attribute__((always_inline)) bool load_joins(CPUState* cpu, InterpPlainRun& run, uint32_t rs, uint32_t rt) {
    if (run.mask == 0 || run.cap == 0 || rs == 0 || g_psx_load_delay <= 0) return false;
    constexpr uint32_t kWait = 7; // the wait with no load outstanding
    uint32_t c = run.c, free = run.free;
    if (free == 0) {
        c++;
    } else {
        free--;
        if (rs == run.slot) free = 0; // the base's entry is cleared after the step
    }
    // an empty batch takes its limit with its first charge: the wait must
    // not be that charge
    if ((c | g_psx_cyc_batch) == 0 || c + kWait > run.cap) return false;
    run.c = c + kWait;
    run.free = free;
    run.mask |= 1u << rs;
    interp_plain_flush(cpu, run);
    cpu->load_stall[cpu->load_stall_slot] = 0;
    cpu->load_stall_slot = 0;
    cpu->pending_load_delay = 5;
    cpu->pending_load_reg = (uint8_t)rt;
    return true;
}

// A word or halfword load that load_joins would join to the run, with two
// register-only instructions after it: the run goes on through the load's
// commit step (the next one) instead of being charged here. The load leaves
// entry 0 consumed (empty: it clears the entry it took) and its register
// pending; the commit step charges a cycle, clears its registers' free
// cycles and makes the load's entry the consumed one, with the load's free
// cycles. The run takes that step as a plain one (cap leaves room for it
// alone); the step after it, finding no room, first hands the run the
// entry's free cycles and the cap (held). That step always comes, so the
// none entry and last load the run's charge writes are the ones it leaves.
// It is a register-only step or the block's branch (but JR, which may leave
// before its step), whose warm handlers both take the held cap.
inline __attribute__((always_inline)) bool load_commits(CPUState* cpu, InterpPlainRun& run, const InterpDecoded* e) {
    const uint32_t rs = e->rs, rt = e->rt;
    if (run.mask == 0 || run.cap == 0 || rs == 0 || rt == 0 || g_psx_load_delay <= 0) return false;
    if ((uint32_t)(e[1].kind - 1u) >= INTERP_K_LAST_PLAIN ||
        ((uint32_t)(e[2].kind - 1u) >= INTERP_K_LAST_PLAIN && (uint32_t)(e[2].kind - INTERP_K_BEQ) > INTERP_K_J - INTERP_K_BEQ))
        return false;
    if (run.slot != 0 && cpu->load_stall[0] != 0) return false; // the commit step would take entry 0's cycle
    constexpr uint32_t kWait = 7; // the wait with no load outstanding
    const uint32_t c = run.c + (run.free == 0 ? 1u : 0u);
    // an empty batch takes its limit with its first charge: the wait must
    // not be that charge
    if ((c | g_psx_cyc_batch) == 0 || c + kWait + 1u > run.cap) return false;
    cpu->load_stall[run.slot] = 0;
    cpu->load_stall_slot = (uint8_t)rt;
    cpu->pending_load_delay = 5;
    run.c = c + kWait;
    run.mask |= 1u << rs;
    run.slot = rt;
    run.free = 0;
    run.held = run.cap;
    run.cap = run.c + 1u;
    return true;
}

// Whether a charge takes the batch's own rules alone: unscaled time,
// nothing attached, plain stepping, outside a device service and a
// translated function's deferred batch.
inline __attribute__((always_inline)) bool clock_charges_plain(void) {
    return g_psx_gcs_recip_q16 == 0x10000u &&
           ((uint32_t)(g_psx_cyc_local_acc != 0) | g_event_step_conservative | (uint32_t)g_ls_replay_active |
            psx_in_device_service) == 0 &&
           g_psx_cyc_bb_defer <= 0;
}

// A byte load from RAM timed as the owed run's charge and then
// psx_cyc_ram_load_keep with the wait at once time it, when the clock
// charges plainly (the caller's body_clock) and none of it reaches a device
// event: the run's steps, the load's step and its wait all go into the
// clock, which leaves the batch empty (its limit cleared) when anything was
// charged before the wait. Else false, nothing done.
inline __attribute__((always_inline)) bool byte_load_quiet(CPUState* cpu, InterpPlainRun& run, uint32_t rs,
                                                           uint32_t rt) {
    if (g_psx_load_delay <= 0) return false;
    const uint32_t before = g_psx_cyc_batch + (run.mask != 0 ? run.c : 0u);
    const uint64_t now = psx_cycle_count;
    constexpr uint32_t kMost = 1u + 7u; // a charged step and the wait with no load outstanding
    if (now + before + kMost >= psx_next_service_cycle) return false;
    interp_plain_flush(cpu, run);
    uint8_t* const st = cpu->load_stall;
    const uint32_t slot = cpu->load_stall_slot;
    uint32_t charged = before;
    if (st[slot] > 0) st[slot]--;
    else charged++;
    if (rs != 0) st[rs] = 0; // (a byte load leaves entry 0 alone)
    const uint32_t p = cpu->pending_load_reg;
    const bool same = p == rt;
    st[same ? 0 : p] = (uint8_t)cpu->pending_load_delay;
    cpu->last_load_reg = (uint8_t)(same ? 0 : p);
    st[same ? slot : (slot | (p & 0x1Fu))] = 0;
    cpu->load_stall_slot = 0;
    cpu->pending_load_delay = 5;
    if (charged != 0) {
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
    }
    psx_cycle_count = now + charged + (p == PSX_CPU_NO_LOAD_REG ? 7u : 5u);
    cpu->pending_load_reg = (uint8_t)rt;
    return true;
}

// A load's commit step starting the owed run (interp_plain_commit_load),
// the state part out of line so the handlers' hot values keep their host
// registers; false, nothing done, where it does not apply.
__attribute__((noinline)) uint64_t commit_load_out(CPUState* cpu) {
    uint32_t limit;
    const uint32_t cap = interp_plain_commit_load(cpu, &limit);
    return cap | (uint64_t)limit << 32;
}

// interp_plain_step with its first two cases first: the charged step and
// the step on a free cycle of the consumed entry in a started run (a held
// cap has none; the caller has taken it).
inline __attribute__((always_inline)) bool plain_step_warm(CPUState* cpu, InterpPlainRun& run, const InterpDecoded& e) {
    if (__builtin_expect(run.free == 0 && run.c < run.cap, 1)) {
        run.c++;
        run.mask |= e.mask;
        return false;
    }
    if (run.free != 0 && run.cap != 0) {
        run.free--;
        if (((e.mask & ~1u) >> run.slot) & 1u) run.free = 0;
        run.mask |= e.mask | 1u;
        return false;
    }
    return interp_plain_step(cpu, run, e);
}

// Kinds whose warm handler takes its timing step as a register-only step
// joining the owed run before anything reads the clock: the register-only
// kinds, the multiply/divide unit's and the control transfers but JR (whose
// misaligned target leaves the block before its step).
constexpr uint64_t kJoinsRun = ((uint64_t{1} << (INTERP_K_LAST_PLAIN + 1)) - 2u) |
                               (((uint64_t{1} << (INTERP_K_DIVU + 1)) - 1u) & ~((uint64_t{1} << INTERP_K_MFHI) - 1u)) |
                               (((uint64_t{1} << (INTERP_K_J + 1)) - 1u) & ~((uint64_t{1} << INTERP_K_BEQ) - 1u));
static_assert(INTERP_K_JR < 64u && INTERP_K_J + 1u == INTERP_K_JR, "the kinds fit one word");
inline __attribute__((always_inline)) bool step_joins_run(uint32_t kind) { return (kJoinsRun >> kind) & 1u; }

inline __attribute__((always_inline)) bool commit_step(CPUState* cpu, InterpPlainRun& run, const InterpDecoded& e) {
    const uint8_t free = (uint8_t)cpu->pending_load_delay;
    const uint64_t got = commit_load_out(cpu);
    if ((uint32_t)got == 0) return false;
    const uint32_t p = cpu->load_stall_slot;
    run.cap = (uint32_t)got;
    run.limit = (uint32_t)(got >> 32);
    run.c = 1;
    run.mask = e.mask | 1u | (1u << p);
    run.slot = p;
    run.free = free;
    return true;
}

// What the memory fast paths and the chain test of the machine that only
// other code can change, read once per group when first needed and kept in
// a local word: valid while the clock's service epoch stands (no device
// service or slow advance ran) and no instruction took a general path;
// 0 = nothing read.
struct InterpBody {
    uint32_t bits = 0;
    uint32_t epoch = 0; // the service epoch the bits were read in
};
constexpr uint32_t kBodyStoreKnown = 1u, kBodyStore = 2u; // psx_store_plain_now
constexpr uint32_t kBodyLoadKnown = 4u, kBodyLoad = 8u;   // no recorder watches RAM loads
constexpr uint32_t kBodyByte = 16u;                        // (with the load group) a byte load may read RAM
constexpr uint32_t kBodyChainKnown = 32u, kBodyChain = 64u; // nothing the chain's static checks refuse
constexpr uint32_t kBodyQuietKnown = 128u, kBodyQuiet = 256u; // the interrupt check's state part is quiet
constexpr uint32_t kBodyRoom = 512u; // (with the chain group) an empty batch's room is its gap's
constexpr uint32_t kBodyCleanKnown = 1024u, kBodyClean = 2048u; // the clean page's round trip hands back
constexpr uint32_t kBodyGo = 4096u; // chain_on's groups all hold (chain_go)

inline __attribute__((always_inline)) uint32_t body_store(const CPUState* cpu) {
    return kBodyStoreKnown | (psx_store_plain_now(cpu) ? kBodyStore : 0u);
}

inline __attribute__((always_inline)) uint32_t body_load(const CPUState*) {
    uint32_t b = kBodyLoadKnown;
    if ((g_ls_mode | g_ds_recording) == 0) b |= kBodyLoad;
    if (g_psx_gcs_recip_q16 == 0x10000u && psx_ram_byte_direct_ok() && psx_switch(PSX_SW_POLL_PROOF) <= 0)
        b |= kBodyByte;
    return b;
}

inline __attribute__((always_inline)) uint32_t body_chain(const CPUState*) {
    return kBodyChainKnown |
           ((g_psx_call_bail | g_rfe_escape_pending) == 0 && !g_psx_interp_overlay->overlay_loader_active() && !g_psx_mod_function_entry_hooks &&
                    interp_hook_word() == 0 && !g_psx_guest_time_frozen && g_psx_cyc_local_acc == 0 &&
                    (g_event_step_conservative | (uint32_t)g_ls_replay_active) == 0
                ? kBodyChain
                : 0u) |
           (g_psx_gcs_recip_q16 == 0x10000u && psx_in_device_service == 0 && g_psx_cyc_bb_defer <= 0 ? kBodyRoom : 0u);
}

// What psx_irq_quiet tests but the host-poll cadence: it changes only in a
// device service, an interrupt check or a bus access (as psx_irq_quiet_kept
// keeps it in translated code).
inline __attribute__((always_inline)) uint32_t body_quiet(const CPUState* cpu) {
    uint64_t exception_or_switch;
    memcpy(&exception_or_switch, &g_psx_irq_hot.in_exception, sizeof exception_or_switch);
    return kBodyQuietKnown |
           ((exception_or_switch | g_psx_guest_time_frozen | g_psx_savestate_pending | g_idle_skip_watch |
             (i_stat & i_mask & 0x7FFu) | (cpu->cop0[13] & cpu->cop0[12] & 0x300u)) == 0
                ? kBodyQuiet
                : 0u);
}

// body's bits with the group read (known: its known bit) in this epoch.
template <uint32_t (*read)(const CPUState*)>
inline __attribute__((always_inline)) uint32_t body_get(InterpBody& body, const CPUState* cpu, uint32_t known) {
    const uint32_t now = g_psx_service_epoch;
    if (body.epoch != now) {
        body.bits = 0;
        body.epoch = now;
    }
    if (!(body.bits & known)) body.bits |= read(cpu);
    return body.bits;
}

// Both groups of body_chain's hold: the clock charges plainly (as
// clock_charges_plain tests) and nothing else changes it but other code.
constexpr uint32_t kBodyClock = kBodyChain | kBodyRoom;
inline __attribute__((always_inline)) bool body_clock(InterpBody& body, const CPUState* cpu) {
    return (body_get<body_chain>(body, cpu, kBodyChainKnown) & kBodyClock) == kBodyClock;
}

// commit_step with the clock known to charge plainly: the room
// interp_plain_run_room finds then, inline.
inline __attribute__((always_inline)) bool commit_step_plain(CPUState* cpu, InterpPlainRun& run,
                                                             const InterpDecoded& e) {
    const uint32_t p = cpu->pending_load_reg;
    uint8_t* const st = cpu->load_stall;
    if (p == 0 || p >= 32u || cpu->load_stall_slot != 0 || st[0] != 0) return false;
    uint32_t cap, limit = 0;
    const uint32_t b = g_psx_cyc_batch;
    if (b == 0) {
        const uint64_t now = psx_cycle_count, next = psx_next_service_cycle;
        if (now >= next) return false;
        limit = next - now < 64u ? (uint32_t)(next - now) : 64u;
        cap = limit - 1u;
    } else {
        const uint32_t l = g_psx_cyc_batch_limit;
        cap = l > b ? l - b - 1u : 0u;
    }
    if (cap == 0) return false;
    cpu->load_stall_slot = (uint8_t)p;
    cpu->last_load_reg = (uint8_t)p;
    cpu->pending_load_reg = PSX_CPU_NO_LOAD_REG;
    run.cap = cap;
    run.limit = limit;
    run.c = 1;
    run.mask = e.mask | 1u | (1u << p);
    run.slot = p;
    run.free = (uint8_t)cpu->pending_load_delay;
    return true;
}

// What the round trip through the dispatch loop from a branch to any PC of
// the chain's clean page of game text would find besides the target's own
// flags, in the order it looks: no game start to mark, no fingerprint log,
// the decoded flags of the registered table, no guest span on the page, and
// no stage, override, shell window or table row of the loop there. Only
// other code changes these (a service, a hook, a general step).
__attribute__((noinline)) uint32_t body_clean(const InterpChain& ch) {
    const uint32_t lo = ch.page << 12;
    const bool span = g_guest_span_hi != 0 && g_guest_span_lo < lo + 0x1000u && lo < g_guest_span_hi;
    return kBodyCleanKnown | (g_psx_game_start_armed == 0 && !g_psx_interp_overlay->overlay_fp_enabled() && !span &&
                                      g_interp_decoded_table_gen == psx_game_table_generation() &&
                                      psx_dispatch_chain_page_ok(ch.table, ch.page)
                                  ? kBodyClean
                                  : 0u);
}
inline __attribute__((always_inline)) bool clean_holds(InterpBody& body, const InterpChain& ch) {
    const uint32_t now = g_psx_service_epoch;
    if (body.epoch != now) {
        body.bits = 0;
        body.epoch = now;
    }
    if (!(body.bits & kBodyCleanKnown)) body.bits |= body_clean(ch);
    return (body.bits & kBodyClean) != 0;
}

// The interrupt check of interp_pump_boundary at pc when it can only end
// quiet, with the batch holding b cycles (the owed run's among them) and
// the clock now at now (the clock and b): the batch going into the clock
// without reaching a device event, no host poll due. Then it does what that
// check does (the quiet end counted, the batch in the clock, the pump's
// instruction mark) and returns true; else it changes nothing and returns
// false.
// Frozen time, an attached local clock, conservative stepping, a device
// service, the check's state part (nothing to deliver) and a check already
// run in this cycle are left to the caller's kBodyGo.
inline __attribute__((always_inline)) bool pump_quiet(uint32_t b, uint64_t now) {
    if (b != 0 && now >= psx_next_service_cycle) return false;
    // the quiet end counted as psx_irq_quiet counts it
    const uint64_t ticks = g_psx_irq_hot.fast_maintenance + 1;
    if ((ticks & psx_irq_quiet_cadence()) == 0) return false;
    g_psx_irq_hot.fast_maintenance = ticks;
    interp_set_last_pump_insns(g_interp_insns_run);
    // the batch into the clock, reaching no device event (tested above)
    if (b != 0) {
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
        psx_cycle_count = now;
    }
    return true;
}

// The groups chain_on and pump_quiet read that only other code changes,
// with the page verdict's generation: kBodyGo while they all hold in this
// epoch. The last interrupt check past its quiet end ran before this clock
// (or never): no check runs in a warm stretch of one epoch and the clock
// only moves on, so no branch until the epoch ends is checked in its cycle.
__attribute__((noinline)) bool chain_go(InterpBody& body, const CPUState* cpu, const InterpChain& ch) {
    const uint64_t last = g_psx_irq_hot.last_check_cycle;
    const bool go = (body_get<body_chain>(body, cpu, kBodyChainKnown) & kBodyClock) == kBodyClock &&
                    ch.gen == g_dirty_ram_code_gen && (last == ~uint64_t{0} || last < psx_cycle_count + g_psx_cyc_batch) &&
                    (body_get<body_quiet>(body, cpu, kBodyQuietKnown) & kBodyQuiet) && (!ch.table || clean_holds(body, ch));
    if (go) body.bits |= kBodyGo;
    return go;
}

// Whether the dispatcher, handed a control transfer to target after total
// instructions of this run, would do nothing but its branch-target checks
// and run target as the next block: what it tests (the call-bail and escape
// flags, the stop PC, the page verdict it holds, native overlay modules, a
// function entry, mod entry hooks, its debug-server poll, the hook word, the
// instruction guard) but the interrupt check, which the caller takes last
// (pump_quiet), as the only one with effects. *word gets the word at
// target.
// The flags that only other code sets (the call-bail and escape flags,
// native overlay modules, mod entry hooks, the hook word) and the clock's
// static state come from body (kBodyChain), read since the last device
// service or general step.
// The start of the running block (first: its first entry, ram: its RAM)
// passed the address tests when the run or the chain came to it, and its
// entry holds its flags while its word stands.
inline __attribute__((always_inline)) bool chain_on(CPUState* cpu, const InterpChain& ch, InterpBody& body,
                                                    uint32_t target, uint32_t stop, uint32_t total, uint32_t budget,
                                                    uint32_t start, const InterpDecoded& first, const uint8_t* ram,
                                                    uint32_t* word) {
    if (target == stop || total >= budget) return false;
    // (only the dirty page's branch path polls the debug server; a clean
    // page's round trip does not)
    if (!ch.table && ((ch.i + total) & 4095u) == 0) return false;
    if (!(body.epoch == g_psx_service_epoch && (body.bits & kBodyGo)) && !chain_go(body, cpu, ch)) return false;
    uint32_t w;
    uint8_t flags;
    if (target == start) {
        w = word_at(ram, 0);
        flags = w == first.word ? first.flags : interp_decoded(target, w).flags;
    } else {
        const uint32_t dm = interp_masked_phys(target);
        if (target == 0 || (target & 0x1FFFFFFFu) != dm || (dm >> 12) != ch.page || dm < 0x10000u) return false;
        if (ch.table && (dm < ch.text_lo || dm >= ch.text_hi)) return false;
        memcpy(&w, g_psx_ram + (dm & ~3u), 4); // (RAM: the page's own)
        flags = interp_decoded(target, w).flags;
    }
    // the loop offers an entry (or an alias of one) to its translated code
    if (flags & ch.refuse) return false;
    *word = w;
    return true;
}

} // namespace

void interp_block_clear(void) {
    for (InterpBlock& b : g_interp_blocks) b.pc = 1;
}

uint32_t interp_run_straight(CPUState* cpu, InterpStraight& at, InterpPlainRun& run_io, uint32_t stop,
                             uint32_t end_phys, uint32_t budget, uint32_t* out, const InterpChain* chain) {
    // the owed run in a local no guest register store can alias, so it
    // stays in host registers; the caller's copy is written back at the end
    InterpPlainRun run = run_io;
    const uint32_t budget0 = budget;
    uint32_t total = 0;        // instructions of the blocks chained before this one
    bool still_warm = false;   // chained back to the start of a block that ran warm throughout
    InterpBody body;
    uint64_t seq = ++s_warm_seq; // this stretch of warm running
restart:
    const uint32_t start = at.d;
    InterpBlock& b = g_interp_blocks[(start >> 2) & (INTERP_BLOCK_ROWS - 1)];
    if (b.pc != start || b.ops[0].word != at.word) {
        build_block(b, start, at.word);
        still_warm = false;
    }

    // what the caller's verdicts allow of the block
    uint32_t limit = b.n;
    bool branch = b.branch == 1;
    const uint32_t ph = start & 0x1FFFFFFFu;
    const uint32_t room = end_phys > ph ? (end_phys - ph) >> 2 : 0u;
    if (room <= limit) {
        limit = room;
        branch = false;
    }
    if (stop != 0) {
        const uint32_t ds = stop - start;
        if ((ds & 3u) == 0 && (ds >> 2) <= limit) {
            limit = ds >> 2;
            branch = false;
        }
    }
    if (budget <= limit) {
        limit = budget;
        branch = false;
    }

    const uint8_t* const ram = g_psx_ram + (start & g_psx_ram_mask & 0x1FFFFFFCu);
    const uint32_t gen = g_dirty_ram_code_gen;
    uint32_t* const r = cpu->gpr;
    // off: byte offset of the next instruction from start (4 per word), the
    // one induction value the dispatch needs: its word at ram + off, its
    // decoded form at ops + 8 * off bytes
    const InterpDecoded* const ops = b.ops;
    static_assert(sizeof(InterpDecoded) == 32u, "a decoded instruction is 8 bytes per byte of guest code");
    uint32_t off = 0, end_off = 4u * limit, flags = 0, pc = start;
    uint32_t br_target; // the next PC of the control transfer that ends the block
    const InterpDecoded* e = ops;

    // One handler per kind, each ending in its own dispatch, for a warm block
    // (block_warm): its handlers skip the executed marks and cache fetches.
    // A block that is not warm, and the rest of one after anything that may
    // have cleared the page's bits or written a tag, runs one general fast
    // step at a time (op_other): with no cold handlers beside the warm ones,
    // the warm handlers' values keep their host registers.
#define INTERP_PLAIN_ENTRY(label) &&label##_warm
    static void* const kWarm[] = {
        &&seq_end_warm, // INTERP_K_GENERAL stands in a block only after its end
        INTERP_PLAIN_ENTRY(op_sll), INTERP_PLAIN_ENTRY(op_srl), INTERP_PLAIN_ENTRY(op_sra), INTERP_PLAIN_ENTRY(op_sllv),
        INTERP_PLAIN_ENTRY(op_srlv), INTERP_PLAIN_ENTRY(op_srav), INTERP_PLAIN_ENTRY(op_addu), INTERP_PLAIN_ENTRY(op_subu),
        INTERP_PLAIN_ENTRY(op_and), INTERP_PLAIN_ENTRY(op_or), INTERP_PLAIN_ENTRY(op_xor), INTERP_PLAIN_ENTRY(op_nor),
        INTERP_PLAIN_ENTRY(op_slt), INTERP_PLAIN_ENTRY(op_sltu), INTERP_PLAIN_ENTRY(op_addiu), INTERP_PLAIN_ENTRY(op_slti),
        INTERP_PLAIN_ENTRY(op_sltiu), INTERP_PLAIN_ENTRY(op_andi), INTERP_PLAIN_ENTRY(op_ori), INTERP_PLAIN_ENTRY(op_xori),
        INTERP_PLAIN_ENTRY(op_lui), INTERP_PLAIN_ENTRY(op_mthi), INTERP_PLAIN_ENTRY(op_mtlo),
        &&op_mfhi_warm, &&op_mflo_warm, &&op_muldiv_warm, &&op_muldiv_warm, &&op_muldiv_warm, &&op_muldiv_warm,
        // a handler of its own for each width
        &&op_lb_warm, &&op_lbu_warm, &&op_lh_warm, &&op_lhu_warm, &&op_lw_warm, &&op_sb_warm, &&op_sh_warm, &&op_sw_warm,
        &&op_beq_warm, &&op_bne_warm, &&op_blez_warm, &&op_bgtz_warm, &&op_bltz_warm, &&op_bgez_warm, &&op_j_warm,
        &&op_jr_warm,
    };
#undef INTERP_PLAIN_ENTRY
    // every kind's cold step is the general fast step; the cold dispatch
    // jumps through a table as the warm one does (a plain jump to op_other
    // measured more host instructions in the warm handlers)
#define INTERP_OTHER4 &&op_other, &&op_other, &&op_other, &&op_other
#define INTERP_OTHER16 INTERP_OTHER4, INTERP_OTHER4, INTERP_OTHER4, INTERP_OTHER4
    static void* const kCold[] = {INTERP_OTHER16, INTERP_OTHER16, INTERP_OTHER4, INTERP_OTHER4, INTERP_OTHER4,
                                  &&op_other, &&op_other};
#undef INTERP_OTHER16
#undef INTERP_OTHER4
    static_assert(sizeof kCold / sizeof kCold[0] == INTERP_K_JR + 1u, "a step per kind");
    static_assert(sizeof kWarm / sizeof kWarm[0] == INTERP_K_JR + 1u, "a handler per kind");
    // a block run warm to its end (no store that may write a tag, its page's
    // bits kept) is warm again for as many words, or fewer, while its page
    // keeps them. A warm block's words are compared with RAM all at once
    // where it starts and after anything that may have written RAM, not one
    // by one.
    // Only a whole block (not cut by the caller's limits) runs warm.
    uint32_t words_n = limit + (branch ? 2u : 0u);
    const bool whole = limit == b.n && branch == (b.branch == 1);
    bool warm = whole && b.warm_seq == seq && b.warm_epoch == g_psx_service_epoch;
    if (!warm) {
        warm = whole && (still_warm && exec_page_marked(ph) ? true : block_warm(start, ph, words_n)) &&
               words_match(b.words, ram, words_n);
        if (warm) {
            b.warm_seq = seq;
            b.warm_epoch = g_psx_service_epoch;
        }
    }
    uint32_t words_epoch = g_psx_service_epoch; // the service epoch they were compared in

// not warm: the next instruction, its word compared with RAM, by the
// general fast step
#define INTERP_DISPATCH_COLD()                                                                                         \
    do {                                                                                                               \
        if (off == end_off) goto seq_end;                                                                              \
        e = (const InterpDecoded*)((const char*)ops + 8u * off);                                                       \
        if (word_at(ram + off, 0) != e->word) goto stale;                                                              \
        goto* kCold[e->kind];                                                                                          \
    } while (0)
// warm: the block's words were found in RAM since anything that may write
// it, and it runs whole, to its end kind. Warm handlers step e alone (the
// next instruction's entry when they dispatch); off follows from it where a
// warm path needs it (INTERP_OFF), so the handlers keep one induction value.
#define INTERP_DISPATCH_WARM() goto* kWarm[e->kind]
#define INTERP_OFF() ((uint32_t)(((const char*)e - (const char*)ops) >> 3))
// after_call's common case in the handler itself, so each keeps a dispatch
// of its own
#define INTERP_AFTER_CALL()                                                                                            \
    do {                                                                                                               \
        if (g_psx_service_epoch == words_epoch) INTERP_DISPATCH_WARM();                                                \
        goto after_call;                                                                                               \
    } while (0)

// A register-only instruction of a warm block: the owed step alone (as
// interp_fast_plain_owed, no mark or fetch), then the result, and the checks
// after a call only when the step charged now.
#define INTERP_RESULT(dest, expr)                                                                                      \
    do {                                                                                                               \
        const uint32_t vs = r[e->rs], vt = r[e->rt];                                                                   \
        (void)vs;                                                                                                      \
        (void)vt;                                                                                                      \
        dest = (expr);                                                                                                 \
        r[0] = 0;                                                                                                      \
        g_interp_insns_run++;                                                                                       \
    } while (0)
#define INTERP_PLAIN(label, dest, expr)                                                                                \
    label##_warm : {                                                                                                   \
        /* the common step (interp_plain_step's first case) on a path of its own */                                    \
        if (__builtin_expect(run.free == 0 && run.c < run.cap, 1)) {                                                   \
            run.c++;                                                                                                   \
            run.mask |= e->mask;                                                                                       \
            INTERP_RESULT(dest, expr);                                                                                 \
            ++e;                                                                                                       \
            INTERP_DISPATCH_WARM();                                                                                    \
        }                                                                                                              \
        /* a step on a free cycle of the consumed entry (interp_plain_step's next case): a held cap has none */        \
        if (run.free != 0 && run.cap != 0) {                                                                           \
            run.free--;                                                                                                \
            if (((e->mask & ~1u) >> run.slot) & 1u) run.free = 0;                                                      \
            run.mask |= e->mask | 1u;                                                                                  \
            INTERP_RESULT(dest, expr);                                                                                 \
            ++e;                                                                                                       \
            INTERP_DISPATCH_WARM();                                                                                    \
        }                                                                                                              \
        /* the step after a joined load's commit step: the load's entry takes over */                                  \
        if (run.held != 0) {                                                                                           \
            run.cap = run.held;                                                                                        \
            run.held = 0;                                                                                              \
            run.free = cpu->pending_load_delay;                                                                        \
        }                                                                                                              \
        /* a load's commit step starts a run when a step joins it right after */                                       \
        if (run.mask == 0 && cpu->pending_load_reg != PSX_CPU_NO_LOAD_REG && step_joins_run(e[1].kind) &&              \
            (body_clock(body, cpu) ? commit_step_plain(cpu, run, *e) : commit_step(cpu, run, *e))) {                   \
            INTERP_RESULT(dest, expr);                                                                                 \
            ++e;                                                                                                       \
            INTERP_DISPATCH_WARM();                                                                                    \
        }                                                                                                              \
        const bool called = interp_plain_step(cpu, run, *e);                                                           \
        INTERP_RESULT(dest, expr);                                                                                     \
        ++e;                                                                                                           \
        if (called) INTERP_AFTER_CALL();                                                                               \
        INTERP_DISPATCH_WARM();                                                                                        \
    }

enter:
    if (warm) INTERP_DISPATCH_WARM();
    INTERP_DISPATCH_COLD();

    INTERP_PLAIN(op_sll, r[e->rd], vt << e->imm)
    INTERP_PLAIN(op_srl, r[e->rd], vt >> e->imm)
    INTERP_PLAIN(op_sra, r[e->rd], (uint32_t)((int32_t)vt >> e->imm))
    INTERP_PLAIN(op_sllv, r[e->rd], vt << (vs & 31u))
    INTERP_PLAIN(op_srlv, r[e->rd], vt >> (vs & 31u))
    INTERP_PLAIN(op_srav, r[e->rd], (uint32_t)((int32_t)vt >> (vs & 31u)))
    INTERP_PLAIN(op_addu, r[e->rd], vs + vt)
    INTERP_PLAIN(op_subu, r[e->rd], vs - vt)
    INTERP_PLAIN(op_and, r[e->rd], vs & vt)
    INTERP_PLAIN(op_or, r[e->rd], vs | vt)
    INTERP_PLAIN(op_xor, r[e->rd], vs ^ vt)
    INTERP_PLAIN(op_nor, r[e->rd], ~(vs | vt))
    INTERP_PLAIN(op_slt, r[e->rd], (uint32_t)((int32_t)vs < (int32_t)vt))
    INTERP_PLAIN(op_sltu, r[e->rd], (uint32_t)(vs < vt))
    INTERP_PLAIN(op_addiu, r[e->rt], vs + e->imm)
    INTERP_PLAIN(op_slti, r[e->rt], (uint32_t)((int32_t)vs < (int32_t)e->imm))
    INTERP_PLAIN(op_sltiu, r[e->rt], (uint32_t)(vs < e->imm))
    INTERP_PLAIN(op_andi, r[e->rt], vs & e->imm)
    INTERP_PLAIN(op_ori, r[e->rt], vs | e->imm)
    INTERP_PLAIN(op_xori, r[e->rt], vs ^ e->imm)
    INTERP_PLAIN(op_lui, r[e->rt], e->imm)
    INTERP_PLAIN(op_mthi, cpu->hi, vs)
    INTERP_PLAIN(op_mtlo, cpu->lo, vs)
#undef INTERP_PLAIN
#undef INTERP_RESULT

after_call:
    // a warm run after a call or a charge that may have run devices: with no
    // device run and no bus access since the words were compared nothing
    // wrote RAM or cleared the page's executed bits; else DMA may have done
    // either, so both are looked at again
    if (g_psx_service_epoch == words_epoch) INTERP_DISPATCH_WARM();
    off = INTERP_OFF();
    if (g_dirty_ram_code_gen != gen) goto changed;
    if (exec_page_marked(ph) && words_match(b.words, ram, words_n)) {
        words_epoch = g_psx_service_epoch;
        INTERP_DISPATCH_WARM();
    }
    warm = false;
    INTERP_DISPATCH_COLD();


// A store the bus would only land reads no clock: its step is owed as a
// register-only one's. It never lands on a page with executed code, so
// neither on this block.
#define INTERP_STORE(label, KIND)                                                                                      \
    label : {                                                                                                          \
        const uint32_t address = r[e->rs] + e->imm;                                                                    \
        off = INTERP_OFF();                                                                                            \
        pc = start + off;                                                                                              \
        if ((KIND == INTERP_K_SH && (address & 1u)) || (KIND == INTERP_K_SW && (address & 3u))) goto op_other;         \
        if (pc == 0x00001CE4u || !(body_get<body_store>(body, cpu, kBodyStoreKnown) & kBodyStore) ||                   \
            !psx_store_page_plain(address))                                                                            \
            goto op_other;                                                                                             \
        const bool called = interp_plain_step(cpu, run, *e);                                                           \
        g_debug_last_store_pc = pc;                                                                                    \
        /* a constant width each, so the copy is one move */                                                           \
        const uint32_t value = r[e->rt];                                                                               \
        if (KIND == INTERP_K_SW) psx_store_land(address, value, 4u);                                                   \
        else if (KIND == INTERP_K_SH) psx_store_land(address, value, 2u);                                              \
        else psx_store_land(address, value, 1u);                                                                       \
        g_interp_insns_run++;                                                                                       \
        ++e;                                                                                                           \
        if (called) INTERP_AFTER_CALL();                                                                               \
        INTERP_DISPATCH_WARM();                                                                                        \
    }
    INTERP_STORE(op_sb_warm, INTERP_K_SB)
    INTERP_STORE(op_sh_warm, INTERP_K_SH)
    INTERP_STORE(op_sw_warm, INTERP_K_SW)
#undef INTERP_STORE

// A load from plain RAM that nothing records reads it directly, timed as
// the bus path times it; a misaligned one, any other address, a recorder, a
// scaled or attached clock or the poll-proof surcharge take that path.
#define INTERP_LOAD(label, KIND)                                                                                       \
    label : {                                                                                                          \
        const uint32_t address = r[e->rs] + e->imm;                                                                    \
        if ((KIND == INTERP_K_LW && (address & 3u)) ||                                                                 \
            ((KIND == INTERP_K_LH || KIND == INTERP_K_LHU) && (address & 1u)))                                         \
            goto op_other;                                                                                             \
        const uint32_t bits = body_get<body_load>(body, cpu, kBodyLoadKnown);                                          \
        if (!(bits & kBodyLoad) || !psx_ram_plain(address)) goto op_other;                                             \
        const bool byte = KIND <= INTERP_K_LBU;                                                                        \
        if (byte && !(bits & kBodyByte)) goto op_other;                                                                \
        const bool joined = byte ? body_clock(body, cpu) && byte_load_quiet(cpu, run, e->rs, e->rt)                   \
                                 : load_commits(cpu, run, e) || load_joins(cpu, run, e->rs, e->rt);                    \
        if (!joined) {                                                                                                 \
            interp_plain_flush(cpu, run);                                                                              \
            const uint32_t mask = 1u << e->rs;                                                                         \
            /* a byte's wait goes into the clock at once, as the bus's byte path does */                               \
            psx_cyc_ram_load_keep(cpu, e->rt, mask, byte, byte);                                                       \
        }                                                                                                              \
        /* read after the timing, which may have run devices (DMA into RAM) */                                         \
        const uint8_t* const at_ram = g_psx_ram + (address & g_psx_ram_mask & 0x1FFFFFFFu);                           \
        uint32_t v;                                                                                                    \
        switch (KIND) {                                                                                                \
        case INTERP_K_LB: v = (uint32_t)(int32_t)(int8_t)at_ram[0]; break;                                             \
        case INTERP_K_LBU: v = at_ram[0]; break;                                                                       \
        case INTERP_K_LH: { int16_t h; memcpy(&h, at_ram, 2); v = (uint32_t)(int32_t)h; break; }                       \
        case INTERP_K_LHU: { uint16_t h; memcpy(&h, at_ram, 2); v = h; break; }                                        \
        default: memcpy(&v, at_ram, 4); break;                                                                         \
        }                                                                                                              \
        r[e->rt] = v;                                                                                                  \
        r[0] = 0;                                                                                                      \
        g_interp_insns_run++;                                                                                       \
        ++e;                                                                                                           \
        /* a joined load (or a quiet byte load) ran no other code */                                                   \
        if (!joined) INTERP_AFTER_CALL();                                                                              \
        INTERP_DISPATCH_WARM();                                                                                        \
    }
    INTERP_LOAD(op_lb_warm, INTERP_K_LB)
    INTERP_LOAD(op_lbu_warm, INTERP_K_LBU)
    INTERP_LOAD(op_lh_warm, INTERP_K_LH)
    INTERP_LOAD(op_lhu_warm, INTERP_K_LHU)
    INTERP_LOAD(op_lw_warm, INTERP_K_LW)
#undef INTERP_LOAD

// MFHI/MFLO with no owed run and no load outstanding, the clock charging
// plainly, when neither its step nor the wait reaches a device event: the
// step takes a free cycle of the consumed entry or charges one, clears its
// register and commits nothing; the wait folds the batch into the clock and
// runs the clock to the ready cycle, taking its cycles from the consumed
// entry's free ones. That leaves the clock at the later of the two and the
// batch empty (untouched when neither had a cycle). A one-cycle wait takes
// the unit's own rule (the full path). The run the next register-only step
// would start is started here, with no steps yet: nothing between reads the
// clock or the batch.
#define INTERP_MOVE_FROM(label, SRC)                                                                                   \
    label : {                                                                                                          \
        if (run.mask != 0 || cpu->pending_load_reg != PSX_CPU_NO_LOAD_REG || !clock_charges_plain())                 \
            goto op_muldiv_warm;                                                                                       \
        uint8_t* const st = cpu->load_stall;                                                                           \
        const uint32_t slot = cpu->load_stall_slot, free = st[slot], batch = g_psx_cyc_batch;                          \
        const uint32_t charged = batch + (free == 0 ? 1u : 0u);                                                        \
        const uint64_t next = psx_next_service_cycle, ready = cpu->muldiv_ready_cycle;                                \
        const uint64_t stepped = psx_cycle_count + charged;                                                            \
        const uint64_t now = ready > stepped ? ready : stepped;                                                        \
        if (ready == stepped + 1u || now >= next) goto op_muldiv_warm;                                                 \
        if (free != 0) st[slot] = (uint8_t)(free - 1u);                                                                \
        if (e->clr[0]) st[e->clr[0]] = 0; /* (the step's mask is rd alone) */                                          \
        st[PSX_CPU_NO_LOAD_REG] = (uint8_t)cpu->pending_load_delay;                                                    \
        cpu->last_load_reg = (uint8_t)PSX_CPU_NO_LOAD_REG;                                                             \
        if (ready > stepped) {                                                                                         \
            const uint64_t wait = ready - stepped;                                                                     \
            st[slot] = wait >= st[slot] ? 0 : (uint8_t)(st[slot] - wait);                                              \
        }                                                                                                              \
        psx_cycle_count = now;                                                                                         \
        if (charged != 0) {                                                                                            \
            g_psx_cyc_batch = 0;                                                                                       \
            g_psx_cyc_batch_limit = 0;                                                                                 \
        }                                                                                                              \
        r[e->rd] = (SRC);                                                                                              \
        r[0] = 0;                                                                                                      \
        /* the run's start as interp_plain_run_room finds it: an empty batch */                                        \
        const uint64_t gap = next - now;                                                                               \
        const uint32_t lim = gap < 64u ? (uint32_t)gap : 64u;                                                          \
        /* (no room: no run, as the flush leaves it) */                                                                \
        run.c = 0;                                                                                                     \
        run.cap = lim - 1u;                                                                                            \
        run.mask = lim > 1u ? 1u : 0u;                                                                                 \
        run.limit = lim;                                                                                               \
        run.slot = slot;                                                                                               \
        run.free = st[slot];                                                                                           \
        g_interp_insns_run++;                                                                                       \
        ++e;                                                                                                           \
        INTERP_DISPATCH_WARM();                                                                                        \
    }
    INTERP_MOVE_FROM(op_mfhi_warm, cpu->hi)
    INTERP_MOVE_FROM(op_mflo_warm, cpu->lo)
#undef INTERP_MOVE_FROM

op_muldiv_warm: {
    // the multiply/divide unit reads and moves the clock: as
    // interp_fast_seq runs it, its mark and fetch left out
    const uint32_t vs = r[e->rs], vt = r[e->rt];
    const uint32_t kind = e->kind;
    // its step reads no clock: it may end an owed run, charged with it
    // before the unit reads the clock
    if (run.mask == 0) interp_fast_step(cpu, *e);
    else if (!interp_plain_step(cpu, run, *e)) interp_plain_flush(cpu, run);
    switch (kind) {
    case INTERP_K_MFHI: psx_muldiv_stall_fast(cpu); r[e->rd] = cpu->hi; r[0] = 0; break;
    case INTERP_K_MFLO: psx_muldiv_stall_fast(cpu); r[e->rd] = cpu->lo; r[0] = 0; break;
    case INTERP_K_MULT: case INTERP_K_MULTU: interp_mult(cpu, vs, vt, kind == INTERP_K_MULT); break;
    default: interp_div(cpu, vs, vt, kind == INTERP_K_DIV); break; // DIV, DIVU
    }
    g_interp_insns_run++;
    ++e;
    INTERP_AFTER_CALL(); // (it runs no other code: the hook word stands, as the dispatcher keeps it)
}

op_other:
    // the multiply/divide unit, loads and stores read or move the clock; a
    // bus access may run any device code
    off = INTERP_OFF(); // (a warm handler's e; the cold dispatch's agrees with off)
    body.bits = 0;
    seq = ++s_warm_seq;
    interp_plain_flush(cpu, run);
    if (interp_fast_seq(cpu, start + off, *e) != 0) goto done; // a fault: the general path raises it
    g_interp_insns_run++;
    off += 4u;
    if (interp_hook_word() != 0 || g_dirty_ram_code_gen != gen) goto changed;
    if (warm && e->kind < INTERP_K_SB) {
        words_epoch = ~g_psx_service_epoch; // the bus may have run any code
        ++e;
        goto after_call;
    }
    warm = false; // a store on the bus may write cache tags
    INTERP_DISPATCH_COLD();
#undef INTERP_DISPATCH_COLD
#undef INTERP_DISPATCH_WARM

seq_end_warm:
    off = INTERP_OFF();
seq_end:
    if (!branch) {
        // the instruction after a whole block that ends on a kind is left to
        // the caller as it is; anything else needs its checks
        if (!(off == 4u * b.n && b.branch == kKindEnd)) flags = INTERP_RUN_RECHECK;
        goto done;
    }
    {
        // the control transfer and its delay slot, both still as decoded
        e = (const InterpDecoded*)((const char*)ops + 8u * off);
        pc = start + off;
        if (word_at(ram + off, 0) != e->word) goto stale;
        if (word_at(ram + off, 1) != e[1].word) {
            b.pc = 1; // the general step runs the branch with the new slot
            goto done;
        }
        const uint32_t vs = r[e->rs], vt = r[e->rt];
        switch (e->kind) {
        case INTERP_K_BEQ: br_target = vs == vt ? e->imm : pc + 8; break;
        case INTERP_K_BNE: br_target = vs != vt ? e->imm : pc + 8; break;
        case INTERP_K_BLEZ: br_target = (int32_t)vs <= 0 ? e->imm : pc + 8; break;
        case INTERP_K_BGTZ: br_target = (int32_t)vs > 0 ? e->imm : pc + 8; break;
        case INTERP_K_BLTZ: br_target = (int32_t)vs < 0 ? e->imm : pc + 8; break;
        case INTERP_K_BGEZ: br_target = (int32_t)vs >= 0 ? e->imm : pc + 8; break;
        case INTERP_K_J: br_target = e->imm; break;
        default: // JR; a misaligned target is raised by the general path
            if (vs & 3u) goto done;
            br_target = vs;
            break;
        }
        goto transfer;
    }

    // A warm block's control transfer, from its own entry in the warm table
    // (its words were compared with the block's).
#define INTERP_BRANCH(label, cond)                                                                                     \
    label : {                                                                                                          \
        off = INTERP_OFF();                                                                                            \
        pc = start + off;                                                                                              \
        const uint32_t vs = r[e->rs], vt = r[e->rt];                                                                   \
        (void)vs;                                                                                                      \
        (void)vt;                                                                                                      \
        br_target = (cond) ? e->imm : pc + 8;                                                                          \
        goto transfer;                                                                                                 \
    }
    INTERP_BRANCH(op_beq_warm, vs == vt)
    INTERP_BRANCH(op_bne_warm, vs != vt)
    INTERP_BRANCH(op_blez_warm, (int32_t)vs <= 0)
    INTERP_BRANCH(op_bgtz_warm, (int32_t)vs > 0)
    INTERP_BRANCH(op_bltz_warm, (int32_t)vs < 0)
    INTERP_BRANCH(op_bgez_warm, (int32_t)vs >= 0)
    INTERP_BRANCH(op_j_warm, true)
#undef INTERP_BRANCH
op_jr_warm: {
    off = INTERP_OFF();
    pc = start + off;
    const uint32_t vs = r[e->rs];
    if (vs & 3u) goto done; // a misaligned target is raised by the general path
    br_target = vs;
    goto transfer;
}
#undef INTERP_OFF
#undef INTERP_AFTER_CALL

transfer:
    {
        const uint32_t target = br_target;
        const InterpDecoded& slot = e[1];
        if (!warm) seq = ++s_warm_seq; // the block's fetches may have refilled lines
        // neither the branch nor a register-only delay slot reads the clock:
        // their steps join the owed run, charged before control moves on
        if (!warm) {
            interp_fast_owed_step(cpu, pc, *e, run);
        } else {
            if (run.held != 0) {
                // the step after a joined load's commit step (INTERP_PLAIN's)
                run.cap = run.held;
                run.held = 0;
                run.free = cpu->pending_load_delay;
            }
            if (plain_step_warm(cpu, run, *e) && !exec_page_marked(ph)) warm = false;
        }
        bool exception = false;
        if (slot.kind <= INTERP_K_LAST_PLAIN) {
            if (!warm) {
                interp_fast_plain_owed(cpu, pc + 4u, slot, run);
            } else {
                plain_step_warm(cpu, run, slot);
                interp_fast_plain(cpu, slot);
            }
            g_interp_insns_run++;
        } else {
            interp_plain_flush(cpu, run);
            body.bits = 0; // a bus access may run any device code
            seq = ++s_warm_seq;
            if (interp_fast_seq(cpu, pc + 4u, slot) == 0) g_interp_insns_run++;
            else exception = interp_run_delay_slot(cpu, pc + 4u, target);
        }
        if (!exception) cpu->pc = target;
        g_interp_insns_run++;
        total += off / 4u + 1u; // the delay slot is counted with its branch
        uint32_t next_word;
        // chained: the owed run's cycles go into the clock with the batch at
        // the interrupt check, the rest of its charge left to the chain: a
        // run that goes on in the next block keeps its registers, consumed
        // entry and free cycles (nothing between reads them), with the room
        // of the batch the check emptied
        const uint32_t owed = run.mask != 0 ? run.c : 0u;
        const uint32_t batch = g_psx_cyc_batch + owed;
        const uint64_t now = psx_cycle_count + batch;
        if (chain && !exception &&
            chain_on(cpu, *chain, body, target, stop, total, budget0, start, b.ops[0], ram, &next_word) &&
            pump_quiet(batch, now)) {
            if (chain->table) g_interp.chained++;
            run.c = 0;
            run.cap = 0;
            run.limit = 0;
            if (run.mask != 0) {
                // the batch is empty and the clock plain (kBodyGo): the room of its gap
                const uint64_t due = psx_next_service_cycle;
                const uint32_t lim = now >= due ? 0u : due - now < 64u ? (uint32_t)(due - now) : 64u;
                run.cap = lim - (lim != 0 ? 1u : 0u);
                run.limit = lim;
                if (run.cap == 0) interp_plain_flush(cpu, run);
            }
            still_warm = warm && target == start && slot.kind <= INTERP_K_LAST_PLAIN;
            budget = budget0 - total;
            if (target == start && next_word == b.ops[0].word) {
                // the same block again, as restart would find it: its limits
                // stand (a branch ran, so the budget did not cut them) but
                // for the budget left
                if (budget <= limit) {
                    limit = budget;
                    branch = false;
                }
                off = 0;
                end_off = 4u * limit;
                e = ops;
                // ran warm throughout with no device since its words were
                // compared: nothing can have written them or its bits
                words_n = limit + (branch ? 2u : 0u);
                if (limit != b.n || !branch) {
                    warm = false; // cut by the budget
                } else if (!still_warm || g_psx_service_epoch != words_epoch) {
                    warm = (still_warm && exec_page_marked(ph) ? true : block_warm(start, ph, words_n)) &&
                           words_match(b.words, ram, words_n);
                    words_epoch = g_psx_service_epoch;
                }
                goto enter;
            }
            at.d = target;
            at.word = next_word;
            goto restart;
        }
        // not chained: the owed run charged
        if (owed != 0) {
            if (run.limit != 0) g_psx_cyc_batch_limit = run.limit;
            g_psx_cyc_batch += owed;
        }
        run.c = 0;
        run.cap = 0;
        run.limit = 0;
        interp_plain_flush(cpu, run);
        *out = INTERP_RUN_TRANSFER;
        run_io = run;
        return total;
    }

stale:
    b.pc = 1; // decoded again the next time it starts a run
changed:
    flags = INTERP_RUN_RECHECK;
done:
    {
        const uint32_t d = start + off;
        const uint32_t w = interp_fetch(d);
        at = InterpStraight{d, w, &interp_decoded(d, w)};
    }
    *out = flags;
    run_io = run;
    return total + off / 4u;
}
