// The self-check's state machine: idle -> armed (a block-boundary snapshot)
// -> recording -> load pending -> prime replays -> replays #1, #2, #3 ->
// verdict -> idle. Replay #1 against the recording shows restore drift,
// #2 against #1 a cold mismatch, #3 against #2 a warm divergence (what fails
// a window).
#include "state/psx_selfcheck.h"
#include "core/boot_phase.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "config/psx_switches.h"
#include "core/diag_sink.h"
#include "core/dirty_ram.h"
#include "core/exec_state.h"
#include "core/interrupts.h"
#include "core/psx_idle_skip.h"
#include "core/psx_state_hooks.h"
#include "core/scheduler.h"
#include "devices/pads/pad_port.h"
#include "devices/spu/spu.h"
#include "diagnostics/diag_hooks.h"
#include "gpu/gpu_core.h"
#include "overlay/overlay_loader.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_net_pad.h"
#include "state/boot_state.h"
#include "state/netplay_state_digest.h"
#include "state/savestate.h"
#include "state/state_neighbours.h"
#include "state/state_safe_point.h"

namespace {

constexpr uint32_t kMaxSpan = 120;
constexpr uint32_t kPorts = 8;

// One frame's record: the pad input in force plus a digest per machine part. parts_text() compares
// the digests but not the pads, which are kept so that replay_frame() can feed them in again.
struct Digests {
    PsxNetPad pads[kPorts];
    NetplayCoreParts core;
    uint32_t av, aux, cd, spad, dma;
    NetplaySioParts sio;
};
static_assert(sizeof(Digests) == 132, "a frame record is 132 bytes");

// A replayed frame's digests plus raw values for the log. A mismatch is decided on d alone;
// registers, cycles, csv, pc and host_frame help to explain it.
struct Reference {
    Digests d;
    uint32_t gpr[32];
    uint64_t cycles;
    uint32_t csv;
    uint32_t pc;
    uint64_t host_frame;
};

struct Settings {
    bool on = false;
    uint32_t interval = 600, span = 32;
    bool fault = false;
    uint32_t prime = 1;
    bool mash = false;
    uint32_t rate = 75, seed = 12648430;
};

// Generator for synthetic button input. word is active low, so 0xFFFF means nothing pressed, and
// hold counts the further frames it stays unchanged. boundary starts at UINT64_MAX, which matches
// no real frame, so the first request draws a word.
struct Mash {
    uint32_t x = 1;
    uint32_t hold = 0;
    uint16_t word = 0xFFFF;
    bool have_word = false;
    uint64_t boundary = UINT64_MAX;
    uint32_t edges = 0;
};

// The whole state of the check. boundary counts finished frames, and next_window, arm_deadline and
// snap_boundary are points on that count. snap is a heap buffer owned here and released through
// free_snap(). pass is 1 to 3 during the counted replays and stays 0 while warming.
struct Check {
    Settings cfg;
    int phase = 0;
    CPUState* cpu = nullptr;
    uint32_t bios = 0, entry = 0;
    uint32_t win = 0;
    uint64_t boundary = 0, next_window = 900, arm_deadline = 0, snap_boundary = 0;
    uint32_t replay = 0;
    int pass = 0;
    uint32_t prime_left = 0;
    bool warming = false;
    uint32_t drift = 0, drift_first = 0;
    std::string drift_parts;
    uint32_t cold = 0, cold_first = 0;
    uint32_t warm = 0, warm_first = 0;
    // Set while a load must wait for the frame to be presented; psx_selfcheck_flush_load() then
    // carries it out, and the poll leaves it alone.
    bool load_after_present = false;
    uint8_t* snap = nullptr;
    size_t snap_len = 0;
    uint32_t snap_csv = 0;
    uint64_t snap_host_frame = 0;
    PsxNetPad staged[kPorts] = {};
    Digests recording[kMaxSpan] = {};
    Reference reference[kMaxSpan] = {};
    Reference post_load = {};
    Mash mash;
    PsxSelfcheckTotals totals = {};
};

Check& sc()
{
    static Check check;
    return check;
}

// ---- settings ----

const char* env_text(PsxSwitchId id)
{
    const char* v = psx_switch_text(id);
    return v && *v ? v : nullptr;
}

// A missing or empty switch gives the fallback; anything else is clamped to lo..hi. Text without
// digits parses as 0 and so becomes lo: for the interval, both "abc" and "50" give 120.
uint32_t env_number(PsxSwitchId id, uint32_t fallback, uint32_t lo, uint32_t hi)
{
    const char* v = env_text(id);
    if (!v)
        return fallback;
    unsigned long n = strtoul(v, nullptr, 10);
    if (n < lo)
        n = lo;
    if (n > hi)
        n = hi;
    return (uint32_t)n;
}

bool env_nonzero(PsxSwitchId id)
{
    const char* v = env_text(id);
    return v && strtoul(v, nullptr, 10) != 0;
}

Settings read_settings()
{
    Settings s;
    const char* on = env_text(PSX_SW_RB_SELFCHECK);
    // Just the first character is tested, so "yes" turns the check on, whereas env_nonzero() reads
    // "yes" as 0 and leaves its switch off.
    s.on = on && on[0] != '0';
    s.interval = env_number(PSX_SW_RB_SELFCHECK_INTERVAL, 600, 120, 1000000);
    s.span = env_number(PSX_SW_RB_SELFCHECK_SPAN, 32, 4, kMaxSpan);
    s.fault = env_nonzero(PSX_SW_RB_SELFCHECK_FAULT);
    s.prime = env_number(PSX_SW_RB_SELFCHECK_PRIME, 1, 0, 4);
    s.mash = env_nonzero(PSX_SW_RB_SELFCHECK_MASH);
    s.rate = env_number(PSX_SW_RB_SELFCHECK_MASH_RATE, 75, 1, 100);
    s.seed = env_number(PSX_SW_RB_SELFCHECK_MASH_SEED, 12648430, 0, UINT32_MAX);
    // The xorshift in mash_next() maps zero to zero, so the generator is not started there.
    if (s.seed == 0)
        s.seed = 1;
    return s;
}

// ---- the core's view ----

void sync_core_flag();

// Phase changes after start-up go through here. The phase is stored first because sync_core_flag()
// reads it to install or remove the poll hook, and the safe-point state is refreshed after that.
void set_phase(int phase)
{
    sc().phase = phase;
    sync_core_flag();
    state_safe_point_update();
}

void free_snap()
{
    Check& c = sc();
    free(c.snap);
    c.snap = nullptr;
    c.snap_len = 0;
}

// ---- digests ----

Digests take_digests(const PsxNetPad* pads)
{
    Check& c = sc();
    Digests d{};
    memcpy(d.pads, pads, sizeof d.pads);
    if (c.cpu) {
        CPUState copy = *c.cpu;
        // The PC is cleared in a copy, so two runs that stop a frame at different PCs do not
        // differ in the cpu digest for that alone. The real PC is kept in Reference and logged as
        // raw_pc.
        copy.pc = 0;
        netplay_core_digest_parts(&copy, &d.core);
    }
    d.av = netplay_av_digest();
    d.aux = netplay_aux_digest();
    d.cd = netplay_cdrom_digest();
    d.spad = netplay_spad_digest();
    d.dma = netplay_dma_digest();
    netplay_sio_digest_parts(&d.sio);
    return d;
}

Reference take_reference(const Digests& d)
{
    Check& c = sc();
    Reference r{};
    r.d = d;
    if (c.cpu) {
        memcpy(r.gpr, c.cpu->gpr, sizeof r.gpr);
        r.pc = c.cpu->pc;
    }
    r.cycles = psx_cycle_count;
    r.csv = interrupts_get_cycles_since_vblank();
    r.host_frame = s_frame_count;
    return r;
}

// The differing parts' names joined by ",", at most 127 characters.
std::string parts_text(const Digests& a, const Digests& b)
{
    const struct {
        const char* name;
        uint32_t x, y;
    } parts[] = {
        {"cpu", a.core.cpu, b.core.cpu},     {"clk", a.core.clk, b.core.clk},
        {"tim", a.core.tim, b.core.tim},     {"ram", a.core.ram, b.core.ram},
        {"dirty", a.core.dirty, b.core.dirty}, {"av", a.av, b.av},
        {"aux", a.aux, b.aux},               {"cd", a.cd, b.cd},
        {"spad", a.spad, b.spad},            {"dma", a.dma, b.dma},
        {"sioR", a.sio.part[0], b.sio.part[0]}, {"sioP", a.sio.part[1], b.sio.part[1]},
        {"sioM", a.sio.part[2], b.sio.part[2]}, {"sioT", a.sio.part[3], b.sio.part[3]},
    };
    std::string out;
    for (const auto& p : parts) {
        if (p.x == p.y)
            continue;
        // The comma is counted with the name, so a name is added whole or the list ends. All
        // fourteen names with their commas come to 60 characters, well under the limit.
        const std::string add = (out.empty() ? "" : ",") + std::string(p.name);
        if (out.size() + add.size() > 127)
            break;
        out += add;
    }
    return out;
}

void log_gpr_diff(const char* label, const uint32_t* ref, const uint32_t* cur)
{
    std::string list;
    int n = 0;
    for (int r = 0; r < 32; ++r) {
        if (ref[r] == cur[r])
            continue;
        // n goes on counting past 12 so that the log gives the true total, while just the first
        // twelve registers are listed, as reference/current.
        if (++n <= 12) {
            char item[32];
            snprintf(item, sizeof item, "%sr%d=%08x/%08x", list.empty() ? "" : " ", r, ref[r], cur[r]);
            list += item;
        }
    }
    fprintf(stderr, "kelvanite: selfcheck %s gpr_diff n=%d %s%s\n", label, n, n ? list.c_str() : "(none)",
            n > 12 ? " ..." : "");
}

// ---- window steps ----

void clear_staged() { memset(sc().staged, 0, sizeof sc().staged); }

// Way out of a window that cannot finish: the snapshot is dropped, overlay loading is unfrozen and
// the check returns to idle. The next window is due a full interval from now, not from the start
// of this one.
void abort_window(const char* reason)
{
    Check& c = sc();
    fprintf(stderr, "kelvanite: selfcheck win#%u aborted (%s)\n", c.win, reason);
    free_snap();
    overlay_loader_set_load_freeze(0);
    c.load_after_present = false;
    c.warming = false;
    c.totals.aborted++;
    c.next_window = c.boundary + c.cfg.interval;
    set_phase(1);
}

// Asks for a restore once the current frame has been presented. If none happens,
// psx_selfcheck_finish_frame() gives up when the count passes boundary + 10, which is at the
// eleventh frame.
void schedule_load()
{
    Check& c = sc();
    c.load_after_present = true;
    c.arm_deadline = c.boundary + 10;
    set_phase(4);
}

// Ends a window after replay #3. Only the warm count decides between pass and fail; drift and cold
// counts are printed for information. The totals are raised before printing, so the line already
// includes this window.
void verdict()
{
    Check& c = sc();
    const uint32_t span = c.cfg.span;
    char drift[256];
    if (c.drift)
        snprintf(drift, sizeof drift, "restore-drift %u/%u (first idx=%u parts=%s)", c.drift, span, c.drift_first,
                 c.drift_parts.c_str());
    else
        snprintf(drift, sizeof drift, "restore-drift 0/%u", span);
    if (c.warm) {
        c.totals.failed++;
        fprintf(stderr,
                "kelvanite: selfcheck win#%u FAIL warm-resim(#2vs#3) mismatched=%u/%u first_idx=%u; "
                "cold(#1vs#2) mismatched=%u/%u first_idx=%u; %s (pass=%u fail=%u)",
                c.win, c.warm, span, c.warm_first, c.cold, span, c.cold_first, drift, c.totals.passed,
                c.totals.failed);
    } else {
        c.totals.passed++;
        fprintf(stderr,
                "kelvanite: selfcheck win#%u PASS warm-resim(#2vs#3) %u/%u; cold(#1vs#2) mismatched=%u/%u; %s "
                "(pass=%u fail=%u)",
                c.win, span, span, c.cold, span, drift, c.totals.passed, c.totals.failed);
    }
    // The messages above end without a newline, so that this field can join the same line.
    if (c.cfg.mash)
        fprintf(stderr, " mash_edges=%u", c.mash.edges);
    fputc('\n', stderr);
    overlay_loader_set_load_freeze(0);
    free_snap();
    c.load_after_present = false;
    c.next_window = c.boundary + c.cfg.interval;
    set_phase(1);
}

// Handles one finished frame of a replay: applies the recorded pads, takes the digests, then
// compares according to pass. At the end of the span it asks for the next load or gives the
// verdict. With span 32 and prime 1 a window replays 4 x 32 = 128 frames.
void replay_frame()
{
    Check& c = sc();
    const uint32_t span = c.cfg.span;
    const uint32_t idx = c.replay;
    const Digests& rec = c.recording[idx];
    for (uint32_t port = 0; port < kPorts; ++port) {
        // A copy, so that limiting the type leaves the recording as it was for the following
        // replays.
        PsxNetPad pad = rec.pads[port];
        if (!pad.valid)
            continue;
        if (pad.type > 3)
            pad.type = 0;
        psx_pad_apply_to_sio(port, &pad);
    }
    // Taken after the pads went in, as the recorded digests were taken after that frame's input.
    // The recorded pads are passed on, so the record carries the same input.
    const Digests d = take_digests(rec.pads);
    // Prime replays run the span without comparing anything. With prime 2, the first pass leaves
    // prime_left at 1 and loads again; the second reaches 0, clears warming, and the next load
    // begins replay #1.
    if (c.warming) {
        if (++c.replay < span)
            return;
        if (c.prime_left)
            c.prime_left--;
        if (c.prime_left) {
            fprintf(stderr, "kelvanite: selfcheck win#%u ambient-prime pass done (%u left)\n", c.win, c.prime_left);
        } else {
            fprintf(stderr, "kelvanite: selfcheck win#%u ambient-prime done \xe2\x80\x94 starting counted resims\n",
                    c.win);
            c.warming = false;
            c.pass = 0;
        }
        schedule_load();
        return;
    }
    // One slot per frame, holding the latest counted replay: #1 fills it, #2 compares with it and
    // then replaces it, #3 compares with what #2 left.
    Reference& ref = c.reference[idx];
    const uint32_t cur_pc = c.cpu ? c.cpu->pc : 0;
    if (c.pass == 1) {
        ref = take_reference(d);
        const std::string parts = parts_text(rec, d);
        if (!parts.empty()) {
            if (c.drift++ == 0) {
                c.drift_first = idx;
                c.drift_parts = parts;
            }
        }
    } else if (c.pass == 2) {
        const std::string parts = parts_text(ref.d, d);
        if (!parts.empty()) {
            if (c.cold++ == 0) {
                c.cold_first = idx;
                fprintf(stderr, "kelvanite: selfcheck win#%u COLD idx=%u parts=%s raw_pc=%08x/%08x\n", c.win, idx,
                        parts.c_str(), ref.pc, cur_pc);
                char label[48];
                snprintf(label, sizeof label, "win#%u cold idx=%u", c.win, idx);
                log_gpr_diff(label, ref.gpr, c.cpu ? c.cpu->gpr : ref.gpr);
                interrupts_log_last_vblank_irqctx("selfcheck cold");
            }
        }
        // Must follow the comparison and its log lines, which still need the values from replay
        // #1.
        ref = take_reference(d);
    } else {
        const std::string parts = parts_text(ref.d, d);
        if (!parts.empty()) {
            // Each mismatching frame gets its own DIVERGE line, but registers and interrupt
            // context are logged for the first one, as later frames usually follow from it.
            const bool first = c.warm++ == 0;
            if (first)
                c.warm_first = idx;
            const Reference now = take_reference(d);
            fprintf(stderr,
                    "kelvanite: selfcheck win#%u DIVERGE idx=%u parts=%s core=%08x/%08x ram=%08x/%08x "
                    "cpu=%08x/%08x clk=%08x/%08x av=%08x/%08x cd=%08x/%08x sioT=%08x/%08x cyc=%llu/%llu "
                    "d_cyc=%lld csv=%u/%u host_f=%llu raw_pc=%08x/%08x\n",
                    c.win, idx, parts.c_str(), ref.d.core.core, d.core.core, ref.d.core.ram, d.core.ram,
                    ref.d.core.cpu, d.core.cpu, ref.d.core.clk, d.core.clk, ref.d.av, d.av, ref.d.cd, d.cd,
                    ref.d.sio.part[3], d.sio.part[3], (unsigned long long)ref.cycles,
                    (unsigned long long)now.cycles, (long long)(now.cycles - ref.cycles), ref.csv, now.csv,
                    (unsigned long long)now.host_frame, ref.pc, now.pc);
            if (first) {
                char label[48];
                snprintf(label, sizeof label, "win#%u idx=%u", c.win, idx);
                log_gpr_diff(label, ref.gpr, now.gpr);
                interrupts_log_last_vblank_irqctx("selfcheck diverge");
            }
        }
    }
    if (++c.replay < span)
        return;
    if (c.pass == 1 && c.cfg.fault) {
        // Test aid: flipping one bit of a stored RAM digest makes replay #2 report a cold mismatch
        // at the middle frame, index 16 for a span of 32, even where the runs agree.
        c.reference[span / 2].d.core.ram ^= 1u;
        fprintf(stderr, "kelvanite: selfcheck win#%u fault injected idx=%u\n", c.win, span / 2);
    }
    if (c.pass < 3)
        schedule_load();
    else
        verdict();
}

// Loads the window snapshot and resumes the guest there; returns only when
// the window was aborted.
void load_snapshot(const char* via)
{
    Check& c = sc();
    c.load_after_present = false;
    // Gathered and logged before the restore, to show the surroundings each load starts from. The
    // pass shown is the one about to begin, 0 for a prime replay.
    uint64_t bless[8] = {};
    psx_kernel_bless_stats(bless);
    fprintf(stderr,
            "kelvanite: selfcheck win#%u load ambient pre pass=%d via=%s dirty_resume=%08x irq_resume=%08x "
            "irq_chk_pc=%08x irq_chk_cyc=%llu tot_chk=%llu fast_m=%llu code_gen=%u stores=%llu irqctx=%llu "
            "ls_sup=%d ls_mode=%d idle_skip=%d txt_div=%u kb_clean=%llu kb_mism=%llu\n",
            c.win, c.warming ? 0 : c.pass + 1, via, g_dirty_safe_resume_pc, psx_compiled_irq_resume_pc(),
            psx_last_irq_check_pc(), (unsigned long long)psx_last_irq_check_cycle(),
            (unsigned long long)psx_interrupt_total_checks(), (unsigned long long)psx_interrupt_fast_maintenance(),
            g_dirty_ram_code_gen, (unsigned long long)g_guest_store_count, (unsigned long long)g_irqctx_seq,
            (int)g_ls_suppress_record, (int)g_ls_mode, (int)g_idle_skip_enabled, dirty_ram_text_diverged_pages(),
            (unsigned long long)bless[1], (unsigned long long)bless[2]);
    if (!boot_state_load_buffer(c.snap, c.snap_len, c.bios, c.entry, c.cpu)) {
        abort_window("snap load failed");
        return;
    }
    // From here on, the clocks and helpers beside the loaded state are brought in line with it.
    // The cycles since VBlank and the frame count come from copies taken with the snapshot, so
    // that each replay starts from the same values.
    psx_cycles_resync_after_restore(c.cpu);
    interrupts_resync_after_restore();
    interrupts_set_cycles_since_vblank(c.snap_csv);
    s_frame_count = c.snap_host_frame;
    // remembered overlay misses are looked at again on the restored RAM
    overlay_loader_generation_advance();
    spu_cd_audio_reset();
    g_psx_state_nb->rb_snap_loaded();
    gpu_vblank_release_present_flush_guard();
    gpu_vblank_clear_deferred_present();
    c.replay = 0;
    const uint32_t span = c.cfg.span;
    if (c.warming) {
        fprintf(stderr, "kelvanite: selfcheck win#%u ambient-prime begin pc=0x%08x span=%u via=%s\n", c.win,
                c.cpu->pc, span, via);
    } else {
        // True once per window, at the load that starts replay #1, since prime replays leave pass
        // at 0. The counters of the previous window are cleared here.
        if (c.pass == 0) {
            c.drift = c.drift_first = 0;
            c.drift_parts.clear();
            c.cold = c.cold_first = 0;
            c.warm = c.warm_first = 0;
            c.post_load = Reference{};
        }
        const PsxNetPad none[kPorts] = {};
        // Taken after the restore and before the guest runs. Replay #1 stores it as the baseline
        // and later replays are compared with it, which separates a difference left by the load
        // from one that arises while running. It affects the log, not the verdict.
        const Reference now = take_reference(take_digests(none));
        c.pass++;
        const int frozen = overlay_loader_load_frozen();
        if (c.pass == 1) {
            c.post_load = now;
            fprintf(stderr,
                    "kelvanite: selfcheck win#%u replay#1 begin pc=0x%08x span=%u post_load core=%08x ram=%08x "
                    "cpu=%08x clk=%08x cyc=%llu host_f=%llu freeze=%d\n",
                    c.win, now.pc, span, now.d.core.core, now.d.core.ram, now.d.core.cpu, now.d.core.clk,
                    (unsigned long long)now.cycles, (unsigned long long)now.host_frame, frozen);
        } else {
            const Reference& ref = c.post_load;
            const std::string parts = parts_text(ref.d, now.d);
            fprintf(stderr,
                    "kelvanite: selfcheck win#%u replay#%d begin pc=0x%08x span=%u post_load %s parts=%s "
                    "core=%08x/%08x ram=%08x/%08x cpu=%08x/%08x clk=%08x/%08x cyc=%llu/%llu host_f=%llu/%llu "
                    "freeze=%d\n",
                    c.win, c.pass, now.pc, span, parts.empty() ? "MATCH" : "MISMATCH",
                    parts.empty() ? "-" : parts.c_str(), ref.d.core.core, now.d.core.core, ref.d.core.ram,
                    now.d.core.ram, ref.d.core.cpu, now.d.core.cpu, ref.d.core.clk, now.d.core.clk,
                    (unsigned long long)ref.cycles, (unsigned long long)now.cycles,
                    (unsigned long long)ref.host_frame, (unsigned long long)now.host_frame, frozen);
            char label[48];
            // Registers can differ even when no digest does, for which the separate post_load_gpr
            // label is used.
            const bool regs_differ = memcmp(ref.gpr, now.gpr, sizeof ref.gpr) != 0;
            if (!parts.empty()) {
                snprintf(label, sizeof label, "win#%u post_load", c.win);
                log_gpr_diff(label, ref.gpr, now.gpr);
            } else if (regs_differ) {
                snprintf(label, sizeof label, "win#%u post_load_gpr", c.win);
                log_gpr_diff(label, ref.gpr, now.gpr);
            }
            if (ref.pc != now.pc)
                fprintf(stderr, "kelvanite: selfcheck win#%u post_load PC 0x%08x vs 0x%08x\n", c.win, ref.pc,
                        now.pc);
        }
    }
    // The phase must be set first, because the resume jumps away and nothing after it runs. No
    // std::string local is alive at this point; a longjmp would not run its destructor.
    set_phase(5);
    psx_scheduler_resume_at(c.cpu->pc);
}

// A snapshot resumes where the guest goes on: the check's PC, or without
// one the first the interrupt layer or the CPU names. Nothing else will
// do: the return address, taken when that PC is refused, skips the rest of
// the running function (the kernel's event wait below 0x1000, for one), so
// the replays would not repeat the recorded frames. A PC refused here is
// tried again at the next poll.
bool snapshot_pc_usable(uint32_t pc)
{
    // Refuses misaligned addresses and the exception vectors, which are entered by an exception
    // and not by normal flow.
    if (!psx_is_dispatchable(pc) || (pc & 3u) || pc == 0x80000000u || pc == 0x80000080u || pc == 0xBFC00180u)
        return false;
    // Dropping the top three bits maps the cached and uncached views to one physical address:
    // 0x80012340 and 0xA0012340 both become 0x00012340. The ROM range is tested on the full
    // address.
    const uint32_t phys = pc & 0x1FFFFFFFu;
    const bool rom = pc >= 0xBFC00000u && pc <= 0xBFCFFFFFu;
    // RAM above the exception vectors, or a row of the translated BIOS
    return (rom || (phys >= 0x100u && phys < g_psx_ram_size)) && psx_dispatch_resumable(pc);
}

void take_snapshot(CPUState* cpu, uint32_t hint)
{
    Check& c = sc();
    // The hint wins if it is not 0; otherwise the first nonzero candidate is taken. Only that one
    // PC is checked: when it is refused, the others are not tried in its place.
    uint32_t chosen = hint;
    for (uint32_t pc : {psx_last_irq_check_pc(), psx_compiled_irq_resume_pc(), cpu->pc})
        if (!chosen)
            chosen = pc;
    if (!snapshot_pc_usable(chosen))
        return; // again at the next poll
    // The chosen PC goes into a copy, so the running CPU is not disturbed by the save.
    CPUState copy = *cpu;
    copy.pc = chosen;
    free_snap();
    if (!boot_state_save_buffer_raw(&copy, c.bios, c.entry, &c.snap, &c.snap_len)) {
        abort_window("snap save failed");
        return;
    }
    // The origin for numbering recorded frames. With a snapshot at boundary 905, the frame that
    // finishes at 906 is n = 1 and goes into recording[0].
    c.snap_boundary = c.boundary;
    c.snap_csv = interrupts_get_cycles_since_vblank();
    c.snap_host_frame = s_frame_count;
    set_phase(3);
    fprintf(stderr, "kelvanite: selfcheck win#%u snap boundary=%u pc=0x%08x bytes=%zu span=%u csv=%u host_f=%llu%s\n",
            c.win, (unsigned)c.boundary, chosen, c.snap_len, c.cfg.span, c.snap_csv,
            (unsigned long long)c.snap_host_frame, chosen != hint ? " (picked)" : "");
}

// A 32-bit xorshift step, advancing the state in place. From 1 the next value is 0x2001 after the
// first two shifts and 0x42021 after the third. One seed gives one sequence, so a change in the
// order or number of draws changes the input for that seed.
uint32_t mash_next()
{
    uint32_t& x = sc().mash.x;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    if (x == 0)
        x = 0xA5A5A5A5u;
    return x;
}

// Advances the input by one frame. A new press is kept for its drawing frame plus hold, so 2 to 4
// frames; a released state lasts 1 to 3.
void mash_step()
{
    static const uint16_t kButtons[12] = {0x0010, 0x0040, 0x0080, 0x0020, 0x1000, 0x2000,
                                          0x4000, 0x8000, 0x0400, 0x0800, 0x0100, 0x0200};
    Mash& m = sc().mash;
    const uint16_t before = m.word;
    if (m.hold > 0) {
        m.hold--;
    } else if (mash_next() % 100 < sc().cfg.rate) {
        const uint32_t extra = mash_next() % 3;
        uint16_t b = kButtons[mash_next() % 12];
        // Draws may repeat a button, so a press holds one to three different ones from the table.
        for (uint32_t i = 0; i < extra; ++i)
            b |= kButtons[mash_next() % 12];
        if (mash_next() % 100 < 8)
            b |= 0x0008;
        // Inverted because a pressed button is a 0 bit: b = 0x4010 becomes 0xBFEF.
        m.word = (uint16_t)~b;
        m.hold = mash_next() % 3 + 1;
    } else {
        m.word = 0xFFFF;
        m.hold = mash_next() % 3;
    }
    // Counts changes of the word; the first word drawn has no predecessor and is not counted.
    if (m.have_word && m.word != before)
        m.edges++;
    m.have_word = true;
}

void poll_hook(CPUState* cpu, uint32_t hint) { psx_selfcheck_poll_now(cpu, hint); }

void sync_core_flag()
{
    const int on = sc().phase != 0;
    psx_state_set_selfcheck_poll(on ? poll_hook : nullptr, on);
}

} // namespace

extern "C" {

// Starts a session from the switches. The cpu pointer is kept and used in later frames, so it must
// stay valid until reset or the next init. The check stays off without the HLE scheduler, which
// load_snapshot() needs to resume the guest.
void psx_selfcheck_init(CPUState* cpu, uint32_t bios_checksum, uint32_t entry_pc)
{
    Check& c = sc();
    free_snap();
    const PsxSelfcheckTotals totals{};
    c.cfg = read_settings();
    c.totals = totals;
    c.cpu = cpu;
    c.bios = bios_checksum;
    c.entry = entry_pc;
    if (!c.cfg.on) {
        set_phase(0);
        return;
    }
    if (!psx_hle_scheduler_enabled()) {
        fputs("kelvanite: selfcheck disabled \xe2\x80\x94 requires the HLE scheduler (rewind longjmp)\n", stderr);
        set_phase(0);
        return;
    }
    c.win = 0;
    c.boundary = 0;
    c.next_window = 900;
    c.mash = Mash{};
    c.mash.x = c.cfg.seed;
    // Read before the override below, so that the message appears just when idle skip really was
    // on. A negative value leaves the answer to psx_idle_skip_is_enabled().
    const bool idle_on = g_idle_skip_enabled > 0 || (g_idle_skip_enabled < 0 && psx_idle_skip_is_enabled());
    g_idle_skip_enabled = 0;
    if (idle_on)
        fputs("kelvanite: selfcheck \xe2\x80\x94 idle_skip forced off\n", stderr);
    fprintf(stderr, "kelvanite: selfcheck enabled interval=%u span=%u fault=%d prime=%u mash=%d rate=%u seed=%u\n",
            c.cfg.interval, c.cfg.span, c.cfg.fault ? 1 : 0, c.cfg.prime, c.cfg.mash ? 1 : 0, c.cfg.rate, c.cfg.seed);
    set_phase(1);
}

void psx_selfcheck_reset(void)
{
    // Must come before the record is replaced below, or the pointer to the buffer would be lost.
    // The overlay freeze is likewise released while the old phase still tells whether a window
    // holds it.
    free_snap();
    if (sc().phase >= 2)
        overlay_loader_set_load_freeze(0);
    sc() = Check{};
    psx_state_set_selfcheck_poll(nullptr, 0);
    state_safe_point_update();
}

int psx_selfcheck_phase(void) { return sc().phase; }
// These tests rely on the phase numbers rising through a window. In phase 3, for instance,
// presenting is deferred and input is locked, but replay_input is still 0.
int psx_selfcheck_defer_present(void) { return psx_selfcheck_phase() >= 2; }
int psx_selfcheck_resim_active(void) { return psx_selfcheck_phase() >= 3; }
int psx_selfcheck_replay_input(void) { return psx_selfcheck_phase() >= 4; }
int psx_selfcheck_input_locked(void) { return psx_selfcheck_phase() >= 3; }

// Stages the input of the current frame; a second call for a port replaces the first. Armed frames
// count too, so input that arrives before the snapshot within its frame still reaches the first
// record. Missing axes are stored as 0x80, the centre.
void psx_selfcheck_note_pad(int port, uint16_t buttons, const uint8_t axes[4], uint8_t type)
{
    const int phase = psx_selfcheck_phase();
    if (phase < 2 || phase > 3 || port < 0 || port >= (int)kPorts)
        return;
    PsxNetPad& p = sc().staged[port];
    p.buttons = buttons;
    for (int i = 0; i < 4; ++i)
        p.axes[i] = axes ? axes[i] : 0x80;
    p.type = type;
    p.valid = 1;
}

int psx_selfcheck_mash_override(uint16_t* word)
{
    const int phase = psx_selfcheck_phase();
    if (!word || phase < 1 || phase > 3 || !sc().cfg.mash)
        return 0;
    Mash& m = sc().mash;
    // One draw per frame: further calls before the next boundary, for instance for another port,
    // get the same word. From phase 4 on the override stops, as input then comes from the
    // recording.
    if (m.boundary != sc().boundary) {
        m.boundary = sc().boundary;
        mash_step();
    }
    *word = m.word;
    return 1;
}

int psx_selfcheck_poll_wanted(void)
{
    const int phase = psx_selfcheck_phase();
    return phase == 2 || (phase == 4 && !sc().load_after_present) ? 1 : 0;
}

void psx_selfcheck_poll_now(CPUState* cpu, uint32_t resume_hint)
{
    const int phase = psx_selfcheck_phase();
    if (phase == 2 && cpu && !psx_netplay_active()) {
        take_snapshot(cpu, resume_hint);
    } else if (phase == 4 && !sc().load_after_present) {
        if (!sc().snap)
            abort_window("no snap blob");
        else if (cpu)
            load_snapshot("poll");
    }
}

void psx_selfcheck_finish_frame(int postpone)
{
    if (psx_selfcheck_phase() == 0)
        return;
    Check& c = sc();
    // Netplay turns the check off for good, not just for this window: phase 0 returns early above,
    // and psx_selfcheck_init() is what starts it again.
    if (psx_netplay_active()) {
        fputs("kelvanite: selfcheck off (netplay active)\n", stderr);
        free_snap();
        overlay_loader_set_load_freeze(0);
        set_phase(0);
        return;
    }
    if (c.phase == 5)
        psx_scheduler_top_level_resume_clear();
    // The time base for intervals and deadlines. It advances in each phase but 0, during replays
    // as well.
    c.boundary++;
    switch (c.phase) {
    case 1:
        // A window that is due but blocked is not lost: next_window stays as it is, and the
        // conditions are tested again at the next frame.
        if (c.boundary >= c.next_window && !postpone && psx_game_started() && !gpu_display_is_depth24() &&
            !savestate_pending()) {
            c.win++;
            c.totals.windows++;
            clear_staged();
            // Overlay loading stays frozen from arming to the verdict or abort, so the recording
            // and the replays run under the same setting.
            overlay_loader_set_load_freeze(1);
            c.arm_deadline = c.boundary + 10;
            set_phase(2);
        }
        break;
    case 2:
        // Input from a frame that ended without a snapshot must not leak into the first recorded
        // frame.
        clear_staged();
        if (c.boundary > c.arm_deadline)
            abort_window("no BB-edge save opportunity");
        break;
    case 3: {
        if (savestate_pending()) {
            abort_window("user savestate during record");
            break;
        }
        // Frames since the snapshot, starting at 1. With span 32, n = 32 fills recording[31] and
        // ends the recording.
        const uint64_t n = c.boundary - c.snap_boundary;
        if (n >= 1 && n <= c.cfg.span)
            c.recording[n - 1] = take_digests(c.staged);
        // A port that reports nothing in the next frame then stays invalid, and replay_frame()
        // skips it.
        clear_staged();
        if (n == c.cfg.span) {
            c.pass = 0;
            c.prime_left = c.cfg.prime;
            c.warming = c.cfg.prime > 0;
            schedule_load();
        }
        break;
    }
    case 4:
        if (c.boundary > c.arm_deadline)
            abort_window("no BB-edge load opportunity");
        break;
    case 5:
        // A user's save or load would break the comparison with the recording, so the window is
        // given up and not judged.
        if (savestate_pending()) {
            abort_window("user savestate during replay");
            break;
        }
        if (c.replay < c.cfg.span)
            replay_frame();
        break;
    default:
        break;
    }
}

// Carries out the load asked for by schedule_load(). When it succeeds, control does not return
// here, so the caller must not count on code after this call being run.
void psx_selfcheck_flush_load(void)
{
    if (psx_selfcheck_phase() != 4 || !sc().load_after_present)
        return;
    if (!sc().snap) {
        abort_window("no snap blob");
        return;
    }
    // load_snapshot() reads the PC through this pointer without a check of its own.
    if (!sc().cpu) {
        abort_window("load with null cpu");
        return;
    }
    load_snapshot("present");
}

void psx_selfcheck_totals(PsxSelfcheckTotals* out)
{
    if (!out)
        return;
    *out = sc().totals;
}

} // extern "C"
