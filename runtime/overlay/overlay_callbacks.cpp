// The overlay callback table and the callbacks the loader implements. All of
// it runs on the emulation thread; module code only ever sees the table.
#include "overlay/overlay_callbacks.h"

#include "interp/interp_deps.h"
#include "interp/interp_diag.h"
#include "interp/interp_dispatch.h"
#include "overlay/overlay_loader.h"
#include "overlay/overlay_loader_log.h"
#include "overlay/overlay_module_hooks.h"
#include "overlay/overlay_switches.h"
#include "interp/precise_slice.h"
#include "core/psx_idle_skip.h"

// Fills the table of addresses that modules receive and decides, when a module asks for an
// interrupt check, whether the runtime's check runs at all. The two check wrappers pass through
// ci_admitted, which applies the gates held in s_policy in a fixed order and counts where each
// check ended. Settings reach s_policy through overlay_irq_policy_init_from_env or the setters,
// and the pump after native calls draws on the same cycle budget through overlay_irq_budget_admit.
// None of this state is locked.
int32_t g_native_bad_entry = 0;

namespace {

constexpr uint32_t kCdromLine = 1u << 2;
// All ones marks that no check has been admitted yet. Zero would not do, because it is a real
// cycle count and the budget would be measured from it.
constexpr uint64_t kNoAdmittedCheck = ~0ull;

overlay_callback_table s_table;

const overlay_pgxp_hooks kPgxpHooks = {
    psx_pgxp_load, psx_pgxp_store, psx_pgxp_alu, psx_pgxp_muldiv, psx_pgxp_cop2,
};

struct BadEntryStats {
    uint64_t count;
    uint32_t function_address;
    uint32_t pc;
} s_bad_entry;

struct IrqPolicy {
    int32_t suppress;
    uint32_t rate_limit; // 0: never while suppressed
    uint32_t calls;
    uint64_t suppressed_checks;
    uint32_t budget; // guest cycles between admitted checks, 0 = off
    uint64_t last_admitted;
    int32_t no_cdrom;
    int32_t defer_cdrom;
    int32_t post_pump;
    uint64_t skip_unit, skip_suppressed, skip_none_pending, skip_status, skip_no_delivery, entered;
} s_policy = {0, 0, 0, 0, 0, kNoAdmittedCheck, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The unit-deferral settings are read on first use.
int s_unit_irq_defer = -1;
int s_unit_defer = -1;

template <typename T> void* slot_of(T* fn) { return reinterpret_cast<void*>(fn); }

// Off unless the setting begins with 1, Y or y. The answer is kept until overlay_irq_policy_reset
// puts -1 back, so a later change of the setting has no effect before that.
bool unit_irq_defer_on()
{
    if (s_unit_irq_defer < 0) {
        s_unit_irq_defer = overlay_switch_starts_with(PSX_SW_OVERLAY_UNIT_IRQ_DEFER, "1Yy");
    }
    return s_unit_irq_defer != 0;
}

// The gates of the overlay interrupt policy; true when the check may run.
bool ci_admitted(CPUState* cpu)
{
    IrqPolicy& p = s_policy;
    // This gate comes first, so a check inside a deferred unit neither advances the rate-limit
    // count nor starts a new budget period.
    if (unit_irq_defer_on() && g_call_unit_depth > 0) {
        ++p.skip_unit;
        return false;
    }
    bool suppressed = false;
    // The first test that holds ends the chain, so calls advances only outside shadow runs, with
    // suppress on and a non-zero limit. With a limit of 4, calls 1, 2 and 3 are suppressed and
    // call 4 goes on to the CD-ROM and budget tests, which can still refuse it.
    if (overlay_loader_shadow_running()) suppressed = true;
    else if (p.suppress && p.rate_limit == 0) suppressed = true;
    else if (p.suppress && ++p.calls % p.rate_limit != 0) suppressed = true;
    else if (p.no_cdrom && (i_stat & i_mask) == kCdromLine) suppressed = true;
    else if (p.budget && p.last_admitted != kNoAdmittedCheck && psx_get_cycle_count() - p.last_admitted < p.budget)
        suppressed = true;
    if (suppressed) {
        ++p.skip_suppressed;
        ++p.suppressed_checks;
        return false;
    }
    // The budget period starts before the pending and status tests, so a check that finds nothing
    // to deliver uses it up as well. With a budget of 1000 and a check admitted at cycle 5000, the
    // next is refused at 5999 and let through at 6000.
    if (p.budget) p.last_admitted = psx_get_cycle_count();
    if ((i_stat & i_mask) == 0) {
        ++p.skip_none_pending;
        return false;
    }
    const uint32_t sr = cpu->cop0[12];
    // Bit 0 of the COP0 status register enables interrupts and bit 10 unmasks the line that the
    // PlayStation's hardware interrupts share; the CPU takes no hardware interrupt unless both are
    // set.
    if (!(sr & 1u) || !(sr & 0x400u)) {
        ++p.skip_status;
        return false;
    }
    if (!psx_interrupt_delivery_needed(cpu)) {
        ++p.skip_no_delivery;
        return false;
    }
    ++p.entered;
    return true;
}

// A CD-ROM interrupt is never delivered from inside module code while
// deferral is on: its line is hidden for the duration of the check.
bool cdrom_hidden()
{
    // True only if this call cleared the bit. The result must reach cdrom_restore after the check,
    // or the pending CD-ROM interrupt is lost.
    if (!s_policy.defer_cdrom || !(i_stat & kCdromLine)) return false;
    i_stat &= ~kCdromLine;
    return true;
}

void cdrom_restore(bool hidden)
{
    if (hidden) i_stat |= kCdromLine;
}

} // namespace

extern "C" {

const overlay_callback_table* overlay_loader_callbacks(void)
{
    void** s = s_table.slot;
    s[OVERLAY_CB_DISPATCH_CALL_PROBED] = slot_of(overlay_dispatch_call_probed);
    s[OVERLAY_CB_CI_WRAPPER] = slot_of(overlay_ci_wrapper);
    s[OVERLAY_CB_CI_AT_WRAPPER] = slot_of(overlay_ci_at_wrapper);
    s[OVERLAY_CB_CPU_CHARGE] = slot_of(overlay_cpu_charge);
    s[OVERLAY_CB_GTE_EXECUTE] = slot_of(overlay_gte_execute);
    s[OVERLAY_CB_SYSCALL] = slot_of(psx_syscall);
    s[OVERLAY_CB_UNKNOWN_DISPATCH] = slot_of(psx_unknown_dispatch);
    s[OVERLAY_CB_NONE] = nullptr;
    s[OVERLAY_CB_RESTORE_STATE_ESCAPE] = slot_of(psx_restore_state_escape);
    // This slot and the next two, like OVERLAY_CB_LAST_STORE_PC, hold the address of a variable
    // instead of a function, so a module reads the live value through it and must not call it.
    s[OVERLAY_CB_CALL_BAIL] = &g_psx_call_bail;
    s[OVERLAY_CB_BAIL_FIRST] = &g_psx_bail_first;
    s[OVERLAY_CB_BAIL_RESOLVED] = &g_psx_bail_resolved;
    s[OVERLAY_CB_WS_BACKDROP_X] = slot_of(psx_ws_backdrop_x);
    s[OVERLAY_CB_WS_X_MARGIN] = slot_of(psx_ws_x_margin);
    s[OVERLAY_CB_WS_SPRITE_TAG] = slot_of(psx_ws_sprite_tag);
    s[OVERLAY_CB_WS_BACKDROP_VALUE] = slot_of(psx_ws_backdrop_value);
    s[OVERLAY_CB_NATIVE_BAD_ENTRY] = slot_of(psx_native_bad_entry);
    s[OVERLAY_CB_CYC_LOAD_WORD_SLOW] = slot_of(psx_cyc_load_word_slow);
    s[OVERLAY_CB_CYC_LOAD_HALF_SLOW] = slot_of(psx_cyc_load_half_slow);
    s[OVERLAY_CB_CYC_LOAD_BYTE] = slot_of(psx_cyc_load_byte);
    s[OVERLAY_CB_CYC_LWC2_READ] = slot_of(psx_cyc_lwc2_read);
    s[OVERLAY_CB_ICACHE_FETCH] = slot_of(psx_icache_fetch_fn);
    s[OVERLAY_CB_MULDIV_SET] = slot_of(psx_muldiv_set);
    s[OVERLAY_CB_MULDIV_STALL] = slot_of(psx_muldiv_stall);
    s[OVERLAY_CB_MULT_LATENCY_S] = slot_of(psx_mult_latency_s);
    s[OVERLAY_CB_MULT_LATENCY_U] = slot_of(psx_mult_latency_u);
    s[OVERLAY_CB_GTE_STALL] = slot_of(psx_gte_stall);
    s[OVERLAY_CB_GTE_READ] = slot_of(psx_gte_read);
    s[OVERLAY_CB_SLICE_BLOCK] = slot_of(psx_slice_block_impl);
    s[OVERLAY_CB_GTE_READ_DATA] = slot_of(overlay_gte_read_data);
    s[OVERLAY_CB_GTE_READ_CTRL] = slot_of(overlay_gte_read_ctrl);
    s[OVERLAY_CB_GTE_WRITE_DATA] = slot_of(overlay_gte_write_data);
    s[OVERLAY_CB_GTE_WRITE_CTRL] = slot_of(overlay_gte_write_ctrl);
    s[OVERLAY_CB_RFE_MARK_ESCAPE] = slot_of(psx_rfe_mark_escape);
    s[OVERLAY_CB_WS_PLAYER_X_BOUND] = slot_of(psx_ws_player_x_bound);
    s[OVERLAY_CB_GTE_PRECISION_STORE] = slot_of(overlay_gte_precision_store_word);
    s[OVERLAY_CB_WS_DEPTH_BOUND] = slot_of(psx_ws_depth_bound);
    s[OVERLAY_CB_WS_PLANE_NX] = slot_of(psx_ws_plane_nx);
    s[OVERLAY_CB_WS_XCLIP_BOUND] = slot_of(psx_ws_xclip_bound);
    s[OVERLAY_CB_WS_CULL_KEEP_RESULT] = slot_of(psx_ws_cull_keep_result);
    s[OVERLAY_CB_WS_ASPECT_CONE_RESULT] = slot_of(psx_ws_aspect_cone_result);
    s[OVERLAY_CB_WS_ANGLE_WIDEN] = slot_of(psx_ws_angle_widen);
    s[OVERLAY_CB_GAME_TEXT_NATIVE_OK] = slot_of(psx_game_text_native_ok);
    s[OVERLAY_CB_PGXP_HOOKS] = const_cast<overlay_pgxp_hooks*>(&kPgxpHooks);
    s[OVERLAY_CB_WS_SCREEN_X_BOUND] = slot_of(psx_ws_screen_x_bound);
    s[OVERLAY_CB_MOD_FUNCTION_ENTRY] = slot_of(psx_mod_function_entry);
    s[OVERLAY_CB_LAST_STORE_PC] = &g_debug_last_store_pc;
    s[OVERLAY_CB_WS_MASKED_REJECT] = slot_of(psx_ws_masked_reject);
    s[OVERLAY_CB_WS_NCLIP_BRANCH] = slot_of(psx_ws_nclip_branch);
    s[OVERLAY_CB_WS_CULL_SCALE] = slot_of(psx_ws_cull_scale);
    s[OVERLAY_CB_GTE_NCLIP_EXACT_SIGN] = slot_of(overlay_gte_nclip_exact_sign);
    s[OVERLAY_CB_MOD_INSTRUCTION] = slot_of(psx_mod_instruction);
    s[OVERLAY_CB_MOD_MEMORY_ADDRESS] = slot_of(psx_mod_memory_address);
    s[OVERLAY_CB_MOD_IMMEDIATE_SELECT] = slot_of(psx_mod_immediate_select);
    return &s_table;
}

// The call is noted before (0) and after (1). The phase is saved in a local, so nested calls each
// put back the phase they found.
void overlay_dispatch_call_probed(CPUState* cpu, uint32_t target, uint32_t return_address)
{
    interp_xprobe_call_note(cpu, target, return_address, 0);
    const int32_t phase = g_exec_phase;
    g_exec_phase = PSX_EXEC_PHASE_COMPILED;
    psx_dispatch_call(cpu, target, return_address);
    g_exec_phase = phase;
    interp_xprobe_call_note(cpu, target, return_address, 1);
}

void overlay_cpu_charge(uint32_t cycles)
{
    // The factor is 16.16 fixed point, 0x10000 meaning no scaling, and the fraction is carried so
    // that rounding loses no cycles. At 0x8000 with no carry, 3 cycles give 0x18000: 1 is charged
    // and 0x8000 kept. The next 3 give 0x20000, so 2 are charged, 3 in all for 6.
    if (g_psx_gcs_recip_q16 != 0x10000u) {
        const uint64_t t = (uint64_t)cycles * g_psx_gcs_recip_q16 + g_psx_gcs_frac;
        g_psx_gcs_frac = (uint32_t)(t & 0xFFFFu);
        cycles = (uint32_t)(t >> 16);
        // Nothing whole to charge: the fraction is already stored, and batched cycles wait for a
        // later call.
        if (cycles == 0) return;
    }
    if (g_psx_cyc_batch) {
        cycles += g_psx_cyc_batch;
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
    }
    if (cycles == 0) return;
    if (g_ls_replay_active || g_event_step_conservative) {
        psx_advance_cycles_slow(cycles);
        return;
    }
    psx_cycle_count += cycles;
    // The in-service test keeps a charge made during device service from starting a second service
    // inside the first.
    if (!psx_in_device_service && psx_cycle_count >= psx_next_service_cycle) psx_devices_service_to_now();
}

void overlay_ci_wrapper(CPUState* cpu)
{
    // Admission comes before hiding, so with deferral on a check can count as entered although the
    // CD-ROM line was the only one pending and is hidden from it.
    if (!cpu || !ci_admitted(cpu)) return;
    const bool hidden = cdrom_hidden();
    psx_check_interrupts(cpu);
    cdrom_restore(hidden);
}

// For the active-function test the target is split into its segment, the top three bits, and its
// physical address: 0x80012340 becomes 0x80000000 and 0x00012340.
void overlay_ci_at_wrapper(CPUState* cpu, uint32_t target)
{
    if (!cpu || !ci_admitted(cpu)) return;
    // A jump back to the caller or within the running function is no idle loop.
    const bool local = target == cpu->gpr[31] ||
                       overlay_loader_active_contains(target & 0xE0000000u, target & 0x1FFFFFFFu);
    if (local) ++g_idle_note_suppress;
    const bool hidden = cdrom_hidden();
    psx_check_interrupts_at(cpu, target);
    cdrom_restore(hidden);
    if (local) --g_idle_note_suppress;
}

void psx_native_bad_entry(CPUState*, uint32_t function_address, uint32_t pc)
{
    ++s_bad_entry.count;
    g_native_bad_entry = 1;
    s_bad_entry.function_address = function_address;
    s_bad_entry.pc = pc;
}

void overlay_loader_bad_entry_stats(uint32_t* function_address, uint32_t* pc, uint64_t* count)
{
    if (function_address) *function_address = s_bad_entry.function_address;
    if (pc) *pc = s_bad_entry.pc;
    if (count) *count = s_bad_entry.count;
}

// Restarts both counts, so the next check that reaches the rate limit is number 1. The limit
// matters only while on is non-zero: 0 then suppresses every check that gets that far, and 1
// suppresses none by itself.
void overlay_loader_set_irq_suppress(int32_t on, uint32_t rate_limit)
{
    s_policy.calls = 0;
    s_policy.suppressed_checks = 0;
    s_policy.rate_limit = rate_limit;
    s_policy.suppress = on != 0;
}

void overlay_loader_get_irq_suppress(int32_t* on, uint32_t* rate_limit, uint64_t* suppressed)
{
    if (on) *on = s_policy.suppress;
    if (rate_limit) *rate_limit = s_policy.rate_limit;
    if (suppressed) *suppressed = s_policy.suppressed_checks;
}

void overlay_loader_get_ci_skip_diag(uint64_t* unit, uint64_t* suppressed, uint64_t* none_pending,
                                     uint64_t* status_register, uint64_t* no_delivery, uint64_t* entered)
{
    if (unit) *unit = s_policy.skip_unit;
    if (suppressed) *suppressed = s_policy.skip_suppressed;
    if (none_pending) *none_pending = s_policy.skip_none_pending;
    if (status_register) *status_register = s_policy.skip_status;
    if (no_delivery) *no_delivery = s_policy.skip_no_delivery;
    if (entered) *entered = s_policy.entered;
}

int32_t overlay_loader_call_unit_depth(void) { return g_call_unit_depth; }

int32_t overlay_unit_defer_enabled(void)
{
    if (s_unit_defer < 0) {
        s_unit_defer = !overlay_switch_starts_with(PSX_SW_OVERLAY_UNIT_DEFER, "0Nn");
    }
    return s_unit_defer;
}

int32_t overlay_irq_post_pump_enabled(void) { return s_policy.post_pump; }

// Reads and moves the same last_admitted as ci_admitted, so a check admitted by either one makes
// both wait. A refusal here adds to suppressed_checks but not to skip_suppressed. Without a budget
// each call is admitted.
int32_t overlay_irq_budget_admit(void)
{
    IrqPolicy& p = s_policy;
    if (p.budget && p.last_admitted != kNoAdmittedCheck && psx_get_cycle_count() - p.last_admitted < p.budget) {
        ++p.suppressed_checks;
        return 0;
    }
    if (p.budget) p.last_admitted = psx_get_cycle_count();
    return 1;
}

// The rate limit, the budget and last_admitted are not part of the saved state, so changes to them
// outlast a restore.
void overlay_irq_policy_save(overlay_irq_policy_saved* out)
{
    if (out) *out = {s_policy.suppress, s_policy.calls, s_policy.suppressed_checks};
}

void overlay_irq_policy_restore(const overlay_irq_policy_saved* saved)
{
    if (!saved) return;
    s_policy.suppress = saved->suppress;
    s_policy.calls = saved->calls;
    s_policy.suppressed_checks = saved->suppressed_checks;
}

void overlay_irq_policy_set_suppress_flag(int32_t on) { s_policy.suppress = on != 0; }

void overlay_irq_policy_reset(void)
{
    s_policy = IrqPolicy{};
    // Value initialisation leaves 0 here, which the budget test would take for a check admitted at
    // cycle 0.
    s_policy.last_admitted = kNoAdmittedCheck;
    s_unit_irq_defer = -1;
    s_unit_defer = -1;
    g_call_unit_depth = 0;
}

void overlay_irq_policy_init_from_env(void)
{
    uint32_t n = 0;
    if (overlay_switch_flag(PSX_SW_OVERLAY_IRQ_SUPPRESS)) {
        overlay_loader_set_irq_suppress(1, 0);
        loader_log("PSX_OVERLAY_IRQ_SUPPRESS set: native overlay IRQ checks suppressed from boot");
    } else if (overlay_switch_number(PSX_SW_OVERLAY_IRQ_RATELIMIT, &n)) {
        // A limit of 0 means total suppression in ci_admitted, so 0 is raised to 1, which lets
        // each call past the rate test.
        if (n == 0) n = 1;
        overlay_loader_set_irq_suppress(1, n);
        loader_log("PSX_OVERLAY_IRQ_RATELIMIT set: native overlay IRQ checks every %u call(s)", n);
    }
    if (overlay_switch_number(PSX_SW_OVERLAY_IRQ_BUDGET, &n)) {
        s_policy.budget = n;
        s_policy.last_admitted = kNoAdmittedCheck;
        loader_log("PSX_OVERLAY_IRQ_BUDGET set: native overlay IRQ checks every %u guest cycle(s)", n);
    }
    if (overlay_switch_flag(PSX_SW_OVERLAY_IRQ_NO_CDROM)) {
        s_policy.no_cdrom = 1;
        loader_log("PSX_OVERLAY_IRQ_NO_CDROM set: native overlay CDROM-only IRQ checks suppressed");
    }
    if (overlay_switch_flag(PSX_SW_OVERLAY_IRQ_DEFER_CDROM)) {
        s_policy.defer_cdrom = 1;
        loader_log("PSX_OVERLAY_IRQ_DEFER_CDROM set: native overlay CDROM IRQ delivery deferred");
    }
    if (overlay_switch_flag(PSX_SW_OVERLAY_IRQ_POST_PUMP)) {
        s_policy.post_pump = 1;
        s_policy.last_admitted = kNoAdmittedCheck;
        loader_log("PSX_OVERLAY_IRQ_POST_PUMP set: native overlay dispatch-return IRQ pump enabled");
    }
}

} // extern "C"
