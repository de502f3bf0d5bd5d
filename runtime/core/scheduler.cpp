// The top-level guest loop, system calls and guest threads. The kernel keeps
// its threads as TCBs in guest RAM; translated code cannot switch stacks, so
// a thread switch either unwinds the whole host stack to psx_scheduler_run
// (the default) or switches to the target thread's own host fiber
// (PSX_HLE_SCHEDULER=0). Frames here are left by longjmp: nothing on them
// has a destructor.
#include "core/scheduler.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "config/psx_switches.h"
#include "core/body_carry.h"
#include "core/cpu_exceptions.h"
#include "core/interrupts.h"
#include "core/mod_hooks.h"
#include "core/psx_fiber.h"
#include "core/traps.h"
#include "core/diag_sink.h"
#include "core/exec_state.h"
#include "core/overlay_hooks.h"
#include "core/psx_state_hooks.h"

extern "C" {
// Runs guest code from one loop and moves between guest threads. In the default mode a switch
// saves the registers to the current TCB, repoints the kernel's current-thread word and jumps back
// to the loop, which reloads from the TCB and dispatches. In fiber mode the same save is followed
// by a host fiber switch, so the old thread's host frames survive. Escapes pass their reason
// through one global record, and they are valid only while the loop is running and on the fiber
// that entered it. Two rings record context saves, restores and switches.
PsxSchedEscape g_sched_escape;
uint32_t g_in_scheduler_run;
uint32_t g_pc0_reason;
}

namespace {

uint32_t g_sched_return_tcb; // TCB to return to when the dispatched thread comes back
jmp_buf g_scheduler_jmpbuf;
uint32_t g_sched_top_level_resume;
// One-shot request from a savestate resume: the loop makes one interrupt check at the resumed PC
// before dispatching it.
uint32_t g_sched_restore_edge_check;
uint32_t g_return_to_lobby_req;
void* s_sched_fiber; // fiber that entered psx_scheduler_run (null: not converted)

int s_hle_sched_default = 1;
int s_hle_sched_cached = -1;

constexpr uint32_t kCurrentProcessPtr = 0x108u;
constexpr uint32_t kTcbTableBase = 0x110u;
constexpr uint32_t kTcbTableSize = 0x114u;

// Ties a guest TCB to the host fiber that runs it. The return fields are rewritten at each switch,
// so a thread that ends goes back to whoever switched to it last. Entries on the main fiber have
// owns_fiber 0, which keeps that fiber from being destroyed. An entry stays with its TCB address
// once allocated.
struct HostThread {
    uint32_t tcb;
    void* fiber;
    void* return_fiber;
    uint32_t return_tcb;
    CPUState* cpu;
    uint32_t used;
    uint32_t owns_fiber;
    uint32_t finished;
};
constexpr uint32_t kHostThreads = 32;
HostThread s_host_threads[kHostThreads];
void* s_main_fiber;

using ThreadCtxRecord = PsxThreadCtxRecord;
struct SchedEscapeRecord {
    uint32_t frame;
    uint64_t seq;
    uint32_t kind, current_tcb, target_tcb, pc, ra, sp;
};
// Must be a power of two because slots are picked by masking: sequence 300 lands in slot 44.
constexpr uint32_t kRing = 256;
ThreadCtxRecord g_thread_ctx_ring[kRing];
uint64_t s_thread_ctx_seq;
SchedEscapeRecord g_sched_escape_ring[kRing];
uint64_t s_sched_escape_seq;

[[noreturn]] void sched_fatal(const char* fmt, uint32_t a, uint32_t b, const char* where)
{
    char msg[256];
    snprintf(msg, sizeof msg, fmt, a, b, where);
    trap_crash(msg);
}

// The sentinel marks an exception return and is no guest code address. Stopping here names the TCB
// that holds it, before anything dispatches it.
void sentinel_check(uint32_t pc, uint32_t tcb, const char* where)
{
    if (pc == PSX_EXC_SENTINEL_PC)
        sched_fatal("fatal: exception sentinel 0x%08X persisted in TCB 0x%08X resume PC (%s)", pc, tcb, where);
}

// The scheduler's frame is on the stack of the fiber that entered it (the
// thread itself, which may have been converted to the main fiber since).
bool on_scheduler_fiber()
{
    void* cur = psx_fiber_current();
    return cur == s_sched_fiber || (s_sched_fiber == nullptr && cur == s_main_fiber);
}

uint32_t rd(CPUState* ctx, uint32_t a) { return ctx->read_word(a); }
void wr(CPUState* ctx, uint32_t a, uint32_t v) { ctx->write_word(a, v); }

// Kind 0 is a save and kind 1 a restore. The returned sequence number keeps growing while the
// slots are reused.
uint64_t ctx_ring_add(CPUState* ctx, uint32_t kind, uint32_t tcb, uint32_t pc)
{
    const uint64_t seq = s_thread_ctx_seq++;
    ThreadCtxRecord& r = g_thread_ctx_ring[seq & (kRing - 1)];
    r = ThreadCtxRecord{(uint32_t)s_frame_count, seq, kind, tcb, pc, ctx->gpr[29], ctx->gpr[31],
                        ctx->cop0[PSX_COP0_SR], ctx->cop0[PSX_COP0_EPC]};
    return seq;
}

void escape_ring_add(CPUState* ctx, uint32_t kind, uint32_t cur, uint32_t target)
{
    const uint64_t seq = s_sched_escape_seq++;
    g_sched_escape_ring[seq & (kRing - 1)] =
        SchedEscapeRecord{(uint32_t)s_frame_count, seq, kind, cur, target, ctx->pc, ctx->gpr[31], ctx->gpr[29]};
}

// Loads the registers, HI, LO and the popped SR of a TCB (k0 included).
uint32_t load_tcb(CPUState* ctx, uint32_t tcb)
{
    for (uint32_t r = 1; r < 32; r++)
        ctx->gpr[r] = rd(ctx, tcb + PSX_TCB_OFF_GPR + 4 * r);
    ctx->hi = rd(ctx, tcb + PSX_TCB_OFF_HI);
    ctx->lo = rd(ctx, tcb + PSX_TCB_OFF_LO);
    const uint32_t sr = rd(ctx, tcb + PSX_TCB_OFF_SR);
    // Undoes the shift made by the save: bits 2 to 5 move down to 0 to 3 and bits 4 and 5 become
    // 0, so a stored 0x404 loads as 0x401.
    ctx->cop0[PSX_COP0_SR] = (sr & ~0x3Fu) | ((sr >> 2) & 0xFu);
    return rd(ctx, tcb + PSX_TCB_OFF_PC);
}

uint32_t tcb_status(CPUState* ctx, uint32_t tcb) { return rd(ctx, tcb); }

// Step 1 of change-thread: back into the current thread's saved context.
uint32_t resume_current(CPUState* ctx)
{
    const uint32_t c = psx_sched_current_tcb(ctx);
    if (c) {
        ctx->pc = load_tcb(ctx, c);
        // In an exception the host frames below belong to its delivery, so the resume leaves
        // through the exception's jump, with the registers and PC already loaded.
        if (psx_get_in_exception()) {
            g_exc_escape_reason = 2;
            g_rfe_escape_pending = 0;
            psx_exception_longjmp();
        }
        return 1;
    }
    uint32_t& sr = ctx->cop0[PSX_COP0_SR];
    // With no current TCB this acts as a plain return from exception: the mode bits are popped in
    // place, bits 4 and 5 stay as they are, and execution goes on at EPC.
    sr = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
    ctx->pc = ctx->cop0[PSX_COP0_EPC];
    return 1;
}

uint32_t fiber_stack_bytes()
{
    return (uint32_t)psx_switch(PSX_SW_FIBER_STACK_KB) * 1024u;
}

HostThread* thread_find(uint32_t tcb)
{
    for (uint32_t i = 0; i < kHostThreads; i++)
        if (s_host_threads[i].used && s_host_threads[i].tcb == tcb)
            return &s_host_threads[i];
    return nullptr;
}

// Hands out an entry without a fiber; the caller either adopts the running one or creates one.
// With all 32 entries in use it stops the program.
HostThread* thread_alloc(uint32_t tcb, CPUState* ctx)
{
    for (uint32_t i = 0; i < kHostThreads; i++) {
        HostThread& h = s_host_threads[i];
        if (!h.used) {
            h = HostThread{tcb, nullptr, nullptr, 0, ctx, 1, 0, 0};
            return &h;
        }
    }
    trap_crash("BIOS thread fiber table full");
}

// Body of each fiber created for a guest thread. It runs the thread from its TCB until the code
// ends, then puts back the context of the thread that switched here and hands the host to that
// fiber. It never returns: a later switch to this fiber comes out of the last call in the loop and
// starts the thread again.
void thread_fiber_entry(void* param)
{
    HostThread* e = static_cast<HostThread*>(param);
    CPUState* ctx = e->cpu;
    for (;;) {
        g_psx_diag->debug_server_log_thread_event(10, ctx, e->tcb, e->tcb);
        psx_sched_set_current_tcb(ctx, e->tcb);
        const uint32_t pc = rd(ctx, e->tcb + PSX_TCB_OFF_PC);
        sentinel_check(pc, e->tcb, "thread_fiber_entry dispatch");
        psx_restore_context_from_tcb(ctx, e->tcb);
        g_pc0_reason = 0;
        // A resume PC of 0 leaves nothing to run, and the thread counts as finished at once.
        if (pc)
            psx_dispatch(ctx, pc);
        g_psx_diag->debug_server_log_thread_event(psx_get_in_exception() ? 26 : 13, ctx, e->tcb, e->return_tcb);
        g_psx_diag->debug_server_log_thread_event(11, ctx, e->tcb, e->return_tcb);
        e->finished = 1;
        if (!e->return_fiber)
            trap_crash("BIOS thread fiber returned with no scheduler target");
        psx_sched_set_current_tcb(ctx, e->return_tcb);
        // The returning thread's TCB may have stopped being valid in the meantime; its registers
        // are loaded only if it still is.
        if (psx_sched_tcb_valid(ctx, e->return_tcb))
            psx_restore_context_from_tcb(ctx, e->return_tcb);
        g_psx_diag->debug_server_log_thread_event(12, ctx, e->tcb, e->return_tcb);
        psx_fiber_switch(e->return_fiber);
        // Switched to again: the thread starts over from its TCB.
        e->finished = 0;
    }
}

uint32_t change_thread_fibers(CPUState* ctx, uint32_t c, uint32_t t)
{
    // The host thread has to be converted once before it can take part in fiber switches; the
    // result is kept as the main fiber.
    if (!s_main_fiber) {
        s_main_fiber = psx_fiber_convert_thread();
        if (!s_main_fiber)
            trap_crash("psx_fiber_convert_thread failed");
    }
    void* self = psx_fiber_current();
    HostThread* ce = thread_find(c);
    // A thread that switches away for the first time is already running on some fiber, so its
    // entry adopts that one instead of creating another.
    if (!ce) {
        ce = thread_alloc(c, ctx);
        ce->fiber = self;
        ce->owns_fiber = self != s_main_fiber;
    }
    // Read before the switch and used again after it: it decides both whether the context is saved
    // and whether it is reloaded when this fiber runs again.
    const uint32_t c_status = tcb_status(ctx, c);
    const bool c_in_use = c_status == PSX_TCB_STATUS_IN_USE;
    if (c_in_use || c_status == PSX_TCB_STATUS_FREE) {
        psx_save_context_to_tcb(ctx, c, ctx->gpr[31]);
        // A thread whose TCB is already free has closed itself. Marking it finished gives a later
        // thread on the same TCB a fresh fiber.
        if (c_status == PSX_TCB_STATUS_FREE)
            ce->finished = 1;
    }
    if (tcb_status(ctx, t) != PSX_TCB_STATUS_IN_USE) {
        g_psx_diag->debug_server_log_thread_event(7, ctx, c, t);
        return resume_current(ctx);
    }
    HostThread* te = thread_find(t);
    if (!te)
        te = thread_alloc(t, ctx);
    // A finished fiber still holds the old thread's host frames, so it is replaced rather than
    // continued. The test against self keeps the code from destroying the stack it is running on.
    if (te->finished && te->owns_fiber && te->fiber && te->fiber != self) {
        psx_fiber_destroy(te->fiber);
        te->fiber = nullptr;
        te->finished = 0;
    }
    if (!te->fiber) {
        te->fiber = psx_fiber_create(fiber_stack_bytes(), thread_fiber_entry, te);
        if (!te->fiber)
            trap_crash("psx_fiber_create failed for BIOS thread");
        te->owns_fiber = 1;
        te->finished = 0;
    }
    te->cpu = ctx;
    te->return_tcb = c;
    te->return_fiber = self;
    psx_sched_set_current_tcb(ctx, t);
    psx_restore_context_from_tcb(ctx, t);
    g_psx_diag->debug_server_log_thread_event(8, ctx, c, t);
    // Nothing below runs until another fiber switches back here. By then ctx holds another
    // thread's registers, hence the reload.
    psx_fiber_switch(te->fiber);

    // This thread runs again.
    if (c_in_use) {
        psx_sched_set_current_tcb(ctx, c);
        psx_restore_context_from_tcb(ctx, c);
    }
    // The jump's target frame is on the owner's stack, so the jump has to wait until that fiber
    // runs. The request is cleared first because control does not come back to clear it later.
    if (g_pending_exception_longjmp && g_exception_owner_fiber == psx_fiber_current()) {
        const int status = g_pending_exception_longjmp;
        g_pending_exception_longjmp = 0;
        deferred_exception_longjmp(status, ctx->pc);
    }
    g_psx_diag->debug_server_log_thread_event(9, ctx, c, t);
    g_pc0_reason = 2;
    ctx->pc = 0;
    return 0;
}

// Sorts out the cases without a real switch before it touches the current-thread word, so an
// invalid handle or a target that is not in use leaves the current thread in place. The argument
// is a TCB address taken from the guest, so both it and the current TCB are checked against the
// kernel's table.
uint32_t change_thread(CPUState* ctx, uint32_t t)
{
    const uint32_t c = psx_sched_current_tcb(ctx);
    const bool in_exc = psx_get_in_exception() != 0;
    g_psx_diag->debug_server_log_thread_event(in_exc ? 24 : 20, ctx, c, t);
    if (in_exc)
        return resume_current(ctx); // the delivery decides about the switch
    if (!psx_sched_tcb_valid(ctx, c) || !psx_sched_tcb_valid(ctx, t)) {
        g_psx_diag->debug_server_log_thread_event(4, ctx, c, t);
        return resume_current(ctx);
    }
    if (t == c) {
        g_psx_diag->debug_server_log_thread_event(5, ctx, c, t);
        if (!psx_hle_scheduler_enabled())
            g_pc0_reason = 1;
        ctx->pc = 0;
        return 0;
    }
    if (!psx_hle_scheduler_enabled()) {
        if (g_psx_overlay->overlay_loader_shadow_native_thread_switch_bail())
            return 1;
        return change_thread_fibers(ctx, c, t);
    }
    if (tcb_status(ctx, t) != PSX_TCB_STATUS_IN_USE) {
        g_psx_diag->debug_server_log_thread_event(7, ctx, c, t);
        return resume_current(ctx);
    }
    // Asked before this path saves the context or repoints the current thread, so a bail leaves
    // both unchanged.
    if (g_psx_overlay->overlay_loader_shadow_native_thread_switch_bail())
        return 1;
    const uint32_t c_status = tcb_status(ctx, c);
    // The return address is stored as the resume PC, so the thread later continues after the call
    // that switched away, although its host frames are gone.
    if (c_status == PSX_TCB_STATUS_IN_USE || c_status == PSX_TCB_STATUS_FREE)
        psx_save_context_to_tcb(ctx, c, ctx->gpr[31]);
    psx_sched_set_current_tcb(ctx, t);
    g_sched_return_tcb = c;
    escape_ring_add(ctx, PSX_SCHED_ESC_SWITCH, c, t);
    g_psx_diag->debug_server_log_thread_event(8, ctx, c, t);
    if (g_psx_diag->parity_trace_is_armed())
        g_psx_diag->parity_trace_record(8, ctx->pc, ctx->gpr[31], ctx->gpr[29], t, nullptr, nullptr);
    // Passes no PC: the current-thread word already names the target, and the loop takes the PC
    // from that TCB.
    psx_scheduler_longjmp(PSX_SCHED_ESC_SWITCH, t, 0);
}

} // namespace

extern "C" {

// Returns the number of records ever written, not the fill level. The newest is at (count - 1) &
// 255, and beyond 256 the oldest have been overwritten.
uint64_t psx_thread_ctx_ring(const PsxThreadCtxRecord** ring)
{
    if (ring) *ring = g_thread_ctx_ring;
    return s_thread_ctx_seq;
}


int psx_sched_tcb_valid(CPUState* ctx, uint32_t tcb)
{
    const uint32_t base = rd(ctx, kTcbTableBase), size = rd(ctx, kTcbTableSize);
    if (!base || !size)
        return 0;
    // The unsigned subtraction also rejects addresses below the table: base 0x8000 and TCB 0x7F00
    // give 0xFFFFFF00, which is not below the size.
    const uint32_t off = tcb - base;
    return off < size && off % PSX_TCB_BYTES == 0;
}

uint32_t psx_sched_current_tcb(CPUState* ctx)
{
    // Two steps: the word at 0x108 points to a process record, and that record's first word is the
    // current TCB. A zero pointer yields 0, meaning no thread.
    const uint32_t p = rd(ctx, kCurrentProcessPtr);
    return p ? rd(ctx, p) : 0;
}

void psx_sched_set_current_tcb(CPUState* ctx, uint32_t tcb)
{
    const uint32_t p = rd(ctx, kCurrentProcessPtr);
    if (!p)
        return;
    // a memoised call cannot be replayed across a guest thread switch (the
    // peek keeps this look out of the shard's read set)
    uint32_t current = 0;
    if (g_ds_recording && psx_peek_word(p, &current) && current != tcb)
        g_psx_overlay->ds_note_thread_switch();
    wr(ctx, p, tcb);
}

int psx_is_dispatchable(uint32_t pc) { return pc != 0 && pc != PSX_EXC_SENTINEL_PC; }

uint64_t psx_save_context_to_tcb(CPUState* ctx, uint32_t tcb, uint32_t resume_pc)
{
    sentinel_check(resume_pc, tcb, "save_context_to_tcb");
    // Register 26 is skipped here and in the restore, which puts the resume PC there instead.
    // Register 0 is constant and has no need to be stored.
    for (uint32_t r = 1; r < 32; r++)
        if (r != 26)
            wr(ctx, tcb + PSX_TCB_OFF_GPR + 4 * r, ctx->gpr[r]);
    wr(ctx, tcb + PSX_TCB_OFF_PC, resume_pc);
    wr(ctx, tcb + PSX_TCB_OFF_HI, ctx->hi);
    wr(ctx, tcb + PSX_TCB_OFF_LO, ctx->lo);
    const uint32_t sr = ctx->cop0[PSX_COP0_SR];
    // Pushes the mode bits one level, as taking an exception would, so that every load can pop
    // them: 0x401 is stored as 0x404.
    wr(ctx, tcb + PSX_TCB_OFF_SR, (sr & ~0x3Fu) | ((sr << 2) & 0x3Cu));
    wr(ctx, tcb + PSX_TCB_OFF_CAUSE, ctx->cop0[PSX_COP0_CAUSE]);
    const uint64_t seq = ctx_ring_add(ctx, 0, tcb, resume_pc);
    g_psx_diag->debug_server_log_thread_event(1, ctx, tcb, tcb);
    return seq;
}

uint32_t psx_restore_context_from_tcb(CPUState* ctx, uint32_t tcb)
{
    const uint32_t pc = rd(ctx, tcb + PSX_TCB_OFF_PC);
    // Checked before the first register is overwritten, so a crash report still shows the state
    // that led here.
    sentinel_check(pc, tcb, "restore_context_from_tcb");
    for (uint32_t r = 1; r < 32; r++)
        if (r != 26)
            ctx->gpr[r] = rd(ctx, tcb + PSX_TCB_OFF_GPR + 4 * r);
    ctx->hi = rd(ctx, tcb + PSX_TCB_OFF_HI);
    ctx->lo = rd(ctx, tcb + PSX_TCB_OFF_LO);
    const uint32_t sr = rd(ctx, tcb + PSX_TCB_OFF_SR);
    ctx->cop0[PSX_COP0_SR] = (sr & ~0x3Fu) | ((sr >> 2) & 0xFu);
    ctx->cop0[PSX_COP0_CAUSE] = rd(ctx, tcb + PSX_TCB_OFF_CAUSE);
    // The CAUSE just loaded dates from the save, so its interrupt-pending bit must be brought up
    // to the present.
    psx_irq_refresh_cause_ip2();
    ctx->gpr[26] = pc;
    ctx_ring_add(ctx, 1, tcb, pc);
    g_psx_diag->debug_server_log_thread_event(2, ctx, tcb, tcb);
    return pc;
}

uint64_t psx_sched_save_context(CPUState* ctx, uint32_t tcb, uint32_t resume_pc)
{
    return psx_save_context_to_tcb(ctx, tcb, resume_pc);
}

void psx_scheduler_longjmp(uint32_t kind, uint32_t tcb, uint32_t pc)
{
    // The frame lives on the stack of the fiber that entered the scheduler.
    if (!g_in_scheduler_run || !on_scheduler_fiber())
        trap_crash("scheduler escape outside the scheduler's frame");
    // longjmp carries a single int, so the details travel in the global record that the loop reads
    // after landing.
    g_sched_escape.kind = kind;
    g_sched_escape.tcb = tcb;
    g_sched_escape.pc = pc;
    longjmp(g_scheduler_jmpbuf, 1);
}

// Returns 0 when guest code ends with nothing to go back to, or the escape kind when a finish or
// lobby escape ends the run. The jump target is set once, before the loop; each escape lands
// there, clears the state its abandoned frames held and enters the loop again, which picks the
// next PC from the escape record.
uint32_t psx_scheduler_run(CPUState* ctx)
{
    g_in_scheduler_run = 1;
    g_sched_escape.kind = PSX_SCHED_ESC_NONE;
    s_sched_fiber = psx_fiber_current();
    // the bodies the escape's frames held left without their exits
    struct PsxBody* const body_at_run = g_psx_body_cur;

    if (setjmp(g_scheduler_jmpbuf) != 0) {
        // The unwound frames held these; nothing restores them now.
        psx_snapshot_host_call_reset();
        g_psx_overlay->overlay_loader_shadow_scheduler_escape_fixup();
        const FunctionEntryContext none = {0, nullptr, nullptr, 0};
        g_psx_mod_hooks->function_entry_context_restore(&none);
        g_psx_call_bail = 0;
        g_psx_dispatch_depth = 0;
        psx_in_device_service = 0;
        g_call_unit_depth = 0;
        if (g_psx_cyc_local_acc)
            *g_psx_cyc_local_acc = 0;
        g_psx_cyc_local_acc = nullptr;
        g_psx_cyc_bb_defer = 0;
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
        // body_at_run is set before setjmp and not changed afterwards, which is what guarantees
        // its value after the jump.
        g_psx_body_cur = body_at_run;
    }

    for (;;) {
        uint32_t pc;
        const uint32_t kind = g_sched_escape.kind;
        // Here the registers in ctx are taken as they stand and no TCB is loaded. A resume PC of 0
        // falls through to the TCB path below.
        if (kind == PSX_SCHED_ESC_RESUME_AT && g_sched_escape.pc != 0) {
            g_sched_escape.kind = PSX_SCHED_ESC_NONE;
            pc = g_sched_escape.pc;
            ctx->pc = pc;
            psx_irq_arm_compiled_resume_pc(pc);
            if (g_sched_restore_edge_check) {
                // Cleared before the check, so that it is made once even if the check does not
                // return here.
                g_sched_restore_edge_check = 0;
                psx_check_interrupts_dispatch_entry(ctx, pc);
            }
        } else if (kind == PSX_SCHED_ESC_FINISHED || kind == PSX_SCHED_ESC_LOBBY) {
            g_in_scheduler_run = 0;
            return kind;
        } else if (kind == PSX_SCHED_ESC_FATAL) {
            g_in_scheduler_run = 0;
            trap_crash("scheduler: structured FATAL escape");
        } else {
            const uint32_t tcb = psx_sched_current_tcb(ctx);
            // Covers the first entry and each thread switch. As long as the guest has no valid
            // current TCB, execution starts from ctx->pc.
            if (psx_sched_tcb_valid(ctx, tcb)) {
                pc = psx_restore_context_from_tcb(ctx, tcb);
                if (!psx_is_dispatchable(pc))
                    sched_fatal("scheduler: TCB 0x%08X has non-dispatchable resume PC 0x%08X", tcb, pc, "");
            } else {
                pc = ctx->pc;
            }
            g_sched_escape.kind = PSX_SCHED_ESC_NONE;
            ctx->pc = pc;
        }

        psx_dispatch(ctx, pc);

        // The thread's code ended with no next PC.
        const uint32_t back = g_sched_return_tcb;
        const uint32_t cur = psx_sched_current_tcb(ctx);
        // The thread that made the last switch gets the processor back. Its record is cleared
        // first, so two ending threads cannot hand control to each other forever.
        if (psx_sched_tcb_valid(ctx, back) && back != cur) {
            g_sched_return_tcb = 0;
            psx_sched_set_current_tcb(ctx, back);
            g_sched_escape.kind = PSX_SCHED_ESC_SWITCH;
            escape_ring_add(ctx, PSX_SCHED_ESC_SWITCH, cur, back);
            continue;
        }
        uint32_t rpc = 0;
        if (psx_netplay_rb_recover_null_pc(ctx, &rpc) && rpc) {
            g_sched_escape.kind = PSX_SCHED_ESC_RESUME_AT;
            g_sched_escape.pc = rpc;
            continue;
        }
        g_sched_escape.kind = PSX_SCHED_ESC_FINISHED;
        g_in_scheduler_run = 0;
        return 0;
    }
}

static uint32_t syscall_enter(CPUState* ctx, uint32_t value, uint32_t in_slot, uint32_t next);

uint32_t psx_syscall(CPUState* ctx, uint32_t value) { return syscall_enter(ctx, value, 0, 0); }
uint32_t psx_syscall_in_slot(CPUState* ctx, uint32_t value, uint32_t next)
{
    return syscall_enter(ctx, value, 1, next);
}

// The function number is in a0. Numbers 1 to 3 are carried out here without entering the guest's
// exception handler; others are raised as a syscall exception. For a syscall in a delay slot
// ctx->pc names the branch, so the instruction itself is 4 bytes further: a branch at 0x80010000
// puts it at 0x80010004.
static uint32_t syscall_enter(CPUState* ctx, uint32_t value, uint32_t in_slot, uint32_t next)
{
    const uint32_t fn = ctx->gpr[4];
    uint32_t& sr = ctx->cop0[PSX_COP0_SR];
    switch (fn) {
    case 1: // enter critical section
        // Returns the old interrupt-enable bit so the guest can tell whether it was already in a
        // critical section: SR 0x401 gives 1 and becomes 0x400.
        ctx->gpr[2] = sr & 1u;
        sr &= ~1u;
        ctx->pc = 0;
        g_pc0_reason = 3;
        return 0;
    case 2: // exit critical section
        // Sets the global enable in bit 0 and the mask for the hardware interrupt line in bit 10;
        // an interrupt is taken only with both set.
        sr |= 0x401u;
        ctx->pc = 0;
        g_pc0_reason = 3;
        return 0;
    case 3: // change thread
        return change_thread(ctx, ctx->gpr[5]);
    default:
        break;
    }
    // A zero word at the general exception vector means no handler is installed, and dispatching
    // there would run into empty memory.
    if (rd(ctx, 0x80000080u) == 0) {
        char msg[96];
        snprintf(msg, sizeof msg, "SYSCALL %u with no handler @ PC=0x%08X", fn, ctx->pc);
        trap_crash(msg);
    }
    // BD (and in a slot BT and TAR) tell the handler whether EPC names the
    // branch before the syscall; a stale BD from an earlier exception must
    // not survive
    const uint32_t vector = psx_exception_enter(ctx, PSX_EXC_SYSCALL, in_slot ? ctx->pc + 4u : ctx->pc, in_slot, next, 0);
    // the handler returns past the syscall (EPC + 4): that ends its run and
    // the caller goes on after the syscall itself
    psx_dispatch_call(ctx, vector, ctx->cop0[PSX_COP0_EPC] + 4u);
    return 1;
}

// The caller must have loaded the restored registers into ctx already, because the loop does not
// read a TCB for this kind of escape. Both flags are set before the jump since this function does
// not return.
void psx_scheduler_resume_at(uint32_t pc)
{
    if (!psx_is_dispatchable(pc)) {
        char msg[96];
        snprintf(msg, sizeof msg, "savestate restore: non-dispatchable resume PC 0x%08X", pc);
        trap_crash(msg);
    }
    g_sched_top_level_resume = 1;
    g_sched_restore_edge_check = 1;
    psx_irq_arm_compiled_resume_pc(pc);
    psx_scheduler_longjmp(PSX_SCHED_ESC_RESUME_AT, 0, pc);
}

int psx_scheduler_top_level_resume_active(void) { return g_sched_top_level_resume ? 1 : 0; }
void psx_scheduler_top_level_resume_clear(void) { g_sched_top_level_resume = 0; }

int psx_hle_scheduler_enabled(void)
{
    // The mode is settled at the first query and then fixed. A negative switch value means unset
    // and selects the default, so a default set after that query has no effect.
    if (s_hle_sched_cached < 0) {
        const int64_t v = psx_switch(PSX_SW_HLE_SCHEDULER);
        s_hle_sched_cached = v >= 0 ? (int)v : s_hle_sched_default;
    }
    return s_hle_sched_cached;
}

void psx_hle_scheduler_set_default(int flag) { s_hle_sched_default = flag ? 1 : 0; }

void psx_request_return_to_lobby(void)
{
    g_return_to_lobby_req = 1;
    // On the scheduler's own fiber this ends the run at once and does not return. Elsewhere no
    // jump to its frame is possible, so only the flag is left for others to query. The flag stays
    // set until it is cleared explicitly.
    if (g_in_scheduler_run && on_scheduler_fiber())
        psx_scheduler_longjmp(PSX_SCHED_ESC_LOBBY, 0, 0);
}

int psx_return_to_lobby_requested(void) { return g_return_to_lobby_req ? 1 : 0; }
void psx_clear_return_to_lobby(void) { g_return_to_lobby_req = 0; }

} // extern "C"
