/* Per-file timing primitives of translated code: the per-instruction step
   with its load-delay counters, the cycle charge through the scale, the
   local accumulator and the batch, the batch flush and the function
   epilogue, and the fast path of word and halfword loads from main RAM.
   Every including file gets its own internal copies so each use inlines;
   all copies behave the same. The slow paths (non-RAM loads, byte loads,
   LWC2), the multiply/divide and GTE stalls and the instruction cache are
   declared here too. Plain C.

   What is inlined is fixed by the form of each primitive, never left to
   the compiler's budget for the file (which depends on how much code
   shares the file, so the same program split differently would run
   differently): the cycle charge, the per-instruction step, the batch
   flush, the epilogue and the multiply/divide timing inline their common
   path and call one private out-of-line copy for every rare path (a clock
   fold, device service, scaled time, an attached accumulator,
   conservative stepping); the load-delay bookkeeping of RAM loads off a
   run is one call to the file's private out-of-line copy. Most
   instructions are timed by runs (below), once per run. */
#ifndef PSX_TIMING_H
#define PSX_TIMING_H

#include <stdint.h>
#include <string.h>

#include "psx_cpu_state.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Set while overlay code has cycles a store must flush first. */
typedef void (*psx_timing_flush_fn)(void);
extern psx_timing_flush_fn g_overlay_flush_pending_cycles;

/* Interpreter-side switches read by the fast paths. */
extern int32_t g_ls_mode;
extern int32_t g_ls_replay_active;
extern int32_t g_ds_recording;

/* Load-delay model: -1 undecided, 0 off, 1 on (PSX_LOAD_DELAY). */
extern int32_t g_psx_load_delay;
int psx_load_delay_enabled(void);

/* Timed loads off the fast path (I/O, ROM, scratchpad, logging, bytes). */
uint32_t psx_cyc_load_word_slow(CPUState* ctx, uint32_t address, uint32_t dest, uint32_t mask);
uint16_t psx_cyc_load_half_slow(CPUState* ctx, uint32_t address, uint32_t dest, uint32_t mask);
uint8_t psx_cyc_load_byte(CPUState* ctx, uint32_t address, uint32_t dest, uint32_t mask);
void psx_cyc_load_word_timing_only(CPUState* ctx, uint32_t address, uint32_t dest, uint32_t mask);
uint32_t psx_cyc_lwc2_read(CPUState* ctx, uint32_t address);

/* Multiply/divide unit and GTE busy times. */
uint32_t psx_mult_latency_s(int32_t operand);
uint32_t psx_mult_latency_u(uint32_t operand);
void psx_muldiv_set(CPUState* ctx, uint32_t latency);
void psx_muldiv_stall(CPUState* ctx);
/* The stall once the batch is in the clock; the latency through the guest
   cycle scale. */
void psx_muldiv_stall_flushed(CPUState* ctx);
uint32_t psx_muldiv_scaled(uint32_t latency);
uint32_t psx_gte_cmd_latency(uint32_t command);
void psx_gte_set(CPUState* ctx, uint32_t busy_cycles);
void psx_gte_stall(CPUState* ctx);
void psx_gte_read(CPUState* ctx, uint32_t target_reg);

/* Instruction cache: one tag word per cached instruction word. */
extern uint32_t g_psx_icache_tv[1024];
extern int32_t g_psx_icache_active; /* -1 undecided, 0 off, 1 on */
void psx_icache_fetch(CPUState* ctx, uint32_t pc);
void psx_icache_fetch_miss(CPUState* ctx, uint32_t pc);
void psx_icache_fetch_fn(CPUState* ctx, uint32_t pc);
int psx_icache_enabled(void);
void psx_icache_reset(void);
void psx_icache_isc_store(uint32_t cache_ctrl, uint32_t address, uint32_t value);
int psx_icache_shadow_record_begin(void);
int psx_icache_shadow_replay_begin(void);
void psx_icache_shadow_replay_end(void);
void psx_icache_shadow_abort(void);

#ifdef __cplusplus
}
#endif

/* FAST: always inlined. CALL: a private out-of-line copy on a hot path.
   SLOW: a private out-of-line copy on a rare path. */
#if defined(__GNUC__) || defined(__clang__)
#define PSX_TIMING_FAST static inline __attribute__((always_inline))
#define PSX_TIMING_CALL static inline __attribute__((noinline))
#define PSX_TIMING_SLOW static inline __attribute__((noinline, cold))
#else
#define PSX_TIMING_FAST static inline
#define PSX_TIMING_CALL static inline
#define PSX_TIMING_SLOW static inline
#endif

/* Folds the batch and n more cycles into the clock. */
PSX_TIMING_SLOW void psx_advance_cycles(uint32_t n)
{
    const uint32_t b = g_psx_cyc_batch;
    if (b != 0) {
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
        if ((uint32_t)(b + n) >= b) {
            n += b;
        } else {
            psx_cycle_count += b;
            if (!psx_in_device_service && psx_cycle_count >= psx_next_service_cycle)
                psx_devices_service_to_now();
        }
    }
    if (n == 0)
        return;
    if (g_ls_replay_active || g_event_step_conservative) {
        psx_advance_cycles_slow(n);
        return;
    }
    if (psx_in_device_service) {
        psx_cycle_count += n;
        return;
    }
    psx_cycle_count += n;
    if (psx_cycle_count >= psx_next_service_cycle)
        psx_devices_service_to_now();
}

/* Batch rules shared by the scaled and unscaled charge. */
PSX_TIMING_FAST void psx_cyc_batch_add(uint32_t n, int respect_defer)
{
    const uint32_t b = g_psx_cyc_batch;
    const uint32_t s = b + n;
    if (s < b) {
        psx_advance_cycles(n);
        return;
    }
    if (respect_defer && g_psx_cyc_bb_defer > 0) {
        g_psx_cyc_batch = s;
        return;
    }
    if (b == 0) {
        if (psx_cycle_count >= psx_next_service_cycle) {
            g_psx_cyc_batch_limit = 1;
            psx_advance_cycles(n);
            return;
        }
        const uint64_t gap = psx_next_service_cycle - psx_cycle_count;
        g_psx_cyc_batch_limit = gap < 64u ? (uint32_t)gap : 64u;
    }
    if (s < g_psx_cyc_batch_limit)
        g_psx_cyc_batch = s;
    else
        psx_advance_cycles(n);
}

/* Charges n cycles of guest time: every case. */
PSX_TIMING_SLOW void psx_cyc_charge_slow(uint32_t n)
{
    if (g_psx_gcs_recip_q16 != 0x10000u) {
        const uint64_t t = (uint64_t)n * g_psx_gcs_recip_q16 + g_psx_gcs_frac;
        g_psx_gcs_frac = (uint32_t)(t & 0xFFFFu);
        const uint32_t m = (uint32_t)(t >> 16);
        if (!g_psx_gcs_batch) {
            if (m != 0)
                psx_advance_cycles(m);
            return;
        }
        if (m == 0)
            return;
        if (g_event_step_conservative || g_ls_replay_active) {
            psx_advance_cycles(m);
            return;
        }
        if (psx_in_device_service) {
            psx_cycle_count += m;
            return;
        }
        psx_cyc_batch_add(m, 0);
        return;
    }
    if (__builtin_expect((g_event_step_conservative | (uint32_t)g_ls_replay_active | psx_in_device_service) != 0, 0)) {
        if (g_event_step_conservative || g_ls_replay_active)
            psx_advance_cycles(n);
        else
            psx_cycle_count += n;
        return;
    }
    uint32_t* acc = g_psx_cyc_local_acc;
    if (__builtin_expect(acc != 0, 0)) {
        const uint32_t v = *acc;
        const uint32_t s = v + n;
        if (s >= v && s <= 0x0FFFFFFFu) {
            *acc = s;
        } else {
            *acc = 0;
            g_psx_cyc_local_acc = 0;
            psx_advance_cycles(v);
            g_psx_cyc_local_acc = acc;
            *acc = n;
        }
        return;
    }
    psx_cyc_batch_add(n, 1);
}

/* Charges n cycles of guest time. Inline: unscaled time with nothing
   attached, added to the batch inside translated functions, or below the
   batch limit outside them (the same outcome the full rules give there). */
PSX_TIMING_FAST void psx_cyc_charge(uint32_t n)
{
    if (__builtin_expect(g_psx_gcs_recip_q16 == 0x10000u && g_psx_cyc_local_acc == 0 &&
                             (g_event_step_conservative | (uint32_t)g_ls_replay_active | psx_in_device_service) == 0,
                         1)) {
        const uint32_t b = g_psx_cyc_batch;
        const uint32_t s = b + n;
        if (g_psx_cyc_bb_defer > 0) {
            if (__builtin_expect(s >= b, 1)) {
                g_psx_cyc_batch = s;
                return;
            }
        } else if (b != 0 && s >= b && s < g_psx_cyc_batch_limit) {
            g_psx_cyc_batch = s;
            return;
        }
    }
    psx_cyc_charge_slow(n);
}

/* The step's first part: an instruction in the shadow of an outstanding
   load takes a free cycle, any other is charged one cycle. */
PSX_TIMING_FAST void psx_cyc_step_cycle(CPUState* ctx)
{
    uint8_t* st = ctx->load_stall;
    const uint32_t s = ctx->load_stall_slot;
    if (st[s] > 0)
        st[s]--;
    else
        psx_cyc_charge(1);
}

/* Registers an instruction touches lose their free cycles (r0's bit ignored). */
PSX_TIMING_FAST void psx_cyc_clear_stalls(CPUState* ctx, uint32_t mask)
{
    uint8_t* st = ctx->load_stall;
    mask &= ~1u;
    while (mask) {
        const int r = __builtin_ctz(mask);
        st[r] = 0;
        mask &= mask - 1;
    }
}

/* The step's last part: the outstanding load's free cycles go to its
   entry (psx_cyc_step is the cycle, the touched entries cleared, this). */
PSX_TIMING_FAST void psx_cyc_step_commit(CPUState* ctx)
{
    uint8_t* st = ctx->load_stall;
    const uint32_t p = ctx->pending_load_reg;
    st[p] = (uint8_t)ctx->pending_load_delay;
    ctx->load_stall_slot = (uint8_t)(ctx->load_stall_slot | (p & 0x1Fu));
    ctx->last_load_reg = (uint8_t)p;
    ctx->pending_load_reg = PSX_CPU_NO_LOAD_REG;
}

/* One instruction's timing step; mask = registers it reads or writes. */
PSX_TIMING_FAST void psx_cyc_step(CPUState* ctx, uint32_t mask)
{
    psx_cyc_step_cycle(ctx);
    psx_cyc_clear_stalls(ctx, mask);
    psx_cyc_step_commit(ctx);
}

/* Load-delay bookkeeping of a RAM load on the fast path; byte: as the byte
   path keeps it (r0's entry and, for an empty mask, the none entry kept). */
PSX_TIMING_FAST void psx_cyc_ram_load_keep(CPUState* ctx, uint32_t dest, uint32_t mask, int byte, int wait_now);
PSX_TIMING_FAST void psx_cyc_ram_load_book(CPUState* ctx, uint32_t dest, uint32_t mask, int byte)
{
    psx_cyc_ram_load_keep(ctx, dest, mask, byte, 0);
}

PSX_TIMING_CALL void psx_cyc_ram_load_timing(CPUState* ctx, uint32_t dest, uint32_t mask)
{
    psx_cyc_ram_load_book(ctx, dest, mask, 0);
}

/* The byte path's bookkeeping of a byte load from main RAM. */
PSX_TIMING_CALL void psx_cyc_ram_byte_timing(CPUState* ctx, uint32_t dest, uint32_t mask)
{
    psx_cyc_ram_load_book(ctx, dest, mask, 1);
}

PSX_TIMING_FAST uint32_t psx_cyc_load_word(CPUState* ctx, uint32_t address, uint32_t dest, uint32_t mask)
{
    if (g_ls_mode != 0 || g_ds_recording != 0 || !psx_ram_plain(address))
        return psx_cyc_load_word_slow(ctx, address, dest, mask);
    psx_cyc_ram_load_timing(ctx, dest, mask);
    uint32_t v;
    memcpy(&v, PSX_RAM_BASE + (address & g_psx_ram_mask), 4);
    return v;
}

PSX_TIMING_FAST uint16_t psx_cyc_load_half(CPUState* ctx, uint32_t address, uint32_t dest, uint32_t mask)
{
    if (g_ls_mode != 0 || g_ds_recording != 0 || !psx_ram_plain(address))
        return psx_cyc_load_half_slow(ctx, address, dest, mask);
    psx_cyc_ram_load_timing(ctx, dest, mask);
    uint16_t v;
    memcpy(&v, PSX_RAM_BASE + (address & g_psx_ram_mask), 2);
    return v;
}

/* Runs of instructions timed at once. Inside a run of instructions that
   touch nothing but registers, the timing steps and cache fetches commute
   with the instructions' effects, so translated code may charge the run
   where it starts. Plain state makes the outcome a sum known when the code
   was made: unscaled time, nothing attached, plain stepping inside a
   translated function, no load outstanding and no free cycle left in the
   consumed entry (every step then charges one cycle and commits nothing),
   and every fetch a cache hit. Any other state replays the run's events
   one by one, exactly as the per-instruction steps would. */
typedef struct PsxCycEvent {
    uint32_t fetch; /* 1: instruction fetch at value; 0: step with mask value;
                       2: RAM load into dest, base mask value; 3: the same,
                       a byte load */
    uint32_t value;
    uint32_t dest;
} PsxCycEvent;

/* Whether n cycles of a run may go straight into the batch. */
PSX_TIMING_FAST int psx_cyc_run_clock_plain(uint32_t n)
{
    const uint32_t b = g_psx_cyc_batch;
    return ((g_psx_gcs_recip_q16 ^ 0x10000u) |
            (g_event_step_conservative | (uint32_t)g_ls_replay_active | psx_in_device_service)) == 0 &&
           g_psx_cyc_local_acc == 0 && g_psx_cyc_bb_defer > 0 && b + n >= b;
}

/* Whether a run of n steps may be charged at once from a quiet state. */
PSX_TIMING_FAST int psx_cyc_run_plain(const CPUState* ctx, uint32_t n)
{
    return ((uint32_t)(ctx->pending_load_reg ^ PSX_CPU_NO_LOAD_REG) | ctx->load_stall[ctx->load_stall_slot]) == 0 &&
           psx_cyc_run_clock_plain(n);
}

/* What a translated function body reads of the machine once and keeps in
   a local word while nothing out of the function runs: any call out clears
   the word to 0 (a call only into the clock, when the clock's service
   epoch g_psx_service_epoch moved: a device service or slow advance ran),
   and 0 reads it again. Bit set of PSX_BODY_*. The clock bit: psx_cyc_run_clock_plain holds but for the
   batch's own sum; mem: psx_cyc_mem_run_ok; store: psx_store_plain_now;
   byte: psx_ram_byte_direct_ok; noslice: no precise slicing. */
#define PSX_BODY_KNOWN 1u
#define PSX_BODY_CLOCK 2u
#define PSX_BODY_MEM 4u
#define PSX_BODY_STORE 8u
#define PSX_BODY_BYTE 16u
#define PSX_BODY_NOSLICE 32u
#define PSX_BODY_FAST 63u

/* The part of psx_cyc_run_clock_plain that only a call out can change. */
PSX_TIMING_FAST int psx_cyc_run_clock_static(void)
{
    return ((g_psx_gcs_recip_q16 ^ 0x10000u) |
            (g_event_step_conservative | (uint32_t)g_ls_replay_active | psx_in_device_service)) == 0 &&
           g_psx_cyc_local_acc == 0 && g_psx_cyc_bb_defer > 0;
}

/* psx_cyc_run_plain with the static part taken from the body's word. */
PSX_TIMING_FAST int psx_cyc_run_plain_at(const CPUState* ctx, uint32_t body, uint32_t n)
{
    const uint32_t b = g_psx_cyc_batch;
    return (body & PSX_BODY_CLOCK) != 0 &&
           ((uint32_t)(ctx->pending_load_reg ^ PSX_CPU_NO_LOAD_REG) | ctx->load_stall[ctx->load_stall_slot]) == 0 &&
           b + n >= b;
}

/* psx_cyc_run_plain_at where q set says the load-delay state is known
   quiet (the body keeps that, see the generator). */
PSX_TIMING_FAST int psx_cyc_run_quiet_at(const CPUState* ctx, uint32_t body, uint32_t n, uint32_t q)
{
    const uint32_t b = g_psx_cyc_batch;
    return (body & PSX_BODY_CLOCK) != 0 &&
           (q || ((uint32_t)(ctx->pending_load_reg ^ PSX_CPU_NO_LOAD_REG) | ctx->load_stall[ctx->load_stall_slot]) == 0) &&
           b + n >= b;
}

/* psx_cyc_run_after_load with the static part taken from the body's word. */
PSX_TIMING_FAST int psx_cyc_run_after_load_at(const CPUState* ctx, uint32_t body, uint32_t dest, uint32_t c)
{
    const uint32_t b = g_psx_cyc_batch;
    return (body & PSX_BODY_CLOCK) != 0 &&
           ((uint32_t)(ctx->pending_load_reg ^ dest) | (ctx->pending_load_delay ^ 5u) | ctx->load_stall_slot |
            ctx->load_stall[0]) == 0 &&
           b + c >= b;
}

/* psx_cyc_run_in_shadow with the static part taken from the body's word. */
PSX_TIMING_FAST int psx_cyc_run_in_shadow_at(const CPUState* ctx, uint32_t body, uint32_t d, uint32_t f, uint32_t c)
{
    const uint32_t b = g_psx_cyc_batch;
    return (body & PSX_BODY_CLOCK) != 0 &&
           ((uint32_t)(ctx->pending_load_reg ^ PSX_CPU_NO_LOAD_REG) | (ctx->load_stall_slot ^ d) |
            (ctx->load_stall[d] ^ f)) == 0 &&
           b + c >= b;
}

/* Whether the state is the one a RAM load into dest leaves (the load
   pending with its 5 free cycles, the consumed entry 0 empty), from which
   the generator worked out the run's outcome; c = the cycles it charges. */
PSX_TIMING_FAST int psx_cyc_run_after_load(const CPUState* ctx, uint32_t dest, uint32_t c)
{
    return ((uint32_t)(ctx->pending_load_reg ^ dest) | (ctx->pending_load_delay ^ 5u) | ctx->load_stall_slot |
            ctx->load_stall[0]) == 0 &&
           psx_cyc_run_clock_plain(c);
}

/* Whether the state is one inside a committed load's window: nothing
   pending, the consumed entry d with f free cycles left, from which the
   generator worked out the run's outcome; c = the cycles it charges. */
PSX_TIMING_FAST int psx_cyc_run_in_shadow(const CPUState* ctx, uint32_t d, uint32_t f, uint32_t c)
{
    return ((uint32_t)(ctx->pending_load_reg ^ PSX_CPU_NO_LOAD_REG) | (ctx->load_stall_slot ^ d) |
            (ctx->load_stall[d] ^ f)) == 0 &&
           psx_cyc_run_clock_plain(c);
}

/* A plain run's outcome: n cycles, the registers it touches (r0's bit
   ignored) lose their free cycles, the empty load is committed. */
PSX_TIMING_FAST void psx_cyc_run_commit(CPUState* ctx, uint32_t n, uint32_t mask)
{
    g_psx_cyc_batch += n;
    psx_cyc_clear_stalls(ctx, mask);
    ctx->load_stall[PSX_CPU_NO_LOAD_REG] = (uint8_t)ctx->pending_load_delay;
    ctx->last_load_reg = (uint8_t)PSX_CPU_NO_LOAD_REG;
}

/* A fetch that hits the cache changes nothing: only a miss needs the call. */
PSX_TIMING_FAST int psx_icache_hit(uint32_t pc) { return g_psx_icache_tv[(pc >> 2) & 0x3FFu] == pc; }

/* Any state: the run's fetches and steps in their order. While every
   charge would go straight into the batch (psx_cyc_run_clock_plain, for
   at most one cycle per event left), the steps' cycles are summed and
   added before anything else looks at the batch (a fetch that misses, a
   load's bookkeeping), and a fetch that hits is skipped; after those the
   rules are asked again. With no load outstanding the steps read only the
   consumed entry (its free cycles, until one of them touches it), so the
   entries they empty are emptied once. */
PSX_TIMING_SLOW void psx_cyc_run_events(CPUState* ctx, const PsxCycEvent* ev, uint32_t count)
{
    uint8_t* st = ctx->load_stall;
    uint32_t i = 0;
    while (i < count && psx_cyc_run_clock_plain(count - i)) {
        uint32_t add = 0;
        for (; i < count; i++) {
            if (ev[i].fetch == 0) {
                const uint32_t s = ctx->load_stall_slot;
                if (ctx->pending_load_reg == PSX_CPU_NO_LOAD_REG) {
                    /* a state the steps keep: each takes a free cycle of
                       the consumed entry while it has one, else charges
                       one, and only empties the entries it touches (the
                       consumed one, r0's aside, after its cycle) */
                    const uint32_t touch = (1u << s) & ~1u;
                    uint32_t seen = 0, steps = 0, f = st[s];
                    for (; i < count; i++) {
                        if (ev[i].fetch == 0) {
                            if (f)
                                f--;
                            else
                                steps++;
                            if (ev[i].value & touch)
                                f = 0;
                            seen |= ev[i].value;
                        } else if (ev[i].fetch != 1 || !psx_icache_hit(ev[i].value)) {
                            break;
                        }
                    }
                    add += steps;
                    st[s] = (uint8_t)f;
                    psx_cyc_clear_stalls(ctx, seen);
                    st[PSX_CPU_NO_LOAD_REG] = (uint8_t)ctx->pending_load_delay;
                    ctx->last_load_reg = (uint8_t)PSX_CPU_NO_LOAD_REG;
                    break;
                }
                if (st[s] > 0)
                    st[s]--;
                else
                    add++;
                psx_cyc_clear_stalls(ctx, ev[i].value);
                psx_cyc_step_commit(ctx);
            } else if (ev[i].fetch != 1 || !psx_icache_hit(ev[i].value)) {
                break;
            }
        }
        g_psx_cyc_batch += add;
        if (i == count)
            return;
        if (ev[i].fetch == 1)
            psx_icache_fetch(ctx, ev[i].value);
        else if (ev[i].fetch == 2)
            psx_cyc_ram_load_timing(ctx, ev[i].dest, ev[i].value);
        else
            psx_cyc_ram_byte_timing(ctx, ev[i].dest, ev[i].value);
        i++;
    }
    for (; i < count; i++) {
        if (ev[i].fetch == 1)
            psx_icache_fetch(ctx, ev[i].value);
        else if (ev[i].fetch == 2)
            psx_cyc_ram_load_timing(ctx, ev[i].dest, ev[i].value);
        else if (ev[i].fetch == 3)
            psx_cyc_ram_byte_timing(ctx, ev[i].dest, ev[i].value);
        else
            psx_cyc_step(ctx, ev[i].value);
    }
}

/* 0 when a fetch at pc hits: a run's lines are tested at once by or-ing
   these, one branch for all of them. */
PSX_TIMING_FAST uint32_t psx_icache_tag_diff(uint32_t pc) { return g_psx_icache_tv[(pc >> 2) & 0x3FFu] ^ pc; }

/* A line's tags after a refill that starts at word w: the words before it
   stay invalid (their tag 2 off the address, which no fetch matches). */
static const uint32_t k_psx_icache_refill_tags[4][4] = {{0, 4, 8, 12}, {2, 4, 8, 12}, {2, 6, 8, 12}, {2, 6, 10, 12}};

/* The tags a missing fetch at pc leaves and the cycles it costs: cached
   code refills its line from pc's word on, uncached code leaves the tags. */
PSX_TIMING_FAST uint32_t psx_icache_fill(uint32_t pc)
{
    if (pc > 0x9FFFFFFFu)
        return 4;
    const uint32_t w = (pc >> 2) & 3u, base = pc & ~0xFu;
    uint32_t* line = &g_psx_icache_tv[(pc >> 2) & 0x3FCu];
    for (uint32_t k = 0; k < 4; k++)
        line[k] = base + k_psx_icache_refill_tags[w][k];
    return 7 - w;
}

/* The tags the refills of n whole lines leave, from the line start pc on:
   every word of each cached line valid (psx_icache_fill from word 0),
   uncached lines untouched. */
PSX_TIMING_FAST void psx_icache_fill_lines(uint32_t pc, uint32_t n)
{
#if defined(__GNUC__) || defined(__clang__)
    /* a line's four tags as one 16-byte store */
    typedef uint32_t psx_icache_line_t __attribute__((vector_size(16)));
    psx_icache_line_t tags = {pc, pc + 4u, pc + 8u, pc + 12u};
    for (; n && pc <= 0x9FFFFFFFu; n--, pc += 16u) {
        memcpy(&g_psx_icache_tv[(pc >> 2) & 0x3FCu], &tags, sizeof tags);
        tags += 16u;
    }
#else
    for (; n && pc <= 0x9FFFFFFFu; n--, pc += 16u) {
        uint32_t* line = &g_psx_icache_tv[(pc >> 2) & 0x3FCu];
        line[0] = pc;
        line[1] = pc + 4u;
        line[2] = pc + 8u;
        line[3] = pc + 12u;
    }
#endif
}

/* Whether a miss may take the inline refill: the model on outside a
   replay, unscaled time, nothing attached, plain stepping. */
PSX_TIMING_FAST int psx_icache_rules_plain(void)
{
    return ((g_psx_gcs_recip_q16 ^ 0x10000u) | g_event_step_conservative | (uint32_t)g_ls_replay_active |
            ((uint32_t)g_psx_icache_active ^ 1u)) == 0 &&
           g_psx_cyc_local_acc == 0;
}

/* The inline refill of a fetch at pc known to miss (psx_icache_rules_plain
   held): the consumed entry emptied, the line refilled, the batch and the
   refill into the clock. 0: nothing done, as folding the batch in would
   service the devices first (psx_icache_fetch_miss takes it); 1: done;
   2: done, and the devices are due a service now. quiet: no device
   service is running (the body's clock bit says so). */
PSX_TIMING_FAST int psx_icache_refill_clock(CPUState* ctx, uint32_t pc, int quiet)
{
    const uint32_t b = g_psx_cyc_batch;
    const uint64_t t = psx_cycle_count + b;
    const int serviced = !quiet && psx_in_device_service;
    if (!serviced && t >= psx_next_service_cycle)
        return 0;
    ctx->load_stall[ctx->load_stall_slot] = 0;
    ctx->load_stall_slot = 0;
    const uint32_t cost = psx_icache_fill(pc);
    if (b) {
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
    }
    psx_cycle_count = t + cost;
    return !serviced && psx_cycle_count >= psx_next_service_cycle ? 2 : 1;
}

/* A fetch at pc known to miss, when the inline refill may take it. 0:
   nothing done, psx_icache_fetch_miss takes it. */
PSX_TIMING_FAST int psx_icache_refill_plain(CPUState* ctx, uint32_t pc)
{
    if (!psx_icache_rules_plain())
        return 0;
    const int r = psx_icache_refill_clock(ctx, pc, 0);
    if (r == 2)
        psx_devices_service_to_now();
    return r != 0;
}

/* A fetch at pc known to miss (the hit test done): inline in the plain case. */
PSX_TIMING_FAST void psx_icache_miss(CPUState* ctx, uint32_t pc)
{
    if (!psx_icache_refill_plain(ctx, pc))
        psx_icache_fetch_miss(ctx, pc);
}

/* The devices' service a block's first refill made due, out of line. */
PSX_TIMING_SLOW void psx_icache_service_due(void) { psx_devices_service_to_now(); }

/* A block's first fetch in a function body, known to miss: with the body's
   clock bit (everything psx_icache_rules_plain asks but the model's switch)
   and the model on, the inline refill, and the devices' service when it
   made them due (the body's epoch test then clears its word). 0: nothing
   done, the fetch goes through the model. */
PSX_TIMING_FAST int psx_icache_miss_at(CPUState* ctx, uint32_t pc, uint32_t body)
{
    if (__builtin_expect(((body & PSX_BODY_CLOCK) == 0) | (g_psx_icache_active != 1), 0))
        return 0;
    const int r = psx_icache_refill_clock(ctx, pc, 1);
    if (__builtin_expect(r == 2, 0))
        psx_icache_service_due();
    return r != 0;
}

/* A block's first fetch in a function body known to miss, out of line, one
   copy per file, so that the body keeps only its hit test inline: the
   inline refill, else the model's fetch; the body's word back, 0 once the
   devices were serviced (the service epoch moved from epoch). */
PSX_TIMING_SLOW uint32_t psx_icache_miss_body_call(CPUState* ctx, uint32_t pc, uint32_t body, uint32_t epoch,
                                                   int refilled)
{
    if (refilled)
        psx_icache_service_due();
    else
        psx_icache_fetch(ctx, pc);
    return epoch != g_psx_service_epoch ? 0u : body;
}

PSX_TIMING_CALL uint32_t psx_icache_miss_body(CPUState* ctx, uint32_t pc, uint32_t body, uint32_t epoch)
{
    /* psx_icache_miss_at, its calls out (the model's fetch, the service
       the refill made due) apart so that the usual path needs no frame */
    int r = 0;
    if (__builtin_expect(((body & PSX_BODY_CLOCK) != 0) & (g_psx_icache_active == 1), 1)) {
        r = psx_icache_refill_clock(ctx, pc, 1);
        if (__builtin_expect(r == 1, 1))
            return epoch != g_psx_service_epoch ? 0u : body;
    }
    return psx_icache_miss_body_call(ctx, pc, body, epoch, r == 2);
}

/* Whether fetches go through the model (deciding the switch the first time). */
PSX_TIMING_FAST int psx_icache_on(void)
{
    return g_psx_icache_active > 0 || (g_psx_icache_active < 0 && psx_icache_enabled() != 0);
}

/* A run from the plain state (psx_cyc_run_plain held) with a fetch that
   misses. With entry 0 empty every step still charges one cycle after a
   miss (which makes entry 0 the consumed one), so only the misses need a
   call: each is taken where the steps take it, the steps before it in the
   batch it folds into the clock. The steps only empty entries (and set the
   none entry as each commit would), which no miss reads, so the registers
   they touch are emptied once. Should a miss leave the clock in a state
   the batch may not take (the devices it serviced), what the steps before
   it left is committed and the events after it run one by one. */
PSX_TIMING_CALL void psx_cyc_run_misses(CPUState* ctx, const PsxCycEvent* ev, uint32_t count)
{
    if (ctx->load_stall[0] != 0) {
        psx_cyc_run_events(ctx, ev, count);
        return;
    }
    uint32_t steps = 0, seen = 0, taken = 0, from = 0;
    for (uint32_t i = 0; i < count; i++) {
        if (ev[i].fetch != 1) {
            steps++;
            seen |= ev[i].value;
            continue;
        }
        if (psx_icache_hit(ev[i].value))
            continue;
        /* before the first miss the batch is as the plain test saw it */
        if (from != 0 && !psx_cyc_run_clock_plain(steps))
            goto replay;
        g_psx_cyc_batch += steps;
        psx_icache_miss(ctx, ev[i].value);
        steps = 0;
        taken = seen;
        from = i + 1;
    }
    if (!psx_cyc_run_clock_plain(steps))
        goto replay;
    psx_cyc_run_commit(ctx, steps, seen);
    return;
replay:
    psx_cyc_run_commit(ctx, 0, taken);
    psx_cyc_run_events(ctx, ev + from, count - from);
}

/* psx_cyc_run_misses' common case as one computation, for a run from the
   plain state whose fetches are the n lines from pc on (fetch j at
   pc + 16 j, after before + 4 j of its steps): the model's plain rules,
   entry 0 empty and no device service due before the last refill ends.
   Each miss folds the steps before it into the clock and adds its refill.
   Done, it leaves the batch at what the steps after the last miss make
   less the run's steps, so that the plain commit that follows (the run's
   steps into the batch, the touched entries emptied) completes it; the
   consumed entry (empty, as the plain state has it) moves to entry 0.
   Asked only where the plain test held with the body's clock bit
   (psx_cyc_run_plain_at), which holds the model's plain rules but its
   switch. 0: nothing done. */
PSX_TIMING_CALL int psx_cyc_run_lines(CPUState* ctx, uint32_t pc, uint32_t n, uint32_t before)
{
    if (((uint32_t)ctx->load_stall[0] | (uint32_t)(g_psx_icache_active ^ 1) | (n > 32u)) != 0)
        return 0;
    const uint32_t b = g_psx_cyc_batch;
    uint64_t t = psx_cycle_count + b;
    uint32_t missed = 0, at = 0, folded = b;
    for (uint32_t j = 0; j < n; j++) {
        const uint32_t f = pc + 16u * j, k = before + 4u * j;
        if (psx_icache_hit(f))
            continue;
        folded |= k - at; /* the batch each miss folds: nonzero empties the limit */
        t += (k - at) + (f > 0x9FFFFFFFu ? 4u : 7u - ((f >> 2) & 3u));
        at = k;
        missed |= 1u << j;
    }
    if (!missed || t >= psx_next_service_cycle)
        return 0;
    for (uint32_t m = missed; m; m &= m - 1)
        psx_icache_fill(pc + 16u * (uint32_t)__builtin_ctz(m));
    psx_cycle_count = t;
    if (folded)
        g_psx_cyc_batch_limit = 0;
    g_psx_cyc_batch = 0u - at;
    ctx->load_stall_slot = 0;
    return 1;
}

/* psx_cyc_run_lines for a run with one line, the line at pc after before
   of its steps, known to miss (its tag test failed). */
PSX_TIMING_CALL int psx_cyc_run_line(CPUState* ctx, uint32_t pc, uint32_t before)
{
    if (((uint32_t)ctx->load_stall[0] | (uint32_t)(g_psx_icache_active ^ 1)) != 0)
        return 0;
    const uint32_t b = g_psx_cyc_batch;
    const uint64_t t = psx_cycle_count + b + before + (pc > 0x9FFFFFFFu ? 4u : 7u - ((pc >> 2) & 3u));
    if (t >= psx_next_service_cycle)
        return 0;
    psx_icache_fill(pc);
    psx_cycle_count = t;
    if (b | before)
        g_psx_cyc_batch_limit = 0;
    g_psx_cyc_batch = 0u - before;
    ctx->load_stall_slot = 0;
    return 1;
}

/* Runs that miss the cache, from any start. A miss only empties the
   consumed entry and makes entry 0 the consumed one, so from a miss on the
   run's timing is known again from what the code says (the load just
   before it pending with its 5 free cycles, or none) and the entries read
   before they are written. The generator works out each stretch of a run:
   from a start state it knows or from just after a miss, to a later fetch
   or to the run's end. A miss commits the stretch before it and is taken
   where the steps take it; the run goes on from the state it leaves. A
   stretch not worked out, or whose state test fails, replays its events.

   A stretch's outcome, as bytes: the cycles (2, low first); flags (1: the
   slot is set, 2: the pending delay becomes 5, 4: it ends at the run's last
   fetch and no access follows, so a miss there may take the stretch from
   the miss to the run's end at once, 8: the outcome of the stretch with a
   miss at the fetch it ends at follows, see psx_cyc_walk_miss); slot;
   last_load_reg;
   pending_load_reg; the pending load and delay the stretch assumes at its
   start (0xFF: any); the entries 0-31 it empties (4, a bit set, low
   first); n and n entries that must be empty; m and m pairs (entry, value
   other than 0; value 0xFF: the pending delay as it was). */
/* The walk's state, one word so it stays in a register: bits 0-7 the
   stretch ctx is in (0 and 1 the start states, 2 + i just after a miss at
   fetch i; PSX_CYC_WALK_LOST: unknown, PSX_CYC_WALK_NONE: unknown and the
   run's accesses may not be timed by stretches), bits 8-23 the events
   timed into ctx, bits 24-31 the fetches 0-7 found to miss and left for
   the run's end (psx_cyc_walk_defer; only in a start state). The stretch
   table is [from * (fetches + 1) + to], null where not worked out; to i:
   before fetch i, to fetches: the run's end; no table: every stretch
   replays. A run's table may hold two cells more, the whole run with every
   fetch missing from start state 0 and 1 (psx_cyc_walk_all).
   PSX_CYC_WALK_DONE: the whole run is timed into ctx (nothing may time it
   after). */
#define PSX_CYC_WALK_DONE 0xFDu
#define PSX_CYC_WALK_LOST 0xFEu
#define PSX_CYC_WALK_NONE 0xFFu
#define PSX_CYC_WALK_MISSED 24u

PSX_TIMING_FAST uint32_t psx_cyc_walk_from(uint32_t w) { return w & 0xFFu; }
PSX_TIMING_FAST int psx_cyc_walk_known(uint32_t w) { return (w & 0xFFu) < PSX_CYC_WALK_DONE; }
PSX_TIMING_FAST uint32_t psx_cyc_walk_done(uint32_t w) { return (w >> 8) & 0xFFFFu; }

/* A stretch's outcome, applied. */
PSX_TIMING_FAST void psx_cyc_seg_commit(CPUState* ctx, const uint8_t* s)
{
    uint8_t* st = ctx->load_stall;
    const uint8_t delay = (uint8_t)ctx->pending_load_delay;
    g_psx_cyc_batch += (uint32_t)s[0] | (uint32_t)s[1] << 8;
    uint32_t zero = (uint32_t)s[8] | (uint32_t)s[9] << 8 | (uint32_t)s[10] << 16 | (uint32_t)s[11] << 24;
    while (zero) {
        st[__builtin_ctz(zero)] = 0;
        zero &= zero - 1;
    }
    const uint8_t* p = s + 13 + s[12];
    for (uint32_t m = *p++; m; m--, p += 2)
        st[p[0]] = p[1] == 0xFFu ? delay : p[1];
    if (s[2] & 1u)
        ctx->load_stall_slot = s[3];
    ctx->last_load_reg = s[4];
    ctx->pending_load_reg = s[5];
    if (s[2] & 2u)
        ctx->pending_load_delay = 5;
}

/* Whether the load-delay state is the one a stretch was worked out from:
   the pending load and delay it assumes, the entries it reads empty. */
PSX_TIMING_FAST int psx_cyc_seg_state(const CPUState* ctx, const uint8_t* s)
{
    const uint8_t* st = ctx->load_stall;
    if ((s[6] != 0xFFu && ctx->pending_load_reg != s[6]) || (s[7] != 0xFFu && ctx->pending_load_delay != s[7]))
        return 0;
    const uint8_t* p = s + 13;
    for (uint32_t n = s[12]; n; n--, p++)
        if (st[*p])
            return 0;
    return 1;
}

/* Whether the state is the one a stretch was worked out from. */
PSX_TIMING_FAST int psx_cyc_seg_test(const CPUState* ctx, const uint8_t* s)
{
    return psx_cyc_run_clock_plain((uint32_t)s[0] | (uint32_t)s[1] << 8) && psx_cyc_seg_state(ctx, s);
}

/* A stretch's outcome when the state is the one it was worked out from. */
PSX_TIMING_FAST int psx_cyc_seg_apply(CPUState* ctx, const uint8_t* s)
{
    if (!s || !psx_cyc_seg_test(ctx, s))
        return 0;
    psx_cyc_seg_commit(ctx, s);
    return 1;
}

/* What follows a stretch's bytes (flag 8). */
PSX_TIMING_FAST const uint8_t* psx_cyc_seg_end(const uint8_t* s)
{
    const uint8_t* p = s + 13 + s[12];
    return p + 1 + 2u * p[0];
}

/* Eight bytes of a table or of the load-delay entries as one word. */
PSX_TIMING_FAST uint64_t psx_cyc_ld64(const uint8_t* p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

/* The stretch from the walk's state (row from) to fetch pc, a miss there
   and, with the outcome's flag 4 (pc the run's last fetch with no access
   after it), the rest of the run, as one outcome: what the stretch, the
   inline refill and the stretch from the miss to the run's end leave one
   after the other. Its bytes: the cycles before the miss and after it (2
   each, low first; none after without flag 4); flags (1: the pending
   delay becomes 5, 2: the none entry is set, 4: the rest of the run);
   the none entry's value (0xFF: the pending delay as it was); slot;
   last_load_reg; pending_load_reg; 32 bytes of entries 0-31 kept (0xFF)
   or set (0), 32 of the values set, 32 of entries that must be empty
   (0xFF). The pending load a row after a miss assumes needs no test: the
   run's events before the miss leave it (the last load before, else none
   after a step). Taken only where the steps would take the refill inline
   without a device service (the model's plain rules held by the caller;
   clock: the body's clock bit, which holds all of them but the model's
   switch and the batch's own sum). 0: nothing done. The outcome but for
   the tags: cost the cycles the refills take; test: whether the batch's
   room for the cycles before the miss is tested. */
#ifdef __cplusplus
static_assert(offsetof(CPUState, load_stall_slot) == offsetof(CPUState, load_stall) + 33 &&
                  offsetof(CPUState, last_load_reg) == offsetof(CPUState, load_stall) + 34 &&
                  offsetof(CPUState, pending_load_reg) == offsetof(CPUState, load_stall) + 35,
              "the none entry, slot, last and pending load fields follow each other");
#endif
PSX_TIMING_FAST int psx_cyc_miss_outcome(CPUState* ctx, const uint8_t* c, uint32_t cost, int test, int clock)
{
    const uint32_t pre = (uint32_t)c[0] | (uint32_t)c[1] << 8, post = (uint32_t)c[2] | (uint32_t)c[3] << 8;
    if (test && !(clock ? g_psx_cyc_batch + pre >= g_psx_cyc_batch : psx_cyc_run_clock_plain(pre)))
        return 0;
    /* entries 0-31 as four words */
    uint8_t* st = ctx->load_stall;
    const uint64_t s0 = psx_cyc_ld64(st), s1 = psx_cyc_ld64(st + 8), s2 = psx_cyc_ld64(st + 16),
                   s3 = psx_cyc_ld64(st + 24);
    if (((s0 & psx_cyc_ld64(c + 73)) | (s1 & psx_cyc_ld64(c + 81)) | (s2 & psx_cyc_ld64(c + 89)) |
         (s3 & psx_cyc_ld64(c + 97))) != 0)
        return 0;
    const uint32_t b = g_psx_cyc_batch + pre;
    const uint64_t t = psx_cycle_count + b;
    if ((clock || !psx_in_device_service) && t + cost >= psx_next_service_cycle)
        return 0;
    const uint64_t w0 = (s0 & psx_cyc_ld64(c + 9)) | psx_cyc_ld64(c + 41),
                   w1 = (s1 & psx_cyc_ld64(c + 17)) | psx_cyc_ld64(c + 49),
                   w2 = (s2 & psx_cyc_ld64(c + 25)) | psx_cyc_ld64(c + 57),
                   w3 = (s3 & psx_cyc_ld64(c + 33)) | psx_cyc_ld64(c + 65);
    memcpy(st, &w0, 8);
    memcpy(st + 8, &w1, 8);
    memcpy(st + 16, &w2, 8);
    memcpy(st + 24, &w3, 8);
    /* the none entry, the slot, last_load_reg and pending_load_reg lie one
       after the other (the record's fixed layout), as c[5..8] do: one store */
    uint8_t* tail = (uint8_t*)ctx + offsetof(CPUState, load_stall) + PSX_CPU_NO_LOAD_REG;
    uint32_t v;
    memcpy(&v, c + 5, 4);
    const uint32_t none = !(c[4] & 2u) ? tail[0] : c[5] == 0xFFu ? (uint8_t)ctx->pending_load_delay : c[5];
    v = (v & ~0xFFu) | none;
    memcpy(tail, &v, 4);
    if (c[4] & 1u)
        ctx->pending_load_delay = 5;
    if (b)
        g_psx_cyc_batch_limit = 0;
    psx_cycle_count = t + cost;
    g_psx_cyc_batch = post;
    return 1;
}

PSX_TIMING_FAST int psx_cyc_walk_miss(CPUState* ctx, const uint8_t* c, uint32_t pc, uint32_t from, int clock)
{
    /* a start state's stretch needs no test (psx_cyc_walk_apply) */
    if (!psx_cyc_miss_outcome(ctx, c, pc > 0x9FFFFFFFu ? 4u : 7u - ((pc >> 2) & 3u), from >= 2, clock))
        return 0;
    psx_icache_fill(pc);
    return 1;
}

/* The whole run from a start state with every fetch missing, as one
   outcome: psx_cyc_walk_miss's bytes (the cycles before the last miss and
   after it, the entries after the run), then the number of lines n and
   the first one's address (4 bytes, low first): the fetches are the
   starts of the n lines from there on, each refill 7 cycles. Its cycles
   may pass the run's own (the free cycles each miss takes), so the batch's
   room is tested. */
PSX_TIMING_FAST int psx_cyc_walk_all(CPUState* ctx, const uint8_t* c)
{
    const uint32_t n = c[105], pc = (uint32_t)c[106] | (uint32_t)c[107] << 8 | (uint32_t)c[108] << 16 |
                                    (uint32_t)c[109] << 24;
    if (!psx_cyc_miss_outcome(ctx, c, 7u * n, 1, 1))
        return 0;
    psx_icache_fill_lines(pc, n);
    return 1;
}

/* Whether stores go to the cache's tags (the status register isolates it). */
PSX_TIMING_FAST int psx_cache_isolated(void) { return g_memory_sr_ptr != 0 && (*g_memory_sr_ptr & 0x10000u) != 0; }

/* After a store, at pc the next word of the store's line: 1 where pc or a
   later word of its line would miss now. Only a store with the cache
   isolated writes tags (of the line it runs in too), and uncached fetches
   read none. */
PSX_TIMING_FAST int psx_icache_line_gone(uint32_t pc)
{
    if (!psx_cache_isolated() || pc >= 0xA0000000u || !psx_icache_enabled())
        return 0;
    for (;; pc += 4) {
        if (!psx_icache_hit(pc))
            return 1;
        if ((pc & 15u) == 12u)
            return 0;
    }
}

/* The events before e timed into ctx one by one (an access leaves the run). */
PSX_TIMING_CALL uint32_t psx_cyc_walk_sync(CPUState* ctx, const PsxCycEvent* ev, uint32_t e, uint32_t w)
{
    const uint32_t done = psx_cyc_walk_done(w);
    psx_cyc_run_events(ctx, ev + done, e - done);
    return (psx_cyc_walk_from(w) == PSX_CYC_WALK_NONE ? PSX_CYC_WALK_NONE : PSX_CYC_WALK_LOST) | e << 8;
}

/* A stretch from a start state (0 or 1) needs no test: the run's start
   test covered the whole run, of which the stretch is a prefix, and nothing
   touched the timing since (an access that does leaves the state lost). */
PSX_TIMING_FAST int psx_cyc_walk_apply(CPUState* ctx, const uint8_t* const* seg, uint32_t fetches, uint32_t from,
                                       uint32_t to)
{
    const uint8_t* s = seg ? seg[from * (fetches + 1) + to] : 0;
    if (!s)
        return 0;
    if (from < 2) {
        psx_cyc_seg_commit(ctx, s);
        return 1;
    }
    return psx_cyc_seg_apply(ctx, s);
}

/* Fetch j of the run, its event e, when it may miss: every case. */
PSX_TIMING_SLOW uint32_t psx_cyc_walk_fetch_any(CPUState* ctx, const PsxCycEvent* ev, const uint8_t* const* seg,
                                                uint32_t fetches, uint32_t j, uint32_t e, uint32_t w)
{
    const uint32_t pc = ev[e].value, from = psx_cyc_walk_from(w), done = psx_cyc_walk_done(w);
    if (psx_icache_hit(pc) || !psx_icache_on())
        return w;
    if (!psx_cyc_walk_known(w) || !psx_cyc_walk_apply(ctx, seg, fetches, from, j))
        psx_cyc_run_events(ctx, ev + done, e - done);
    psx_icache_miss(ctx, pc);
    /* the state after the miss is known only while the steps after it go
       into the batch: else an access after it must time them first */
    return (from == PSX_CYC_WALK_NONE                              ? PSX_CYC_WALK_NONE
            : j + 2 < PSX_CYC_WALK_DONE && psx_cyc_run_clock_static() ? j + 2
                                                                   : PSX_CYC_WALK_LOST) |
           (e + 1) << 8;
}

/* The ends of the common case below that call out, so that it makes no
   call of its own: the model's full rules for the refill, or the devices'
   service the refill made due; then the walk's next state. */
PSX_TIMING_SLOW uint32_t psx_cyc_walk_refill_any(CPUState* ctx, uint32_t pc, uint32_t next)
{
    psx_icache_fetch_miss(ctx, pc);
    return next;
}

PSX_TIMING_SLOW uint32_t psx_cyc_walk_service(uint32_t next)
{
    psx_devices_service_to_now();
    return next;
}

/* Fetch j of the run, its event e, known to miss (the hit test done),
   past the outcome at once below: a miss from a known state whose
   stretch is worked out and applies, the refill inline. */
PSX_TIMING_CALL uint32_t psx_cyc_walk_fetch_on(CPUState* ctx, const PsxCycEvent* ev, const uint8_t* const* seg,
                                               uint32_t fetches, uint32_t j, uint32_t e, uint32_t w)
{
    const uint32_t pc = ev[e].value, from = psx_cyc_walk_from(w);
    const uint8_t* s = psx_cyc_walk_known(w) && seg ? seg[from * (fetches + 1) + j] : 0;
    if (!s || !psx_icache_rules_plain() || (from >= 2 && !psx_cyc_seg_test(ctx, s)))
        return psx_cyc_walk_fetch_any(ctx, ev, seg, fetches, j, e, w);
    const uint32_t next = (j + 2 < PSX_CYC_WALK_DONE ? j + 2 : PSX_CYC_WALK_LOST) | (e + 1) << 8;
    psx_cyc_seg_commit(ctx, s);
    const int r = psx_icache_refill_clock(ctx, pc, 0);
    if (__builtin_expect(r == 1, 1)) {
        /* the last fetch with no access after it: the rest of the run at
           once. The refill left the batch empty, and the rest of the plain
           clock held where the stretch before it was tested (or the run's
           start test), with no service since: only the load-delay state is
           left to test. */
        const uint8_t* t = s[2] & 4u && j + 2 < PSX_CYC_WALK_DONE ? seg[(j + 2) * (fetches + 1) + fetches] : 0;
        if (t && psx_cyc_seg_state(ctx, t)) {
            psx_cyc_seg_commit(ctx, t);
            return PSX_CYC_WALK_DONE;
        }
        return next;
    }
    return r ? psx_cyc_walk_service(next) : psx_cyc_walk_refill_any(ctx, pc, next);
}

/* Fetch j of the run, its event e, known to miss (the hit test done);
   body: the function body's word (0: not known). First the stretch with
   the miss as one outcome, on its own so that it needs little of a frame;
   else psx_cyc_walk_fetch_on. */
PSX_TIMING_CALL uint32_t psx_cyc_walk_fetch(CPUState* ctx, const PsxCycEvent* ev, const uint8_t* const* seg,
                                            uint32_t fetches, uint32_t j, uint32_t e, uint32_t w, uint32_t body)
{
    const uint32_t from = psx_cyc_walk_from(w);
    const uint8_t* s = psx_cyc_walk_known(w) && seg ? seg[from * (fetches + 1) + j] : 0;
    const int clock = (body & PSX_BODY_CLOCK) != 0;
    if (s && (s[2] & 8u) && (clock ? g_psx_icache_active == 1 : psx_icache_rules_plain())) {
        const uint8_t* c = psx_cyc_seg_end(s);
        if (psx_cyc_walk_miss(ctx, c, ev[e].value, from, clock))
            return c[4] & 4u ? PSX_CYC_WALK_DONE
                             : (j + 2 < PSX_CYC_WALK_DONE ? j + 2 : PSX_CYC_WALK_LOST) | (e + 1) << 8;
    }
    return psx_cyc_walk_fetch_on(ctx, ev, seg, fetches, j, e, w);
}

/* The run's end when it did not stay in its start state. */
PSX_TIMING_CALL void psx_cyc_walk_end(CPUState* ctx, const PsxCycEvent* ev, const uint8_t* const* seg,
                                      uint32_t count, uint32_t fetches, uint32_t w)
{
    const uint32_t from = psx_cyc_walk_from(w), done = psx_cyc_walk_done(w);
    if (from == PSX_CYC_WALK_DONE || (psx_cyc_walk_known(w) && psx_cyc_walk_apply(ctx, seg, fetches, from, fetches)))
        return;
    psx_cyc_run_events(ctx, ev + done, count - done);
}

/* A fetch of a run with accesses found to miss (the hit test done): left
   for the run's end, where its misses are timed together, when nothing
   before then may look at the timing or the tags. That holds from a start
   state (nothing timed yet, the clock plain), with stores that only land
   or take the plain bus (no cache isolation: the body's store bit), and
   the model on, when no refill the run may make can bring a device service
   due: bound is the most the run's events may charge. Once one miss is
   left, translated code leaves the rest of the run's misses itself (bits
   24-31 are set only in a start state). An access that leaves main RAM
   times the events before it one by one (psx_cyc_walk_sync), these misses
   in their place. */
PSX_TIMING_FAST int psx_cyc_walk_defer(uint32_t w, uint32_t body, uint32_t bound)
{
    return (w & 0xFFu) < 2u && (body & PSX_BODY_STORE) != 0 && g_psx_icache_active == 1 &&
           psx_cycle_count + g_psx_cyc_batch + bound < psx_next_service_cycle;
}

/* Fetch j of a run with accesses, its event e, known to miss, no miss of
   the run left yet, taken here: psx_cyc_walk_fetch_left's other end, with
   its arguments as they come so that it is a jump. */
PSX_TIMING_SLOW uint32_t psx_cyc_walk_fetch_here(CPUState* ctx, const PsxCycEvent* ev, const uint8_t* const* seg,
                                                 uint32_t w, uint32_t body, uint32_t at)
{
    return psx_cyc_walk_fetch(ctx, ev, seg, at & 15u, (uint32_t)__builtin_ctz(at >> PSX_CYC_WALK_MISSED),
                              (at >> 4) & 0xFFu, w, body);
}

/* Fetch j of a run with accesses, its event e, known to miss, no miss of
   the run left yet: left for the run's end, else taken here. at: the
   run's fetches (bits 0-3), e (4-11), bound (12-23) and fetch j's left
   bit (1 << (24 + j)) in one word, so that the call passes everything in
   registers. */
PSX_TIMING_CALL uint32_t psx_cyc_walk_fetch_left(CPUState* ctx, const PsxCycEvent* ev, const uint8_t* const* seg,
                                                 uint32_t w, uint32_t body, uint32_t at)
{
    if (psx_cyc_walk_defer(w, body, (at >> 12) & 0xFFFu))
        return w | (at & 0xFF000000u);
    return psx_cyc_walk_fetch_here(ctx, ev, seg, w, body, at);
}

/* The end of a run with accesses that is not in its start state: its
   misses left for the end, the whole run at once where every fetch missed
   and that cell is worked out, else miss by miss from the start state
   through the stretches (psx_cyc_walk_miss, then the stretch to the end);
   what cannot be taken so replays from the last miss taken. */
PSX_TIMING_CALL void psx_cyc_walk_close_any(CPUState* ctx, const PsxCycEvent* ev, const uint8_t* const* seg,
                                            uint32_t count, uint32_t fetches, uint32_t w)
{
    uint32_t m = w >> PSX_CYC_WALK_MISSED, from = psx_cyc_walk_from(w), done = psx_cyc_walk_done(w);
    if (m == 0) {
        if (from == PSX_CYC_WALK_DONE ||
            (psx_cyc_walk_known(w) && psx_cyc_walk_apply(ctx, seg, fetches, from, fetches)))
            return;
        psx_cyc_run_events(ctx, ev + done, count - done);
        return;
    }
    const uint8_t* all = seg[(2 + fetches) * (fetches + 1) + from];
    if (m == (1u << fetches) - 1u && all && psx_cyc_walk_all(ctx, all))
        return;
    for (uint32_t e = 0, j = 0; m != 0 && e < count; e++) {
        if (ev[e].fetch != 1)
            continue;
        if (m >> j & 1u) {
            const uint8_t* s = seg[from * (fetches + 1) + j];
            const uint8_t* c = s && (s[2] & 8u) ? psx_cyc_seg_end(s) : 0;
            if (!c || !psx_cyc_walk_miss(ctx, c, ev[e].value, from, 1))
                break;
            m &= ~(1u << j);
            done = e + 1;
            if (c[4] & 4u)
                return;
            from = j + 2;
        }
        j++;
    }
    if (m == 0 && psx_cyc_walk_apply(ctx, seg, fetches, from, fetches))
        return;
    psx_cyc_run_events(ctx, ev + done, count - done);
}

/* psx_cyc_walk_close with its usual outcome, every line of the run missed
   from a start state (left bits only ever are), tried first on its own so
   that it needs no frame; psx_cyc_walk_close_any for everything else,
   which tries it again (it changes nothing when it fails). */
PSX_TIMING_CALL void psx_cyc_walk_close(CPUState* ctx, const PsxCycEvent* ev, const uint8_t* const* seg,
                                        uint32_t count, uint32_t fetches, uint32_t w)
{
    if ((w >> PSX_CYC_WALK_MISSED) == (1u << fetches) - 1u) {
        const uint8_t* all = seg[(2 + fetches) * (fetches + 1) + psx_cyc_walk_from(w)];
        if (all && psx_cyc_walk_all(ctx, all))
            return;
    }
    psx_cyc_walk_close_any(ctx, ev, seg, count, fetches, w);
}

/* A run of register instructions that starts where the plain commit cannot
   take it, or misses the cache: its fetches in order, then its end. */
PSX_TIMING_CALL void psx_cyc_run_walk(CPUState* ctx, const PsxCycEvent* ev, uint32_t count,
                                      const uint8_t* const* seg, uint32_t fetches, uint32_t from)
{
    uint32_t w = from;
    for (uint32_t e = 0, j = 0; e < count; e++)
        if (ev[e].fetch == 1) {
            if (!psx_icache_hit(ev[e].value))
                w = psx_cyc_walk_fetch(ctx, ev, seg, fetches, j, e, w, 0);
            j++;
        }
    psx_cyc_walk_end(ctx, ev, seg, count, fetches, w);
}

/* Runs that also hold RAM loads and stores. Their accesses run first and
   the run is timed where it ends, so nothing may look at the timing state
   or the clock in between: the state the generator worked the run out
   from (as for a plain run, and the load-delay model on), no lock-step or
   data-shard hooks, nothing to flush at a store, no cache isolation (a
   store there changes the tags the run's fetches test, which a replay at
   the end would test again). An access that leaves
   main RAM (or any access when the state is not plain) first times the
   events before it one by one and then runs as usual. A load's own
   event is timed by its call there, never replayed. */
PSX_TIMING_FAST int psx_cyc_mem_run_ok(void)
{
    if (__builtin_expect(g_psx_load_delay < 0, 0)) /* before the first load */
        psx_load_delay_enabled();
    return ((uint32_t)(g_psx_load_delay ^ 1) | (uint32_t)g_ls_mode | (uint32_t)g_ds_recording) == 0 &&
           g_overlay_flush_pending_cycles == 0 && !psx_cache_isolated();
}

/* Translated code's loads of an address psx_body_ram passed, ram the
   body's PSX_BODY_RAM_BASE. */
PSX_TIMING_FAST uint32_t psx_ram_ld32(const uint8_t* ram, uint32_t address)
{
    uint32_t v;
    memcpy(&v, ram + (address & PSX_RAM_LOW_MASK), 4);
    return v;
}

PSX_TIMING_FAST uint16_t psx_ram_ld16(const uint8_t* ram, uint32_t address)
{
    uint16_t v;
    memcpy(&v, ram + (address & PSX_RAM_LOW_MASK), 2);
    return v;
}

PSX_TIMING_FAST uint8_t psx_ram_ld8(const uint8_t* ram, uint32_t address) { return ram[address & PSX_RAM_LOW_MASK]; }

/* Folds the attached accumulator and the batch into the clock: every case. */
PSX_TIMING_SLOW void psx_cyc_batch_flush_slow(void)
{
    uint32_t* acc = g_psx_cyc_local_acc;
    if (acc && *acc) {
        const uint32_t v = *acc;
        *acc = 0;
        g_psx_cyc_local_acc = 0;
        psx_advance_cycles(v);
        g_psx_cyc_local_acc = acc;
    }
    const uint32_t b = g_psx_cyc_batch;
    if (b) {
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
        if (g_event_step_conservative || g_ls_replay_active) {
            psx_advance_cycles_slow(b);
        } else {
            psx_cycle_count += b;
            if (!psx_in_device_service && psx_cycle_count >= psx_next_service_cycle)
                psx_devices_service_to_now();
        }
    }
}

/* Folds the attached accumulator and the batch into the clock. Inline:
   nothing attached and plain stepping, the batch straight into the clock. */
PSX_TIMING_FAST void psx_cyc_batch_flush(void)
{
    if (__builtin_expect((g_psx_cyc_local_acc == 0) & ((g_event_step_conservative | (uint32_t)g_ls_replay_active) == 0),
                         1)) {
        const uint32_t b = g_psx_cyc_batch;
        if (b) {
            g_psx_cyc_batch = 0;
            g_psx_cyc_batch_limit = 0;
            psx_cycle_count += b;
            if (!psx_in_device_service && psx_cycle_count >= psx_next_service_cycle)
                psx_devices_service_to_now();
        }
        return;
    }
    psx_cyc_batch_flush_slow();
}

/* psx_cyc_batch_flush at a branch of a function body: with the body's
   clock bit the batch goes straight into the clock. Returns the body's
   word, 0 once the devices were serviced (or the flush took its full
   path), as anything may have changed then. */
PSX_TIMING_FAST uint32_t psx_cyc_body_flush(uint32_t body)
{
    if (__builtin_expect((body & PSX_BODY_CLOCK) != 0, 1)) {
        const uint32_t b = g_psx_cyc_batch;
        if (b) {
            g_psx_cyc_batch = 0;
            g_psx_cyc_batch_limit = 0;
            psx_cycle_count += b;
            if (__builtin_expect(psx_cycle_count >= psx_next_service_cycle, 0)) {
                psx_devices_service_to_now();
                return 0;
            }
        }
        return body;
    }
    psx_cyc_batch_flush();
    return 0;
}

/* The batch flush at a branch that stays inside a function body: while
   the word is all fast (the clock bit, no precise slicing) and the devices
   are not due by the batch, the batch stays out of the clock, as nothing
   the body runs before its next flush reads the clock without folding the
   batch in first; the devices then run where the flush would have run
   them. Else psx_cyc_body_flush. */
PSX_TIMING_SLOW uint32_t psx_cyc_body_due_flush(uint32_t body) { return psx_cyc_body_flush(body); }
PSX_TIMING_FAST uint32_t psx_cyc_body_due(uint32_t body)
{
    if (__builtin_expect(body == PSX_BODY_FAST && psx_cycle_count + g_psx_cyc_batch < psx_next_service_cycle, 1))
        return body;
    return psx_cyc_body_due_flush(body);
}

/* psx_cyc_step_cycle in a function body: with the body's clock bit the
   cycle goes straight into the batch, as psx_cyc_charge puts it there.
   Returns the body's word (0 after the full charge). */
PSX_TIMING_FAST uint32_t psx_cyc_step_cycle_at(CPUState* ctx, uint32_t body)
{
    uint8_t* st = ctx->load_stall;
    const uint32_t s = ctx->load_stall_slot;
    if (st[s] > 0) {
        st[s]--;
        return body;
    }
    const uint32_t b = g_psx_cyc_batch;
    if (__builtin_expect((body & PSX_BODY_CLOCK) != 0 && b + 1u > b, 1)) {
        g_psx_cyc_batch = b + 1u;
        return body;
    }
    psx_cyc_charge(1);
    return 0;
}

/* Function epilogue: the outermost translated function flushes. */
PSX_TIMING_FAST void psx_cyc_bb_defer_end(void)
{
    int32_t d = g_psx_cyc_bb_defer;
    if (d > 0)
        g_psx_cyc_bb_defer = --d;
    if (d != 0)
        return;
    psx_cyc_batch_flush();
}

/* psx_cyc_bb_defer_end where the batch is known to be in the clock with
   nothing attached (a body's exit right after its flush, the body's clock
   bit still set): the flush would do nothing, only the depth moves. */
PSX_TIMING_FAST void psx_cyc_bb_defer_leave(void)
{
    const int32_t d = g_psx_cyc_bb_defer;
    if (d > 0)
        g_psx_cyc_bb_defer = d - 1;
}

/* Multiply/divide timing of translated code: the batch goes into the clock
   (as the runtime's calls do first) and the common outcome is inline.
   The latency by the top set bit's index: at i the one for an unsigned
   operand whose top bit is i - 1. A signed operand's top bit is found in
   v ^ v << 1, one place above that of its folded value v ^ v >> 31, so one
   table serves both with a load and no branch. */
PSX_TIMING_FAST uint32_t psx_mult_latency_by_top(uint32_t i)
{
    static const uint8_t t[33] = {7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  10, 10, 10, 10, 10,
                                  10, 10, 10, 10, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14};
    return t[i];
}

PSX_TIMING_FAST uint32_t psx_mult_latency_u_fast(uint32_t operand)
{
    return psx_mult_latency_by_top((31u ^ (uint32_t)__builtin_clz(operand | 0x400u)) + 1u);
}

PSX_TIMING_FAST uint32_t psx_mult_latency_s_fast(int32_t operand)
{
    const uint32_t v = (uint32_t)operand;
    return psx_mult_latency_by_top(31u ^ (uint32_t)__builtin_clz((v ^ v << 1) | 0x800u));
}

PSX_TIMING_FAST void psx_muldiv_set_fast(CPUState* ctx, uint32_t latency)
{
    psx_cyc_batch_flush();
    ctx->muldiv_ready_cycle =
        psx_cycle_count + (__builtin_expect(g_psx_gcs_recip_q16 == 0x10000u, 1) ? latency : psx_muldiv_scaled(latency));
}

/* A result read before it is ready: the wait is charged (inline when the
   clock takes it plainly), as psx_muldiv_stall does. */
PSX_TIMING_FAST void psx_muldiv_stall_fast(CPUState* ctx)
{
    psx_cyc_batch_flush();
    const uint64_t now = psx_cycle_count, ready = ctx->muldiv_ready_cycle;
    if (now >= ready)
        return;
    if (ready == now + 1 || g_psx_cyc_batch != 0 ||
        (g_ls_replay_active | g_event_step_conservative | psx_in_device_service) != 0) {
        psx_muldiv_stall_flushed(ctx);
        return;
    }
    const uint32_t d = (uint32_t)(ready - now);
    uint8_t* slot = &ctx->load_stall[ctx->load_stall_slot];
    *slot = d >= *slot ? 0 : (uint8_t)(*slot - d);
    psx_cycle_count = now + d;
    if (psx_cycle_count >= psx_next_service_cycle)
        psx_devices_service_to_now();
}

/* The body of psx_cyc_ram_load_book; wait_now: the load's wait folded into
   the clock at once, as the bus's byte path does, where the book batches it. */
PSX_TIMING_FAST void psx_cyc_ram_load_keep(CPUState* ctx, uint32_t dest, uint32_t mask, int byte, int wait_now)
{
    if (g_psx_load_delay < 0)
        psx_load_delay_enabled();
    if (!g_psx_load_delay)
        return;
    uint8_t* st = ctx->load_stall;
    if (st[ctx->load_stall_slot] > 0)
        st[ctx->load_stall_slot]--;
    else
        psx_cyc_charge(1);
    if (byte)
        mask &= ~1u;
    if (mask == 0) {
        if (!byte)
            st[32] = 0;
    } else {
        while (mask) {
            const int r = __builtin_ctz(mask);
            st[r] = 0;
            mask &= mask - 1;
        }
    }
    const uint32_t p = ctx->pending_load_reg;
    const int same = p == dest;
    st[same ? 0 : p] = (uint8_t)ctx->pending_load_delay;
    ctx->last_load_reg = (uint8_t)(same ? 0 : p);
    ctx->pending_load_reg = PSX_CPU_NO_LOAD_REG;
    st[same ? ctx->load_stall_slot : (ctx->load_stall_slot | (p & 0x1Fu))] = 0;
    ctx->load_stall_slot = 0;
    ctx->pending_load_delay = 5;
    if (wait_now)
        psx_advance_cycles(p == PSX_CPU_NO_LOAD_REG ? 7u : 5u);
    else
        psx_cyc_charge(p == PSX_CPU_NO_LOAD_REG ? 7u : 5u);
    ctx->pending_load_reg = (uint8_t)dest;
}

/* psx_muldiv_set_fast and psx_muldiv_stall_fast in a function body: the
   flush through the body's word, which they return (0 once the clock may
   have serviced the devices: epoch is the service epoch the word was read
   in). While the word is all fast and the devices are not due, the batch
   stays out of the clock, as at a branch (psx_cyc_body_due): the ready
   cycle is the clock and the batch on, a wait goes into the batch. */
PSX_TIMING_SLOW uint32_t psx_muldiv_set_flush(CPUState* ctx, uint32_t latency, uint32_t body)
{
    body = psx_cyc_body_flush(body);
    ctx->muldiv_ready_cycle =
        psx_cycle_count + (__builtin_expect(g_psx_gcs_recip_q16 == 0x10000u, 1) ? latency : psx_muldiv_scaled(latency));
    return body;
}

PSX_TIMING_FAST uint32_t psx_muldiv_set_at(CPUState* ctx, uint32_t latency, uint32_t body)
{
    if (__builtin_expect(body == PSX_BODY_FAST, 1)) {
        const uint64_t now = psx_cycle_count + g_psx_cyc_batch;
        if (__builtin_expect(now < psx_next_service_cycle, 1)) {
            ctx->muldiv_ready_cycle = now + latency;
            return body;
        }
    }
    return psx_muldiv_set_flush(ctx, latency, body);
}

/* The stall with the batch kept: 1 when it is done. A 1-cycle wait is not
   kept (the unit's rule drops it). */
PSX_TIMING_FAST int psx_muldiv_stall_kept(CPUState* ctx, uint64_t now)
{
    const uint64_t c = psx_cycle_count, ready = ctx->muldiv_ready_cycle;
    if (now >= ready)
        return now < psx_next_service_cycle;
    if (ready == now + 1 || ready >= psx_next_service_cycle || ready - c > 0xFFFFFFFFu)
        return 0;
    uint8_t* slot = &ctx->load_stall[ctx->load_stall_slot];
    const uint32_t d = (uint32_t)(ready - now);
    *slot = d >= *slot ? 0 : (uint8_t)(*slot - d);
    g_psx_cyc_batch = (uint32_t)(ready - c);
    return 1;
}

PSX_TIMING_SLOW uint32_t psx_muldiv_stall_flush(CPUState* ctx, uint32_t body, uint32_t epoch)
{
    body = psx_cyc_body_flush(body);
    const uint64_t now = psx_cycle_count, ready = ctx->muldiv_ready_cycle;
    if (now >= ready)
        return body;
    if (ready == now + 1 || g_psx_cyc_batch != 0 || (body & PSX_BODY_CLOCK) == 0) {
        psx_muldiv_stall_flushed(ctx);
        return g_psx_service_epoch == epoch ? body : 0;
    }
    const uint32_t d = (uint32_t)(ready - now);
    uint8_t* slot = &ctx->load_stall[ctx->load_stall_slot];
    *slot = d >= *slot ? 0 : (uint8_t)(*slot - d);
    psx_cycle_count = now + d;
    if (psx_cycle_count >= psx_next_service_cycle) {
        psx_devices_service_to_now();
        return 0;
    }
    return body;
}

PSX_TIMING_FAST uint32_t psx_muldiv_stall_at(CPUState* ctx, uint32_t body, uint32_t epoch)
{
    if (__builtin_expect(body == PSX_BODY_FAST, 1) &&
        __builtin_expect(psx_muldiv_stall_kept(ctx, psx_cycle_count + g_psx_cyc_batch), 1))
        return body;
    return psx_muldiv_stall_flush(ctx, body, epoch);
}

/* MFHI/MFLO off a run in a function body: its step (rd: the register it
   writes, 0 none) and the stall. From the quiet state (no load
   outstanding, no free cycle in the consumed entry) with the word all fast
   the step is one cycle that commits nothing, and both go into the batch
   while the devices are not due by its end; else the step, its commit
   and the stall one after another. *q as for psx_cyc_run_quiet_at: known
   quiet, the empty load's commit there already; set when the fast way
   leaves the state quiet. */
PSX_TIMING_SLOW uint32_t psx_muldiv_read_steps(CPUState* ctx, uint32_t body, uint32_t epoch, uint32_t rd)
{
    body = psx_cyc_step_cycle_at(ctx, body);
    if (rd)
        ctx->load_stall[rd] = 0;
    psx_cyc_step_commit(ctx);
    return psx_muldiv_stall_at(ctx, body, epoch);
}

PSX_TIMING_FAST uint32_t psx_muldiv_read_at(CPUState* ctx, uint32_t body, uint32_t epoch, uint32_t rd, uint32_t* q)
{
    uint8_t* st = ctx->load_stall;
    if (__builtin_expect(body == PSX_BODY_FAST, 1) &&
        __builtin_expect(*q || ((uint32_t)(ctx->pending_load_reg ^ PSX_CPU_NO_LOAD_REG) | st[ctx->load_stall_slot]) == 0,
                         1)) {
        const uint64_t c = psx_cycle_count, now = c + g_psx_cyc_batch + 1u, ready = ctx->muldiv_ready_cycle;
        const uint64_t end = ready > now + 1 ? ready : now;
        if (__builtin_expect(end < psx_next_service_cycle && end - c <= 0xFFFFFFFFu, 1)) {
            if (ready == now + 1)
                ctx->muldiv_ready_cycle = now;
            if (rd)
                st[rd] = 0;
            if (!*q) {
                st[PSX_CPU_NO_LOAD_REG] = (uint8_t)ctx->pending_load_delay;
                ctx->last_load_reg = (uint8_t)PSX_CPU_NO_LOAD_REG;
                *q = 1;
            }
            g_psx_cyc_batch = (uint32_t)(end - c);
            return body;
        }
    }
    return psx_muldiv_read_steps(ctx, body, epoch, rd);
}

#endif /* PSX_TIMING_H */
