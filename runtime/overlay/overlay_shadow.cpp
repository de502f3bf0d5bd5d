// Native-versus-interpreter shadow diff and the fingerprint log. A shadow
// run interprets a candidate's guest code for real while recording every
// memory access, then runs the module function on a copy of the starting
// state fed with the recorded values, and compares what both left behind;
// the interpreter's result always stands. A candidate that disagrees is
// never run natively again. The fingerprint log keeps the registers before
// and after candidate calls for offline comparison.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_timing.h"
#include "core/crc32.h"
#include "core/interrupts.h"
#include "interp/interp_dispatch.h"
#include "interp/lockstep.h"
#include "overlay/overlay_callbacks.h"
#include "overlay/overlay_loader.h"
#include "overlay/overlay_loader_log.h"
#include "overlay/overlay_native_internal.h"
#include "overlay/overlay_neighbours.h"
#include "overlay/overlay_switches.h"
#include "platform/psx_files.h"

namespace {


// Executes a candidate twice from one starting state, on the live CPU through the interpreter and
// on a copy through its module, and turns the comparison into an agreement count or a divergence
// record. overlay_shadow_gate decides whether a candidate qualifies and run_shadow_diff performs
// the run. Both sides share s_run, whose flags tell the escape fixups which stages to undo when
// control jumps out of a run. Apart from that, overlay_fp_log fills a ring of register snapshots
// that overlay_loader_write_fp_file turns into JSON.
constexpr int32_t kRecordCap = 512;
constexpr int32_t kRecordsPerEntry = 16;
constexpr int32_t kContinuationCap = 8192;
// Must stay a power of two, because ring slots are picked with kFpSize - 1 as a mask.
constexpr uint32_t kFpSize = 65536;

// These numbers appear as "kind" in the JSON dump, so reordering them changes what its readers
// see. 0 is kept for "no difference"; counting up from 1 makes kKindCycles 15 and kKindReplay 16.
enum {
    kKindPc = 1, kKindGpr, kKindHi, kKindLo, kKindCop0, kKindGteData, kKindGteCtrl, kKindMuldivReady,
    kKindGteReady, kKindStall, kKindStallSlot, kKindLastLoad, kKindPendingLoad, kKindPendingDelay, kKindCycles,
    kKindReplay, kKindThreadSwitch = 18,
};

// One divergence as the dump shows it. Only the first difference found is described; the trace
// fields come from the end of the memory replay.
struct overlay_shadow_record {
    uint64_t seq;
    uint32_t address;
    int32_t kind;
    int32_t index;
    int64_t cycles_native;
    int64_t cycles_interp;
    uint32_t recorded_ops;
    uint32_t replayed_ops;
    int32_t trace_kind;
    uint32_t trace_pc, trace_address, trace_expected, trace_actual;
    int32_t reg;
    uint32_t native_value, interp_value;
    int32_t hi, lo;
    int64_t ram_offset;
    uint32_t ram_native, ram_interp;
};

// Both register sets of the first divergence since the last reset; later ones do not overwrite it.
struct Detail {
    int32_t captured;
    uint32_t address;
    uint32_t native_gpr[32], interp_gpr[32];
    uint32_t native_hi, native_lo, interp_hi, interp_lo;
};

// The globals a run changes, as they were on entry. A new global touched by a run belongs here, in
// save_all and in restore_all, or an escape would leave it changed.
struct Saved {
    overlay_irq_policy_saved policy;
    int32_t native_exec;
    int32_t phase;
    uint32_t call_bail;
    uint32_t current_func;
    int32_t mmio_watch;
};

// The one run in progress; the gate refuses a second while in_shadow is set. native_candidate is 0
// or more only while module code is being executed, which is how an escape or a thread switch is
// charged to the native side.
struct Run {
    int32_t in_shadow;
    int32_t native_candidate;
    int32_t candidate;
    uint64_t epoch;
    int32_t scheduler_bail;
    Saved saved;
    // what is begun, so an escape ends exactly that
    bool gte, cycles, icache, memory;
};

// skipped is a part of calls: runs that were interpreted but gave no verdict.
struct Counters {
    uint64_t calls, divergences, skipped;
    uint32_t escapes, escapes_native;
};

struct overlay_fp_entry {
    uint64_t seq;
    uint64_t cycle;
    uint32_t address;
    uint32_t in_crc, out_crc;
    int32_t native;
    uint32_t in_regs[34];
    uint32_t out_regs[34];
};

int32_t s_diff_mode = 0;
// 0 means no restriction to one address.
uint32_t s_diff_address = 0;
Run s_run = {0, -1, -1, 0, 0, {}, false, false, false, false};
Counters s_count;
Detail s_detail;
overlay_shadow_record s_records[kRecordCap];
int32_t s_record_count = 0;

int32_t s_fp_on = -1; // read on first use
overlay_fp_entry s_fp[kFpSize];
uint64_t s_fp_seq = 0;

const char* const kRegNames[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                   "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                   "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};

// Tests each range of b against all of a, so one shared byte is enough.
bool ranges_overlap(const overlay_candidate& a, const overlay_candidate& b)
{
    for (uint32_t r = 0; r < b.count; ++r)
        if (overlay_candidate_overlaps(a, b.start[r], b.length[r])) return true;
    return false;
}

void save_all(Saved* s)
{
    overlay_irq_policy_save(&s->policy);
    s->native_exec = g_overlay_native_exec;
    s->phase = g_exec_phase;
    s->call_bail = g_psx_call_bail;
    s->current_func = g_debug_current_func_addr;
    s->mmio_watch = g_shadow_mmio_watch;
}

// Puts back the run's saved state (the values a run or an escape changed).
void restore_all(const Saved& s)
{
    overlay_irq_policy_restore(&s.policy);
    g_overlay_native_exec = s.native_exec;
    g_exec_phase = s.phase;
    g_psx_call_bail = s.call_bail;
    g_debug_current_func_addr = s.current_func;
    g_shadow_mmio_watch = s.mmio_watch;
}

// Each way out of a run ends here. Just the native switch and the suppress flag are put back, as
// they stay changed for the whole run; the other saved values are restored by the run's own steps
// or by restore_all.
void leave()
{
    g_overlay_native_exec = s_run.saved.native_exec;
    overlay_irq_policy_set_suppress_flag(s_run.saved.policy.suppress);
    s_run.in_shadow = 0;
    s_run.native_candidate = -1;
    s_run.candidate = -1;
}

int32_t records_for(uint32_t address)
{
    int32_t n = 0;
    for (int32_t i = 0; i < s_record_count; ++i) n += s_records[i].address == address;
    return n;
}

// The first difference between the two end states, kind 0 when none.
struct Difference {
    // index stays -1 for a value that is not part of a register bank.
    int32_t kind = 0, index = -1;
    uint32_t native = 0, interp = 0;
};

// Elements are compared in their own type, but the two values reported are cut to 32 bits.
template <typename T> bool differ_bank(const T* a, const T* b, int n, int32_t kind, Difference* d)
{
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i]) {
            *d = {kind, i, (uint32_t)a[i], (uint32_t)b[i]};
            return true;
        }
    return false;
}

bool differ(uint32_t a, uint32_t b, int32_t kind, Difference* d)
{
    if (a == b) return false;
    *d = {kind, -1, a, b};
    return true;
}

// The order of the tests decides what is reported, since the first mismatch returns. A wrong PC
// hides wrong registers, and a failed replay is named only when all state matches. Ready cycles
// and elapsed cycles are compared by their low 32 bits.
Difference compare(const CPUState& n, const CPUState& i, int64_t native_cycles, int64_t interp_cycles,
                   bool replay_ok)
{
    Difference d;
    if (differ(n.pc, i.pc, kKindPc, &d)) return d;
    if (differ_bank(n.gpr, i.gpr, 32, kKindGpr, &d)) return d;
    if (differ(n.hi, i.hi, kKindHi, &d)) return d;
    if (differ(n.lo, i.lo, kKindLo, &d)) return d;
    if (differ_bank(n.cop0, i.cop0, 32, kKindCop0, &d)) return d;
    if (differ_bank(n.gte_data, i.gte_data, 32, kKindGteData, &d)) return d;
    if (differ_bank(n.gte_ctrl, i.gte_ctrl, 32, kKindGteCtrl, &d)) return d;
    if (differ((uint32_t)n.muldiv_ready_cycle, (uint32_t)i.muldiv_ready_cycle, kKindMuldivReady, &d)) return d;
    if (differ((uint32_t)n.gte_ready_cycle, (uint32_t)i.gte_ready_cycle, kKindGteReady, &d)) return d;
    if (differ_bank(n.load_stall, i.load_stall, 33, kKindStall, &d)) return d;
    if (differ(n.load_stall_slot, i.load_stall_slot, kKindStallSlot, &d)) return d;
    if (differ(n.last_load_reg, i.last_load_reg, kKindLastLoad, &d)) return d;
    if (differ(n.pending_load_reg, i.pending_load_reg, kKindPendingLoad, &d)) return d;
    if (differ(n.pending_load_delay, i.pending_load_delay, kKindPendingDelay, &d)) return d;
    if (differ((uint32_t)native_cycles, (uint32_t)interp_cycles, kKindCycles, &d)) return d;
    if (!replay_ok) d = {kKindReplay, -1, 0, 0};
    return d;
}

struct ReplayTrace {
    uint32_t ops = 0, kind = 0, pc = 0, address = 0, expected = 0, actual = 0;
};

// Takes away the candidate's agreement and marks it before anything is recorded, so these effects
// do not depend on room in the record table.
void note_divergence(int32_t index, const Difference& d, const CPUState& native, const CPUState& interp,
                     int64_t native_cycles, int64_t interp_cycles, uint32_t recorded, const ReplayTrace& t)
{
    overlay_candidate& c = *overlay_candidate_mut(index);
    const uint32_t entry = overlay_candidate_entry(c);
    ++s_count.divergences;
    // Agreement has to be unbroken: a mismatch after 31 matching runs starts the count again from
    // 0.
    c.agreement = 0;
    c.device_touch = 1;
    // Only a run in which the native side met a thread switch blacklists. The message appears once
    // per blacklisting, because the call returns 1 only for a candidate not yet blacklisted.
    if (s_run.scheduler_bail && overlay_candidate_blacklist(index))
        loader_log("blacklist shadow scheduler divergence 0x%08X", entry);
    if (!s_detail.captured) {
        s_detail.captured = 1;
        s_detail.address = entry;
        memcpy(s_detail.native_gpr, native.gpr, sizeof s_detail.native_gpr);
        memcpy(s_detail.interp_gpr, interp.gpr, sizeof s_detail.interp_gpr);
        s_detail.native_hi = native.hi;
        s_detail.native_lo = native.lo;
        s_detail.interp_hi = interp.hi;
        s_detail.interp_lo = interp.lo;
    }
    // The limit per entry keeps one bad candidate from filling the table: with 16 records each, at
    // least 32 entries fit in the 512 places.
    if (s_record_count >= kRecordCap || records_for(entry) >= kRecordsPerEntry) return;
    overlay_shadow_record& r = s_records[s_record_count++];
    r = overlay_shadow_record{};
    // run_shadow_diff has already counted this run, so the first one has seq 1.
    r.seq = s_count.calls;
    r.address = entry;
    r.kind = d.kind;
    r.index = d.index;
    r.cycles_native = native_cycles;
    r.cycles_interp = interp_cycles;
    r.recorded_ops = recorded;
    r.replayed_ops = t.ops;
    r.trace_kind = (int32_t)t.kind;
    r.trace_pc = t.pc;
    r.trace_address = t.address;
    r.trace_expected = t.expected;
    r.trace_actual = t.actual;
    r.reg = d.kind == kKindGpr ? d.index : -1;
    r.native_value = d.native;
    r.interp_value = d.interp;
    r.hi = d.kind == kKindHi;
    r.lo = d.kind == kKindLo;
    r.ram_offset = -1;
}

// Ends what the native side began, in reverse order.
void end_native_side(uint64_t* native_end)
{
    // Each flag is tested and then cleared, so this can be called after a partial start and ends
    // only what began. The end cycle is 0 when no cycle replay had begun; the module was not run
    // then, so nothing compares it.
    if (s_run.gte) g_overlay_nb->gte_replay_end();
    s_run.gte = false;
    const uint64_t end = s_run.cycles ? psx_cycle_replay_end() : 0;
    if (native_end) *native_end = end;
    s_run.cycles = false;
}

// Does the work of the later steps of run_shadow_diff when a jump leaves the run and they are
// never reached. Needs s_run as the run left it, so leave comes last.
void shadow_escape_cleanup()
{
    // An escape on the interpreter's side says nothing about the module, so the candidate loses
    // its agreement only if its own code was running.
    if (s_run.native_candidate >= 0) {
        overlay_candidate* c = overlay_candidate_mut(s_run.native_candidate);
        if (c) {
            c->agreement = 0;
            c->device_touch = 1;
        }
        ++s_count.escapes_native;
        g_overlay_nb->gte_speculative_end();
    }
    end_native_side(nullptr);
    if (s_run.icache) psx_icache_shadow_abort();
    s_run.icache = false;
    // Called without testing the memory flag, whichever of recording or replay was under way.
    ls_shadow_abort();
    s_run.memory = false;
    ++s_count.escapes;
    restore_all(s_run.saved);
    leave();
}

// Register 0 is left out, giving 33 words: registers 1 to 31, then hi and lo. Bytes are laid out
// low first whatever the host's order, so logs from different machines compare; 0x11223344 goes in
// as 44 33 22 11.
uint32_t regs_crc(const uint32_t* regs34)
{
    uint8_t bytes[33 * 4];
    for (int i = 1; i < 34; ++i)
        for (int b = 0; b < 4; ++b) bytes[(i - 1) * 4 + b] = (uint8_t)(regs34[i] >> (8 * b));
    return crc32_compute(bytes, sizeof bytes);
}

void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& out, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had. A text of 600 characters is
    // therefore appended as the 511 that fit, not read past the buffer.
    if (n > 0) out.append(buffer, (size_t)(n < (int)sizeof buffer ? n : (int)sizeof buffer - 1));
}

} // namespace

// With an address set, a candidate qualifies in three ways: its entry is that address, one of its
// ranges holds it, or it shares bytes with a candidate entered exactly there. The last brings in
// other candidates over the same code.
int32_t cand_selected_for_diff(int32_t index)
{
    const overlay_candidate* c = overlay_candidate_at(index);
    if (!c) return 0;
    if (!s_diff_address) return 1;
    // Segment bits are dropped, so 0x80012340 and 0xA0012340 both select physical 0x00012340.
    const uint32_t physical = s_diff_address & 0x1FFFFFFFu;
    if (physical == c->physical || overlay_candidate_overlaps(*c, physical, 1)) return 1;
    for (int32_t k = overlay_exact_first(physical); k >= 0; k = overlay_candidate_at(k)->next)
        if (k != index && ranges_overlap(*c, *overlay_candidate_at(k))) return 1;
    return 0;
}

// Without a diff address a candidate leaves the gate after 32 agreements in a row: at 31 it is
// still diffed, at 32 no longer. With an address set the count is ignored and selected candidates
// are diffed each time.
int32_t overlay_shadow_gate(int32_t index, uint32_t physical)
{
    if (!s_diff_mode || physical < 0x10000u || s_run.in_shadow) return 0;
    const overlay_candidate* c = overlay_candidate_at(index);
    if (!c || !(s_diff_address || c->agreement < OVERLAY_AGREEMENT_DONE)) return 0;
    return cand_selected_for_diff(index);
}

int32_t overlay_shadow_native_candidate(void) { return s_run.in_shadow ? s_run.native_candidate : -1; }

// The interpreter works on *cpu itself and the module only on a copy, so whatever the verdict, the
// caller goes on with the interpreter's result. A run ends as an agreement, a divergence or a
// skip, which leaves the candidate's count alone.
void run_shadow_diff(CPUState* cpu, int32_t index, uint32_t pc)
{
    // 1. enter
    s_run.in_shadow = 1;
    s_run.candidate = index;
    s_run.native_candidate = -1;
    // Remembered so that an exception escape can tell whether its target lies outside this run.
    s_run.epoch = psx_exception_setjmp_epoch();
    // Has to come before the suppress flag and the native switch are changed, or leave would put
    // back the changed values.
    save_all(&s_run.saved);
    overlay_irq_policy_set_suppress_flag(1);
    g_overlay_native_exec = 0;
    s_run.scheduler_bail = 0;
    // Taken before the interpreter moves the live state on; the native side starts from this.
    const CPUState start = *cpu;
    const uint32_t ra = cpu->gpr[31];
    const uint64_t start_cycle = psx_get_cycle_count();

    // 2. records
    s_run.icache = psx_icache_shadow_record_begin() != 0;
    s_run.memory = s_run.icache && ls_shadow_record_begin() != 0;
    // Recording is refused as a whole when either part cannot begin. The guest code must still be
    // executed, so it is interpreted without a comparison.
    if (!s_run.memory) {
        interp_dispatch(cpu, pc, ra);
        ++s_count.calls;
        ++s_count.skipped;
        if (s_run.icache) psx_icache_shadow_abort();
        s_run.icache = false;
        leave();
        return;
    }

    // 3. the interpreter side, for real
    const uint64_t mmio_before = g_shadow_mmio_hits;
    g_shadow_mmio_watch = 1;
    interp_dispatch(cpu, pc, ra);
    g_shadow_mmio_watch = s_run.saved.mmio_watch;
    uint32_t recorded = 0;
    int32_t saw_exception = 0;
    const bool recorded_ok = ls_shadow_record_end(&recorded, &saw_exception) != 0;
    s_run.memory = false;
    ++s_count.calls;
    // The reference state for the comparison, together with the cycle count below.
    const CPUState interp = *cpu;
    const uint64_t interp_end = psx_get_cycle_count();
    // An incomplete record, an exception or a device access leaves nothing to replay reliably. The
    // run is dropped without a verdict, and the interpreter's work already stands.
    if (!recorded_ok || saw_exception || g_shadow_mmio_hits != mmio_before) {
        ++s_count.skipped;
        psx_icache_shadow_abort();
        s_run.icache = false;
        leave();
        return;
    }

    // 4. the native side on a copy, fed from the record
    CPUState copy = start;
    // Each begin is tried only if the ones before it succeeded, and the flags keep how far it got.
    // The module is entered only with all four replays running, since otherwise it could act on
    // the real machine.
    bool begun = (s_run.memory = ls_shadow_replay_begin() != 0);
    begun = begun && psx_icache_shadow_replay_begin() != 0;
    begun = begun && (s_run.cycles = psx_cycle_replay_begin(start_cycle) != 0);
    begun = begun && (s_run.gte = g_overlay_nb->gte_replay_begin() != 0);
    bool ran = false;
    if (begun) {
        // 5. the module function, then whatever it hands on, up to the return
        s_run.native_candidate = index;
        overlay_module_call(&copy, *overlay_candidate_at(index));
        const int32_t phase = g_exec_phase;
        // The module may return with a PC still to be executed. With ra 0x80010020, a PC of
        // 0x80030000 is dispatched, and the loop ends once the PC reads 0x80010020 or 0. A bail or
        // 8192 rounds also end it, so code that never returns cannot hang the run.
        for (int32_t n = 0; copy.pc != 0 && copy.pc != ra && !g_psx_call_bail && n < kContinuationCap; ++n) {
            const uint32_t next = copy.pc;
            // Cleared first, so a PC found after the call was set by that call.
            copy.pc = 0;
            g_exec_phase = PSX_EXEC_PHASE_COMPILED;
            psx_dispatch_call(&copy, next, ra);
            g_exec_phase = phase;
        }
        // From here on an escape is no longer charged to the module, and a thread switch is no
        // longer answered with a bail.
        s_run.native_candidate = -1;
        ran = true;
    }

    // 6. end the replays
    uint64_t native_end = start_cycle;
    end_native_side(&native_end);
    psx_icache_shadow_replay_end();
    ReplayTrace trace;
    bool replay_ok = false;
    // If the memory replay never began, the finished recording still has to be dropped.
    if (s_run.memory)
        replay_ok = ls_shadow_replay_end(&trace.ops, &trace.kind, &trace.pc, &trace.address, &trace.expected,
                                         &trace.actual) != 0;
    else
        ls_shadow_abort();
    s_run.memory = false;
    psx_icache_shadow_abort();
    s_run.icache = false;
    // The native side may have changed these globals; the caller must see them as they were before
    // the run.
    g_debug_current_func_addr = s_run.saved.current_func;
    g_psx_call_bail = s_run.saved.call_bail;
    {
        overlay_irq_policy_saved now;
        overlay_irq_policy_save(&now);
        overlay_irq_policy_saved back = s_run.saved.policy;
        back.suppress = now.suppress; // the flag itself returns when the run is left
        overlay_irq_policy_restore(&back);
    }

    // 7. compare
    const int64_t native_cycles = (int64_t)(native_end - start_cycle);
    const int64_t interp_cycles = (int64_t)(interp_end - start_cycle);
    Difference d;
    // A native side that did not get to run has no state to compare and takes the replay kind.
    if (!ran) d = {kKindReplay, -1, 0, 0};
    else d = compare(copy, interp, native_cycles, interp_cycles, replay_ok);
    // Equal end states do not count as agreement when the native side was cut off by a thread
    // switch. A difference already found keeps its own kind.
    if (d.kind == 0 && s_run.scheduler_bail) d = {kKindThreadSwitch, -1, 0, 0};
    overlay_candidate& c = *overlay_candidate_mut(index);
    if (d.kind == 0) {
        // Stops at 32, the value at which the gate lets the candidate go.
        if (c.agreement < OVERLAY_AGREEMENT_DONE) ++c.agreement;
    } else {
        // 8. divergence
        note_divergence(index, d, copy, interp, native_cycles, interp_cycles, recorded, trace);
    }
    // 9. leave
    leave();
}

// Switches only turn things on here; unset ones leave the current values alone. An address by
// itself starts no diffing, because the gate also asks for diff mode.
void overlay_shadow_init_from_env(void)
{
    if (overlay_switch_flag(PSX_SW_OVERLAY_DIFF)) {
        s_diff_mode = 1;
        loader_log("PSX_OVERLAY_DIFF set: native/interp shadow diff ON from boot");
    }
    uint32_t address = 0;
    if (overlay_switch_number(PSX_SW_OVERLAY_DIFF_ADDR, &address)) {
        s_diff_address = address;
        loader_log("PSX_OVERLAY_DIFF_ADDR set: shadow diff restricted to 0x%08X", address);
    }
}

// Forgets a run without restoring the globals saved in it, so it belongs between runs. Records and
// ring entries are not erased, only their counts, and the log switch is read again on next use.
void overlay_shadow_reset(void)
{
    s_diff_mode = 0;
    s_diff_address = 0;
    s_run = Run{0, -1, -1, 0, 0, {}, false, false, false, false};
    s_count = Counters{};
    s_detail = Detail{};
    s_record_count = 0;
    s_fp_on = -1;
    s_fp_seq = 0;
}

uint64_t overlay_shadow_skipped(void) { return s_count.skipped; }

extern "C" {

int32_t overlay_loader_shadow_running(void) { return s_run.in_shadow; }
int32_t psx_overlay_shadow_diff_active(void) { return s_run.in_shadow; }

// Returns 1 only while the native side runs. The call bail stops the continuation loop, and
// scheduler_bail later turns the run into a divergence that blacklists the candidate.
int32_t overlay_loader_shadow_native_thread_switch_bail(void)
{
    if (!s_run.in_shadow || s_run.native_candidate < 0) return 0;
    s_run.scheduler_bail = 1;
    g_psx_call_bail = 1;
    return 1;
}

void overlay_loader_shadow_escape_fixup(uint64_t epoch, int32_t)
{
    // Leaving module code: its pending cycles go to the clock first.
    if (g_overlay_flush_pending_cycles) g_overlay_flush_pending_cycles();
    g_overlay_flush_pending_cycles = nullptr;
    // A run entered at epoch 5 is ended by an escape to epoch 5 or 4, but one to epoch 6 stays
    // inside it and leaves it running.
    if (s_run.in_shadow && s_run.epoch >= epoch) shadow_escape_cleanup();
}

// Unlike the exception fixup this takes no epoch: a scheduler escape ends whatever run is in
// progress.
void overlay_loader_shadow_scheduler_escape_fixup(void)
{
    if (g_overlay_flush_pending_cycles) g_overlay_flush_pending_cycles();
    g_overlay_flush_pending_cycles = nullptr;
    if (s_run.in_shadow) shadow_escape_cleanup();
}

// Returns the mode now in force, with any non-zero argument stored as 1.
int32_t overlay_loader_set_diff_mode(int32_t on) { return s_diff_mode = on != 0; }

// Each pointer may be null. The first entry reads 0 until a divergence has been captured.
void overlay_loader_get_shadow_summary(uint64_t* calls, uint64_t* divergences, uint32_t* first_entry)
{
    if (calls) *calls = s_count.calls;
    if (divergences) *divergences = s_count.divergences;
    if (first_entry) *first_entry = s_detail.captured ? s_detail.address : 0;
}

int32_t overlay_loader_dump_shadow(char* buffer, int32_t size)
{
    int32_t used = 0;
    overlay_json_put(buffer, size, &used,
                      "{\"diff_mode\":%d,\"shadow_calls\":%llu,\"divergences\":%llu,\"skipped_device\":%llu,"
                      "\"interior_gated\":%llu,\"in_shadow\":%d,\"native_exec\":%d,\"escapes\":%u,"
                      "\"escapes_native\":%u,\"records\":[",
                      s_diff_mode, (unsigned long long)s_count.calls, (unsigned long long)s_count.divergences,
                      (unsigned long long)s_count.skipped, (unsigned long long)g_overlay_disp.diff_gated,
                      s_run.in_shadow, g_overlay_native_exec, s_count.escapes, s_count.escapes_native);
    // No further record is started with 200 bytes or fewer left, so a small buffer shows the
    // oldest records.
    for (int32_t i = 0; i < s_record_count && size - used > 200; ++i) {
        const overlay_shadow_record& r = s_records[i];
        // The key trace_ops carries recorded_ops, the count from the interpreter's side, and
        // replay_ops the count from the native side.
        overlay_json_put(buffer, size, &used,
            "%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"kind\":%d,\"index\":%d,\"reg\":%d,\"reg_native\":\"0x%08X\","
            "\"reg_interp\":\"0x%08X\",\"hi\":%d,\"lo\":%d,\"ram_off\":%lld,\"ram_native\":\"0x%08X\","
            "\"ram_interp\":\"0x%08X\",\"cycle_native\":%llu,\"cycle_interp\":%llu,\"trace_ops\":%u,"
            "\"replay_ops\":%u,\"trace_kind\":%d,\"trace_pc\":\"0x%08X\",\"trace_addr\":\"0x%08X\","
            "\"trace_expected\":\"0x%08X\",\"trace_actual\":\"0x%08X\"}",
            i ? "," : "", (unsigned long long)r.seq, r.address, r.kind, r.index, r.reg, r.native_value,
            r.interp_value, r.hi, r.lo, (long long)r.ram_offset, r.ram_native, r.ram_interp,
            (unsigned long long)r.cycles_native, (unsigned long long)r.cycles_interp, r.recorded_ops,
            r.replayed_ops, r.trace_kind, r.trace_pc, r.trace_address, r.trace_expected, r.trace_actual);
    }
    overlay_json_put(buffer, size, &used, "]}");
    return used;
}

int32_t overlay_loader_dump_shadow_detail(char* buffer, int32_t size)
{
    int32_t used = 0;
    overlay_json_put(buffer, size, &used, "{\"captured\":%d,\"addr\":\"0x%08X\",\"regs\":[", s_detail.captured,
        s_detail.address);
    bool first = true;
    for (int r = 0; r < 32 && s_detail.captured; ++r) {
        // Only registers that differ are listed, while hi and lo are given in any case. Before the
        // first divergence the list is empty.
        if (s_detail.native_gpr[r] == s_detail.interp_gpr[r]) continue;
        overlay_json_put(buffer, size, &used, "%s{\"r\":%d,\"name\":\"%s\",\"native\":\"0x%08X\",\"interp\":\"0x%08X\"}",
            first ? "" : ",", r, kRegNames[r], s_detail.native_gpr[r], s_detail.interp_gpr[r]);
        first = false;
    }
    overlay_json_put(buffer, size, &used,
        "],\"hi\":{\"native\":\"0x%08X\",\"interp\":\"0x%08X\"},\"lo\":{\"native\":\"0x%08X\",\"interp\":\"0x%08X\"}}",
        s_detail.native_hi, s_detail.interp_hi, s_detail.native_lo, s_detail.interp_lo);
    return used;
}

int32_t overlay_fp_enabled(void)
{
    if (s_fp_on < 0) s_fp_on = overlay_switch_flag(PSX_SW_OVERLAY_FP_LOG);
    return s_fp_on;
}

// Fixes the layout that regs_crc and the log rely on: general registers at 0 to 31, hi at 32, lo
// at 33.
void overlay_regs_snap(uint32_t* snapshot34, const CPUState* cpu)
{
    if (!snapshot34 || !cpu) return;
    for (int i = 0; i < 32; ++i) snapshot34[i] = cpu->gpr[i];
    snapshot34[32] = cpu->hi;
    snapshot34[33] = cpu->lo;
}

uint32_t overlay_regs_crc(const CPUState* cpu)
{
    uint32_t regs[34];
    overlay_regs_snap(regs, cpu);
    return regs_crc(regs);
}

// snapshot34 holds the registers from before the call and cpu those after it, so the snapshot must
// be taken first. Does not ask overlay_fp_enabled itself. Returns the CRC of the end state, or 0
// without logging when a pointer is null.
uint32_t overlay_fp_log(uint32_t address, const uint32_t* snapshot34, const CPUState* cpu, int32_t native)
{
    if (!snapshot34 || !cpu) return 0;
    // The newest entry replaces the oldest once the ring is full: sequence 65536 lands in slot 0
    // again.
    overlay_fp_entry& e = s_fp[s_fp_seq & (kFpSize - 1)];
    e.seq = s_fp_seq++;
    e.cycle = psx_get_cycle_count();
    e.address = address & 0x1FFFFFFFu;
    memcpy(e.in_regs, snapshot34, sizeof e.in_regs);
    overlay_regs_snap(e.out_regs, cpu);
    e.in_crc = regs_crc(e.in_regs);
    e.out_crc = regs_crc(e.out_regs);
    e.native = native;
    return e.out_crc;
}

// Writes from oldest to newest what the ring still holds: after 70000 calls that is sequence 4464
// to 69999. Returns the number of entries, which is 0 with an empty array for an empty log, or -1
// without a path or when writing fails.
int32_t overlay_loader_write_fp_file(const char* path)
{
    if (!path || !*path) return -1;
    const uint64_t count = s_fp_seq < kFpSize ? s_fp_seq : kFpSize;
    std::string out = "[";
    // A rough size per entry, 68 registers of about 13 characters each, to spare repeated growth;
    // the string still grows if it falls short.
    out.reserve((size_t)count * 900 + 4);
    for (uint64_t s = s_fp_seq - count; s < s_fp_seq; ++s) {
        const overlay_fp_entry& e = s_fp[s & (kFpSize - 1)];
        append(out, "%s{\"seq\":%llu,\"cycle\":%llu,\"addr\":\"0x%08X\",\"in\":\"0x%08X\",\"out\":\"0x%08X\",\"native\":%d,"
                    "\"in_regs\":[",
               s == s_fp_seq - count ? "" : ",\n", (unsigned long long)e.seq, (unsigned long long)e.cycle, e.address,
               e.in_crc, e.out_crc, e.native);
        for (int i = 0; i < 34; ++i) append(out, "%s\"0x%08X\"", i ? "," : "", e.in_regs[i]);
        out += "],\"out_regs\":[";
        for (int i = 0; i < 34; ++i) append(out, "%s\"0x%08X\"", i ? "," : "", e.out_regs[i]);
        out += "]}";
    }
    out += "]\n";
    if (!psx::atomic_write_file(path, out)) return -1;
    return (int32_t)count;
}

} // extern "C"
