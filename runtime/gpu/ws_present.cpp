// The 4:3 scene decision: whether the scene being drawn and presented is a
// plain 4:3 one (menus, stills, movies) rather than widened 3D play. It
// combines the scene predicates, the game-mode test, a latch over the
// evidence of 3D drawing beyond the picture's edges, the movie test, and
// the hold a retained-scene predicate keeps for a displayed buffer.
#include "core/diag_sink.h"
#include "devices/mdec/mdec.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_internal.h"
#include "gpu/ws_nw.h"

namespace ws {

namespace {

struct Hold {
    uint32_t valid = 0, value = 1, armed = 0, key = 0;
};
struct Latch {
    uint32_t seen_frame = 0, last_on = 0;
    uint32_t seen = 0, on = 0;
};
struct Decision {
    Hold hold;
    Latch latch;
    uint32_t fmv_frame = 0xFFFFFFFFu, fmv_cached = 0;
};
Decision s_dec;

uint32_t now() { return (uint32_t)s_frame_count; }

bool movie() {
    Decision& d = s_dec;
    if (d.fmv_frame != now()) {
        d.fmv_frame = now();
        d.fmv_cached = gpu_display_is_depth24() || mdec_recently_active(30) ? 1 : 0;
    }
    return d.fmv_cached != 0;
}

bool evidence_3d() {
    if (ws_mode == 2 && g_cfg.world_scene && g_cfg.world_scene()) return true;
    if (ws_local_viewport_cfg && g_cfg.viewport_native && split_gate()) return true;
    if (g_cfg.gte_game_mode || g_cfg.full_2d || force_2d()) return true;
    Latch& l = s_dec.latch;
    const uint32_t t = now();
    // a full-screen 2D backdrop that keeps leaving the strips uncovered: 2D
    // unless overhanging large-world geometry stays recent
    if (ws_bdx_sustained_reveal()) {
        if (t - (uint32_t)ws_sust_ovh_stamp <= 6 && t - (uint32_t)scene().world_scale[1] <= 2) {
            l.seen = 1;
            l.seen_frame = t;
            l.on = 1;
            l.last_on = t;
            return true;
        }
        l.on = 0;
        return false;
    }
    if (l.seen && (int32_t)(t - l.seen_frame) < 0) l.on = 0;  // the counter went back
    l.seen = 1;
    l.seen_frame = t;
    if (t - (uint32_t)ws_sust_ovh_stamp <= 6) {
        l.on = 1;
        l.last_on = t;
        return true;
    }
    if (t - (uint32_t)scene().last_world3d_stamp <= 2) {
        if (!l.on) return false;
        l.last_on = t;
        return true;
    }
    if (l.on && t - l.last_on <= 6) return true;
    l.on = 0;
    return false;
}

// True for 4:3: no game mode, or no 3D evidence.
bool fresh_43() {
    if (!ws_game_mode()) {
        s_dec.latch.on = 0;
        return true;
    }
    return !evidence_3d();
}

void forget_evidence() {
    const int32_t past = (int32_t)now() + kPast;
    Scene& s = scene();
    s_dec.latch.on = 0;
    ws_ovh_count = 0;
    s.world_scale[0] = s.world_scale[1] = past;
    ws_last_ovh_stamp = ws_sust_ovh_stamp = past;
    s.last_world3d_stamp = s.sust_world3d_stamp = past;
}

bool retained(int r) {
    Hold& h = s_dec.hold;
    const uint32_t k = ((uint32_t)gpu::disp.display_area_y << 10) | (uint32_t)gpu::disp.display_area_x;
    if (h.valid && h.value && h.armed && (r != 1 && r != 2 ? true : r == 2 && k != h.key)) forget_evidence();
    const bool F = fresh_43();
    if (movie()) {
        h.valid = 1;
        h.value = 1;
        h.armed = 0;
        return true;
    }
    auto held = [&]() {
        if (h.valid) return h.value != 0;
        h.valid = 1;
        h.value = F;
        return F;
    };
    if (r == 1) {
        h.key = k;
        h.armed = 1;
        return held();
    }
    if (r == 2 && h.armed && k == h.key) return held();
    h.armed = 0;
    h.valid = 1;
    h.value = F;
    return F;
}

}  // namespace

void decision_reset() { s_dec = Decision{}; }
void decision_hold_reset() { s_dec.hold = Hold{}; }

}  // namespace ws

using namespace ws;

extern "C" {

int gpu_ws_present_native_43(void) {
    if (ws_mode == 0) return 0;
    if (native_scene()) return 1;
    if (ws_mode == 2 && g_cfg.retained_scene) return retained(g_cfg.retained_scene()) ? 1 : 0;
    if (fresh_43()) return 1;
    return movie() ? 1 : 0;
}

int ws_native_wide_active(void) { return ws_mode == 2 && !native_scene() && !gpu_ws_present_native_43(); }

}  // extern "C"
