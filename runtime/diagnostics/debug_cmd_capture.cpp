// The capture freeze frame note and the dirty-break trap: a one-shot watch
// on an address range whose reporting entry also feeds the cycle watch.
#include <stdio.h>
#include <stdlib.h>

#include "core/diag_sink.h"
#include "diagnostics/debug_cmd_frames.h"
#include "diagnostics/debug_probes.h"
#include "diagnostics/debug_request.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/diag_neighbours.h"

namespace {

// Arms a one-shot watch on a half-open address range and keeps the registers seen at the hit, and
// holds the frame number at which capture counts as frozen. debug_server_dirty_break_maybe_pause
// receives addresses, passes each to the cycle watch, then tests the armed range and fills s_db.
// The handlers arm, disarm and report that same state, which outlives the hit until the range is
// armed again.
struct DirtyBreak {
    int active = 0;
    uint32_t lo = 0, hi = 0;
    uint64_t hits = 0;
    uint32_t target = 0, ra = 0, a[4] = {}, sp = 0, frame = 0;
};
DirtyBreak s_db;
uint32_t s_capture_freeze_frame = 0;

// Works in two modes. Without an end address it stores the cycle of each anchor hit; with one it
// stores the cycles spent between anchor and end. The watch disarms itself at max_hits.
void cyc_watch_observe(uint32_t addr)
{
    DebugCycWatch &w = g_debug_cyc_watch;
    if (!w.armed) return;
    // Dropping the top three bits makes mirrored addresses equal: 0x80010000 and 0xA0010000 both
    // become 0x00010000.
    const uint32_t phys = addr & 0x1FFFFFFFu;
    const uint64_t cyc = diag_nb_guest_cycle();
    // The same address reported twice in one cycle counts once.
    if (phys == w.last_phys && cyc == w.last_cycle) return;
    w.last_phys = phys;
    w.last_cycle = cyc;
    auto append = [&](uint64_t value) {
        // Hits beyond the ring's capacity are still counted by the callers but not stored.
        if (w.hits < DEBUG_CYC_WATCH_RING) w.ring[w.hits] = DebugCycHit{w.hits, phys, value};
    };
    if (w.end_raw) {
        if (!w.in_region) {
            // An anchor at cycle 1000 and an end at 1450 store 450. A second anchor inside an open
            // region does not restart it.
            if (phys == w.anchor_phys) {
                w.region_start = cyc;
                w.in_region = 1;
            }
        } else if (phys == w.end_phys) {
            append(cyc - w.region_start);
            w.in_region = 0;
            if (++w.hits >= w.max_hits) w.armed = 0;
        }
        return;
    }
    if (phys != w.anchor_phys) return;
    if (w.hits < w.max_hits) {
        append(cyc);
        w.hits++;
    }
    if (w.hits >= w.max_hits) w.armed = 0;
}

// A hexadecimal member through 32 bytes ("0x" optional; a bare decimal
// number arrives as its hexadecimal text). False when absent.
bool hex_member(const char *request, const char *key, uint32_t *out)
{
    char text[32];
    if (!json_get_str(request, key, text, sizeof text)) return false;
    *out = uint32_t(strtoul(text, nullptr, 16));
    return true;
}

} // namespace

extern "C" {

// Returns 1 on the hit and 0 otherwise. The address is compared unmasked, so lo and hi must use
// the form that callers pass.
int debug_server_dirty_break_maybe_pause(uint32_t addr, CPUState *cpu)
{
    cyc_watch_observe(addr);
    if (!s_db.active || addr < s_db.lo || addr >= s_db.hi) return 0;
    s_db.hits++;
    s_db.active = 0;
    s_db.target = addr;
    s_db.ra = cpu ? cpu->gpr[31] : 0;
    for (int i = 0; i < 4; i++) s_db.a[i] = cpu ? cpu->gpr[4 + i] : 0;
    s_db.sp = cpu ? cpu->gpr[29] : 0;
    s_db.frame = uint32_t(s_frame_count);
    return 1;
}

void handle_capture_freeze(int id, const char *request)
{
    const int frame = json_get_int(request, "frame", -1);
    if (frame >= 0) s_capture_freeze_frame = uint32_t(frame);
    const uint32_t cur = uint32_t(s_frame_count);
    // Frame 0 means no freeze. With 100 set, frozen is 0 at frame 99 and 1 from frame 100 on.
    const int frozen = s_capture_freeze_frame >= 1 && s_capture_freeze_frame <= cur;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"freeze_frame\":%u,\"cur_frame\":%u,\"frozen\":%d}", id,
                          s_capture_freeze_frame, cur, frozen);
}

void handle_dirty_break_range(int id, const char *request)
{
    uint32_t lo, hi;
    if (!hex_member(request, "lo", &lo)) return debug_server_send_error(id, "missing lo");
    if (!hex_member(request, "hi", &hi)) return debug_server_send_error(id, "missing hi");
    if (lo >= hi) return debug_server_send_error(id, "invalid range");
    const uint64_t hits = s_db.hits;
    s_db = DirtyBreak{};
    // The hit count survives re-arming, while the registers of the earlier hit are cleared.
    s_db.hits = hits;
    s_db.lo = lo;
    s_db.hi = hi;
    s_db.active = 1;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"active\":true,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", id, lo, hi);
}

void handle_dirty_break_clear(int id, const char *)
{
    // Only the armed flag drops, so the last hit can still be read.
    s_db.active = 0;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}", id);
}

void handle_dirty_break_state(int id, const char *)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"active\":%s,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"hits\":%llu,"
                          "\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
                          "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"sp\":\"0x%08X\",\"frame\":%u,\"paused\":false}",
                          id, s_db.active ? "true" : "false", s_db.lo, s_db.hi, (unsigned long long)s_db.hits,
                          s_db.target, s_db.ra, s_db.a[0], s_db.a[1], s_db.a[2], s_db.a[3], s_db.sp, s_db.frame);
}

} // extern "C"
