// The dispatch trace hook that every guest call passes, with the game-started
// marker. Always-on records (dispatch tail, stack domain) are a few stores;
// the 4M-entry function-entry ring is touched only for armed targets.
#include "diagnostics/fntrace.h"

#include "core/body_carry.h"
#include "core/chain_armed.h"
#include "core/diag_sink.h"
#include "core/disp_tail.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "config/psx_switches.h"
#include "core/boot_phase.h"
#include "diagnostics/device_parity_trace.h"
#include "diagnostics/diag_neighbours.h"

extern "C" {

FntraceSpdomRecord g_spdom_ring[FNTRACE_SPDOM_SIZE];
uint64_t g_spdom_seq = 0;
FntraceEntry g_fntrace_ring[FNTRACE_RING_SIZE];
uint64_t g_fntrace_seq = 0;

}  // extern "C"

namespace {

constexpr uint32_t kPhysMask = 0x1FFFFFFFu;
constexpr uint32_t kMaxArm = 32;

uint32_t s_arm_targets[kMaxArm];
uint32_t s_arm_count = 0;
bool s_arm_record_all = false;
// PSX_FNTRACE_ALL: -1 unread, 0 off, 1 on.
int s_env_all = -1;
// Any reason to look at the arm list; one test on the unarmed path.
bool s_any_armed = false;

uint32_t s_game_entry_phys = 0;

// Whether the record's own state asks for its rare part at every PC: the
// switch not read yet, a target armed, or the game known and not started.
// Kept by every writer of those.
bool s_own_rare = true;

void refresh_own_rare() {
    g_psx_game_start_armed = !psx_game_started() && s_game_entry_phys != 0;
    psx_chain_arm();
    s_own_rare = s_env_all < 0 || s_any_armed || g_psx_game_start_armed;
    fntrace_quiet_refresh();
}

void refresh_any_armed() {
    s_any_armed = s_env_all == 1 || s_arm_record_all || s_arm_count != 0;
    refresh_own_rare();
}

uint32_t current_thread() {
    uint32_t slot = diag_nb_read_word(0x108);
    return slot ? diag_nb_read_word(slot & kPhysMask) : 0;
}

void mark_game_started(CPUState *cpu) {
    psx_game_started_set(1);
    refresh_own_rare();
    diag_nb_clear_image_baseline();
    diag_nb_clear_low_boot_scratch();
    diag_nb_cdrom_game_started();
    diag_nb_boot_state_capture(cpu);
}

// The marking test once the game is known and not yet started.
void maybe_mark(CPUState *cpu, uint32_t target) {
    if ((target & kPhysMask) == s_game_entry_phys ||
        (diag_nb_text_image_registered() && diag_nb_game_address_in_text(target) &&
         diag_nb_game_text_native_ok(target)))
        mark_game_started(cpu);
}

bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';';
}

bool is_armed_target(uint32_t target) {
    if (s_env_all == 1 || s_arm_record_all) return true;
    for (uint32_t i = 0; i < s_arm_count; ++i)
        if (s_arm_targets[i] == target) return true;
    return false;
}

// The rare parts of the record, out of the hot path: a stack-domain change,
// a flattened bail, an armed target.
__attribute__((noinline)) void spdom_record(uint32_t target, uint32_t ra, uint32_t sp) {
    const uint32_t prev = g_disp_spdom_sp;
    if (prev != 0) {
        const uint64_t n = g_spdom_seq;
        FntraceSpdomRecord &r = g_spdom_ring[n & (FNTRACE_SPDOM_SIZE - 1)];
        r.seq = n;
        r.prev_sp = prev;
        r.new_sp = sp;
        r.target = target;
        r.ra = ra;
        r.thread = current_thread();
        r.frame = static_cast<uint32_t>(s_frame_count);
        r.cycle = diag_nb_guest_cycle();
        g_spdom_seq = n + 1;
    }
    g_disp_spdom_sp = sp;
}

__attribute__((noinline)) void bail_record(uint64_t flat, uint32_t target, uint32_t ra, uint32_t sp) {
    g_disp_last_flat = flat;
    psx_chain_arm();
    diag_nb_bail_record(diag_nb_current_func(), sp, target, ra);
}

__attribute__((noinline)) void entry_record(const CPUState *cpu, uint32_t target, uint32_t ra, uint32_t sp) {
    const uint64_t n = g_fntrace_seq++;
    FntraceEntry &e = g_fntrace_ring[n & (FNTRACE_RING_SIZE - 1)];
    e.frame = static_cast<uint32_t>(s_frame_count);
    e.target = target;
    e.ra = ra;
    e.a0 = cpu->gpr[4];
    e.a1 = cpu->gpr[5];
    e.a2 = cpu->gpr[6];
    e.a3 = cpu->gpr[7];
    e.s3 = cpu->gpr[19];
    e.sp = sp;
}

// The record's last parts, in their order, when any of them has work: the
// parity trace, a flattened bail, the game-started mark, the low-vector
// freeze or an armed target.
__attribute__((noinline)) void record_rest(CPUState *cpu, uint32_t target, uint32_t ra, uint32_t sp) {
    if (g_parity_trace_armed) parity_trace_record(0, target, ra, sp, target, parity_rw_cb, cpu);

    const uint64_t flat = *g_diag_nb_dispatch.bail_flattened;
    if (flat != g_disp_last_flat) bail_record(flat, target, ra, sp);

    if (!psx_game_started() && s_game_entry_phys != 0) maybe_mark(cpu, target);

    const int was_frozen = g_insn_log_frozen;
    if ((target & 0x1FFFFFC0u) == 0) g_insn_log_frozen = 1;

    if (s_env_all < 0) {
        s_env_all = psx_switch(PSX_SW_FNTRACE_ALL) ? 1 : 0;
        refresh_any_armed();
    }
    if (s_any_armed && !was_frozen && is_armed_target(target)) entry_record(cpu, target, ra, sp);
}

// The dispatch tail's record, the cycle stored last.
inline __attribute__((always_inline)) void tail_record(const DiagNbDispatch &nb, uint32_t target, uint32_t ra,
                                                       uint32_t sp) {
    // the clock read before the stores, which the compiler must otherwise
    // assume may change the clock's words
    const uint64_t cycle = diag_nb_dispatch_cycle(nb);
    const uint64_t n = g_disp_tail_seq;
    FntraceDispTail &tail = g_disp_tail[n & (FNTRACE_DISP_TAIL_SIZE - 1)];
    tail.target = target;
    tail.ra = ra;
    tail.sp = sp;
    g_disp_tail_seq = n + 1;
    // a report on this thread (a signal) sees the fields before the cycle
    std::atomic_signal_fence(std::memory_order_release);
    tail.cycle = cycle;
}

// Whether the parts after the text translator's hook have work.
inline __attribute__((always_inline)) bool rare_now(const DiagNbDispatch &nb, uint32_t target) {
    return (g_parity_trace_armed != 0) | (*nb.bail_flattened != g_disp_last_flat) | s_own_rare |
           ((target & 0x1FFFFFC0u) == 0);
}

// rare_now or a stack-domain change, as one word: nonzero when the record
// has more to do after the tail. Integer arithmetic, so that the usual
// record is one branch.
inline __attribute__((always_inline)) uint64_t after_tail_word(const DiagNbDispatch &nb, uint32_t target,
                                                               uint32_t sp) {
    // the target's segment offset below 64 bytes: 1 (the masked value
    // stays below 2^31, so only 0 wraps)
    const uint32_t low = ((target & 0x1FFFFFC0u) - 1u) >> 31;
    const uint32_t own = ((g_disp_spdom_sp ^ sp) >> 16) | (uint32_t)g_parity_trace_armed | (uint32_t)s_own_rare | low;
    return (uint64_t)own | (*nb.bail_flattened ^ g_disp_last_flat);
}

// After the tail, without dispatch hooks: a stack-domain change, then the
// rare parts.
__attribute__((noinline)) void record_after_tail(CPUState *cpu, uint32_t target, uint32_t ra, uint32_t sp) {
    if ((g_disp_spdom_sp ^ sp) > 0xFFFFu) spdom_record(target, ra, sp);
    if (rare_now(g_diag_nb_dispatch, target)) record_rest(cpu, target, ra, sp);
    g_psx_body_carry = 0; // the rare parts may run hooks
}

// The whole record with the dispatch hooks told in their places.
__attribute__((noinline)) void record_told(CPUState *cpu, uint32_t target) {
    static CPUState s_no_cpu;
    if (!cpu) cpu = &s_no_cpu;
    const DiagNbDispatch &nb = g_diag_nb_dispatch;
    static const DiagNbDispatchHooks s_none{};
    const DiagNbDispatchHooks &hooks = g_diag_nb_dispatch_hooks ? *g_diag_nb_dispatch_hooks : s_none;
    const uint32_t ra = cpu->gpr[31];
    const uint32_t sp = cpu->gpr[29];
    if (hooks.mod_on_dispatch) hooks.mod_on_dispatch(target);
    tail_record(nb, target, ra, sp);
    if ((g_disp_spdom_sp ^ sp) > 0xFFFFu) spdom_record(target, ra, sp);
    // the translator may rewrite the argument registers and guest RAM
    if (hooks.text_xlate_on_dispatch) hooks.text_xlate_on_dispatch(cpu, target);
    if (rare_now(nb, target)) record_rest(cpu, target, ra, sp);
    g_psx_body_carry = 0; // the hooks may change what a body's word reads
}

}  // namespace

extern "C" {

// Every guest call passes here: without dispatch hooks the usual record is
// the tail's stores and two tests, calling nothing.
void fntrace_record(CPUState *cpu, uint32_t target) {
    const DiagNbDispatch &nb = g_diag_nb_dispatch;
    if (__builtin_expect((cpu == nullptr) | (g_diag_nb_dispatch_hooks != nullptr), 0)) {
        record_told(cpu, target);
        return;
    }
    const uint32_t ra = cpu->gpr[31];
    const uint32_t sp = cpu->gpr[29];
    tail_record(nb, target, ra, sp);
    if (__builtin_expect(after_tail_word(nb, target, sp) != 0, 0))
        record_after_tail(cpu, target, ra, sp);
}

// The record's usual part alone, or nothing when it would do more.
int fntrace_record_quiet(CPUState *cpu, uint32_t target) {
    const DiagNbDispatch &nb = g_diag_nb_dispatch;
    const uint32_t sp = cpu->gpr[29];
    if ((g_diag_nb_dispatch_hooks != nullptr) | (after_tail_word(nb, target, sp) != 0)) return 0;
    tail_record(nb, target, cpu->gpr[31], sp);
    return 1;
}

void fntrace_quiet_refresh(void) {
    const bool plain = !s_own_rare && g_diag_nb_dispatch_hooks == nullptr &&
                       g_psx_diag->fntrace_record_quiet == fntrace_record_quiet;
    g_disp_quiet_row = plain ? g_psx_diag : nullptr;
    psx_chain_arm();
}

void fntrace_maybe_mark_game_started(CPUState *cpu, uint32_t target) {
    if (!psx_game_started() && s_game_entry_phys != 0) maybe_mark(cpu, target);
}

void fntrace_mark_game_started(CPUState *cpu) {
    if (!psx_game_started()) mark_game_started(cpu);
}

int fntrace_restore_game_started(int flag) {
    psx_game_started_set(flag);
    refresh_own_rare();
    return psx_game_started();
}

void fntrace_set_game_range(uint32_t entry) {
    s_game_entry_phys = entry & kPhysMask;
    psx_game_started_set(0);
    refresh_own_rare();
}

void fntrace_arm_clear(void) {
    std::memset(s_arm_targets, 0, sizeof s_arm_targets);
    s_arm_count = 0;
    s_arm_record_all = false;
    refresh_any_armed();
}

void fntrace_arm(uint32_t pc) {
    if (pc == 0) {
        fntrace_arm_clear();
        return;
    }
    if (pc == 0xFFFFFFFFu) {
        s_arm_record_all = true;
    } else if (s_arm_count < kMaxArm) {
        for (uint32_t i = 0; i < s_arm_count; ++i)
            if (s_arm_targets[i] == pc) return;
        s_arm_targets[s_arm_count++] = pc;
    }
    refresh_any_armed();
}

uint32_t fntrace_arm_count(void) { return s_arm_count; }
uint32_t fntrace_arm_get(uint32_t i) { return i < s_arm_count ? s_arm_targets[i] : 0; }

void fntrace_arm_from_env(const char *name) {
    // only switches of the table are read from the environment
    const int id = psx_switch_find(name);
    const char *p = id >= 0 ? psx_switch_text(static_cast<PsxSwitchId>(id)) : nullptr;
    if (!p) return;
    while (*p) {
        if (is_separator(*p)) {
            ++p;
            continue;
        }
        if (std::tolower((unsigned char)p[0]) == 'a' && std::tolower((unsigned char)p[1]) == 'l' &&
            std::tolower((unsigned char)p[2]) == 'l' && (p[3] == 0 || is_separator(p[3]))) {
            fntrace_arm(0xFFFFFFFFu);
            p += 3;
            continue;
        }
        if (!std::isdigit((unsigned char)*p)) {
            while (*p && !is_separator(*p)) ++p;
            continue;
        }
        char *end = nullptr;
        const unsigned long long v = std::strtoull(p, &end, 0);
        fntrace_arm(static_cast<uint32_t>(v));
        p = end;
    }
}

void fntrace_clear(void) { g_fntrace_seq = 0; }

uint32_t parity_host_frame(void) { return static_cast<uint32_t>(s_frame_count); }
uint64_t parity_host_cycle(void) { return diag_nb_guest_cycle(); }

uint32_t parity_rw_cb(void *user, uint32_t address) {
    const CPUState *cpu = static_cast<const CPUState *>(user);
    return (cpu && cpu->read_word) ? cpu->read_word(address) : 0;
}

}  // extern "C"
