// The guest cycle clock: its globals, the device deadline, the service loop
// that brings every registered clock row up to the clock, the slow charging path
// (replay, frozen time, conservative stepping), the sync before device
// register accesses, the freeze / uncharged / replay windows and the resets.
#include "psx_guest_clock.h"
#include "psx_timing.h"
#include "config/psx_switches.h"
#include "core/clock_rows.h"
#include "core/interrupts.h"
#include "core/diag_sink.h"
#include "core/exec_state.h"
#include "core/overlay_hooks.h"
#include "core/psx_state_hooks.h"

#include "core/psx_idle_skip.h"

extern "C" {
// Lacks the cycles still waiting in the batch and the attached accumulator; psx_get_cycle_count
// adds them.
uint64_t psx_cycle_count;
// Clock value at which the next service is due. Storing 0 makes the next ordinary charge run one.
uint64_t psx_next_service_cycle;
uint32_t psx_in_device_service;
uint32_t g_psx_cyc_batch;
uint32_t g_psx_cyc_batch_limit;
uint32_t* g_psx_cyc_local_acc;
int32_t g_psx_cyc_bb_defer;
uint64_t g_psx_cycle_fast_limit;
uint32_t g_event_step_conservative;
uint32_t g_psx_guest_time_frozen;
// Counts calls of the service and slow charging entries, including those that advance no device.
uint32_t g_psx_service_epoch;
psx_cycle_sample_fn psx_cycle_sample_hook;
uint32_t psx_cycle_sample_period;
uint32_t g_plp_cycle_diag;
uint64_t g_plp_svc_calls;
uint32_t g_psx_gcs_recip_q16 = 0x10000u;
uint32_t g_psx_gcs_frac;
uint32_t g_psx_gcs_batch;
}

namespace {

// Where the devices stand and when the periodic hooks are due; a boot
// resets it by assigning a fresh record.
struct ServiceSchedule {
    // Time the devices have been advanced to. It lags behind the clock between services.
    uint64_t s_devices_synced_cycle{};
    // Zero means that no sample has been scheduled yet.
    uint64_t s_next_cycle_sample{};
    uint64_t s_next_watchdog{};
    uint64_t s_next_pc_sample{};
};
ServiceSchedule sched;

using OverrunFn = void (*)(void);

// The frozen, uncharged and replay windows; each window sets and clears its
// own members.
struct TimeWindows {
    uint64_t s_freeze_start{};
    // Zero means no limit.
    uint64_t s_freeze_limit{};
    OverrunFn s_freeze_overrun{};
    uint32_t s_uncharged_active{};
    uint32_t s_uncharged_thawed{};
    uint32_t s_cycle_replay_active{};
    uint64_t s_cycle_replay_live{};
};
TimeWindows windows;

constexpr uint64_t kWatchdogPeriod = 65536;
constexpr uint64_t kPcSamplePeriod = 1048576;

uint32_t min_u32(uint32_t a, uint32_t b) { return a < b ? a : b; }

uint32_t devices_cycles_to_event() { return psx_clock_rows_next_event(); }
void devices_advance(uint32_t n) { psx_clock_rows_advance(n); }

// Acts only once the limit is exceeded: with start 1000 and limit 500, cycle 1500 still passes and
// 1501 triggers.
void freeze_limit_check()
{
    if (windows.s_freeze_limit == 0 || psx_cycle_count - windows.s_freeze_start <= windows.s_freeze_limit)
        return;
    if (windows.s_uncharged_active) {
        // Converted to charged time: the next charge services the devices
        // over the whole elapsed window.
        g_psx_guest_time_frozen = 0;
        windows.s_freeze_limit = 0;
        windows.s_uncharged_thawed = 1;
        psx_next_service_cycle = 0;
    } else if (windows.s_freeze_overrun) {
        void (*fn)(void) = windows.s_freeze_overrun;
        windows.s_freeze_overrun = nullptr; // one shot; fn may leave by a long jump
        fn();
    }
}

// Pushes the deadline away without advancing a device, so the limit is tested at deadlines and
// register syncs, not at every charge. The check has to come last: it may set the deadline to 0
// for a thaw, which the assignment above it would otherwise overwrite, or it may not return.
void frozen_deadline_step()
{
    g_psx_cycle_fast_limit = 0;
    psx_next_service_cycle = psx_cycle_count + PSX_MAX_SERVICE_DISTANCE;
    freeze_limit_check();
}

// The common charging step on an already folded batch.
void charge(uint32_t n)
{
    // Replay and conservative stepping have their own rules for the clock, so they are sent off
    // before it is touched.
    if (g_ls_replay_active || g_event_step_conservative) {
        psx_advance_cycles_slow(n);
        return;
    }
    psx_cycle_count += n;
    if (psx_in_device_service)
        return;
    if (psx_cycle_count >= psx_next_service_cycle) {
        if (g_psx_guest_time_frozen)
            frozen_deadline_step();
        else
            psx_devices_service_to_now();
    }
}

// Folds the attached accumulator and the batch into the clock.
void fold_pending()
{
    uint32_t* acc = g_psx_cyc_local_acc;
    if (acc && *acc) {
        const uint32_t v = *acc;
        *acc = 0;
        // The accumulator is detached and the batch emptied before charging, because a charge may
        // run devices and hooks that read the clock and would count these cycles twice.
        g_psx_cyc_local_acc = nullptr;
        const uint32_t b = g_psx_cyc_batch;
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
        // Detects a 32-bit wrap. With b 0xFFFFFFF0 and v 0x20 the sum is 0x10, below b, so the two
        // are charged separately and no cycle is lost.
        if ((uint32_t)(b + v) >= b) {
            charge(b + v);
        } else {
            charge(b);
            charge(v);
        }
        g_psx_cyc_local_acc = acc;
    }
    // Reached with the batch still full when no accumulator had cycles, or with what was batched
    // during the charge above.
    if (g_psx_cyc_batch) {
        const uint32_t b = g_psx_cyc_batch;
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
        charge(b);
    }
}

// Device time during a service. Devices see the clock at their own time
// while they advance; cycles they charge meanwhile are kept aside and put
// back on the clock afterwards, so they neither shorten the service nor
// get lost.
struct ServiceTime {
    uint64_t t;
    uint64_t extra;
};

// The clock stood at st.t before the call, so any excess was charged by the callee. With t at 100
// and a clock of 107, 7 go to extra and the clock returns to 100.
void service_collect(ServiceTime& st)
{
    st.extra += psx_cycle_count - st.t;
    psx_cycle_count = st.t;
}

// The clock moves before the devices do, so they see the time at the end of the step.
void service_advance(ServiceTime& st, uint32_t n)
{
    st.t += n;
    psx_cycle_count = st.t;
    devices_advance(n);
    service_collect(st);
}

void service_events(ServiceTime& st)
{
    interrupts_service_scheduled_events();
    service_collect(st);
}

// Sets the next deadline between 1 and PSX_MAX_SERVICE_DISTANCE cycles after base. The lower bound
// keeps a due event from placing the deadline at base itself.
uint64_t deadline_from(uint64_t base)
{
    uint32_t d = devices_cycles_to_event();
    if (d == 0)
        d = 1;
    if (d > PSX_MAX_SERVICE_DISTANCE)
        d = PSX_MAX_SERVICE_DISTANCE;
    // A sample due sooner shortens the distance: from base 1000 with d at 500 and a sample at
    // 1200, the deadline is 1200. Testing for a sample after base first keeps the subtraction from
    // wrapping.
    if (psx_cycle_sample_period && sched.s_next_cycle_sample > base && sched.s_next_cycle_sample - base < d)
        d = (uint32_t)(sched.s_next_cycle_sample - base);
    psx_next_service_cycle = base + d;
    return psx_next_service_cycle;
}

// Must not be entered while time is frozen or another service runs; psx_devices_service_to_now
// checks both.
void service_body()
{
    if (g_plp_cycle_diag)
        g_plp_svc_calls++;
    const uint64_t now = psx_cycle_count;
    g_psx_cycle_fast_limit = 0;
    psx_in_device_service = 1;

    ServiceTime st = {now, 0};
    // With the devices already at the clock, only the periodic hooks and the new deadline remain
    // to be done.
    if (sched.s_devices_synced_cycle < now) {
        st.t = sched.s_devices_synced_cycle;
        psx_cycle_count = st.t;
        // The clock has been wound back first, so scheduled events run at the devices' time and
        // not at now.
        service_events(st);
        while (st.t < now) {
            const uint64_t gap = now - st.t;
            const uint32_t rem = gap > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)gap;
            // Asked again on every round, as an advance or a serviced event can move the next one.
            uint32_t m = devices_cycles_to_event();
            if (m == 0)
                m = 1;
            const uint32_t step = min_u32(m, rem);
            // With devices at 100, now at 150 and an event in 20 cycles, the steps are 19 and 1.
            // If the next event is then 40 away, only 30 remain and one step covers them. A step
            // of 1 goes here to avoid an advance of zero.
            if (step == 1 || rem < m) {
                service_advance(st, step);
            } else {
                // The event falls inside the remaining time: it always
                // happens on a single-cycle advance.
                service_advance(st, step - 1);
                service_advance(st, 1);
            }
            service_events(st);
        }
        // Stops at now, without the extra cycles: the devices have not lived through those yet and
        // get them in the next service.
        sched.s_devices_synced_cycle = now;
    }
    psx_cycle_count = now + st.extra;

    const uint32_t p = psx_cycle_sample_period;
    if (p && psx_cycle_sample_hook) {
        // Arms the first sample, and pulls a pending one nearer when the period was shortened: due
        // at 9000 with now at 1000 and a period of 2000, it moves to 3000.
        if (sched.s_next_cycle_sample == 0 || now + p < sched.s_next_cycle_sample) {
            sched.s_next_cycle_sample = now + p;
        } else if (now >= sched.s_next_cycle_sample) {
            const uint64_t due = sched.s_next_cycle_sample;
            // Counts the periods that have come due, so a late service makes one call for all of
            // them. With due 1000, p 100 and now 1250, k is 3 and the next sample is at 1300.
            const uint64_t k = (now - due) / p + 1;
            sched.s_next_cycle_sample = due + k * p;
            psx_cycle_sample_hook(now, k > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)k, due);
        }
    }

    // The deadline counts from the devices' time: cycles charged during the
    // service are already past due.
    deadline_from(now);
    // Cleared only after the deadline is set; the calls below run outside the service.
    psx_in_device_service = 0;
    if (g_idle_skip_enabled > 0)
        psx_idle_skip_service_sample(now);

    // A fresh schedule holds 0, so this fires on the first service. The next time counts from now,
    // so missed periods are not made up.
    if (now >= sched.s_next_watchdog) {
        sched.s_next_watchdog = now + kWatchdogPeriod;
        psx_cycles_watchdog_fire();
    }
    if (now >= sched.s_next_pc_sample) {
        sched.s_next_pc_sample = now + kPcSamplePeriod;
        psx_cycles_pc_sample_fire();
    }
}

// Advances the devices by n and then runs the scheduled events with the service flag already
// cleared. The sync mark stays put; psx_advance_cycles_slow moves it when its steps are done.
void conservative_step(uint32_t n)
{
    psx_in_device_service = 1;
    ServiceTime st = {psx_cycle_count, 0};
    service_advance(st, n);
    psx_cycle_count = st.t + st.extra;
    psx_in_device_service = 0;
    interrupts_service_scheduled_events();
}

} // namespace

extern "C" {

uint64_t psx_get_cycle_count(void)
{
    uint64_t c = psx_cycle_count + g_psx_cyc_batch;
    if (g_psx_cyc_local_acc)
        c += *g_psx_cyc_local_acc;
    return c;
}

// Recomputes the deadline from the current clock without advancing any device.
uint64_t psx_devices_deduzoute_deadline(void) { return deadline_from(psx_cycle_count); }

uint64_t psx_devices_synced_cycle(void) { return sched.s_devices_synced_cycle; }

// Returns the next deadline in all cases. A nested call changes nothing but the epoch, and frozen
// time only moves the deadline on. Cycles still in the batch are not folded here; the register
// syncs do that first.
uint64_t psx_devices_service_to_now(void)
{
    ++g_psx_service_epoch;
    if (psx_in_device_service)
        return psx_next_service_cycle;
    if (g_psx_guest_time_frozen) {
        frozen_deadline_step();
        return psx_next_service_cycle;
    }
    service_body();
    return psx_next_service_cycle;
}

void psx_advance_cycles_slow(uint32_t n)
{
    ++g_psx_service_epoch;
    // Tested before everything else, so a replayed charge can neither reach a service nor move a
    // deadline. Without an open replay window the cycles are dropped.
    if (g_ls_replay_active) {
        // Devices never advance during replay.
        if (windows.s_cycle_replay_active)
            psx_cycle_count += n;
        return;
    }
    if (n == 0)
        return;
    if (g_psx_guest_time_frozen) {
        psx_cycle_count += n;
        if (psx_cycle_count >= psx_next_service_cycle)
            frozen_deadline_step();
        return;
    }
    if (psx_in_device_service) {
        // A device charging during its own advance never nests a service.
        psx_cycle_count += n;
        return;
    }
    if (!g_event_step_conservative) {
        psx_cycle_count += n;
        if (psx_cycle_count >= psx_next_service_cycle)
            psx_devices_service_to_now();
        return;
    }
    interrupts_service_scheduled_events();
    // Stops at 1 so that the final step below still has a cycle to charge. A step can clear the
    // conservative flag, in which case the rest is charged in larger pieces.
    while (g_event_step_conservative && n > 1) {
        conservative_step(1);
        n--;
    }
    for (;;) {
        const uint32_t v = interrupts_cycles_to_vblank();
        if (v == 0 || v >= n || !g_event_step_conservative)
            break;
        conservative_step(v);
        n -= v;
    }
    conservative_step(n);
    // Conservative steps compute no deadline, so the next ordinary charge is made to run a
    // service, which sets one.
    psx_next_service_cycle = 0;
    sched.s_devices_synced_cycle = psx_cycle_count;
}

void psx_devices_mmio_sync_read_quiet(void)
{
    // Folding may itself run a service, so the deadline is compared only afterwards. Any special
    // mode falls through to the full sync.
    fold_pending();
    // every event due up to now is past (the charge serviced it) or after
    // the deadline: a service would only add the lag to counts this read
    // does not see
    if (psx_cycle_count < psx_next_service_cycle && !(g_psx_guest_time_frozen | psx_in_device_service |
                                                      g_event_step_conservative | (uint32_t)g_ls_replay_active))
        return;
    psx_devices_mmio_sync();
}

void psx_devices_mmio_sync(void)
{
    fold_pending();
    if (g_psx_guest_time_frozen) {
        frozen_deadline_step();
        return;
    }
    // The devices are already current, but the deadline is still worked out anew from their
    // present state.
    if (sched.s_devices_synced_cycle == psx_cycle_count) {
        psx_devices_deduzoute_deadline();
        return;
    }
    // A register access made by a device during its own advance must not start a second service.
    if (!psx_in_device_service)
        psx_devices_service_to_now();
}

void psx_event_step_conservative_env_init(void)
{
    // Only ever turns the mode on; an unset switch leaves the current value.
    if (psx_switch(PSX_SW_EVENT_STEP_CONSERVATIVE))
        g_event_step_conservative = 1;
}

void psx_cycles_watchdog_fire(void) { g_psx_diag->starvation_watchdog_check(); }
void psx_cycles_pc_sample_fire(void) { g_psx_diag->starvation_ring_pc_sample(); }

// ---- freeze window (render passes) ----

int psx_cycle_freeze_begin(PsxCycleSave* rec, uint64_t limit, void (*overrun)(void))
{
    // Windows do not nest: a second begin returns 0 and changes neither the record nor the clock.
    if (!rec || g_psx_guest_time_frozen)
        return 0;
    rec->cycle_count = psx_cycle_count;
    rec->next_service_cycle = psx_next_service_cycle;
    rec->fast_limit = g_psx_cycle_fast_limit;
    rec->batch = g_psx_cyc_batch;
    rec->batch_limit = g_psx_cyc_batch_limit;
    rec->local_acc = g_psx_cyc_local_acc;
    // The value is saved along with the pointer, because the end of the window writes it back
    // through that pointer. The accumulator must therefore outlive the window.
    rec->local_acc_value = g_psx_cyc_local_acc ? *g_psx_cyc_local_acc : 0;
    rec->in_device_service = psx_in_device_service;
    rec->bb_defer = g_psx_cyc_bb_defer;
    PsxCycleScaleSnapshot scale;
    psx_guest_cycle_scale_snapshot(&scale);
    rec->scale_frac = scale.frac;
    rec->scale_mod_gate_open = scale.mod_gate_open;
    rec->scale_ram_gates_open = scale.ram_gates_open;
    windows.s_freeze_start = psx_cycle_count;
    psx_next_service_cycle = psx_cycle_count + PSX_MAX_SERVICE_DISTANCE;
    // Cycles pending from before the window are set aside, so they do not count as time spent in
    // it.
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    g_psx_cyc_local_acc = nullptr;
    psx_in_device_service = 0;
    windows.s_freeze_limit = limit;
    windows.s_freeze_overrun = overrun;
    // A plain freeze calls its overrun function at the limit and is never turned into charged
    // time.
    windows.s_uncharged_active = 0;
    g_psx_render_pass_active = 1;
    g_psx_guest_time_frozen = 1;
    g_psx_cycle_fast_limit = 0;
    return 1;
}

// Kept apart from the batch record because a thawed uncharged window must not wind the clock back.
static void restore_clock_record(const PsxCycleSave* rec)
{
    psx_cycle_count = rec->cycle_count;
    psx_next_service_cycle = rec->next_service_cycle;
    g_psx_cycle_fast_limit = rec->fast_limit;
}

static void restore_batch_record(const PsxCycleSave* rec)
{
    g_psx_cyc_batch = rec->batch;
    g_psx_cyc_batch_limit = rec->batch_limit;
    g_psx_cyc_local_acc = rec->local_acc;
    if (rec->local_acc)
        *rec->local_acc = rec->local_acc_value;
    psx_in_device_service = rec->in_device_service;
    g_psx_cyc_bb_defer = rec->bb_defer;
}

// Rolls the clock back to the start: a pass begun at 5000 that ran 300 cycles ends at 5000.
// Without a record, time is only unfrozen and the clock stays where it is.
void psx_cycle_freeze_end(PsxCycleSave* rec)
{
    g_psx_render_pass_active = 0;
    g_psx_guest_time_frozen = 0;
    windows.s_freeze_overrun = nullptr;
    windows.s_freeze_limit = 0;
    if (!rec)
        return;
    restore_clock_record(rec);
    restore_batch_record(rec);
    // the pass may have moved the scale's gates: back to their saved state
    const PsxCycleScaleSnapshot scale = {rec->scale_frac, rec->scale_mod_gate_open, rec->scale_ram_gates_open};
    psx_guest_cycle_scale_restore(&scale);
}

// ---- uncharged window (mods calling guest code) ----

int psx_cycle_uncharged_begin(PsxCycleSave* rec, uint64_t limit)
{
    if (!rec || g_psx_guest_time_frozen)
        return 0;
    // psx_cycle_freeze_begin marks a render pass as active, which this window is not, so the
    // earlier flag is put back after it.
    const uint32_t pass = g_psx_render_pass_active;
    psx_cycle_freeze_begin(rec, limit, nullptr);
    g_psx_render_pass_active = pass;
    // Has to follow psx_cycle_freeze_begin, which clears it.
    windows.s_uncharged_active = 1;
    windows.s_uncharged_thawed = 0;
    return 1;
}

// Clock and batch since the start: start 1000, clock 1040 and batch 5 give 45. Counting goes on
// after a thaw, as the window stays active until its end.
uint64_t psx_cycle_uncharged_counted(void)
{
    if (!windows.s_uncharged_active)
        return 0;
    return psx_cycle_count + g_psx_cyc_batch - windows.s_freeze_start;
}

// Returns 1 when the time was taken back, and 0 when the limit had thawed it or there is no
// record.
int psx_cycle_uncharged_end(PsxCycleSave* rec)
{
    const uint32_t thawed = windows.s_uncharged_thawed;
    g_psx_guest_time_frozen = 0;
    windows.s_uncharged_active = 0;
    windows.s_uncharged_thawed = 0;
    windows.s_freeze_limit = 0;
    if (!rec)
        return 0;
    // After a thaw the elapsed cycles have become real time and stay on the clock. The batch is
    // restored either way, since those cycles were pending before the window.
    if (!thawed)
        restore_clock_record(rec);
    restore_batch_record(rec);
    return thawed ? 0 : 1;
}

// ---- cycle replay (lock-step re-execution) ----

int psx_cycle_replay_begin(uint64_t start_cycle)
{
    if (!g_ls_replay_active || windows.s_cycle_replay_active)
        return 0;
    // The live clock is put aside while charges move the clock on from start_cycle. No device
    // follows, as psx_advance_cycles_slow only adds during replay.
    windows.s_cycle_replay_live = psx_cycle_count;
    psx_cycle_count = start_cycle;
    windows.s_cycle_replay_active = 1;
    return 1;
}

// Returns the clock the replay reached, then puts the live one back: started at 2000 with 50
// cycles charged, it returns 2050. With no window open the clock is returned unchanged.
uint64_t psx_cycle_replay_end(void)
{
    const uint64_t replayed = psx_cycle_count;
    if (windows.s_cycle_replay_active) {
        psx_cycle_count = windows.s_cycle_replay_live;
        windows.s_cycle_replay_active = 0;
    }
    return replayed;
}

// ---- resets ----

void psx_cycles_reset_for_boot(void)
{
    // The owner of the accumulator may still hold it after the detach, so old cycles are wiped
    // there too.
    if (g_psx_cyc_local_acc)
        *g_psx_cyc_local_acc = 0;
    g_psx_cyc_local_acc = nullptr;
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    g_psx_cyc_bb_defer = 0;
    psx_cycle_count = 0;
    sched = ServiceSchedule{};
    // The first charge after boot therefore services the devices and sets a real deadline.
    psx_next_service_cycle = 0;
    psx_in_device_service = 0;
    g_psx_cycle_fast_limit = 0;
}

// Expects the restored clock to be in psx_cycle_count already, as the sync mark and the ready
// cycles are taken from it.
void psx_cycles_resync_after_restore(CPUState* ctx)
{
    if (g_psx_cyc_local_acc)
        *g_psx_cyc_local_acc = 0;
    g_psx_cyc_local_acc = nullptr;
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    g_psx_cyc_bb_defer = 0;
    // The devices count as standing at the restored clock; an older mark would make the next
    // service advance them over time that is not theirs.
    sched.s_devices_synced_cycle = psx_cycle_count;
    psx_next_service_cycle = 0;
    psx_in_device_service = 0;
    psx_idle_skip_forget();
    // Without restored CPU timing, the pipeline starts idle: no load pending, and both ready
    // cycles at the current clock instead of values from another timeline.
    if (ctx && !g_boot_state_cpu_timing_restored) {
        for (int i = 0; i < 33; i++)
            ctx->load_stall[i] = 0;
        ctx->load_stall_slot = 0;
        ctx->last_load_reg = PSX_CPU_NO_LOAD_REG;
        ctx->pending_load_reg = PSX_CPU_NO_LOAD_REG;
        ctx->pending_load_delay = 0;
        ctx->muldiv_ready_cycle = psx_cycle_count;
        ctx->gte_ready_cycle = psx_cycle_count;
    }
    // The flag covers one restore only; the next has to set it again.
    g_boot_state_cpu_timing_restored = 0;
    g_psx_overlay->interp_ld_delay_discard();
    g_psx_overlay->interp_irq_ambient_resync_after_restore();
}

} // extern "C"
