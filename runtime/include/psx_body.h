/* The body form of translated code: what a function body keeps while it
   runs, the classes of the load-delay state its runs are worked out from,
   the event each guest instruction of a run makes, and the out-of-line
   paths its cold code calls.

   A run's effects execute first and its timing is charged where it ends,
   as the generator worked it out from an assumed start class; the
   load-delay state in ctx stays the run's start state until then. Every
   rare path (a cache miss, an access off plain RAM, a device due) times
   the run's instructions before it exactly, by replaying their events from
   the guest words in RAM, and leaves the run's end to the replay too. */
#ifndef PSX_BODY_H
#define PSX_BODY_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "psx_cpu_state.h"
#include "psx_timing.h"

/* The body's word pf: bits 0-5 the PSX_BODY_* bits (psx_timing.h); bit 6
   the interrupt state found quiet since the last call out or service; bit 7
   the current run is walked (something in it was timed apart: its end
   replays the rest); bits 8-15 the class of the load-delay state in ctx. */
#define PSX_BODY_IRQ 64u
#define PSX_BODY_WALK 128u
#define PSX_BODY_ALL 127u
#define PSX_BODY_LD_SHIFT 8u
#define PSX_BODY_LD_MASK 0xFF00u
/* A run's fetch missed inside a load's window and was taken where the
   steps take it; bits 23-29 name the instruction (see PsxBody), bits 16-22
   (not 0) a second such miss after it, taken to the outcome of the run
   with both. */
#define PSX_BODY_MISS_AT 0x40000000u
/* Returned by a path that left the body's guest code (a slice ran it). */
#define PSX_BODY_LEAVE 0x80000000u
/* Returned by psx_body_end: the run's emitted commit holds. */
#define PSX_BODY_COMMIT 0x80000000u
/* Returned by psx_body_call where the body does not take the word from it
   (no started word has the bit). */
#define PSX_BODY_AGAIN 0x80000000u

/* Load-delay classes. Clean: no load pending, entries 0-31 empty, the
   committed-none entry holding the pending delay and last_load_reg none
   (the slot any of entries 0-31). Pending d: a RAM load into d just
   issued (delay 5, slot 0, entries 0-31 empty). Shadow d, f: the slot d holds f free cycles,
   nothing pending, the other entries 0-31 empty, delay 5. */
#define PSX_LD_CLEAN 0u
#define PSX_LD_PENDING(d) ((uint32_t)(d))
#define PSX_LD_SHADOW(d, f) (32u + ((uint32_t)(d) - 1u) * 5u + ((uint32_t)(f) - 1u))
#define PSX_LD_UNKNOWN 255u

/* pf as a run worked out from class c expects it. */
#define PSX_BODY_EXPECT(c) (PSX_BODY_ALL | ((uint32_t)(c) << PSX_BODY_LD_SHIFT))

/* What a body keeps besides pf (its address goes to the out-of-line
   paths). dl: the devices fall due once g_psx_cyc_batch reaches it (never
   above 0xFFFF0000: the body's transfer test reads its low word); 0 when
   every transfer must take the full path (the clock not plain, the
   interrupt state not known quiet, a run walked, the cache model off). tk:
   quiet interrupt checks up to the one that polls the host (the body
   counts it in a local and hands it over here around the paths that use
   it); the interrupt code's tick counter is fmr - tk. force: PSX_BODY_*
   bits the body's word always has (the BIOS form is never sliced). A
   walked run's progress is in pf: bits 16-22 its instructions timed. A
   miss taken where the steps take it leaves the run going on as worked
   out, its refill in the batch (or in the clock with the batch counting
   from minus the run's charge before the miss, which the run's end or a
   replay of the run's instructions from its start brings back); one
   inside a load's window (PSX_BODY_MISS_AT) goes to an outcome of its
   own, and so does a second one after it at a point that has the outcomes
   of both. */
typedef struct PsxBody {
    uint64_t dl;
    uint64_t fmr;
    uint32_t tk;
    uint32_t force;
    CPUState* ctx; /* the body's machine, for the calls that take b alone */
    struct PsxBody* prev; /* g_psx_body_cur as the body found it */
    uint32_t cg; /* the chain call the body runs under (psx_body_start) */
} PsxBody;

/* A run as the out-of-line paths see it: its first instruction's address
   as the code runs, and one word: the instruction count (bits 0-7), a
   fetch before the first instruction (bit 8), the class it was worked out
   from (bits 16-23). */
#define PSX_RUN_INFO(n, first_fetch, cls) \
    ((uint32_t)(n) | ((first_fetch) ? 0x100u : 0u) | ((uint32_t)(cls) << 16))

/* A point in a run: instruction index i (bits 0-7), the static charge of
   the run's events before it K (bits 8-23) and, for a fetch, how a miss
   there may be taken from the assumed class (bits 24-25: 0 only by a
   replay, 1 before any load, the miss emptying the slot in ctx, 2 the miss
   changing nothing of the state, 3 to an outcome of its own). */
#define PSX_RUN_AT(i, k, kind) ((uint32_t)(i) | ((uint32_t)(k) << 8) | ((uint32_t)(kind) << 24))

/* A run's fetch point and the run in one word, for the calls of taken
   misses (the usual ones, fetches in cached RAM below 2 MiB): the fetch's
   line as it stands (bits 4-20 and 31), and in the address's bits that are
   always 0 there the run's first fetch (bit 0), the point's kind (bits
   1-2), bit 3 set where a miss there changes nothing of the state in any
   run with an earlier miss of kind 3 (such a run keeps that miss's
   outcome), its instruction i (bits 21-27) and the fetch's word in its
   line (bits 28-29); pf as the run expects it (PSX_BODY_EXPECT of its
   class, bits 32-47) and a bound of the point's charge k, over the run and
   the runs with an earlier miss of kind 3 (bits 48-61, so that bits 32-63
   read as a word have k clear of PSX_BODY_MISS_AT; only the test of the
   devices' distance reads k where it differs). The word in the
   line also picks the entry (psx_body_lead_w0 ...), which so knows the
   refill's cost and tags; the fast path reads k, the expected pf and the
   line alone. The run's count is not kept: no path of a miss reads it. */
#define PSX_BODY_PACKS(pc) (((uint32_t)(pc) & 0x7FE00003u) == 0)
#define PSX_BODY_PACK_K 0x4000u /* the charges a packed point takes: below */
#define PSX_BODY_PACK(pc, i, k, kind, first_fetch, cls, after)                                                 \
    ((uint64_t)((uint32_t)(pc) & 0x801FFFF0u) | ((first_fetch) ? 1u : 0u) | (uint64_t)((kind) & 3u) << 1 |  \
     ((after) ? 8u : 0u) |                                                                                    \
     (uint64_t)((i) & 0x7Fu) << 21 | (uint64_t)(((uint32_t)(pc) >> 2) & 3u) << 28 |                           \
     (uint64_t)PSX_BODY_EXPECT((cls) & 0xFFu) << 32 | (uint64_t)((k) & (PSX_BODY_PACK_K - 1u)) << 48)
/* The fetch's address and the point and run as psx_body_miss_b takes them
   (where, the run's count 0), from a packed word. */
static inline uint32_t psx_body_pack_pc(uint64_t p)
{
    return ((uint32_t)p & 0x801FFFF0u) | (((uint32_t)p >> 26) & 0xCu);
}
static inline uint64_t psx_body_pack_where(uint64_t p)
{
    return (uint64_t)PSX_RUN_AT((uint32_t)(p >> 21) & 0x7Fu, (uint32_t)(p >> 48), (uint32_t)(p >> 1) & 3u) << 32 |
           PSX_RUN_INFO(0u, (uint32_t)p & 1u, (uint32_t)(p >> 40) & 0xFFu);
}

/* The usual packed point in half the bytes (a 32-bit constant at the call
   site): a run worked out from a clean load-delay state, i below
   PSX_BODY_SHORT_I and a charge k below PSX_BODY_SHORT_K, as most points
   are. The first fetch, kind, bit 3 and i as PSX_BODY_PACK has them, the
   line's bits 4-20 and k in bits 27-31; the entry knows the fetch's word
   and the line's bit 31 (psx_body_lead_s0 ... below 2 GiB,
   psx_body_lead_k0 ... above). The mark entries, which no point with bit 3
   calls otherwise, read it as a second miss there after one of kind 3
   going to the outcome of the run with both. */
#define PSX_BODY_SHORT_K 32u
#define PSX_BODY_SHORT_I 64u
#define PSX_BODY_PACK_SHORT(pc, i, k, kind, first_fetch, after)                                              \
    (((uint32_t)(pc) & 0x001FFFF0u) | ((first_fetch) ? 1u : 0u) | ((uint32_t)(kind) & 3u) << 1 |           \
     ((after) ? 8u : 0u) | ((uint32_t)(i) & (PSX_BODY_SHORT_I - 1u)) << 21 | ((uint32_t)(k) & (PSX_BODY_SHORT_K - 1u)) << 27)
/* The packed point (PSX_BODY_PACK) of a short one at word w of its line,
   seg the line's bit 31. */
static inline uint64_t psx_body_pack_full(uint32_t s, uint32_t w, uint32_t seg)
{
    return (uint64_t)((s & 0x07FFFFFFu) | (w & 3u) << 28 | (seg & 0x80000000u)) |
           (uint64_t)PSX_BODY_EXPECT(PSX_LD_CLEAN) << 32 | (uint64_t)(s >> 27) << 48;
}

/* Load-delay bytes i ... of ctx (load_stall[0 ... 32], then the slot, the
   last and the pending register, one after another) set in one store, v's
   low byte at i. */
static inline void psx_body_ld_put16(CPUState* ctx, unsigned i, uint16_t v)
{
    memcpy((uint8_t*)ctx + offsetof(CPUState, load_stall) + i, &v, sizeof v);
}
static inline void psx_body_ld_put32(CPUState* ctx, unsigned i, uint32_t v)
{
    memcpy((uint8_t*)ctx + offsetof(CPUState, load_stall) + i, &v, sizeof v);
}
/* ... and eight from i: from 32 the none entry through pending_load_delay,
   which is v's high word */
static inline void psx_body_ld_put64(CPUState* ctx, unsigned i, uint64_t v)
{
    memcpy((uint8_t*)ctx + offsetof(CPUState, load_stall) + i, &v, sizeof v);
}
/* The eight bytes from 32 where nothing is pending and the slot is s (the
   none entry and the delay 5, no last or pending register), as most runs
   leave them: read from a table in 7 bytes of code rather than built by a
   10-byte 64-bit immediate at each of some thousands of run ends. */
#define PSX_BODY_LD_TAIL(s) (0x0000000520200005ull | (uint64_t)((s) & 31u) << 8)
#ifdef __cplusplus
extern "C"
#endif
    const uint64_t psx_body_ld_tails[32];
static inline __attribute__((always_inline)) void psx_body_ld_tail(CPUState* ctx, unsigned s)
{
#if defined(__x86_64__) && defined(__ELF__) && defined(__PIE__) && defined(__OPTIMIZE__) && defined(__GNUC__) && \
    !defined(__clang__)
    /* read as a value of s alone, as the immediate was, so that a loop
       keeps it in a register rather than reading it at every turn: where
       s is a constant, as at every generated site, and the table is the
       program's own (code built into a module reads it plainly) */
    if (__builtin_constant_p(s)) {
        uint64_t v;
        __asm__("movq psx_body_ld_tails+%c1(%%rip), %0" : "=r"(v) : "n"(8u * (s & 31u)));
        psx_body_ld_put64(ctx, 32, v);
        return;
    }
#endif
    psx_body_ld_put64(ctx, 32, psx_body_ld_tails[s & 31u]);
}

/* One guest instruction of a run, as its timing sees it: a RAM load (2,
   3 for a byte load) into dest, or a step (0); mask as the step's, r0's bit
   kept (a load names its base register even when that is r0). */
typedef struct PsxRunEvent {
    uint32_t kind, mask, dest;
} PsxRunEvent;

/* A plain main-RAM address in the low 2 MiB (PSX_RAM_LOW_TEST), in one
   test that also turns away the rare KUSEG addresses with bit 30 set
   (their slow path is exact). */
static inline int psx_body_ram(uint32_t a) { return (a & PSX_RAM_LOW_TEST) == 0; }
/* The same for an access aligned by align (1 or 3), in the one test: a
   misaligned address takes the slow path, which raises its address error. */
static inline int psx_body_ram_aligned(uint32_t a, uint32_t align) { return (a & (PSX_RAM_LOW_TEST | align)) == 0; }

/* A run's multiply/divide unit set and read inline: k the run's charge
   through the instruction's step, which the batch does not hold yet. 0:
   nothing done (the devices fall due on the way, or dl is 0). The set:
   the ready cycle from the clock at the instruction. The read: the wait
   up to the ready cycle into the batch (a one-cycle wait is dropped, the
   ready cycle set back to the read), the state having no free cycle. bt:
   the batch, a body's local copy of it (so that no sync of the global
   stands around each use) or g_psx_cyc_batch itself. Always inline: a
   copy out of line would keep a body's bt in memory. */
#define PSX_BODY_UNIT static inline __attribute__((always_inline))
PSX_BODY_UNIT int psx_body_unit_set(CPUState* ctx, uint32_t* bt, uint32_t k, uint64_t dl, uint64_t latency)
{
    const uint32_t t = *bt + k;
    if (t >= dl)
        return 0;
    ctx->muldiv_ready_cycle = psx_cycle_count + t + latency;
    return 1;
}

PSX_BODY_UNIT int psx_body_unit_read(CPUState* ctx, uint32_t* bt, uint32_t k, uint64_t dl)
{
    const uint32_t t = *bt + k;
    const uint64_t c = psx_cycle_count, now = c + t, ready = ctx->muldiv_ready_cycle;
    const uint64_t end = ready > now + 1 ? ready : now;
    if (end - c >= dl)
        return 0;
    if (ready == now + 1)
        ctx->muldiv_ready_cycle = now;
    *bt += (uint32_t)(end - now);
    return 1;
}

/* A read of the unit whose set is earlier in the run, w cycles after the
   ready cycle the set left less the cycles since (its latency less them):
   the wait into the batch where it is more than one cycle, a one-cycle
   wait dropped with the ready cycle set back to the read. 0: nothing done
   (the devices fall due on the way, or dl is 0). */
PSX_BODY_UNIT int psx_body_unit_wait(CPUState* ctx, uint32_t* bt, uint32_t k, uint64_t dl, int32_t w)
{
    const uint32_t t = *bt + k;
    if (w > 1) {
        if ((uint64_t)t + (uint32_t)w >= dl)
            return 0;
        *bt += (uint32_t)w;
        return 1;
    }
    if (t >= dl)
        return 0;
    if (w == 1)
        ctx->muldiv_ready_cycle -= 1;
    return 1;
}

/* A set whose read later in the run, with only register steps between,
   waits on it: the set as psx_body_unit_set where the devices are not due
   up to reach cycles after it either (the read's wait included), so that
   the read's own test would pass and it only waits (psx_body_unit_waited).
   0: nothing done, the set and the read left to their own tests. */
PSX_BODY_UNIT int psx_body_unit_set_to(CPUState* ctx, uint32_t* bt, uint32_t k, uint64_t dl, uint64_t latency,
                                       uint32_t reach)
{
    const uint32_t t = *bt + k;
    /* Both sums in 32 bits, each one lea off the batch: t is a count well
       below 2^32 - 2^16 (a batch counting from minus a charge has that
       charge back by k), and reach is at least the latency, so neither
       t + reach nor t + latency wraps (a divide's reach is its latency:
       one sum for both). Where k is 0 the batch as read is t, widened
       already: added to plainly. */
    if ((uint32_t)(t + reach) >= dl)
        return 0;
    if (__builtin_constant_p(k) && k == 0)
        ctx->muldiv_ready_cycle = psx_cycle_count + ((uint64_t)t + latency);
    else
        ctx->muldiv_ready_cycle = psx_cycle_count + (uint32_t)(*bt + (k + (uint32_t)latency));
    return 1;
}

/* psx_body_unit_wait where w is known to be more than one cycle (a
   multiply's latency, which the compiler cannot see, less a few cycles). */
PSX_BODY_UNIT int psx_body_unit_wait_over(CPUState* ctx, uint32_t* bt, uint32_t k, uint64_t dl, int32_t w)
{
    if ((uint64_t)(*bt + k) + (uint32_t)w >= dl)
        return 0;
    *bt += (uint32_t)w;
    return 1;
}

/* psx_body_unit_wait where its test is known to pass. */
PSX_BODY_UNIT void psx_body_unit_waited(CPUState* ctx, uint32_t* bt, int32_t w)
{
    if (w > 1)
        *bt += (uint32_t)w;
    else if (w == 1)
        ctx->muldiv_ready_cycle -= 1;
}
/* ... and where w is more than one cycle, as for psx_body_unit_wait_over. */
PSX_BODY_UNIT void psx_body_unit_waited_over(CPUState* ctx, uint32_t* bt, int32_t w)
{
    (void)ctx;
    *bt += (uint32_t)w;
}

#ifdef __cplusplus
#include "psx_mips_decoder.h"

static inline __attribute__((always_inline)) PsxRunEvent psx_run_event_of(uint32_t w)
{
    const uint8_t roles = mips_roles(w);
    const uint32_t mask = ((uint32_t)(roles & 1u) << mips_rs(w)) | ((uint32_t)((roles >> 1) & 1u) << mips_rt(w)) |
                          ((uint32_t)((roles >> 2) & 1u) << mips_rd(w)) | ((uint32_t)((roles >> 3) & 1u) << 31);
    const uint32_t op = mips_op(w);
    PsxRunEvent e = {0u, mask, 0u};
    if (op == MIPS_OP_LB || op == MIPS_OP_LBU)
        e.kind = 3u, e.dest = mips_rt(w);
    else if (op == MIPS_OP_LH || op == MIPS_OP_LHU || op == MIPS_OP_LW)
        e.kind = 2u, e.dest = mips_rt(w);
    return e;
}

extern "C" {
#endif

/* The rare paths' calls: their callers' blocks go to the cold section. */
#if defined(__GNUC__) || defined(__clang__)
#define PSX_BODY_COLD __attribute__((cold))
#else
#define PSX_BODY_COLD
#endif

/* A function body's start: its word (carried: the chain handed the
   predecessor's whole word over), dl, tk, fmr and force; b the running
   body, the one before kept in b->prev for the body's exits to put back. */
uint32_t psx_body_enter(CPUState* ctx, PsxBody* b, int carried, uint32_t force);
/* A function body's start with the prologue's own steps taken here, so
   that each body carries no code for them: the chain call handed over
   (g_psx_call_gen, into b->cg and cleared), the depth moved, then
   psx_body_enter carried when g_psx_body_entry holds self (the entry word
   cleared). */
uint32_t psx_body_start(CPUState* ctx, PsxBody* b, uintptr_t self, uint32_t force);
/* A body's exit through its epilogue: nothing carried to the next body,
   the depth's end (psx_cyc_bb_defer_end). */
PSX_BODY_COLD void psx_body_leave(void);
/* A body's exit for a guest call with the clock bit of pf set (ctx->pc the
   callee; self the body, on b, b->cg the chain call it started under; tk
   its tick count): the exit, the tick count's store out first, then, where
   the chain would only run the callee and come back to self, the callee
   run. PSX_BODY_AGAIN: the body returns. Else it starts again, as the
   chain would start it, at the resume value in ctx->pc, under the same
   chain call: with the usual hand-over (the carried word, the interrupt
   state quiet, the load-delay state clean) that start is made here and
   its word returned; else PSX_BODY_AGAIN with what the chain would have
   handed over to that start in bits 0-1 (psx_body_again's hand; the entry
   words are left as they stand): 1 nothing, 2 the carried word, 3 the
   carried word with the interrupt state quiet. back: the number the
   generator gave the row of the resume value the call is to come back to
   (a hint, checked). */
uint32_t psx_body_call(CPUState* ctx, PsxBody* b, uint32_t pf, uintptr_t self, uint32_t tk, uint32_t back);
/* A guest call as the body's call site makes it (the arguments
   psx_body_call's, back's row number in bits 0-31 and the site's resume
   value in bits 32-63; the exit's clock bit tested here first):
   PSX_BODY_AGAIN alone, the body returns; else the body started again at
   the resume value in ctx->pc, its word returned as it stands where that
   is the site's and b->dl is not 0 (ctx->pc then cleared: the site goes
   on at that point's code itself), else with PSX_BODY_AGAIN set (ctx->pc
   left for the body's resume switch). Defined with psx_body_call, the
   start again after an unusual hand-over through the row the bodies' area
   installs (interp_direct.h). */
uint32_t psx_body_call_at(CPUState* ctx, PsxBody* b, uint32_t pf, uintptr_t self, uint32_t tk, uint64_t back);
/* The start again of body self on b after psx_body_call returned
   PSX_BODY_AGAIN with hand (not 0): its word. */
uint32_t psx_body_again(CPUState* ctx, PsxBody* b, int hand, uintptr_t self);
/* After a handler that ran guest code of its own: tk, fmr and the word
   read again. */
PSX_BODY_COLD uint32_t psx_body_resume(CPUState* ctx, PsxBody* b, uint32_t pf);
/* pf after a call out: its bits read again, the walk bit and the class
   kept; dl as they allow. */
PSX_BODY_COLD uint32_t psx_body_refresh(CPUState* ctx, PsxBody* b, uint32_t pf);
/* psx_body_refresh after a store off the plain path, next the word after
   it in its line: PSX_BODY_LEAVE set too where psx_icache_line_gone(next),
   and the body leaves there, for the interpreter to fetch those words. */
PSX_BODY_COLD uint32_t psx_body_refresh_line(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t next);
/* The class of the load-delay state in ctx. */
uint32_t psx_body_ld_class(const CPUState* ctx);
/* A run's point where something must be timed apart (at: PSX_RUN_AT): the
   run's instructions before it timed into ctx (through instruction i's
   event with through set), the run walked from there. */
PSX_BODY_COLD uint32_t psx_body_sync(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t at,
                       int through);
/* An access off the plain path (not in a delay slot), as a body's cold
   code makes it in one call: the run's events before it timed
   (psx_body_sync), the address error of a misaligned a (the tick count tk
   handed out first; PSX_BODY_LEAVE set, the body leaves through its
   epilogue's end), else the access and the walk on after it. where packs
   the run's info (bits 0-31) and the access's point (PSX_RUN_AT, bits
   32-63), which is instruction i of the run at run_pc + 4 i. A load's op:
   its dest (bits 0-4) and kind (bits 8-10), mask its step's; the value as
   the kind widens it in bits 32-63 of the result, pf in bits 0-31. A
   store's op: its width in bytes (bits 0-2), PSX_BODY_STORE_NEXT where the
   next word shares its line and the body leaves before it if the store
   took that word's tag (ctx->pc then the next word). */
#define PSX_BODY_LOAD_W 0u
#define PSX_BODY_LOAD_H 1u
#define PSX_BODY_LOAD_HU 2u
#define PSX_BODY_LOAD_B 3u
#define PSX_BODY_LOAD_BU 4u
#define PSX_BODY_STORE_NEXT 0x100u
PSX_BODY_COLD uint64_t psx_body_load_apart(PsxBody* b, uint32_t pf, uint32_t run_pc, uint64_t where, uint32_t a,
                                           uint32_t op, uint32_t mask, uint32_t tk);
PSX_BODY_COLD uint32_t psx_body_store_apart(PsxBody* b, uint32_t pf, uint32_t run_pc, uint64_t where, uint32_t a,
                                            uint32_t v, uint32_t op, uint32_t tk);
/* A fetch of a run found to miss: where packs the run's info (bits 0-31)
   and the fetch's point (PSX_RUN_AT, bits 32-63); the fetch is at the
   point's instruction. Not cold: its points are those a replay alone
   takes (or above the cached segments), few, and most of them run where a
   program outgrows the guest's cache; their run's end then runs too
   (psx_body_end_missed). */
uint32_t psx_body_miss(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t run_pc, uint64_t where);
/* The same for a fetch at pc, of a run in cached memory (below 0xA0000000),
   whose point's kind is not 0: the generator knows both. Not cold, nor is
   psx_body_miss_lead: where a program outgrows the guest's cache a good
   share of fetches miss, and their call blocks, kept at the end of their
   body's own code next to each other, cost far fewer host cache misses
   than scattered over the cold section among paths that never run. */
uint32_t psx_body_miss_at(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint64_t where);
/* psx_body_miss_at for a point of kind 1. */
uint32_t psx_body_miss_lead(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint64_t where);
/* psx_body_miss_at on b's machine: the call the bodies make, one argument
   shorter, since taken misses are common enough for their calls' size to
   count. */
uint32_t psx_body_miss_b(PsxBody* b, uint32_t pf, uint32_t pc, uint64_t where);
/* psx_body_miss_b for a point of kind 1. */
uint32_t psx_body_lead_b(PsxBody* b, uint32_t pf, uint32_t pc, uint64_t where);
/* psx_body_miss_b and psx_body_lead_b with the point packed
   (PSX_BODY_PACK), one entry for each word of the line the fetch is at,
   on the running body (g_psx_body_cur): these are the most common calls,
   and the body's address would cost each of them an argument. */
uint32_t psx_body_lead_w0(uint32_t pf, uint64_t p);
uint32_t psx_body_lead_w1(uint32_t pf, uint64_t p);
uint32_t psx_body_lead_w2(uint32_t pf, uint64_t p);
uint32_t psx_body_lead_w3(uint32_t pf, uint64_t p);
uint32_t psx_body_miss_w0(uint32_t pf, uint64_t p);
uint32_t psx_body_miss_w1(uint32_t pf, uint64_t p);
uint32_t psx_body_miss_w2(uint32_t pf, uint64_t p);
uint32_t psx_body_miss_w3(uint32_t pf, uint64_t p);
/* The same for a point packed short (PSX_BODY_PACK_SHORT), below 2 GiB
   (_s) and above (_k). */
uint32_t psx_body_lead_s0(uint32_t pf, uint32_t p);
uint32_t psx_body_lead_s1(uint32_t pf, uint32_t p);
uint32_t psx_body_lead_s2(uint32_t pf, uint32_t p);
uint32_t psx_body_lead_s3(uint32_t pf, uint32_t p);
uint32_t psx_body_miss_s0(uint32_t pf, uint32_t p);
uint32_t psx_body_miss_s1(uint32_t pf, uint32_t p);
uint32_t psx_body_miss_s2(uint32_t pf, uint32_t p);
uint32_t psx_body_miss_s3(uint32_t pf, uint32_t p);
uint32_t psx_body_lead_k0(uint32_t pf, uint32_t p);
uint32_t psx_body_lead_k1(uint32_t pf, uint32_t p);
uint32_t psx_body_lead_k2(uint32_t pf, uint32_t p);
uint32_t psx_body_lead_k3(uint32_t pf, uint32_t p);
uint32_t psx_body_miss_k0(uint32_t pf, uint32_t p);
uint32_t psx_body_miss_k1(uint32_t pf, uint32_t p);
uint32_t psx_body_miss_k2(uint32_t pf, uint32_t p);
uint32_t psx_body_miss_k3(uint32_t pf, uint32_t p);
/* The short entries for a point of kind 2 (keep) and of kind 3 (mark)
   without PSX_BODY_PACK_SHORT's bit 3, as most are: the entry, not the
   point, tells the kind. */
uint32_t psx_body_keep_s0(uint32_t pf, uint32_t p);
uint32_t psx_body_keep_s1(uint32_t pf, uint32_t p);
uint32_t psx_body_keep_s2(uint32_t pf, uint32_t p);
uint32_t psx_body_keep_s3(uint32_t pf, uint32_t p);
uint32_t psx_body_keep_k0(uint32_t pf, uint32_t p);
uint32_t psx_body_keep_k1(uint32_t pf, uint32_t p);
uint32_t psx_body_keep_k2(uint32_t pf, uint32_t p);
uint32_t psx_body_keep_k3(uint32_t pf, uint32_t p);
uint32_t psx_body_mark_s0(uint32_t pf, uint32_t p);
uint32_t psx_body_mark_s1(uint32_t pf, uint32_t p);
uint32_t psx_body_mark_s2(uint32_t pf, uint32_t p);
uint32_t psx_body_mark_s3(uint32_t pf, uint32_t p);
uint32_t psx_body_mark_k0(uint32_t pf, uint32_t p);
uint32_t psx_body_mark_k1(uint32_t pf, uint32_t p);
uint32_t psx_body_mark_k2(uint32_t pf, uint32_t p);
uint32_t psx_body_mark_k3(uint32_t pf, uint32_t p);
/* The end of a run whose word is not the one it was worked out for: with
   PSX_BODY_COMMIT the emitted commit holds (with PSX_BODY_MISS_AT kept, the
   outcome of that miss), else the rest of its events replayed and the
   class found again. */
PSX_BODY_COLD uint32_t psx_body_end(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info);
/* psx_body_end for a run with a psx_body_miss point, which walks the run
   where taken: not cold, so that the end's block sits in the body's own
   code beside the miss's. */
uint32_t psx_body_end_missed(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info);
/* psx_body_end for a run worked out from the clean class where a way in
   often leaves a shadow or a load pending instead (a resume point, where
   the callee's last load leaves one; a block some of whose ways in end
   with a load): w packs the run's first four instructions as the walk of
   a shadow reads them, 16 bits each from bit 0: PSX_BODY_AFTER_LOAD for a
   load, else the registers the step names (bits 0-4, 5-9 and 10-14, 0 for
   none). */
#define PSX_BODY_AFTER_LOAD 0x8000u
PSX_BODY_COLD uint32_t psx_body_end_after(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info,
                                          uint64_t w);
/* The start of a run with inline unit timing whose word is not the one it
   was worked out for: the run walked from its start, dl 0. */
PSX_BODY_COLD uint32_t psx_body_walk(PsxBody* b, uint32_t pf);
/* A transfer whose inline test failed: the flush the devices are due by,
   the interrupt check at target, the host poll, a precise slice of the
   next block (len instructions, 0 when it is another function's). The
   batch a transfer out of the body keeps goes into the clock where it
   leaves. With PSX_BODY_XFER_FETCH in len the target's block has no fetch
   of its own (its other ways in hold its line): the path fetches it, as
   the guest code an interrupt runs here may have taken the line. */
#define PSX_BODY_XFER_FETCH 0x80000000u
PSX_BODY_COLD uint32_t psx_body_xfer(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t target, uint32_t len);
/* A block start reached by falling through while dl is 0: a precise slice
   of the block when one is due. */
PSX_BODY_COLD uint32_t psx_body_block(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint32_t len);
/* A misaligned load (code 4, AdEL) or store (5, AdES) of address a by the
   instruction at pc: BadVaddr set, the exception entered (in_slot and next
   as psx_exception_enter takes them) and ctx->pc its vector. */
PSX_BODY_COLD void psx_body_address_error(CPUState* ctx, uint32_t a, uint32_t code, uint32_t pc, uint32_t in_slot,
                                          uint32_t next);
/* The step of an instruction off a run, with ctx committed: exact, the
   class found again. */
uint32_t psx_body_step(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t mask);
/* A fetch off a run found to miss, with ctx committed. */
PSX_BODY_COLD uint32_t psx_body_fetch(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc);
/* Multiply/divide unit timing of a run's instruction at `at` (k: the
   run's charge through its step) when it cannot be taken inline: the run
   timed through its step, then the unit's set (latency) or read; where
   only the devices falling due on the way stopped the inline timing, the
   access with the run's charges through it in the clock, the run going on
   as worked out. */
PSX_BODY_COLD uint32_t psx_body_muldiv_set(PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t at, uint32_t latency);
PSX_BODY_COLD uint32_t psx_body_muldiv_read(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t at);
/* The same where the run has a psx_body_miss point before the access: not
   cold, as that miss walks the run when taken (most times in a program
   that outgrows the guest's cache) and every inline test after it then
   fails, so these calls run with it and their blocks sit beside its. */
uint32_t psx_body_muldiv_set_missed(PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t at, uint32_t latency);
uint32_t psx_body_muldiv_read_missed(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t at);
/* The set and the read of psx_body_unit_set_to's pair, each by its own test
   and slow path, where the set's shared test failed (k: at's charge); the
   _missed forms, not cold, for the runs with a psx_body_miss point before
   them, as above. ctx is b's: six arguments, none on the stack, keep each
   call block short. Like psx_body_unit_read_apart below, one copy for
   every body. */
PSX_BODY_COLD uint32_t psx_body_unit_set_apart(PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t at,
                                              uint32_t latency);
PSX_BODY_COLD uint32_t psx_body_unit_wait_apart(PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t at,
                                               int32_t w);
uint32_t psx_body_unit_set_missed(PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t at, uint32_t latency);
uint32_t psx_body_unit_wait_missed(PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t at, int32_t w);
/* The read of such a pair with fetches between, where the set's shared test
   failed or a fetch missed (the cycles between then differ): the read as
   where it shares no test. Not cold: a taken miss before the read marks
   uw, so in a program that outgrows the guest's cache most of these calls
   run, and their blocks, with the code after them, cost far fewer host
   cache misses in the body's own code than in the cold section. One copy
   for every body, not one a translated unit: called from all over the
   translated code, a shared copy stays in the host's cache where each
   unit's own would be fetched anew. */
uint32_t psx_body_unit_read_apart(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t pc, uint32_t info, uint32_t at);
/* The same off a run, with ctx committed (mask: the read's step mask). */
uint32_t psx_body_mul_set(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t latency);
uint32_t psx_body_mul_read(CPUState* ctx, PsxBody* b, uint32_t pf, uint32_t mask);

#ifdef __cplusplus
}
#endif

/* The short points' calls as the bodies make them (psx_body_pt_lead_s0
   ...), with the body's batch bt (the bodies keep g_psx_cyc_batch in a
   local, stored back only around the calls that may move it). On x86-64
   the call is an asm one to an entry of its own convention
   (psx_body_reg_lead_s0 ...): pf in and out in edi, the point in esi, the
   batch in and out in ecx, and rdx, rsi and xmm0 the only ones lost. A
   fetch point comes every few instructions, so an ordinary call's loss of
   all the caller-saved registers shaped the whole body's allocation, and
   pf came back in eax to be moved; the batch in memory made every block's
   charge wait on the last one's store. (Naming all the vector registers
   lost, which the bodies hardly use, cost a tenth more compile time.) The
   asm call is hidden from the compiler, which so may hold a value in the
   red zone below the stack pointer that the call pushes over: only code
   built without one (PSX_BODY_NO_RED_ZONE, with -mno-red-zone) uses it. */
#ifdef __cplusplus
#if defined(__x86_64__) && defined(__ELF__) && defined(__PIE__) && defined(__OPTIMIZE__) && defined(__GNUC__) && \
    !defined(__clang__) && defined(PSX_BODY_NO_RED_ZONE)
#define PSX_BODY_PT(name)                                                                                      \
    static inline __attribute__((always_inline)) uint32_t psx_body_pt_##name(uint32_t pf, uint32_t p,         \
                                                                            uint32_t& bt)                     \
    {                                                                                                          \
        __asm__ volatile("call psx_body_reg_" #name                                                            \
                         : "+D"(pf), "+S"(p), "+c"(bt)                                                         \
                         :                                                                                     \
                         : "rdx", "xmm0", "cc", "memory");                                                     \
        return pf;                                                                                             \
    }
#else
#define PSX_BODY_PT(name)                                                                                      \
    static inline uint32_t psx_body_pt_##name(uint32_t pf, uint32_t p, uint32_t& bt)                         \
    {                                                                                                          \
        g_psx_cyc_batch = bt;                                                                                  \
        pf = psx_body_##name(pf, p);                                                                           \
        bt = g_psx_cyc_batch;                                                                                  \
        return pf;                                                                                             \
    }
#endif
#define PSX_BODY_PT_4(kind, form) \
    PSX_BODY_PT(kind##_##form##0) PSX_BODY_PT(kind##_##form##1) PSX_BODY_PT(kind##_##form##2) PSX_BODY_PT(kind##_##form##3)
PSX_BODY_PT_4(lead, s) PSX_BODY_PT_4(lead, k) PSX_BODY_PT_4(keep, s) PSX_BODY_PT_4(keep, k)
PSX_BODY_PT_4(mark, s) PSX_BODY_PT_4(mark, k) PSX_BODY_PT_4(miss, s) PSX_BODY_PT_4(miss, k)
#undef PSX_BODY_PT_4
#undef PSX_BODY_PT
#endif /* __cplusplus */

#endif /* PSX_BODY_H */
