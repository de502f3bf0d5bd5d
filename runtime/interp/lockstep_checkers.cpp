// Lock-step block and function checkers: native code is recorded through
// the bus hooks, then replayed instruction by instruction in the
// interpreter on a copy of the starting CPU state; the first difference of
// each checker is kept with its trace and reported as JSON.
#include <stdio.h>
#include <string.h>

#include "core/chain_armed.h"
#include "interp/interp_exec.h"
#include "interp/interp_internal.h"
#include "interp/interp_deps.h"
#include "interp/lockstep.h"
#include "interp/lockstep_trace.h"

// Two checkers share the trace and the bus mode. The block checker works from leader to leader:
// each ls_at_leader call closes and replays the block before it, then copies the CPU state and
// records the next. The function checker is armed by ls_func_enter, starts recording at the first
// leader after that, and is closed and replayed by ls_func_exit; while it is armed, leaders do no
// block checking. Each keeps its first divergence and starts no further check until
// ls_checkers_reset.
int g_ls_func_active = 0;
uint32_t g_ls_func_window_hi = 0;
int s_lsf_saw_irq = 0;
// Non-zero while a block recording is open; ls_shadow_record_begin refuses to start during that
// time.
int s_ls_prev_valid = 0;
int32_t g_ls_dirty_observe = 0;

namespace {

constexpr int kKeep = 48;               // trace entries kept with a divergence
constexpr uint32_t kBlockCap = 512;     // instructions one block replay may run
constexpr uint32_t kFuncCap = 250000;   // steps one function replay may run

// The position in these lists is the kind number passed to record(), so both must change together.
const char* const kBlockKinds[] = {"none", "reg", "hi", "lo", "write-val", "read-addr", "write-addr",
                                   "trace-exhausted", "compiled-extra-ops", "path-cap"};
const char* const kFuncKinds[] = {"none", "gpr", "hi", "lo", "pc", "write-val", "read-addr", "write-addr",
                                  "trace-exhausted", "trace-leftover", "path-cap", "unsupported"};

// What interp and native hold depends on kind: register values, stored values, addresses, PCs or
// trace counts. where is the block or function entry.
struct Divergence {
    int found;
    uint32_t kind, frame, where, pc, addr, interp, native;
    int reg;
    uint32_t steps, recorded, consumed;
    LsEntry trace[kKeep];
    int kept;
    int idx;
};

// Block checker.
uint32_t s_ls_frame_lo = 0, s_ls_frame_hi = 0;
int s_ls_record_only = 0;
CPUState s_ls_R0;
uint32_t s_ls_block = 0;
uint64_t s_ls_blocks_checked = 0;
Divergence s_ls_div;

// Function checker.
uint32_t s_lsf_frame_lo = 0;
int s_lsf_record_only = 0;
int s_lsf_recording = 0;
// s_lsf_dispatch_entry is the address given to ls_func_enter and is matched at the exit;
// s_lsf_entry is the first leader reached, where the replay starts.
uint32_t s_lsf_dispatch_entry = 0, s_lsf_entry = 0, s_lsf_frame = 0;
CPUState s_lsf_R0;
uint64_t s_lsf_checked = 0, s_lsf_skip_irq = 0, s_lsf_skip_overflow = 0, s_lsf_skip_unhandled = 0,
         s_lsf_skip_conflict = 0, s_lsf_skip_disabled = 0;
Divergence s_lsf_div;

inline uint32_t frame_now() { return (uint32_t)s_frame_count; }
// Both ends are included, so lo = hi = 10 checks frame 10 alone.
inline bool in_window(uint32_t f, uint32_t lo, uint32_t hi) { return hi != 0 && f >= lo && f <= hi; }
// Accepts RAM from 64 KiB up, in any segment: 0x80010000 passes as 0x10000, 0x8000FFFC does not.
inline bool checkable(uint32_t pc) {
    const uint32_t p = pc & 0x1FFFFFFFu;
    return p >= 0x10000u && p < g_psx_ram_size;
}

void start_recording() {
    ls_trace_clear();
    g_ls_mode = LS_MODE_RECORD;
}

void keep_trace(Divergence& d) {
    // Keeps the first 48 entries, not those around the difference: one at entry 60 gives idx 60
    // with 48 kept.
    d.kept = (int)(s_ls_trace_n < (uint32_t)kKeep ? s_ls_trace_n : (uint32_t)kKeep);
    memcpy(d.trace, s_ls_trace, sizeof(LsEntry) * (size_t)d.kept);
    d.idx = (int)s_ls_trace_idx;
}

// Replay state around one interpreted run on a copy: trace rewound, the
// interpreter told (no cycles, no icache, no nested calls), the latch and
// the debug markers kept as they were.
struct ReplayScope {
    uint32_t seen, pc, insn, store_pc, func;
    const char* reason;
    ReplayScope()
        : seen(g_unsupported_seen), pc(g_unsupported_pc), insn(g_unsupported_insn), store_pc(g_debug_last_store_pc),
          func(g_debug_current_func_addr), reason(g_unsupported_reason) {
        s_ls_trace_idx = 0;
        s_ls_replay_done = 0;
        s_ls_mismatch = 0;
        g_ls_mode = LS_MODE_REPLAY;
        g_ls_replay_active = 1;
    }
    ~ReplayScope() {
        g_ls_mode = LS_MODE_OFF;
        g_ls_replay_active = 0;
        // The replay loops clear this latch before each instruction, so the saved value has to be
        // put back here.
        g_unsupported_seen = seen;
        g_unsupported_pc = pc;
        g_unsupported_insn = insn;
        g_unsupported_reason = reason;
        g_debug_last_store_pc = store_pc;
        g_debug_current_func_addr = func;
    }
};

// First differing register of the replayed copy and the live state:
// 1..31 general registers, 32 hi, 33 lo, 0 none.
int first_register_difference(const CPUState& a, const CPUState& b) {
    // Starts at 1 because register 0 is fixed at zero on MIPS.
    for (int r = 1; r < 32; ++r)
        if (a.gpr[r] != b.gpr[r]) return r;
    if (a.hi != b.hi) return 32;
    if (a.lo != b.lo) return 33;
    return 0;
}

void record(Divergence& d, uint32_t kind, uint32_t where, uint32_t pc, uint32_t addr, uint32_t interp,
            uint32_t native, int reg) {
    d.found = 1;
    d.kind = kind;
    d.frame = frame_now();
    d.where = where;
    d.pc = pc;
    d.addr = addr;
    d.interp = interp;
    d.native = native;
    d.reg = reg;
    // The counts and the trace are read from the shared buffer, so this must run before the next
    // recording clears it.
    d.recorded = s_ls_trace_n;
    d.consumed = s_ls_trace_idx;
    keep_trace(d);
}

// Replays the recorded block up to the next leader and compares it with
// the live state there.
void replay_block(uint32_t leader, const CPUState* live) {
    CPUState c = s_ls_R0;
    uint32_t pc = s_ls_block | 0x80000000u;
    c.pc = pc;
    bool reached = false;
    {
        // The scope closes before the results are judged. It restores the mode, the latch and the
        // markers, but leaves the trace index and mismatch fields for the code below.
        ReplayScope scope;
        for (uint32_t n = 0; n < kBlockCap; ++n) {
            s_ls_cur_pc = pc;
            g_unsupported_seen = 0;
            uint32_t next = 0;
            const int32_t res = exec_one_fetched(&c, pc, interp_fetch(pc), &next);
            // An unsupported instruction leaves reached false, so unless the trace already
            // differed it is reported as path-cap, with pc at that instruction.
            if (s_ls_mismatch || s_ls_replay_done || g_unsupported_seen) break;
            // A non-zero result means the next address is in the copy's pc, otherwise it is in
            // next.
            pc = res ? c.pc : next;
            // Compared without segment bits, so 0x80012340 meets 0x00012340. The test follows the
            // step, so a block that branches to its own start still runs once.
            if (((pc ^ leader) & 0x1FFFFFFFu) == 0) {
                reached = true;
                break;
            }
            if (res) break;
        }
    }
    s_ls_blocks_checked++;
    if (s_ls_div.found) return;
    Divergence& d = s_ls_div;
    // The causes are tried from the earliest to the latest: after a trace difference the path and
    // registers may differ merely as a result, so they are compared last.
    if (s_ls_mismatch) {
        // Turns the hooks' kinds into list positions: 1 becomes 5 (read-addr), 2 becomes 6
        // (write-addr), 3 becomes 4 (write-val).
        static const uint32_t kMap[] = {0, 5, 6, 4};
        record(d, kMap[s_ls_m_kind], s_ls_block, s_ls_m_pc, s_ls_m_addr, s_ls_m_exp, s_ls_m_act, 0);
    } else if (s_ls_replay_done) {
        record(d, 7, s_ls_block, s_ls_cur_pc, 0, s_ls_trace_n, s_ls_trace_idx, 0);
    } else if (!reached) {
        // The interpreted path left the block elsewhere (or ran too long).
        record(d, 9, s_ls_block, pc, 0, pc, leader, 0);
    } else if (s_ls_trace_idx < s_ls_trace_n) {
        // The native run made accesses the replay did not: with 12 recorded and 10 consumed,
        // interp is 10 and native 12, and the address is that of the first one left over.
        record(d, 8, s_ls_block, pc, s_ls_trace[s_ls_trace_idx].address, s_ls_trace_idx, s_ls_trace_n, 0);
    } else if (const int reg = first_register_difference(c, *live)) {
        const uint32_t kind = reg == 32 ? 2u : reg == 33 ? 3u : 1u;
        const uint32_t iv = reg == 32 ? c.hi : reg == 33 ? c.lo : c.gpr[reg];
        const uint32_t nv = reg == 32 ? live->hi : reg == 33 ? live->lo : live->gpr[reg];
        // For hi and lo the kind already names the register, so reg is stored as 0.
        record(d, kind, s_ls_block, pc, 0, iv, nv, reg < 32 ? reg : 0);
    }
}

// Interprets from the recorded entry until the address where the live state stands after the
// native call, then compares. Reads are answered from the trace and writes compared with it.
void replay_function(const CPUState* live) {
    CPUState c = s_lsf_R0;
    uint32_t pc = s_lsf_entry;
    c.pc = pc;
    const uint32_t target = live->pc;
    // CAPPED is the starting value, so running out of steps needs no assignment after the loop.
    enum { DIFFERED, AT_TARGET, UNSUPPORTED, CAPPED } end = CAPPED;
    uint32_t steps = 0, bad_word = 0;
    {
        ReplayScope scope;
        for (; steps < kFuncCap; ++steps) {
            // Tested before each step, so steps counts the instructions completed before the
            // target was reached.
            if (((pc ^ target) & 0x1FFFFFFFu) == 0) {
                end = AT_TARGET;
                break;
            }
            s_ls_cur_pc = pc;
            g_unsupported_seen = 0;
            uint32_t next = 0;
            const uint32_t word = interp_fetch(pc);
            const int32_t res = exec_one_fetched(&c, pc, word, &next);
            if (g_unsupported_seen) {
                end = UNSUPPORTED;
                bad_word = g_unsupported_insn;
                break;
            }
            if (s_ls_mismatch || s_ls_replay_done) {
                end = DIFFERED;
                break;
            }
            pc = res ? c.pc : next;
        }
    }
    s_lsf_checked++;
    if (s_lsf_div.found) return;
    Divergence& d = s_lsf_div;
    const uint32_t entry = s_lsf_entry;
    if (s_ls_mismatch) {
        static const uint32_t kMap[] = {0, 6, 7, 5};
        record(d, kMap[s_ls_m_kind], entry, s_ls_m_pc, s_ls_m_addr, s_ls_m_exp, s_ls_m_act, 0);
    } else if (s_ls_replay_done) {
        record(d, 8, entry, s_ls_cur_pc, 0, s_ls_trace_n, s_ls_trace_idx, 0);
    } else if (end == UNSUPPORTED) {
        record(d, 11, entry, pc, 0, 0, bad_word, 0);
    } else if (end == CAPPED) {
        record(d, 10, entry, pc, 0, target, pc, 0);
    } else if (s_ls_trace_idx < s_ls_trace_n) {
        record(d, 9, entry, pc, s_ls_trace[s_ls_trace_idx].address, s_ls_trace_n, s_ls_trace_idx, 0);
    } else if (pc != target) {
        // The loop matched the target without segment bits, so what can differ here is the
        // segment: 0x80012340 against 0x00012340.
        record(d, 4, entry, pc, 0, pc, target, 0);
    } else if (const int reg = first_register_difference(c, *live)) {
        const uint32_t kind = reg == 32 ? 2u : reg == 33 ? 3u : 1u;
        const uint32_t iv = reg == 32 ? c.hi : reg == 33 ? c.lo : c.gpr[reg];
        const uint32_t nv = reg == 32 ? live->hi : reg == 33 ? live->lo : live->gpr[reg];
        record(d, kind, entry, pc, 0, iv, nv, reg < 32 ? reg : 0);
    }
    // record() does not set steps. This also runs when nothing differed, so the report then shows
    // the length of the last replay.
    d.steps = steps;
}

size_t append_trace(char* buffer, size_t size, size_t n, const Divergence& d) {
    for (int i = 0; i < d.kept; ++i) {
        // An entry with a one-digit size takes at most 23 bytes, comma included, so stopping below
        // 48 leaves room for the closing brackets after an entry has been written.
        if (size - n < 48) break;
        const LsEntry& e = d.trace[i];
        const int k = snprintf(buffer + n, size - n, "%s\"%c%d:%08X=%08X\"", i ? "," : "", e.write ? 'W' : 'R',
                               (int)e.size, e.address, e.value);
        if (k < 0 || (size_t)k >= size - n) break;
        n += (size_t)k;
    }
    const int k = snprintf(buffer + n, size - n, "]}");
    if (k > 0 && (size_t)k < size - n) n += (size_t)k;
    return n;
}

// snprintf returns the length it wanted to write: with size 100 and k = 250 the text present is 99
// long. A negative result counts as 0.
size_t clamp(int k, size_t size) {
    if (k < 0) return 0;
    return (size_t)k < size ? (size_t)k : size - 1;
}

} // namespace

void ls_at_leader(uint32_t block_pc, CPUState* cpu) {
    if (!cpu) return;
    if (g_ls_func_active) {
        // Only the first leader after arming takes the snapshot; later ones fall inside the
        // function and its recording continues.
        if (!s_lsf_recording) {
            s_lsf_R0 = *cpu;
            s_lsf_entry = block_pc | 0x80000000u;
            s_lsf_recording = 1;
            start_recording();
        }
        return;
    }
    if (s_ls_frame_hi == 0 || s_ls_div.found) return;
    if (!in_window(frame_now(), s_ls_frame_lo, s_ls_frame_hi)) {
        // Leaving the window drops the open block without replaying it.
        if (s_ls_prev_valid) {
            s_ls_prev_valid = 0;
            g_ls_mode = LS_MODE_OFF;
        }
        return;
    }
    if (s_ls_prev_valid) {
        // The recording is closed before the replay, which uses the same trace and sets the mode
        // itself. The trace must not be cleared for the next block until the replay is over.
        s_ls_prev_valid = 0;
        g_ls_mode = LS_MODE_OFF;
        if (s_ls_record_only) s_ls_blocks_checked++;
        else replay_block(block_pc, cpu);
        if (s_ls_div.found) return;
    }
    // With no recording opened here, the next leader finds nothing to replay and simply starts
    // afresh.
    if (g_ls_dirty_observe || !checkable(block_pc)) return;
    s_ls_R0 = *cpu;
    s_ls_block = block_pc & 0x1FFFFFFFu;
    s_ls_prev_valid = 1;
    start_recording();
}

void ls_func_enter(uint32_t entry, CPUState* cpu) {
    if (g_ls_func_window_hi == 0 || s_lsf_div.found || !cpu) return;
    // The trace serves one user at a time. A call entered while a function check is armed counts
    // as a conflict and the outer check goes on.
    if (g_ls_replay_active || g_ls_mode != LS_MODE_OFF || g_ls_func_active) {
        s_lsf_skip_conflict++;
        return;
    }
    if (psx_get_in_exception()) {
        s_lsf_skip_irq++;
        return;
    }
    const uint32_t f = frame_now();
    if (!in_window(f, s_lsf_frame_lo, g_ls_func_window_hi)) {
        s_lsf_skip_disabled++;
        return;
    }
    if (!checkable(entry)) return;
    g_ls_func_active = 1;
    // In this file psx_chain_arm follows each change of g_ls_func_active or of the window's end;
    // keep them together when adding another.
    psx_chain_arm();
    // Nothing is recorded yet: the snapshot waits for the first leader, and an exit before that
    // counts as unhandled.
    s_lsf_recording = 0;
    s_lsf_saw_irq = 0;
    s_lsf_dispatch_entry = entry;
    s_lsf_frame = f;
}

void ls_func_exit(uint32_t entry, CPUState* cpu, int32_t result) {
    if (!g_ls_func_active) return;
    // Copied first, since the flag is cleared before the outcome is decided.
    const int recorded = s_lsf_recording;
    if (recorded) g_ls_mode = LS_MODE_OFF;
    s_lsf_recording = 0;
    g_ls_func_active = 0;
    psx_chain_arm();
    // An exit for a different entry ends the check without a replay.
    if (entry != s_lsf_dispatch_entry) {
        s_lsf_skip_conflict++;
        return;
    }
    if (!recorded || result == 0 || !cpu) s_lsf_skip_unhandled++;
    else if (s_lsf_saw_irq) s_lsf_skip_irq++;
    else if (s_ls_overflow) s_lsf_skip_overflow++;
    else if (s_lsf_record_only) s_lsf_checked++;
    else replay_function(cpu);
}

void ls_set_window(uint32_t lo, uint32_t hi) {
    s_ls_frame_lo = lo;
    s_ls_frame_hi = hi;
}
void ls_set_record_only(int32_t flag) { s_ls_record_only = flag != 0; }
void ls_func_set_window(uint32_t lo, uint32_t hi) {
    s_lsf_frame_lo = lo;
    g_ls_func_window_hi = hi;
    psx_chain_arm();
}
void ls_func_set_record_only(int32_t flag) { s_lsf_record_only = flag != 0; }

void ls_checkers_reset(void) {
    // The mode is switched off only if one of these checkers was recording, so a shadow recording
    // is left running.
    if (s_ls_prev_valid || s_lsf_recording) g_ls_mode = LS_MODE_OFF;
    s_ls_prev_valid = g_ls_func_active = s_lsf_recording = s_lsf_saw_irq = 0;
    s_ls_frame_lo = s_ls_frame_hi = s_lsf_frame_lo = g_ls_func_window_hi = 0;
    psx_chain_arm();
    s_ls_record_only = s_lsf_record_only = 0;
    s_ls_blocks_checked = s_lsf_checked = 0;
    s_lsf_skip_irq = s_lsf_skip_overflow = s_lsf_skip_unhandled = s_lsf_skip_conflict = s_lsf_skip_disabled = 0;
    s_ls_div = Divergence{};
    s_lsf_div = Divergence{};
}

size_t ls_get_diverge_json(char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    const Divergence& d = s_ls_div;
    const char* kind = d.kind < sizeof kBlockKinds / sizeof *kBlockKinds ? kBlockKinds[d.kind] : "none";
    const int k = snprintf(buffer, size,
                           "{\"found\":%d,\"kind\":\"%s\",\"frame\":%u,\"block\":\"0x%08X\",\"pc\":\"0x%08X\","
                           "\"addr\":\"0x%08X\",\"interp_expected\":\"0x%08X\",\"compiled_actual\":\"0x%08X\","
                           "\"reg\":%d,\"blocks_checked\":%llu,\"window\":[%u,%u],\"div_idx\":%d,\"trace\":[",
                           d.found, kind, d.frame, d.where, d.pc, d.addr, d.interp, d.native, d.reg,
                           (unsigned long long)s_ls_blocks_checked, s_ls_frame_lo, s_ls_frame_hi, d.idx);
    const size_t n = clamp(k, size);
    // When the header alone fills the buffer, the text ends there and its cut length is returned.
    if (n + 1 >= size) return n;
    return append_trace(buffer, size, n, d);
}

size_t ls_get_func_json(char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    const Divergence& d = s_lsf_div;
    const char* kind = d.kind < sizeof kFuncKinds / sizeof *kFuncKinds ? kFuncKinds[d.kind] : "none";
    // trace_ops and replay_ops are the recorded and consumed counts frozen at the divergence, 0 if
    // none was found; the checked and skipped counters keep their running totals.
    const int k = snprintf(
        buffer, size,
        "{\"found\":%d,\"kind\":\"%s\",\"frame\":%u,\"entry\":\"0x%08X\",\"pc\":\"0x%08X\",\"addr\":\"0x%08X\","
        "\"interp_expected\":\"0x%08X\",\"compiled_actual\":\"0x%08X\",\"reg\":%d,\"segments_checked\":%llu,"
        "\"skipped_irq\":%llu,\"skipped_overflow\":%llu,\"skipped_unhandled\":%llu,\"skipped_conflict\":%llu,"
        "\"skipped_disabled\":%llu,\"window\":[%u,%u],\"trace_ops\":%u,\"replay_ops\":%u,\"steps\":%u,"
        "\"div_idx\":%d,\"trace\":[",
        d.found, kind, d.frame, d.where, d.pc, d.addr, d.interp, d.native, d.reg, (unsigned long long)s_lsf_checked,
        (unsigned long long)s_lsf_skip_irq, (unsigned long long)s_lsf_skip_overflow,
        (unsigned long long)s_lsf_skip_unhandled, (unsigned long long)s_lsf_skip_conflict,
        (unsigned long long)s_lsf_skip_disabled, s_lsf_frame_lo, g_ls_func_window_hi, d.recorded, d.consumed, d.steps,
        d.idx);
    const size_t n = clamp(k, size);
    if (n + 1 >= size) return n;
    return append_trace(buffer, size, n, d);
}
