/* Interrupt controller (I_STAT, I_MASK, Cause IP2), VBlank bookkeeping and
   scheduled events, SPU sample events, the interrupt check that translated
   code runs at every block end, exception delivery through a host jump
   frame, the RFE escape, resume latches and the deferred thread switch.
   Plain C: generated code and modules include it. */
#ifndef PSX_CORE_INTERRUPTS_H
#define PSX_CORE_INTERRUPTS_H

#include <stdint.h>

#include "psx_attn.h"
#include "psx_cpu_state.h"
#include "psx_guest_clock.h"
#include "psx_timing.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_IRQ_VBLANK 0u
#define PSX_IRQ_GPU 1u
#define PSX_IRQ_CDROM 2u
#define PSX_IRQ_DMA 3u
#define PSX_IRQ_TIMER0 4u
#define PSX_IRQ_SIO0 7u
#define PSX_IRQ_SIO1 8u
#define PSX_IRQ_SPU 9u
#define PSX_IRQ_PIO 10u

/* Synthetic exception return address (a zero word the handler returns to). */
#define PSX_EXC_SENTINEL_PC 0x80000048u

/* ---- controller ---- */
extern uint32_t i_stat;
extern uint32_t i_mask;
void psx_irq_raise(uint32_t line, uint32_t detail);
void psx_irq_set_cause_ptr(uint32_t* cause);
void psx_irq_refresh_cause_ip2(void);

/* ---- VBlank and scheduled events ---- */
void interrupts_advance_cycles(uint32_t n);
void interrupts_service_scheduled_events(void);
uint32_t interrupts_cycles_to_vblank(void);
uint32_t interrupts_get_cycles_since_vblank(void);
void interrupts_set_cycles_since_vblank(uint32_t n);
/* 1 when I_STAT and I_MASK hold only the 11 interrupt lines, as the bus and
   the devices leave them. */
int interrupts_snapshot_valid(uint32_t stat, uint32_t mask);
uint32_t cycles_to_next_event(void);
typedef void (*psx_audio_pump_fn)(uint64_t cycle);
void psx_set_midframe_audio_pump(psx_audio_pump_fn fn);
uint32_t psx_spu_sample_event_cycles_to_next(void);
void psx_spu_sample_event_service(void);

/* ---- delivery ---- */
void psx_check_interrupts(CPUState* ctx);
void psx_check_interrupts_at(CPUState* ctx, uint32_t resume_pc);
/* psx_check_interrupts after its own first steps: time not frozen and the
   cycle batch already in the clock. For callers that test psx_irq_quiet
   inline between the flush and the call. */
void psx_check_interrupts_flushed(CPUState* ctx);
/* psx_check_interrupts_at after its own first steps (time not frozen, the
   batch in the clock), for callers that tested psx_irq_quiet inline. */
void psx_check_interrupts_flushed_at(CPUState* ctx, uint32_t resume_pc);

/* The check's state that decides whether it can end at once, and the
   counters of that quiet end, where translated code's inline check reads
   and counts them. A quiet end counts one entry, one end with nothing
   pending and one maintenance tick, so it moves only fast_maintenance: the
   other two are kept less it (read them through
   psx_interrupt_check_path_diag). */
typedef struct PsxIrqHot {
    uint32_t in_exception;
    uint32_t defer_switch_pending; /* next to in_exception: one load tests both */
    uint64_t fast_maintenance;     /* quiet ends; every 16384th polls the host */
    uint64_t path_entry_less;      /* checks entered outside an exception, less fast_maintenance */
    uint64_t path_fast_none_less;  /* ... that found nothing pending, less fast_maintenance */
    uint32_t last_check_pc;        /* latch of the last check past the quiet end */
    uint64_t last_check_cycle;     /* ... and its cycle; ~0 = none */
} PsxIrqHot;
extern PsxIrqHot g_psx_irq_hot;
extern uint32_t g_psx_guest_time_frozen;
extern uint32_t g_psx_savestate_pending;
extern int32_t g_idle_skip_enabled;
extern uint32_t g_idle_skip_watch;

/* How often a quiet check must still take the call: every 16384th polls
   the host; with idle skip on (or undecided) every 1024th lets the idle
   detector sample the running code (a multiple of it, so the host polls
   keep their cadence). */
#define PSX_IDLE_SAMPLE_MASK 0x3FFu
static inline uint64_t psx_irq_quiet_cadence(void)
{
    return g_idle_skip_enabled ? PSX_IDLE_SAMPLE_MASK : 0x3FFFu;
}

/* Whether psx_check_interrupts_at, right after a block's flush, would end
   at once: time not frozen, no exception or deferred switch, no save state
   waiting, no idle-skip watch, no line or software interrupt pending and no
   host poll or idle sample due (then translated code skips the call).
   Changes nothing. */
static inline int psx_irq_quiet_now(const CPUState* ctx)
{
    uint64_t exception_or_switch;
    __builtin_memcpy(&exception_or_switch, &g_psx_irq_hot.in_exception, sizeof exception_or_switch);
    const uint64_t ticks = g_psx_irq_hot.fast_maintenance + 1;
    return (exception_or_switch |
            (g_psx_guest_time_frozen | g_psx_savestate_pending | g_idle_skip_watch | (i_stat & i_mask & 0x7FFu) |
             (ctx->cop0[13] & ctx->cop0[12] & 0x300u))) == 0 &&
           (ticks & psx_irq_quiet_cadence()) != 0;
}

/* psx_irq_quiet_now, counted as the call would count it when it holds. */
static inline int psx_irq_quiet(const CPUState* ctx)
{
    if (__builtin_expect(psx_irq_quiet_now(ctx), 1)) {
        g_psx_irq_hot.fast_maintenance += 1;
        return 1;
    }
    return 0;
}

/* psx_irq_quiet at the block ends of a translated function body, which
   keeps what it found of the state part: *kept is the clock's service epoch
   in which that part was last found quiet (PSX_IRQ_KEPT_NONE: not known).
   That state changes only in a device service, which moves the epoch, or
   in a call out of the body, after which the body sets *kept to
   PSX_IRQ_KEPT_NONE; while *kept is the current epoch only the host-poll
   cadence is left to test. Counts as psx_irq_quiet does. */
#define PSX_IRQ_KEPT_NONE (~(uint64_t)0)
static inline __attribute__((always_inline)) int psx_irq_quiet_kept(const CPUState* ctx, uint64_t* kept)
{
    const uint64_t ticks = g_psx_irq_hot.fast_maintenance + 1;
    if (__builtin_expect(*kept == (uint64_t)g_psx_service_epoch && (ticks & psx_irq_quiet_cadence()) != 0, 1)) {
        g_psx_irq_hot.fast_maintenance = ticks;
        return 1;
    }
    if (!psx_irq_quiet(ctx))
        return 0;
    *kept = g_psx_service_epoch;
    return 1;
}

/* 1 when the last check past the quiet end ran at pc (compared as
   pc & 0x1FFFFFFF) in the current cycle: psx_interrupts_checked_at_current_cycle
   inline. */
static inline int psx_irq_checked_now(uint32_t pc)
{
    uint64_t now = psx_cycle_count + g_psx_cyc_batch;
    if (g_psx_cyc_local_acc)
        now += *g_psx_cyc_local_acc;
    return g_psx_irq_hot.last_check_cycle == now && ((g_psx_irq_hot.last_check_pc ^ pc) & 0x1FFFFFFFu) == 0;
}

/* psx_check_interrupts up to the point where it must be called: frozen
   time ends it, the batch goes into the clock, the quiet end is decided and
   counted inline. 1 when the caller must still call
   psx_check_interrupts_flushed (or _flushed_at). */
static inline int psx_irq_check_needs_call(CPUState* ctx)
{
    if (g_psx_guest_time_frozen)
        return 0;
    psx_cyc_batch_flush();
    return !psx_irq_quiet(ctx);
}

void psx_check_interrupts_dispatch_entry(CPUState* ctx, uint32_t pc);
int psx_interrupts_checked_at_current_cycle(uint32_t pc);
int psx_interrupt_delivery_needed(CPUState* ctx);

/* ---- escapes ---- */
uint32_t psx_rfe_mark_escape(void);
void psx_rfe_escape_check(CPUState* ctx);
__attribute__((noreturn)) void deferred_exception_longjmp(int status, uint32_t pc);
__attribute__((noreturn)) void psx_exception_longjmp(void);
int psx_restore_state_escape(void);
extern uint32_t g_exc_escape_reason; /* 0 none, 1 rfe, 2 state restore, 3 synthetic return */
extern int32_t g_pending_exception_longjmp; /* status a foreign fiber asked the owner to jump with */
extern void* g_exception_owner_fiber;

/* ---- resume latches and snapshot safety ---- */
void psx_irq_arm_compiled_resume_pc(uint32_t pc);
void psx_irq_clear_resume_latches(void);
int psx_irq_resume_context_snapshot_safe_at(uint32_t pc);
int psx_irq_resume_context_snapshot_safe(void);
void psx_snapshot_host_call_begin(void);
void psx_snapshot_host_call_end(void);
void psx_snapshot_host_call_reset(void);
uint32_t psx_snapshot_host_call_depth(void);
void psx_snapshot_host_call_restore(uint32_t depth);

/* ---- accessors and diagnostics ---- */
int psx_get_in_exception(void);
uint64_t psx_exception_setjmp_epoch(void);
uint32_t psx_last_irq_check_pc(void);
uint32_t psx_compiled_irq_resume_pc(void);
uint64_t psx_last_irq_check_cycle(void);
uint64_t psx_interrupt_total_checks(void);
uint64_t psx_interrupt_fast_maintenance(void);
uint32_t psx_irq_resume_context_snapshot_site(void);
uint32_t psx_irq_resume_context_snapshot_pc(void);
void psx_get_freeze_diag(uint64_t* total_checks, uint64_t* dispatch_count, uint64_t* in_exception,
                         uint64_t* cooldown_left, uint64_t* entries, uint64_t* reentry_blocks);
void psx_interrupt_delivery_diag(uint64_t* need_defer, uint64_t* need_irq, uint64_t* skip_none,
                                 uint64_t* skip_sr, uint64_t* skip_cooldown, uint64_t* skip_nested);
void psx_interrupt_check_path_diag(uint64_t* entry, uint64_t* fast_sr, uint64_t* fast_none,
                                   uint64_t* total_checks, uint64_t* evaluations, uint64_t* deliveries);
uint64_t interrupts_cosim_hash(uint64_t seed);
void interrupts_cosim_dump(uint32_t* since_vblank, uint32_t* in_exception);
void interrupts_log_last_vblank_irqctx(const char* tag);

/* One record per delivery. */
typedef struct PsxIrqCtxEntry {
    uint64_t seq;
    uint64_t entry_cycle;
    uint32_t game_word; /* guest word at 0x80079D44 */
    uint32_t i_stat, i_mask, sr;
    uint32_t frame;
    uint32_t vblank_pending;
    uint32_t cdrom_dma_active;
    int32_t dma_depth;
    uint32_t latch_pc, epc, sp;
    uint32_t pump_site;
    uint32_t exit_reason, exit_pc;
    uint32_t same_thread, restored;
    uint32_t v0_exit, v1_exit, v0_saved, v1_saved;
    uint32_t restore_escapes;
    uint64_t exit_cycle;
} PsxIrqCtxEntry;
#define PSX_IRQCTX_RING_SIZE 4096u
extern PsxIrqCtxEntry g_irqctx_ring[PSX_IRQCTX_RING_SIZE];
extern uint64_t g_irqctx_seq;

extern uint64_t g_irq_deliver_count;
extern uint64_t g_vblank_deliver_count;
extern uint64_t g_cdrom_deliver_count;
extern uint64_t g_vblank_raise_count;
extern uint64_t g_exc_src_deliveries[12];
extern uint64_t g_exc_src_cycles[12];

/* ---- lifecycle ---- */
/* Clears the controller and refreshes CAUSE.IP2 through the attached CPU
   state: attach the new state (psx_irq_set_cause_ptr) first, since the one
   of an earlier run may be gone. */
void interrupts_init(void);
/* The VBlank schedule's and the SPU sample events' clock rows
   (interrupts_init installs them too). */
void interrupts_install(void);
void interrupts_resync_after_restore(void);

#ifdef __cplusplus
}
#endif

#endif /* PSX_CORE_INTERRUPTS_H */
