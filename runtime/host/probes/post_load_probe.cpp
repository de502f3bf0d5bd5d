// The post-load probe: after a save-state load, traces 300 VBlanks of what
// the guest and the presenter do, and which program counters a stall (a
// VBlank without a GPU command) keeps returning to.
#include <stdio.h>
#include <stdlib.h>

#include "config/psx_switches.h"
#include "gpu/gpu_core.h"
#include "host/probes/host_perf_neighbours.h"
#include "host/video/host_window_neighbours.h"
#include "host/present/host_gl_stats_neighbours.h"
#include "host/probes/load_probes.h"
#include "host/probes/load_probes_internal.h"
#include "psx_guest_clock.h"

namespace {

// Arming takes the counters as a baseline and starts a countdown; each VBlank after that reads
// them again, compares them with the previous VBlank and makes the new set the baseline. A VBlank
// without a new GP0 command counts as stalled, and its program counters are tallied until a
// command arrives or the countdown ends, when the tallies are printed. All of this lives in
// s_probe, so arming again in mid-trace starts the trace over. With the switch off the countdown
// stays at 0 and the VBlank call returns at once.
constexpr int kProbeVblanks = 300;

// Counts the first eight distinct values in order of arrival. A ninth distinct value is dropped,
// but repeats of the eight still count, so a long stall cannot grow the table.
struct Tally {
    uint32_t pc[8];
    uint32_t n[8];
    int used;
    void clear() { *this = Tally{}; }
    void add(uint32_t v)
    {
        for (int i = 0; i < used; ++i)
            if (pc[i] == v) {
                // Stops at the maximum, since a wrap to 0 would make the most frequent address
                // look rare.
                if (n[i] != UINT32_MAX) n[i]++;
                return;
            }
        if (used < 8) {
            pc[used] = v;
            n[used++] = 1;
        }
    }
};

// base holds the counters of the previous VBlank, while the _tot fields cover the whole trace.
// During a trace i and left add up to 300.
struct Probe {
    int enabled = -1; // -1 until read
    int left = 0;
    int i = 0;
    HostProbeCounters base{};
    uint64_t last_ms = 0;
    uint64_t swap_tot = 0, skip_tot = 0, dirty_tot = 0, gp0_tot = 0;
    Tally stall{}, live{};
    bool in_stall = false;
    int stall_run = 0;
} s_probe;


void dump(const char* which, const Tally& t, const char* tag)
{
    fprintf(stderr, "post_load_probe %s (%s):", which, tag ? tag : "");
    for (int i = 0; i < t.used; ++i) fprintf(stderr, " 0x%08X\xC3\x97%u", t.pc[i], t.n[i]);
    fprintf(stderr, "\n");
}

// Unsigned subtraction, so a 64-bit counter that wrapped still gives the right step, but one set
// back to a lower value shows as a huge number.
unsigned long long d(uint64_t now, uint64_t then) { return (unsigned long long)(now - then); }

} // namespace

// Puts enabled back to -1, so the next arming reads the switch again.
void post_load_probe_reset(void) { s_probe = Probe{}; }

extern "C" {

void post_load_probe_arm(void)
{
    Probe& p = s_probe;
    if (p.enabled < 0) {
        p.enabled = (int)psx_switch(PSX_SW_POST_LOAD_PROBE);
    }
    if (!p.enabled) {
        p.left = 0;
        return;
    }
    // Taken at arming so that the first traced VBlank shows only what happened since then, not the
    // totals of the whole session.
    host_perf_neighbours()->probe_counters(&p.base);
    p.left = kProbeVblanks;
    p.i = 0;
    p.swap_tot = p.skip_tot = p.dirty_tot = p.gp0_tot = 0;
    p.stall.clear();
    p.live.clear();
    p.in_stall = false;
    p.stall_run = 0;
    p.last_ms = host_window_neighbours()->ticks_ms();
    host_gl_stats_neighbours()->gl_present_probe_reset();
    fprintf(stderr, "savestate: post_load_probe armed (300 vblanks; PSX_POST_LOAD_PROBE=1; live_pc/ci/adv diag on)\n");
}

int post_load_probe_remaining(void) { return s_probe.left; }

// Prints without clearing, so a dump in the middle of a stall leaves the counts running.
void post_load_probe_stall_pc_dump(const char* tag) { dump("stall_pcs", s_probe.stall, tag); }

void post_load_probe_live_pc_dump(const char* tag) { dump("live_pcs", s_probe.live, tag); }

void post_load_probe_on_vblank(int accelerating, int presented)
{
    Probe& p = s_probe;
    if (p.left <= 0) return;
    p.i++;
    p.left--;
    HostProbeCounters c{};
    host_perf_neighbours()->probe_counters(&c);
    const HostProbeCounters& b = p.base;
    GpuDisplayInfo disp{};
    gpu_get_display_info(&disp);
    const uint64_t now_ms = host_window_neighbours()->ticks_ms();
    // The first traced VBlank measures from the moment of arming, later ones from the VBlank
    // before.
    const double host_ms = double(now_ms - p.last_ms);
    p.last_ms = now_ms;
    const uint64_t gp0 = c.gp0_commands - b.gp0_commands;
    const bool stall = gp0 == 0;
    if (stall) {
        p.stall_run++;
        p.in_stall = true;
        // An irq_pc of 0 falls back to resume_pc. The function address below goes into the same
        // tally, so a stalled VBlank adds two entries and a stall of 10 VBlanks adds 20, less any
        // dropped by a full table.
        p.stall.add(c.irq_pc ? c.irq_pc : c.resume_pc);
        p.stall.add(c.func);
        p.live.add(c.live_pc);
    } else if (p.in_stall) {
        fprintf(stderr,
                "post_load_probe STALL_END at #%d after %d vblanks (irq_pc=0x%08X resume=0x%08X func=0x%08X live=0x%08X "
                "ra=0x%08X unit=%d disp=%d)\n",
                p.i, p.stall_run, c.irq_pc, c.resume_pc, c.func, c.live_pc, c.ra, c.unit, c.dispatch_depth);
        post_load_probe_stall_pc_dump("end");
        post_load_probe_live_pc_dump("end");
        p.stall.clear();
        p.live.clear();
        p.in_stall = false;
        p.stall_run = 0;
    }
    if (stall || p.i <= 32 || p.i % 15 == 0 || p.left == 0) {
        fprintf(stderr,
                "post_load_probe #%d: live=0x%08X ra=0x%08X irq_pc=0x%08X resume=0x%08X func=0x%08X store=0x%08X "
                "idle=0x%08X unit=%d disp=%d turbo=%d reached=%d swap=%llu skip=%llu dirty_marks=%llu force=%d "
                "rect_dirty=%d fb=%ux%u@(%u,%u) dis=%d d24=%d gp0=%llu cd(pend=%d cmd=0x%02X dly=%d read=%d rdly=%d "
                "xa=%d wait=%d boost=%d) exc=%d cool=%d istat=0x%X imask=0x%X vb(r=%llu d=%llu a=%llu) tcb=0x%08X "
                "gp9f8=%d gpA48=%d dirty_blks=%llu dins=%llu dpump=%llu stores=%llu sr=0x%08X iec=%d im2=%d "
                "cause=0x%08X cyc=%llu host_ms=%.2f chk(e=%llu fsr=%llu fn=%llu mid=%llu eval=%llu irq=%llu) "
                "ci(unit=%llu supp=%llu none=%llu sr=%llu deliv=%llu enter=%llu) adv(n=%llu sum=%llu max=%u svc=%llu) "
                "idle_skip(n=%llu cyc=%llu) hz(n=%llu cyc=%llu)\n",
                p.i, c.live_pc, c.ra, c.irq_pc, c.resume_pc, c.func, c.last_store, c.idle_pc, c.unit, c.dispatch_depth,
                accelerating, presented, d(c.swaps, b.swaps), d(c.present_skips, b.present_skips),
                d(c.dirty_marks, b.dirty_marks), c.present_forced, c.present_rect_dirty, unsigned(disp.width),
                unsigned(disp.output_height), unsigned(disp.x), unsigned(disp.y), disp.disabled, disp.depth24,
                (unsigned long long)gp0, c.cd_pending, unsigned(c.cd_cmd & 0xFF), c.cd_delay, c.cd_read,
                c.cd_read_delay, c.cd_xa, c.cd_wait, c.cd_boost, c.exc, c.cool, c.istat, c.imask,
                d(c.vblank_raised, b.vblank_raised), d(c.vblank_delivered, b.vblank_delivered),
                d(c.vblank_acked, b.vblank_acked), c.tcb, c.gp9f8, c.gpA48, d(c.dirty_blocks, b.dirty_blocks),
                d(c.dirty_insns, b.dirty_insns), d(c.dirty_pumps, b.dirty_pumps), d(c.guest_stores, b.guest_stores),
                c.sr, c.iec, c.im2, c.cause, (unsigned long long)psx_get_cycle_count(), host_ms, d(c.chk[0], b.chk[0]),
                d(c.chk[1], b.chk[1]), d(c.chk[2], b.chk[2]), d(c.chk[3], b.chk[3]), d(c.chk[4], b.chk[4]),
                d(c.chk[5], b.chk[5]), d(c.ci[0], b.ci[0]), d(c.ci[1], b.ci[1]), d(c.ci[2], b.ci[2]),
                d(c.ci[3], b.ci[3]), d(c.ci[4], b.ci[4]), d(c.ci[5], b.ci[5]), d(c.adv_n, b.adv_n),
                d(c.adv_sum, b.adv_sum), c.adv_max, d(c.svc, b.svc), d(c.idle_skip_n, b.idle_skip_n),
                d(c.idle_skip_cyc, b.idle_skip_cyc), d(c.hz_n, b.hz_n), d(c.hz_cyc, b.hz_cyc));
    }
    // The totals grow on unprinted VBlanks too, and must be added before base is replaced, or the
    // differences would be 0.
    p.swap_tot += c.swaps - b.swaps;
    p.skip_tot += c.present_skips - b.present_skips;
    p.dirty_tot += c.dirty_marks - b.dirty_marks;
    p.gp0_tot += gp0;
    p.base = c;
    if (p.left == 0) {
        // A stall that outlasts the trace never reaches the STALL_END branch, so its tallies are
        // printed here.
        if (p.in_stall) {
            post_load_probe_stall_pc_dump("done-still-stalled");
            post_load_probe_live_pc_dump("done-still-stalled");
        }
        fprintf(stderr, "post_load_probe DONE: n=%d swap_tot=%llu skip_tot=%llu dirty_tot=%llu gp0_tot=%llu\n", p.i,
                (unsigned long long)p.swap_tot, (unsigned long long)p.skip_tot, (unsigned long long)p.dirty_tot,
                (unsigned long long)p.gp0_tot);
    }
}

} // extern "C"
