// The inspection server's per-frame records: the frame history ring (the
// last 36,000 guest frames), the fingerprint ring beside it, the frame
// recorder of one chosen frame and its one writer (the RAM read watch),
// the movie-quiet switch, the freeze-dump writer of the history, and the
// start-time switches and rings of the server.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/psx_switches.h"
#include "core/diag_sink.h"
#include "core/interrupts.h"
#include "devices/pads/pad_port.h"
#include "devices/sio/sio.h"
#include "diagnostics/debug_cmd_frames.h"
#include "diagnostics/debug_server_state.h"
#include "diagnostics/diag_hooks.h"
#include "diagnostics/diag_neighbours.h"
#include "diagnostics/fd_writer.h"
#include "diagnostics/freeze_watchdog.h"
#include "gpu/gpu_core.h"
#include "psx_memory.h"

extern "C" {
DebugFrameRecord *g_debug_history = nullptr;
// Number of frames passed, so the newest frame is this minus 1. It also advances over frames for
// which no record was written.
uint64_t g_debug_history_count = 0;
// Address 0 marks an unused slot, so guest address 0 cannot be captured.
uint32_t g_debug_snapshot_addrs[DEBUG_SNAPSHOT_SLOTS];
DebugRecEntry g_debug_rec_buf[DEBUG_REC_ENTRIES];
// -1 means no frame is chosen. Set through debug_rec_arm, which clears the counters with it.
int64_t g_debug_rec_frame = -1;
uint32_t g_debug_rec_count = 0, g_debug_rec_overflow = 0;
}

namespace {

constexpr uint32_t kFpRing = 32768;
constexpr uint64_t kFpSeed = 0x14650FB0739D0383ull;

// A copy of the accumulators and the guest cycle taken at the end of one recorded frame.
struct Fingerprint {
    uint32_t frame;
    uint64_t acc[9];
    uint64_t cycle;
};

struct FrameState {
    int fmv_quiet = 0;
    // -1 until the switch text has been read for the first time, then 0 or 1.
    int fmv_switch = -1;
    // The same start values as in reset_accumulators; the two lists must stay equal, or a reset
    // would not return to the starting state.
    uint64_t acc[9] = {kFpSeed, kFpSeed, 0, 0, kFpSeed, 0, kFpSeed, 0, 0};
    Fingerprint *fp = nullptr;
    uint32_t fp_head = 0;
    uint64_t fp_total = 0;
    int fp_reset_on_load = 0;
    // Half-open range of RAM offsets for the read watch; equal bounds match nothing.
    uint32_t read_lo = 0, read_hi = 0;
};

FrameState f;

void reset_accumulators()
{
    const uint64_t seed[9] = {kFpSeed, kFpSeed, 0, 0, kFpSeed, 0, kFpSeed, 0, 0};
    memcpy(f.acc, seed, sizeof seed);
}

// Base-prefixed unsigned text (strtoul base 0); false when no digit.
bool parse_u32(const char *text, uint32_t *out)
{
    // Base 0 takes 0x10 as 16 and 010 as 8. Text after the number is ignored, and out is left
    // alone when there is no number.
    char *end = nullptr;
    const unsigned long v = strtoul(text, &end, 0);
    if (end == text) return false;
    *out = uint32_t(v);
    return true;
}

// Overwrites a ring slot that may hold a record from a whole ring length ago, so each snapshot
// slot is written even when unused.
void fill_record(DebugFrameRecord &r, const CPUState &cpu)
{
    // Taken before debug_server_record_frame advances the counter, so it is the number
    // debug_history_get expects to find in this slot.
    r.frame = uint32_t(s_frame_count);
    r.verify = -1;
    r.diff_count = 0;
    memcpy(r.gpr, cpu.gpr, sizeof r.gpr);
    r.hi = cpu.hi;
    r.lo = cpu.lo;
    r.sr = cpu.cop0[PSX_COP0_SR];
    r.cause = cpu.cop0[PSX_COP0_CAUSE];
    r.epc = cpu.cop0[PSX_COP0_EPC];
    r.i_stat = i_stat;
    r.i_mask = i_mask;
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    r.disp_x = uint16_t(d.x);
    r.disp_y = uint16_t(d.y);
    r.disp_w = uint16_t(d.width);
    r.disp_h = uint16_t(d.visible_height);
    r.disp_off = d.disabled ? 1 : 0;
    r.pad = uint16_t(sio_get_pad_buttons());
    r.sio_stat = sio_peek_stat();
    r.sio_ctrl = sio_peek_ctrl();
    r.dispatch_count = 0;
    r.total_dispatches = s_frame_count;
    snprintf(r.last_func, sizeof r.last_func, "(no tracking)");
    for (uint32_t i = 0; i < DEBUG_SNAPSHOT_SLOTS; i++) {
        const uint32_t a = g_debug_snapshot_addrs[i];
        r.snap_addr[i] = a;
        // Unused slots are zeroed so that bytes from the slot's previous frame do not show up
        // under this one.
        if (a)
            for (uint32_t b = 0; b < DEBUG_SNAPSHOT_BYTES; b++) r.snap[i][b] = psx_read_byte(a + b);
        else
            memset(r.snap[i], 0, sizeof r.snap[i]);
    }
}

}  // namespace

extern "C" {

// Chooses the frame to record; any negative number disarms. The entries are not cleared, so only
// the first g_debug_rec_count of them are valid.
void debug_rec_arm(int64_t frame)
{
    g_debug_rec_frame = frame < 0 ? -1 : frame;
    g_debug_rec_count = 0;
    g_debug_rec_overflow = 0;
}

// Looks up a frame by number. With 36,000 slots and a count of 36,010 the oldest frame is 10, and
// frame 36,005 sits in slot 5. The pointer leads into the ring, so its contents change when that
// slot is reused.
const DebugFrameRecord *debug_history_get(uint64_t frame, int *mismatch)
{
    if (mismatch) *mismatch = 0;
    if (!g_debug_history) return nullptr;
    const uint64_t count = g_debug_history_count;
    const uint64_t oldest = count > DEBUG_HISTORY_FRAMES ? count - DEBUG_HISTORY_FRAMES : 0;
    if (frame < oldest || frame >= count) return nullptr;
    const DebugFrameRecord &r = g_debug_history[frame % DEBUG_HISTORY_FRAMES];
    // Movie-quiet frames advance the count without writing a record, so a slot inside the window
    // can still hold an older frame. mismatch separates this case from a frame outside the window.
    if (r.frame != uint32_t(frame)) {
        if (mismatch) *mismatch = 1;
        return nullptr;
    }
    return &r;
}

void debug_server_read_start_switches(void)
{
    const char *rec = psx_switch_text(PSX_SW_RECORD_FRAME);
    if (rec && rec[0]) debug_rec_arm(strtoll(rec, nullptr, 0));
    const char *watch = psx_switch_text(PSX_SW_READ_WATCH);
    if (watch && watch[0]) {
        // Works on a copy because the comma is replaced by a terminator; text beyond 63 characters
        // is cut off.
        char text[64];
        snprintf(text, sizeof text, "%s", watch);
        char *comma = strchr(text, ',');
        uint32_t lo = 0, hi = 0;
        if (comma) {
            *comma = 0;
            parse_u32(text, &lo);
            parse_u32(comma + 1, &hi);
            f.read_lo = lo;
            f.read_hi = hi;
            // An empty or reversed range leaves the watch off. A bound that does not parse stays
            // 0.
            if (lo < hi) g_ram_read_watch_active = 1;
        }
    }
}

// Allocates each ring once; a later call keeps the memory and restarts the counters. If an
// allocation fails the pointer stays null, which the readers and writers of that ring test for.
void debug_server_start_rings(void)
{
    if (!g_debug_history)
        g_debug_history = static_cast<DebugFrameRecord *>(calloc(DEBUG_HISTORY_FRAMES, sizeof(DebugFrameRecord)));
    g_debug_history_count = 0;
    if (!f.fp) f.fp = static_cast<Fingerprint *>(calloc(kFpRing, sizeof(Fingerprint)));
    f.fp_head = 0;
    f.fp_total = 0;
    memset(g_debug_snapshot_addrs, 0, sizeof g_debug_snapshot_addrs);
}

void debug_server_record_frame(void)
{
    // Quiet frames still count, so frame numbers keep pace with the guest, but history, display
    // ring and fingerprints get nothing.
    if (f.fmv_quiet) {
        g_debug_history_count = ++s_frame_count;
        return;
    }
    if (!g_debug_history || !debug_cpu_ptr) return;
    fill_record(g_debug_history[s_frame_count % DEBUG_HISTORY_FRAMES], *debug_cpu_ptr);
    debug_display_ring_record();
    // Advances after the record is filled, so a frame falls within the range of debug_history_get
    // once its record is complete.
    g_debug_history_count = ++s_frame_count;
    if (f.fp) {
        Fingerprint &p = f.fp[f.fp_head];
        // Uses the counter after the increment: the fingerprint stored along with history frame 41
        // carries frame 42.
        p.frame = uint32_t(s_frame_count);
        // The accumulators are copied and not reset, so each fingerprint covers everything since
        // the last reset, not one frame.
        memcpy(p.acc, f.acc, sizeof p.acc);
        p.cycle = diag_nb_guest_cycle();
        f.fp_total++;
        f.fp_head = (f.fp_head + 1) % kFpRing;
    }
}

// Returns the state that took effect, which stays 0 when the switch forbids quiet mode.
int debug_server_set_fmv_quiet(int on)
{
    if (f.fmv_switch < 0) {
        const char *v = psx_switch_text(PSX_SW_DEBUG_FMV_QUIET);
        // Read once, at the first call. Only text starting with 0 turns the feature off; an unset
        // or empty switch leaves it on.
        f.fmv_switch = (v && v[0] == '0') ? 0 : 1;
    }
    f.fmv_quiet = (on && f.fmv_switch) ? 1 : 0;
    return f.fmv_quiet;
}

int debug_server_fmv_quiet(void) { return f.fmv_quiet ? 1 : 0; }

// Acts once per debug_fp_arm_reset_on_load call: the first load after arming restarts the
// accumulators and empties the fingerprint ring, and later loads return 0 until it is armed again.
int debug_server_note_savestate_loaded(void)
{
    if (!f.fp_reset_on_load) return 0;
    f.fp_reset_on_load = 0;
    reset_accumulators();
    f.fp_head = 0;
    f.fp_total = 0;
    return 1;
}

uint64_t debug_fp_total(void) { return f.fp ? f.fp_total : 0; }

// i counts from the oldest held fingerprint, not by frame number. After 32,770 fingerprints the
// head is 2, so i = 0 reads slot 2 and i = 32,767 reads slot 1.
int debug_fp_get(uint64_t i, DebugFingerprint *out)
{
    const uint64_t held = f.fp_total < kFpRing ? f.fp_total : kFpRing;
    if (!f.fp || !out || i >= held) return 0;
    // the oldest held record sits at the head once the ring has wrapped
    const uint32_t first = f.fp_total < kFpRing ? 0 : f.fp_head;
    const Fingerprint &p = f.fp[(first + i) % kFpRing];
    out->frame = p.frame;
    memcpy(out->acc, p.acc, sizeof out->acc);
    out->cycle = p.cycle;
    return 1;
}

void debug_fp_arm_reset_on_load(void) { f.fp_reset_on_load = 1; }

void debug_server_trace_ram_read_watch(uint32_t offset, uint32_t value)
{
    if (offset < f.read_lo || offset >= f.read_hi) return;
    // s_frame_count is the frame in progress here, so the reads collected for frame N belong to
    // the same frame as history record N.
    if (g_debug_rec_frame < 0 || s_frame_count != uint64_t(g_debug_rec_frame)) return;
    // A full buffer keeps the earliest reads of the frame and counts the rest.
    if (g_debug_rec_count >= DEBUG_REC_ENTRIES) {
        g_debug_rec_overflow++;
        return;
    }
    DebugRecEntry &e = g_debug_rec_buf[g_debug_rec_count++];
    e.kind = 4;
    e.addr = offset;
    e.val = value;
    // Written explicitly because arming does not clear the buffer, so a reused entry would
    // otherwise keep old values.
    e.pc = 0;
    e.ra = 0;
    e.cyc = diag_nb_guest_cycle();
}

// Writes the last max frames, oldest first, as a JSON array; frames without a record of their own
// are left out, so there may be fewer.
void debug_server_freeze_dump_frame_history_json(FdWriter *out, uint32_t max)
{
    if (!out) return;
    const uint64_t count = g_debug_history_count;
    if (!g_debug_history || !count || !max) {
        fd_writer_puts(out, "[]");
        return;
    }
    const uint64_t oldest = count > DEBUG_HISTORY_FRAMES ? count - DEBUG_HISTORY_FRAMES : 0;
    // With a count of 36,010, max 100 starts at 35,910, while a max above the 36,000 held starts
    // at the oldest, 10.
    const uint64_t from = count - oldest > max ? count - max : oldest;
    fd_writer_puts(out, "[");
    // The comma depends on this flag and not on i, because the first frames of the range may be
    // skipped.
    bool first = true;
    for (uint64_t i = from; i < count; i++) {
        const DebugFrameRecord *r = debug_history_get(i, nullptr);
        if (!r) continue;
        fd_writer_printf(out,
                         "%s{\"frame\":%u,\"verify\":%d,\"sr\":\"0x%08X\",\"cause\":\"0x%08X\",\"epc\":\"0x%08X\","
                         "\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",\"pad\":\"0x%04X\",\"sio_stat\":\"0x%04X\","
                         "\"sio_ctrl\":\"0x%04X\",\"dispatch_count\":%u,\"total_dispatches\":%llu,"
                         "\"disp\":{\"x\":%u,\"y\":%u,\"w\":%u,\"h\":%u,\"off\":%u},\"last_func\":\"%s\"}",
                         first ? "" : ",", r->frame, r->verify, r->sr, r->cause, r->epc, r->i_stat, r->i_mask, r->pad,
                         r->sio_stat, r->sio_ctrl, r->dispatch_count, (unsigned long long)r->total_dispatches,
                         r->disp_x, r->disp_y, r->disp_w, r->disp_h, r->disp_off, r->last_func);
        first = false;
    }
    fd_writer_puts(out, "]");
}

}  // extern "C"
