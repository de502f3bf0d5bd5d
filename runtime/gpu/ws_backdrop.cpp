// Backdrop columns: the listed backdrop x stores mapped into the wide
// picture, the widening of the first and last column the game draws
// (adaptive to the margin, whole row, a fixed count or off), and the ring
// of column events with its JSON dump.
#include <stdio.h>

#include "core/diag_sink.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_internal.h"
#include "interp/ws_interp_hooks.h"

// Selects the widening: -2 follows the margin, any other negative value covers the whole row, a
// positive value is a fixed number of columns, and 0 leaves columns alone.
int32_t g_ws_bd_margin = 0;

namespace ws {

namespace {

struct BdRecord {
    uint32_t frame, pc;
    int32_t unwidened, widened;
    uint32_t base, dl;
    int32_t kind, magnitude, ext, cam, cnt;
};

// seq counts events since the reset and its low nine bits pick the next slot, so the ring holds
// the latest 512.
struct Backdrop {
    uint32_t sites[16];
    int32_t n;
    BdRecord ring[512];
    uint32_t seq;
};
Backdrop s_bd;

// The upper bound is the largest signed 16-bit value, so a widened column never turns negative
// when stored as a halfword.
int32_t clamp_col(int64_t v) { return v < 0 ? 0 : v > 0x7FFF ? 0x7FFF : (int32_t)v; }

}  // namespace

void backdrop_reset() {
    s_bd = Backdrop{};
    g_ws_bd_margin = 0;
}

}  // namespace ws

using namespace ws;

extern "C" {

void psx_ws_set_backdrop_sites(const uint32_t* addresses, int n) {
    s_bd.n = 0;
    if (!addresses || n < 0) n = 0;
    if (n > 16) n = 16;
    for (int i = 0; i < n; ++i) s_bd.sites[i] = addresses[i] & 0x1FFFFFFFu;
    s_bd.n = n;
    psx_ws_interp_sites_set(SITES_BACKDROP, s_bd.sites, (uint32_t)n);
}

int32_t psx_ws_is_backdrop_site(uint32_t pc) { return listed(s_bd.sites, s_bd.n, pc); }

// Scales x about the centre of the displayed area, which itself stays put. In mode 2 with origin
// 0, width 320 and an offset of 53, the wide picture is 426, so x = 0 moves to 160 - 213 = -53.
int32_t ws_backdrop_x(int32_t x) {
    // Keeps the low halfword as signed, so 0xFFF0 becomes -16.
    x = (int16_t)(uint16_t)x;
    const int32_t w = ws_disp_w(), origin = ws_disp_x();
    if (ws_mode == 2 && scene_wide() && w > 0) {
        const int32_t c = w / 2, r = x - (origin + c);
        const int64_t wide = (int64_t)w + 2 * ws_nw_configured_offset();
        return origin + c + (int32_t)div_round(wide * r, w);
    }
    // The other path scales by ws_xnum / ws_xden; an equal pair means no change, and the positive
    // check guards the division.
    if (ws_xnum != ws_xden && ws_xden > 0 && (ws_mode == 0 || scene_wide())) {
        const int32_t c = origin + w / 2, r = x - c;
        return c + (int32_t)div_round((int64_t)ws_xnum * r, ws_xden);
    }
    return x;
}

int32_t psx_ws_backdrop_preload(void) { return g_cfg.auto_backdrop && ws_mode == 2 && scene_wide(); }

// Moves the first column left or the last one right. Outside mode 2, without a wide scene or with
// the hook off, the value passes through and nothing is recorded.
int32_t ws_backdrop_value(int32_t value, int32_t is_last, int32_t magnitude) {
    if (!g_cfg.auto_backdrop || ws_mode != 2 || !scene_wide()) return value;
    int32_t out = value;
    const int32_t mode = g_ws_bd_margin;
    if (mode == -2) {
        const int32_t m = ws_x_margin(), w = ws_disp_w();
        int64_t cols = 0;
        if (m > 0 && magnitude != 0 && w > 0) {
            // Widened to 64 bits before negation, so even the lowest 32-bit value has a magnitude.
            const int64_t span = magnitude < 0 ? -(int64_t)magnitude : magnitude;
            // Rounds up so that the margin is fully covered: magnitude 20 with margin 53 and width
            // 320 needs 3.3 columns and gets 4.
            cols = (span * m + w - 1) / w;
            if (cols > 0x3FFF) cols = 0x3FFF;
        }
        out = clamp_col(is_last ? (int64_t)value + cols : (int64_t)value - cols);
    } else if (mode < 0) {
        out = is_last ? 0x7FFF : 0;
    } else if (mode > 0) {
        // Unsigned arithmetic makes extreme values wrap instead of overflowing a signed integer.
        out = (int32_t)(is_last ? (uint32_t)value + (uint32_t)mode : (uint32_t)value - (uint32_t)mode);
    }
    // The flag serves for one call: it is read and cleared here, and when it was set no ring entry
    // is made.
    const int32_t from_interp = g_ws_bd_from_interp;
    g_ws_bd_from_interp = 0;
    if (!from_interp) psx_ws_backdrop_ring_note(0, is_last ? 2 : 1, magnitude, value, out, 0, 0, 0, 0, 0);
    return out;
}

void gpu_ws_set_adaptive_backdrop_preload(int on) { g_ws_bd_margin = on ? -2 : 0; }

void psx_ws_backdrop_ring_note(uint32_t pc, int32_t kind, int32_t magnitude, int32_t unwidened, int32_t widened,
                               int32_t ext, int32_t cam, int32_t cnt, uint32_t base, uint32_t dl) {
    s_bd.ring[s_bd.seq & 511u] =
        BdRecord{(uint32_t)s_frame_count, pc, unwidened, widened, base, dl, kind, magnitude, ext, cam, cnt};
    ++s_bd.seq;
}

// Writes a JSON fragment without enclosing braces, oldest event first, and returns its length.
int psx_ws_backdrop_ring_json(char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    const uint32_t n = s_bd.seq < 512 ? s_bd.seq : 512;
    int at = snprintf(buffer, (size_t)size, "\"seq\":%u,\"n\":%d,\"ents\":[", s_bd.seq, (int)n);
    if (at >= size) return size - 1;
    // An entry is always shorter than 200 characters, so it is written whole or not at all. A
    // small buffer loses the newest events, while n still states how many the ring holds.
    for (uint32_t i = 0; i < n && size - at >= 200; ++i) {
        // Starts at the oldest surviving event: with seq 600 and n 512 the first index is 88.
        const BdRecord& r = s_bd.ring[(s_bd.seq - n + i) & 511u];
        at += snprintf(buffer + at, (size_t)(size - at),
                       "%s{\"f\":%u,\"pc\":\"%08x\",\"k\":%d,\"wc\":%d,\"o\":%d,\"fin\":%d,\"ext\":%d,\"cam\":%d,"
                       "\"cnt\":%d,\"base\":\"%08x\",\"dl\":\"%08x\"}",
                       i ? "," : "", r.frame, r.pc, r.kind, r.magnitude, (int16_t)r.unwidened, (int16_t)r.widened,
                       r.ext, r.cam, r.cnt, r.base, r.dl);
    }
    if (at < size - 1) at += snprintf(buffer + at, (size_t)(size - at), "]");
    return at;
}

}  // extern "C"
