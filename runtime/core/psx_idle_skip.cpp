// Idle skip: one tracked loop at a time, identified by the PC of one
// interrupt check it passes each iteration (the anchor); checks at other PCs
// in between are the iteration's intermediate points. Once several
// iterations have looked identical (same cycles, same path, the same CPU
// state or a single register or memory count-down, no stores, no device
// access but reads that change nothing) the clock jumps by whole iterations
// to just short of the next event the loop could observe, and the loop's
// counter is adjusted as if they ran; the loop itself then runs into the
// event, so the guest sees it at the cycle and the check it would have.
//
// Translated code's inline check ends quiet without calling here, so the
// detector samples: every (PSX_IDLE_SAMPLE_MASK + 1)th quiet check reaches it
// and starts a watch, during which every check comes here
// (g_idle_skip_watch), until a loop is skipped or the watch finds nothing
// for a while. A translated body passes only every 16384th quiet check on,
// so a device service starts a watch too, at most once per 16384 cycles.
#include "core/psx_idle_skip.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"
#include "config/psx_switches.h"
#include "core/clock_rows.h"
#include "core/dma.h"
#include "core/interrupts.h"
#include "core/service_order.h"
#include "core/timers.h"
#include "core/exec_state.h"
#include "core/overlay_hooks.h"
#include "core/mod_hooks.h"
#include "core/psx_state_hooks.h"

extern "C" {
int32_t g_idle_skip_enabled = -1;
int32_t g_idle_skip_ext = -1;
int32_t g_idle_note_suppress;
uint32_t g_idle_skip_watch;
uint64_t g_idle_skip_count;
uint64_t g_idle_skip_cycles;
uint32_t g_idle_skip_last_pc;
uint32_t g_idle_skip_last_quantum;
}


namespace {

constexpr uint32_t kNoStore = 0xFFFFFFFFu;
constexpr uint32_t kMaxSites = 16;
constexpr uint32_t kMaxEdges = 8;
constexpr uint32_t kMaxQuantum = 32768;
constexpr uint32_t kMinStreak = 4;
constexpr uint32_t kStreakCap = 1000000;
constexpr uint64_t kMaxSkipCycles = 1200000;
// Checks a watch goes on without an iteration matching the one before.
constexpr uint32_t kWatchBudget = 32;
// Cycles from one watch's start to the next that a device service starts:
// at most one per longest service distance, so code that is not idle pays
// a watch's full checks that often at the most.
constexpr uint64_t kServiceSampleSpacing = 16384;

// The load-delay state at a check decides the next iteration's timing.
constexpr size_t kLoadStateAt = offsetof(CPUState, load_stall);
constexpr size_t kLoadStateBytes = offsetof(CPUState, pending_load_delay) + 4 - kLoadStateAt;

// The detector's one record: the configured sites and writers, the loop being
// tracked and the snapshot of its last iteration.
struct IdleSkip {
    uint32_t sites[kMaxSites] = {};
    uint32_t site_count = 0;
    psx_idle_host_write_fn host_write = nullptr;

    // store tracking: translated code's flag and last store, or these dummies
    int32_t dummy_track = 0;
    uint32_t no_store_word = kNoStore;
    int32_t* track = &dummy_track;
    uint32_t* last_addr = &no_store_word;
    uint32_t* last_val = &no_store_word;

    uint32_t pc = 0;
    uint32_t have_snap = 0;
    uint32_t gpr[32] = {};
    uint32_t hi = 0, lo = 0, sr = 0;
    uint8_t load_state[kLoadStateBytes] = {};
    uint64_t last_cycle = 0;
    uint64_t last_stores = 0;
    uint64_t last_mmio = 0;
    uint64_t last_pure = 0;
    uint64_t last_deadline = 0; // the device deadline at the previous pass
    uint32_t quantum = 0;
    int32_t progress_reg = -2;
    int32_t progress_delta = 0;
    uint32_t mem_progress = 0;
    uint32_t store_addr = kNoStore;
    int32_t store_val = 0;
    uint32_t streak = 0;
    uint32_t edges = 0;
    uint32_t iter_edges = 0;
    uint32_t edge_sig = 0;      // the intermediate check PCs of this iteration, in order
    uint32_t iter_edge_sig = 0; // ... and of the previous one
    uint32_t pure_reads = 0;    // the pattern's iterations read pure device registers
    uint32_t gte[64] = {};      // the geometry coprocessor when the pattern began
    uint32_t watch_left = 0;
    uint64_t service_watch_at = 0; // the first cycle a device service may start a watch

    IdleSkip() = default;
    // the tracker pointers aim at this record's own dummies
    IdleSkip(const IdleSkip&) = delete;
    IdleSkip& operator=(const IdleSkip&) = delete;
};
IdleSkip s_idle;

void clear_pattern()
{
    s_idle.progress_reg = -2;
    s_idle.streak = 0;
    s_idle.quantum = 0;
    s_idle.progress_delta = 0;
    s_idle.mem_progress = 0;
}

void record_baseline(uint64_t now, uint64_t stores, uint64_t mmio, uint64_t pure)
{
    s_idle.last_cycle = now;
    s_idle.last_stores = stores;
    s_idle.last_mmio = mmio;
    s_idle.last_pure = pure;
    s_idle.last_deadline = psx_next_service_cycle;
}

void record_baseline_now()
{
    record_baseline(psx_cycle_count, g_guest_store_count, g_mmio_access_count, g_mmio_pure_read_count);
}

typedef uint32_t four __attribute__((vector_size(16)));

void take_snapshot(const CPUState* ctx)
{
    // Four registers a move: a block copy of this size becomes a slow
    // string move, and the compiler does not always vectorise the loop.
#pragma GCC unroll 8
    for (int r = 0; r < 32; r += 4) {
        four a;
        memcpy(&a, ctx->gpr + r, sizeof a);
        memcpy(s_idle.gpr + r, &a, sizeof a);
    }
    s_idle.hi = ctx->hi;
    s_idle.lo = ctx->lo;
    s_idle.sr = ctx->cop0[PSX_COP0_SR];
    memcpy(s_idle.load_state, (const uint8_t*)ctx + kLoadStateAt, kLoadStateBytes);
    s_idle.have_snap = 1;
}

// Registers 1-31 that differ from the snapshot, four at a time: this runs
// on every check of a watch, and the plain loop is not vectorised.
uint32_t gprs_changed(const CPUState* ctx)
{
    four sum = {0, 0, 0, 0};
#pragma GCC unroll 8
    for (int r = 0; r < 32; r += 4) {
        four a, b;
        memcpy(&a, ctx->gpr + r, sizeof a);
        memcpy(&b, s_idle.gpr + r, sizeof b);
        sum += (four)(a != b) & 1u;
    }
    return sum[0] + sum[1] + sum[2] + sum[3] - (ctx->gpr[0] != s_idle.gpr[0] ? 1u : 0u);
}

void take_gte(const CPUState* ctx)
{
    memcpy(s_idle.gte, ctx->gte_data, 32 * 4);
    memcpy(s_idle.gte + 32, ctx->gte_ctrl, 32 * 4);
}

bool gte_unchanged(const CPUState* ctx)
{
    return memcmp(s_idle.gte, ctx->gte_data, 32 * 4) == 0 && memcmp(s_idle.gte + 32, ctx->gte_ctrl, 32 * 4) == 0;
}

void restart(uint32_t pc, uint64_t now, uint64_t stores, uint64_t mmio, uint64_t pure)
{
    s_idle.pc = pc;
    clear_pattern();
    s_idle.have_snap = 0;
    s_idle.store_addr = kNoStore;
    s_idle.store_val = 0;
    s_idle.edges = 0;
    s_idle.iter_edges = 0;
    s_idle.edge_sig = 0;
    s_idle.iter_edge_sig = 0;
    record_baseline(now, stores, mmio, pure);
}

void start_watch(uint64_t now)
{
    g_idle_skip_watch = 1;
    s_idle.watch_left = kWatchBudget;
    s_idle.service_watch_at = now + kServiceSampleSpacing;
    psx_idle_skip_forget();
}

void end_watch()
{
    g_idle_skip_watch = 0;
    psx_idle_skip_forget();
}

bool is_site(uint32_t pc)
{
    for (uint32_t i = 0; i < s_idle.site_count; i++)
        if (s_idle.sites[i] == pc)
            return true;
    return false;
}

bool store_address_ok(uint32_t addr)
{
    if (addr == kNoStore || (addr & 3u) != 0)
        return false;
    const uint32_t phys = addr & 0x1FFFFFFFu;
    if ((phys & 0x1F800000u) == 0)
        return true;
    return phys >= 0x1F800000u && phys < 0x1F800400u;
}

uint32_t min_u32(uint32_t a, uint32_t b) { return a < b ? a : b; }

// Cycles, counted from the devices' own time, until anything the loop can
// see might change: an interrupt it could take (the observable horizon), a
// DMA transfer moving words into RAM or finishing, and, when it polls
// device registers, any device event at all (a drive transfer pending
// counts the same way: its sector starts the DMA). 0: no skip.
uint32_t skip_horizon()
{
    uint32_t m = psx_idle_cycles_to_next_observable_event();
    m = min_u32(m, g_psx_clock_filled[PSX_SERVICE_DMA].cycles_to_event());
    if (s_idle.pure_reads || dma_cdrom_transfer_active())
        m = min_u32(m, psx_clock_cycles_to_event());
    return m;
}

// Skips n whole iterations when the bounds allow; returns 1 when it did.
// quiet: no device event can have come since the previous pass, so the
// device registers the last iteration read still hold what it saw.
int try_skip(CPUState* ctx, uint32_t pc, uint64_t now, bool quiet)
{
    if (psx_netplay_active() || psx_selfcheck_enabled())
        return 0;
    // an event after the last iteration's reads changed what the next one
    // reads: its path may differ
    if (s_idle.pure_reads && !quiet)
        return 0;
    const uint32_t q = s_idle.quantum;
    uint32_t m = skip_horizon();
    if (m == 0)
        return 0;
    // The devices answer from the cycle they were last brought to; without
    // taking off that lag the skip would pass the event.
    const uint64_t synced = psx_devices_synced_cycle();
    const uint64_t lag = now > synced ? now - synced : 0;
    if (lag >= m)
        return 0;
    m -= (uint32_t)lag;
    if (q >= m)
        return 0;
    // Short of the event: the iteration it falls in runs, and sees it where
    // it would.
    uint64_t n = (m - 1u) / q;
    const int32_t r = s_idle.progress_reg;
    if (r >= 1 && r <= 31) {
        const uint32_t v = ctx->gpr[r];
        const uint64_t lim = v == 0 ? 0 : (uint64_t)v - 1u;
        if (n > lim)
            n = lim;
    }
    const int32_t t = s_idle.store_val;
    if (s_idle.mem_progress) {
        if (t <= 1)
            return 0;
        if (n > (uint64_t)(t - 1))
            n = (uint64_t)(t - 1);
    }
    const uint64_t cycles = n * q;
    if (n == 0 || cycles > kMaxSkipCycles)
        return 0;
    if (!gte_unchanged(ctx)) {
        clear_pattern();
        return 0;
    }

    if (r >= 1 && r <= 31)
        ctx->gpr[r] -= (uint32_t)n;
    if (s_idle.mem_progress)
        s_idle.host_write(s_idle.store_addr, (uint32_t)(t - (int32_t)n));
    // a multiply or GTE command started in each iteration ends as far after
    // the check as it did
    if (ctx->muldiv_ready_cycle > now)
        ctx->muldiv_ready_cycle += cycles;
    if (ctx->gte_ready_cycle > now)
        ctx->gte_ready_cycle += cycles;
    g_idle_skip_last_pc = pc;
    g_idle_skip_count++;
    g_idle_skip_cycles += cycles;
    g_idle_skip_last_quantum = q;
    psx_cyc_batch_flush();
    psx_advance_cycles((uint32_t)cycles);

    s_idle.streak = 0;
    take_snapshot(ctx);
    if (s_idle.mem_progress) {
        s_idle.store_val = t - (int32_t)n;
    } else {
        s_idle.store_addr = kNoStore;
        s_idle.store_val = 0;
    }
    record_baseline_now();
    return 1;
}

} // namespace

extern "C" {

int psx_idle_skip_is_enabled(void)
{
    if (psx_netplay_active() || psx_selfcheck_enabled())
        return 0;
    if (g_idle_skip_enabled < 0)
        g_idle_skip_enabled = (int32_t)psx_switch(PSX_SW_IDLE_SKIP);
    return g_idle_skip_enabled;
}

void psx_idle_skip_set_host_writer(psx_idle_host_write_fn writer) { s_idle.host_write = writer; }

void psx_idle_skip_set_store_tracker(int32_t* flag, uint32_t* last_addr, uint32_t* last_val)
{
    s_idle.track = flag ? flag : &s_idle.dummy_track;
    s_idle.last_addr = last_addr ? last_addr : &s_idle.no_store_word;
    s_idle.last_val = last_val ? last_val : &s_idle.no_store_word;
}

int psx_idle_skip_set_store_counter_sites(const uint32_t* pcs, int count)
{
    if (!pcs || count < 0)
        count = 0;
    if (count > (int)kMaxSites)
        count = (int)kMaxSites;
    for (int i = 0; i < count; i++)
        s_idle.sites[i] = pcs[i];
    s_idle.site_count = (uint32_t)count;
    return count;
}

uint32_t psx_idle_cycles_to_next_observable_event(void)
{
    const uint32_t m = psx_clock_cycles_to_observable(i_mask);
    return m == 0 ? 1u : m;
}

void psx_idle_skip_forget(void)
{
    s_idle.pc = 0;
    s_idle.streak = 0;
    s_idle.have_snap = 0;
    s_idle.edges = 0;
}

void psx_idle_skip_service_sample(uint64_t now)
{
    // one per spacing at most; a clock set back by a state load waits no
    // longer than that either
    const uint64_t at = s_idle.service_watch_at;
    if (g_idle_skip_watch || (now < at && at - now <= kServiceSampleSpacing) || g_ls_replay_active ||
        g_idle_note_suppress > 0 || psx_netplay_active() || psx_selfcheck_enabled())
        return;
    start_watch(now);
}

void psx_idle_note_check(CPUState* ctx, uint32_t pc)
{
    if (g_ls_replay_active || g_idle_note_suppress > 0)
        return;
    if (g_idle_skip_enabled < 0)
        (void)psx_idle_skip_is_enabled();
    if (g_idle_skip_enabled <= 0) {
        g_idle_skip_watch = 0;
        return;
    }
    if (!g_idle_skip_watch) {
        // a sampled check: watch from here (netplay and the self-check never skip)
        if (psx_netplay_active() || psx_selfcheck_enabled())
            return;
        start_watch(psx_cycle_count);
    } else if (s_idle.watch_left == 0) {
        end_watch();
        return;
    }
    s_idle.watch_left--;
    if (pc == 0 || psx_get_in_exception() || g_psx_call_bail || g_precise_mode || g_ls_mode) {
        psx_idle_skip_forget();
        return;
    }

    if (g_idle_skip_ext < 0)
        g_idle_skip_ext = (int32_t)psx_switch(PSX_SW_IDLE_SKIP_EXT);
    bool store_path = false;
    if (g_idle_skip_ext > 0 && s_idle.host_write && s_idle.track != &s_idle.dummy_track) {
        *s_idle.track = 1;
        store_path = is_site(s_idle.pc ? s_idle.pc : pc);
    } else {
        *s_idle.track = 0;
    }

    const uint64_t now = psx_cycle_count;
    const uint64_t stores = g_guest_store_count;
    const uint64_t mmio = g_mmio_access_count;
    const uint64_t pure = g_mmio_pure_read_count;
    // every event due comes at or after the deadline in force
    const bool quiet = now < s_idle.last_deadline;
    // device accesses other than pure reads since the last pass
    const bool touched = mmio - s_idle.last_mmio != pure - s_idle.last_pure;

    if (s_idle.pc != 0 && pc != s_idle.pc) {
        // an intermediate check point inside the iteration
        if (s_idle.edges < kMaxEdges && !touched && (store_path || stores == s_idle.last_stores)) {
            s_idle.edges++;
            s_idle.edge_sig = s_idle.edge_sig * 0x9E3779B1u + pc;
            return;
        }
        restart(pc, now, stores, mmio, pure);
        return;
    }

    uint32_t cur_addr = kNoStore;
    int32_t cur_val = 0;
    const uint64_t new_stores = stores - s_idle.last_stores;
    if (new_stores != 0) {
        if (!store_path || new_stores != 1 || pc != s_idle.pc || !store_address_ok(*s_idle.last_addr)) {
            restart(pc, now, stores, mmio, pure);
            return;
        }
        cur_addr = *s_idle.last_addr;
        cur_val = (int32_t)*s_idle.last_val;
    }
    if (pc != s_idle.pc || touched) {
        restart(pc, now, stores, mmio, pure);
        return;
    }
    const uint32_t pure_reads = pure != s_idle.last_pure ? 1u : 0u;

    if (!s_idle.have_snap) {
        take_snapshot(ctx);
        s_idle.store_addr = cur_addr;
        s_idle.store_val = cur_val;
        s_idle.iter_edges = s_idle.edges;
        s_idle.iter_edge_sig = s_idle.edge_sig;
        s_idle.edges = 0;
        s_idle.edge_sig = 0;
        clear_pattern();
        record_baseline(now, stores, mmio, pure);
        return;
    }

    // Compare this iteration with the previous one.
    int32_t reg = -1;
    int32_t delta = 0;
    const uint32_t changed = gprs_changed(ctx);
    if (changed == 1) {
        int r = 1;
        while (ctx->gpr[r] == s_idle.gpr[r])
            r++;
        delta = (int32_t)(ctx->gpr[r] - s_idle.gpr[r]);
        reg = delta == -1 ? r : -2;
    } else if (changed > 1) {
        reg = -2;
    }
    if (ctx->hi != s_idle.hi || ctx->lo != s_idle.lo || ctx->cop0[PSX_COP0_SR] != s_idle.sr ||
        memcmp(s_idle.load_state, (const uint8_t*)ctx + kLoadStateAt, kLoadStateBytes) != 0)
        reg = -2;

    bool match = true;
    uint32_t mem = 0;
    if (cur_addr == kNoStore) {
        if (s_idle.store_addr != kNoStore)
            match = false;
    } else {
        mem = 1;
        if (s_idle.store_addr != cur_addr || cur_val != s_idle.store_val - 1 || cur_val < 2)
            match = false;
        else if (reg >= 1 && ctx->gpr[reg] != (uint32_t)cur_val)
            match = false;
    }
    const uint32_t quantum = (uint32_t)(now - s_idle.last_cycle);
    if (quantum < 1 || quantum > kMaxQuantum || reg == -2)
        match = false;

    if (!match) {
        clear_pattern();
    } else {
        s_idle.watch_left = kWatchBudget;
        if (s_idle.streak > 0 && quantum == s_idle.quantum && reg == s_idle.progress_reg &&
            delta == s_idle.progress_delta && mem == s_idle.mem_progress && s_idle.edges == s_idle.iter_edges &&
            s_idle.edge_sig == s_idle.iter_edge_sig) {
            if (s_idle.streak < kStreakCap)
                s_idle.streak++;
            s_idle.pure_reads |= pure_reads;
        } else {
            s_idle.quantum = quantum;
            s_idle.progress_reg = reg;
            s_idle.progress_delta = delta;
            s_idle.mem_progress = mem;
            s_idle.streak = 1;
            s_idle.pure_reads = pure_reads;
            take_gte(ctx);
        }
    }

    s_idle.store_addr = cur_addr;
    s_idle.store_val = cur_val;
    s_idle.iter_edges = s_idle.edges;
    s_idle.iter_edge_sig = s_idle.edge_sig;
    take_snapshot(ctx);
    s_idle.edges = 0;
    s_idle.edge_sig = 0;
    record_baseline(now, stores, mmio, pure);

    if (s_idle.streak < kMinStreak || (s_idle.iter_edges != 0 && !s_idle.mem_progress && store_path))
        return;
    try_skip(ctx, pc, now, quiet);
}

} // extern "C"

// ---- guest cycle scale ----
// The scale in force is 1 whenever a gate is shut; every change of the
// live scale drops the fractional remainder so no partial cycle leaks
// between regimes.
namespace {

struct CycleScaleRamPredicate {
    uint32_t phys, size, mask, value;
};

constexpr uint32_t kCycleScaleMax = 64;
constexpr uint32_t kCycleScaleMaxRamGates = 8;

// The scale's one record: what was asked, what is in force, the gates.
struct CycleScale {
    uint32_t cfg = 1;
    uint32_t live = 1;
    uint32_t gated = 0;
    uint32_t open = 0;
    CycleScaleRamPredicate ram[kCycleScaleMaxRamGates] = {};
    uint32_t ram_n = 0;
    uint32_t ram_open = 0;
    psx_cycle_scale_ram_read_fn ram_read = nullptr;
};
CycleScale s_cycle_scale;

uint32_t cycle_scale_recip(uint32_t scale)
{
    if (scale <= 1)
        return 0x10000u;
    const uint32_t c = scale < kCycleScaleMax ? scale : kCycleScaleMax;
    return (0x10000u + c / 2u) / c;
}

void cycle_scale_close()
{
    if (s_cycle_scale.live == 1)
        return;
    s_cycle_scale.live = 1;
    g_psx_gcs_recip_q16 = 0x10000u;
    g_psx_gcs_frac = 0;
}

void cycle_scale_apply()
{
    const bool closed = (s_cycle_scale.gated && !s_cycle_scale.open) || (s_cycle_scale.ram_n > 0 && !s_cycle_scale.ram_open);
    if (closed) {
        cycle_scale_close();
        return;
    }
    if (s_cycle_scale.live == s_cycle_scale.cfg)
        return;
    s_cycle_scale.live = s_cycle_scale.cfg;
    g_psx_gcs_recip_q16 = cycle_scale_recip(s_cycle_scale.cfg);
    g_psx_gcs_frac = 0;
}

} // namespace

extern "C" {

void psx_guest_cycle_scale_set(uint32_t scale)
{
    s_cycle_scale.cfg = scale == 0 ? 1u : (scale > kCycleScaleMax ? kCycleScaleMax : scale);
    cycle_scale_apply();
}

void psx_guest_cycle_scale_set_gated(int gated)
{
    s_cycle_scale.gated = gated ? 1u : 0u;
    cycle_scale_apply();
}

void psx_guest_cycle_scale_gate_open(int open)
{
    s_cycle_scale.open = open ? 1u : 0u;
    cycle_scale_apply();
}

int psx_mod_set_guest_cycle_scale_gate(int open)
{
    const int scope = g_psx_mod_hooks->host_output_scope();
    if (scope != 0)
        return scope;
    psx_guest_cycle_scale_gate_open(open);
    return 0;
}

uint32_t psx_mod_guest_cycle_scale(void) { return s_cycle_scale.live; }
uint32_t psx_guest_cycle_scale(void) { return s_cycle_scale.live; }
uint32_t psx_guest_cycle_scale_config(void) { return s_cycle_scale.cfg; }

void psx_guest_cycle_scale_set_ram_reader(psx_cycle_scale_ram_read_fn reader) { s_cycle_scale.ram_read = reader; }

int psx_guest_cycle_scale_ram_gate_add(uint32_t address, uint32_t size, uint32_t mask, uint32_t value)
{
    if (s_cycle_scale.ram_n >= kCycleScaleMaxRamGates || (size != 1 && size != 2 && size != 4))
        return 0;
    const uint32_t phys = address & 0x1FFFFFFFu;
    if ((phys % size) != 0 || (phys & 0x1F800000u) != 0)
        return 0;
    const uint32_t cut = size == 4 ? 0xFFFFFFFFu : ((1u << (8u * size)) - 1u);
    CycleScaleRamPredicate& p = s_cycle_scale.ram[s_cycle_scale.ram_n++];
    p.phys = phys;
    p.size = size;
    p.mask = mask & cut;
    p.value = value & p.mask;
    s_cycle_scale.ram_open = 0;
    cycle_scale_close();
    return 1;
}

void psx_guest_cycle_scale_ram_gate_clear(void)
{
    s_cycle_scale.ram_n = 0;
    s_cycle_scale.ram_open = 0;
    cycle_scale_apply();
}

void psx_guest_cycle_scale_vblank(void)
{
    if (s_cycle_scale.ram_n == 0 || !s_cycle_scale.ram_read)
        return;
    uint32_t hold = 1;
    for (uint32_t i = 0; i < s_cycle_scale.ram_n; i++) {
        const CycleScaleRamPredicate& p = s_cycle_scale.ram[i];
        if ((s_cycle_scale.ram_read(p.phys, p.size) & p.mask) != p.value) {
            hold = 0;
            break;
        }
    }
    if (hold == s_cycle_scale.ram_open)
        return;
    s_cycle_scale.ram_open = hold;
    cycle_scale_apply();
}

void psx_guest_cycle_scale_snapshot(PsxCycleScaleSnapshot* rec)
{
    if (!rec)
        return;
    rec->frac = g_psx_gcs_frac;
    rec->mod_gate_open = s_cycle_scale.open;
    rec->ram_gates_open = s_cycle_scale.ram_open;
}

void psx_guest_cycle_scale_restore(const PsxCycleScaleSnapshot* rec)
{
    if (!rec)
        return;
    s_cycle_scale.open = rec->mod_gate_open ? 1u : 0u;
    s_cycle_scale.ram_open = rec->ram_gates_open ? 1u : 0u;
    cycle_scale_apply();
    if (g_psx_gcs_recip_q16 != 0x10000u)
        g_psx_gcs_frac = rec->frac & 0xFFFFu;
}

} // extern "C"

extern "C" void psx_idle_skip_reset(void)
{
    s_idle.~IdleSkip();
    new (&s_idle) IdleSkip();
    g_idle_note_suppress = 0;
    g_idle_skip_watch = 0;
    g_idle_skip_count = 0;
    g_idle_skip_cycles = 0;
    g_idle_skip_last_pc = 0;
    g_idle_skip_last_quantum = 0;
    s_cycle_scale = CycleScale{};
    g_psx_gcs_recip_q16 = 0x10000u;
    g_psx_gcs_frac = 0;
}
