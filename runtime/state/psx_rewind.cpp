// Rewind settings, the snapshot ring and the capture: a raw state blob and a
// thumbnail every interval of presented frames, taken at the next safe
// point; a load picked in the browser at the next safe point after it.
#include "state/psx_rewind.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/psx_switches.h"
#include "core/interrupts.h"
#include "core/psx_state_hooks.h"
#include "core/scheduler.h"
#include "devices/cdrom/cdrom.h"
#include "devices/mdec/mdec.h"
#include "gpu/gpu_core.h"
#include "psx_guest_clock.h"
#include "state/boot_state.h"
#include "state/psx_rewind_internal.h"
#include "state/savestate_internal.h"
#include "state/state_neighbours.h"
#include "state/state_safe_point.h"

namespace rewind_st {

namespace {

// Counts presented frames, marks a capture due once enough have passed, and leaves the work to the
// safe-point poll, because the guest can be saved or replaced only at a PC it can resume from.
// Blobs live in the ring, pictures and ticks in two parallel arrays, and the frame counter is the
// key to both. Settings are resolved once, before configure allocates anything. A load runs the
// other way: the browser leaves a tick in this shared state, and the poll restores it, cuts the
// newer history and jumps into the guest.
State s_state;

constexpr uint32_t kIntervals[] = {1, 4, 8, 12, 15};
constexpr uint32_t kDepths[] = {50, 100, 150, 200};

// The list must ascend for a tie to go to the smaller value. For v = 10 the interval distances are
// 9, 6, 2, 2 and 5, so 8 wins over 12; a negative v gives the first entry.
template <size_t N> uint32_t snap_to(const uint32_t (&allowed)[N], int64_t v)
{
    uint32_t best = allowed[0];
    int64_t best_d = INT64_MAX;
    for (uint32_t a : allowed) {
        const int64_t d = v > (int64_t)a ? v - (int64_t)a : (int64_t)a - v;
        if (d < best_d) { // strictly nearer: a tie keeps the smaller
            best = a;
            best_d = d;
        }
    }
    return best;
}

// The switch's text when it is set and not empty.
const char* env_text(PsxSwitchId id)
{
    const char* v = psx_switch_text(id);
    return v && *v ? v : nullptr;
}

bool env_set(PsxSwitchId id) { return env_text(id) != nullptr; }

// A frame count as the environment gives it: 0 is 1, anything above the
// limit (a negative number too) the limit.
int frames_text(const char* v, int limit)
{
    // atoi gives 0 for text that is no number, so such text counts as 1. "90" with a limit of 60
    // gives 60, which snap_to then turns into 15.
    const int n = atoi(v);
    return n == 0 ? 1 : (n > limit || n < 0) ? limit : n;
}

// The pointers and the count are cleared with the memory, so a second call frees nothing twice.
// The first configure comes here with nothing allocated.
void free_arrays()
{
    State& s = s_state;
    rbe_snap_ring_destroy(s.ring);
    s.ring = nullptr;
    free(s.thumbs);
    s.thumbs = nullptr;
    free(s.ticks);
    s.ticks = nullptr;
    s.thumb_depth = 0;
    s.count = 0;
    s.selection = 0;
}

// Refuses 0x80000000 on top of the savestate test. It guards both ends: the PC written into a
// capture and the PC a load gives back.
bool usable_pc(uint32_t pc) { return pc != 0x80000000u && savestate::usable_resume_pc(pc); }

// Drops the thumbnails newer than tick, keeping the order of the rest.
void drop_thumbs_after(uint32_t tick)
{
    State& s = s_state;
    uint32_t kept = 0;
    // Compacts in place, and ticks must move with thumbs because both share one index. With 15,
    // 30, 45, 60 and tick 30, the first two stay and count becomes 2.
    for (uint32_t i = 0; i < s.count; ++i) {
        if (s.thumbs[i].tick > tick)
            continue;
        if (kept != i) {
            memcpy(&s.thumbs[kept], &s.thumbs[i], sizeof(Thumb));
            s.ticks[kept] = s.ticks[i];
        }
        kept++;
    }
    s.count = kept;
    // The panel reads thumbs[selection], so the selection must stay below count, or be 0 when
    // nothing is left.
    if (s.selection >= s.count)
        s.selection = s.count ? s.count - 1 : 0;
}

// A tick already held gets its picture replaced, not a second entry. Otherwise the picture goes to
// the end and is selected, so the arrays run from oldest to newest.
void keep_thumb(uint32_t tick, const uint32_t* pixels)
{
    State& s = s_state;
    for (uint32_t i = 0; i < s.count; ++i)
        if (s.thumbs[i].tick == tick) {
            memcpy(s.thumbs[i].pixels, pixels, sizeof s.thumbs[i].pixels);
            return;
        }
    // Full: the oldest entry makes room. At depth 50, entries 1 to 49 move down one and the new
    // picture takes index 49.
    if (s.count == s.thumb_depth) {
        memmove(&s.thumbs[0], &s.thumbs[1], sizeof(Thumb) * (s.count - 1));
        memmove(&s.ticks[0], &s.ticks[1], sizeof(uint32_t) * (s.count - 1));
        s.count--;
    }
    s.thumbs[s.count].tick = tick;
    memcpy(s.thumbs[s.count].pixels, pixels, sizeof s.thumbs[s.count].pixels);
    s.ticks[s.count] = tick;
    s.selection = s.count;
    s.count++;
}

// Asked again at the safe point, since the browser or netplay may have started after note_frame
// marked the capture due.
bool capture_allowed()
{
    const State& s = s_state;
    return !browser_open() && !psx_netplay_active() && !s.title_blocked;
}

// Every early return leaves capture_due set, so the next poll tries again. resume_candidates must
// not write more than the seven entries given here.
void capture(CPUState* cpu, uint32_t hint)
{
    State& s = s_state;
    uint32_t candidates[7];
    const int n = savestate::resume_candidates(cpu, hint, candidates);
    uint32_t chosen = 0;
    for (int i = 0; i < n && !chosen; ++i)
        if (usable_pc(candidates[i]))
            chosen = candidates[i];
    // no safe resume PC this time: the capture stays due
    if (!chosen || !cpu || !psx_irq_resume_context_snapshot_safe_at(chosen))
        return;
    // Only the copy gets the chosen PC; the running guest keeps its own.
    CPUState copy = *cpu;
    copy.pc = chosen;
    uint8_t* blob = nullptr;
    size_t len = 0;
    if (!boot_state_save_buffer_raw(&copy, s.bios_id, s.entry_id, &blob, &len))
        return;
    // the writer's buffer is larger than the blob: give the rest back
    if (uint8_t* fitted = (uint8_t*)realloc(blob, len))
        blob = fitted;
    // The ring owns the blob once it is stored; after a refusal it is still ours to free. The
    // thumbnail comes later, so a refused tick gets no picture.
    if (!rbe_snap_ring_store(s.ring, s.frame_counter, blob, len)) {
        free(blob);
        return;
    }
    static uint32_t pixels[kThumbPixels];
    savestate::sample_display_thumb(pixels, 1);
    keep_thumb(s.frame_counter, pixels);
    s.captures++;
    s.panel_dirty = true;
    s.capture_due = false;
    s.last_capture = s.frame_counter;
}

// Loads the picked snapshot; returns only when it cannot be used.
void load_pending(CPUState* cpu)
{
    State& s = s_state;
    // Cleared before anything can fail, so a pick that cannot be used is not tried again at each
    // safe point.
    s.load_pending = false;
    close_browser();
    // The load ends by resuming through the scheduler, so this is checked before any guest state
    // is touched.
    if (!psx_hle_scheduler_enabled()) {
        fputs("kelvanite: rewind load needs HLE scheduler\n", stderr);
        return;
    }
    uint64_t size = 0;
    // The ring still owns this blob, so nothing may be dropped from it until the load has read it.
    const uint8_t* blob = rbe_snap_ring_peek(s.ring, s.load_tick, &size);
    if (!blob || !cpu)
        return;
    // A load that fails part-way, or gives a PC the guest cannot resume at,
    // puts the running machine back so it goes on where it was.
    uint8_t* backup = nullptr;
    size_t backup_len = 0;
    boot_state_save_buffer_raw(cpu, s.bios_id, s.entry_id, &backup, &backup_len);
    // Tells a load that changed the machine before failing from one that did not; only the first
    // needs the backup.
    int applied = 0;
    int ok = boot_state_load_buffer_tracked(blob, (size_t)size, s.bios_id, s.entry_id, cpu, &applied);
    if (ok && !usable_pc(cpu->pc)) {
        fprintf(stderr, "kelvanite: rewind snapshot F%u has no usable resume pc=0x%08X\n", s.load_tick, cpu->pc);
        ok = 0;
        // The load itself went through, so the machine is already overwritten and the backup has
        // to go back.
        applied = 1;
    }
    if (!ok) {
        if (applied && backup) {
            boot_state_load_buffer(backup, backup_len, s.bios_id, s.entry_id, cpu);
            g_boot_state_cpu_timing_restored = 0;
        }
        free(backup);
        wake_poll();
        return;
    }
    free(backup);
    const uint32_t tick = s.load_tick;
    // Drops the abandoned future but keeps the loaded tick. Loading 30 out of 15, 30, 45, 60
    // leaves 15 and 30; counting goes on from 30, so at interval 15 the next capture is due at 45.
    rbe_snap_ring_drop_after(s.ring, tick);
    drop_thumbs_after(tick);
    s.frame_counter = tick;
    s.last_capture = tick;
    s.capture_due = false;
    s.panel_dirty = true;
    psx_cycles_resync_after_restore(cpu);
    interrupts_resync_after_restore();
    cdrom_accelerate_after_savestate();
    g_psx_state_nb->savestate_loaded();
    g_psx_state_nb->osd_push("Rewind loaded", 1200);
    wake_poll();
    // Does not come back on success, so the backup must be freed and all bookkeeping finished
    // before this.
    psx_scheduler_resume_at(cpu->pc);
}

} // namespace

State& state() { return s_state; }

// Has the safe-point code look again after a change to what psx_rewind_poll_wanted answers, such
// as a capture falling due or a load being picked.
void wake_poll() { state_safe_point_update(); }

// A negative enabled means the settings are still undecided; once it is 0 or 1 later calls return
// at once. The environment text goes before the preference, and a preference not above 0 falls
// back to the default.
void evaluate()
{
    State& s = s_state;
    if (s.enabled >= 0)
        return;
    if (const char* v = env_text(PSX_SW_REWIND))
        s.enabled = v[0] != '0' ? 1 : 0;
    else
        s.enabled = s.pref_enabled > 0 ? 1 : 0;

    if (const char* v = env_text(PSX_SW_REWIND_INTERVAL))
        s.interval = snap_to(kIntervals, frames_text(v, 60));
    else
        s.interval = s.pref_interval > 0 ? (uint32_t)s.pref_interval : 15;
    const char* fmv = env_text(PSX_SW_REWIND_FMV_INTERVAL);
    // Held to 1 to 16 but not snapped to the interval list, so 5 stays 5.
    s.fmv_interval = fmv ? (uint32_t)frames_text(fmv, 16) : 4;
    if (const char* v = env_text(PSX_SW_REWIND_DEPTH)) {
        int n = atoi(v);
        // snap_to gives 50 for anything up to 75, these included. A negative or larger number ends
        // at 200, and 120 becomes 100.
        if (n >= 0 && n <= 3)
            n = 4;
        if (n > 200 || n < 0)
            n = 200;
        s.depth = snap_to(kDepths, n);
    } else {
        s.depth = s.pref_depth > 0 ? (uint32_t)s.pref_depth : 50;
    }
}

} // namespace rewind_st

using rewind_st::State;
using rewind_st::state;

extern "C" {

uint32_t psx_rewind_snap_interval(int frames) { return rewind_st::snap_to(rewind_st::kIntervals, frames); }
uint32_t psx_rewind_snap_depth(int snapshots) { return rewind_st::snap_to(rewind_st::kDepths, snapshots); }

// The preference is always stored but reaches the live setting only after evaluate has run and
// while PSX_REWIND is unset. Turning off frees nothing, so held snapshots are still there when it
// is turned on again.
void psx_rewind_set_enabled(int on)
{
    State& s = state();
    s.pref_enabled = on ? 1 : 0;
    if (s.enabled >= 0 && !rewind_st::env_set(PSX_SW_REWIND))
        s.enabled = s.pref_enabled;
    rewind_st::wake_poll();
}

void psx_rewind_set_interval(int frames)
{
    State& s = state();
    s.pref_interval = (int)psx_rewind_snap_interval(frames);
    if (s.enabled >= 0)
        s.interval = (uint32_t)s.pref_interval;
}

// The ring and arrays keep the size they were allocated with; a new depth reaches them at the next
// psx_rewind_configure.
void psx_rewind_set_depth(int snapshots)
{
    State& s = state();
    s.pref_depth = (int)psx_rewind_snap_depth(snapshots);
    if (s.enabled >= 0)
        s.depth = (uint32_t)s.pref_depth;
}

int psx_rewind_enabled(void)
{
    rewind_st::evaluate();
    const State& s = state();
    return s.enabled > 0 && s.configured && s.ring ? 1 : 0;
}

// Old history goes first, as each blob is saved and loaded under the bios_id and entry_id set
// here. With rewind off it returns before touching anything.
void psx_rewind_configure(uint32_t bios_id, uint32_t entry_id)
{
    rewind_st::evaluate();
    State& s = state();
    if (s.enabled <= 0)
        return;
    rewind_st::free_arrays();
    s.bios_id = bios_id;
    s.entry_id = entry_id;
    s.configured = false;
    s.load_pending = false;
    s.capture_due = false;
    rewind_st::close_browser();
    s.ring = rbe_snap_ring_create(s.depth);
    s.thumbs = (rewind_st::Thumb*)calloc(s.depth, sizeof(rewind_st::Thumb));
    s.ticks = (uint32_t*)calloc(s.depth, sizeof(uint32_t));
    // Any of the three may have failed; free_arrays releases those that did not.
    if (!s.ring || !s.thumbs || !s.ticks) {
        rewind_st::free_arrays();
        fputs("kelvanite: rewind alloc failed \xe2\x80\x94 disabled\n", stderr);
        s.enabled = 0;
        rewind_st::wake_poll();
        return;
    }
    // The allocated size, kept apart from depth because psx_rewind_set_depth can change that while
    // the arrays stay as they are.
    s.thumb_depth = s.depth;
    s.configured = true;
    s.frame_counter = 0;
    // Negative means no capture yet, which makes the first counted frame due at once.
    s.last_capture = -1;
    s.count = 0;
    s.selection = 0;
    s.captures = 0;
    // The length assumes 60 frames a second: interval 15 and depth 50 give 15 * 50 / 60 = 12.5
    // seconds.
    fprintf(stderr, "kelvanite: rewind on (interval=%u fmv=%u depth=%u ~%.1fs) \xe2\x80\x94 F8 / View / L3\n",
            s.interval, s.fmv_interval, s.depth, (double)s.interval * s.depth / 60.0);
    rewind_st::wake_poll();
}

void psx_rewind_shutdown(void)
{
    State& s = state();
    rewind_st::free_arrays();
    s.configured = false;
    s.load_pending = false;
    s.capture_due = false;
    rewind_st::close_browser();
    rewind_st::wake_poll();
}

void psx_rewind_reset(void)
{
    // Must come before the fresh State, which would otherwise overwrite the ring and array
    // pointers and leak them.
    psx_rewind_shutdown();
    state() = State{};
    rewind_st::reset_browser();
    rewind_st::wake_poll();
}

// Keeps the memory and the running frame counter. A pending load is cancelled because its tick is
// gone, and the next counted frame is due for capture.
uint32_t psx_rewind_discard_history(void)
{
    State& s = state();
    if (!s.configured)
        return 0;
    const uint32_t held = s.count;
    rbe_snap_ring_clear(s.ring);
    s.count = 0;
    s.selection = 0;
    s.load_pending = false;
    s.last_capture = -1;
    s.panel_dirty = true;
    rewind_st::wake_poll();
    return held;
}

uint32_t psx_rewind_snap_count(void) { return state().count; }

int psx_rewind_title_blocked(void) { return state().title_blocked ? 1 : 0; }

void psx_rewind_set_title_blocked(int blocked)
{
    State& s = state();
    s.title_blocked = blocked != 0;
    if (s.title_blocked) {
        s.capture_due = false;
        if (rewind_st::browser_open())
            rewind_st::close_browser();
    }
    rewind_st::wake_poll();
}

// Frames shown while the browser is open, during netplay or while blocked are not counted, so
// ticks measure play, not time.
void psx_rewind_note_frame(void)
{
    rewind_st::evaluate();
    State& s = state();
    if (s.enabled <= 0 || !s.configured || rewind_st::browser_open() || psx_netplay_active() || s.title_blocked)
        return;
    s.frame_counter++;
    uint32_t interval = s.interval;
    const bool movie = gpu_display_is_depth24() || mdec_recently_active(8) || cdrom_xa_stream_active();
    // Only a shorter movie interval counts: with 15 and 4 a movie is captured every 4 frames,
    // while 16 would leave it at 15.
    if (movie && s.fmv_interval < interval)
        interval = s.fmv_interval;
    if (s.last_capture < 0 || (int64_t)s.frame_counter - s.last_capture >= (int64_t)interval)
        s.capture_due = true;
    if (s.capture_due)
        rewind_st::wake_poll();
}

int psx_rewind_poll_wanted(void)
{
    const State& s = state();
    if (s.enabled <= 0 || !s.configured || !s.ring)
        return 0;
    return s.load_pending || (s.capture_due && rewind_st::capture_allowed()) ? 1 : 0;
}

void psx_rewind_poll_now(CPUState* cpu, uint32_t resume_hint)
{
    rewind_st::evaluate();
    State& s = state();
    if (s.enabled <= 0 || !s.configured || !s.ring)
        return;
    // A load goes before a due capture, which would only store a state the load is about to leave
    // behind.
    if (s.load_pending) {
        rewind_st::load_pending(cpu);
        return;
    }
    if (s.capture_due && rewind_st::capture_allowed())
        rewind_st::capture(cpu, resume_hint);
}

void psx_rewind_get_info(PsxRewindInfo* out)
{
    if (!out)
        return;
    const State& s = state();
    *out = PsxRewindInfo{};
    out->enabled = s.enabled;
    out->interval = s.interval;
    out->fmv_interval = s.fmv_interval;
    out->depth = s.depth;
    out->count = s.count;
    out->frame_counter = s.frame_counter;
    out->oldest_tick = rbe_snap_ring_oldest_tick(s.ring);
    out->newest_tick = rbe_snap_ring_newest_tick(s.ring);
    out->ring_bytes = rbe_snap_ring_bytes(s.ring);
    out->evicted = rbe_snap_ring_evicted(s.ring);
    out->captures = s.captures;
    out->selection = s.selection;
}

// The pointer lasts only while the ring holds that tick; a load, a discard or a new configure can
// end it.
const uint8_t* psx_rewind_snapshot(uint32_t tick, uint64_t* out_size)
{
    return rbe_snap_ring_peek(state().ring, tick, out_size);
}

uint32_t psx_rewind_tick_at(uint32_t index)
{
    const State& s = state();
    // 0 cannot be a held tick: the counter is raised before a capture is marked due, so ticks
    // start at 1.
    return index < s.count ? s.ticks[index] : 0;
}

} // extern "C"
