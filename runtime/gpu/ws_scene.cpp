// Scene inputs of the widescreen engine: projection counting and the
// geometry stamps, the gameplay-state gate, the full-2D switch and its
// environment override, the scene predicates and the game-mode test. The
// 4:3 decision built on them is ws_present.cpp's.
#include "config/psx_switches.h"
#include "core/diag_sink.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_ws_state.h"
#include "gpu/ws_internal.h"
#include "psx_memory.h"

namespace ws {

namespace {


Scene s_scene;

// Cuts the frame counter to 32 signed bits. Ages are then signed differences, and a stamp ahead of
// the counter gives a negative age that passes the "recent" tests.
int32_t now() { return (int32_t)(uint32_t)s_frame_count; }


// Reads the guest word once and looks for it among the n values. With n at 0 the answer is false,
// which is why ws_game_mode checks the count before asking.
bool gate_matches(uint32_t addr, const uint32_t* values, int32_t n) {
    const uint32_t w = psx_read_word(addr);
    for (int32_t i = 0; i < n; ++i)
        if (values[i] == w) return true;
    return false;
}

}  // namespace

bool force_2d() { return psx_switch(PSX_SW_WS_FORCE_2D) != 0; }
Scene& scene() { return s_scene; }
void scene_reset() {
    s_scene = Scene{};
    decision_reset();
}

void scene_debug(GpuWsDebug* r) {
    r->last_tag_stamp = s_scene.last_tag_stamp;
    r->last_3d_stamp = s_scene.last_world3d_stamp;
    r->gte_prev_verts = s_scene.gte_prev_verts;
    r->sust_world3d_stamp = s_scene.sust_world3d_stamp;
}

}  // namespace ws

using namespace ws;

extern "C" {

// Adds n projected vertices to the current frame's total and renews the stamps as that total
// crosses its thresholds. Stamps can therefore change in the middle of a frame.
void psx_ws_note_gte_project(int n) {
    Scene& s = s_scene;
    const int32_t f = now();
    if (s.gte_frame != f) {
        // The previous total counts only if it belongs to the frame just before. After frame 10, a
        // first call in frame 11 keeps the total, while one in frame 12 records 0.
        s.gte_prev_verts = s.gte_frame + 1 == f ? s.gte_count : 0;
        s.gte_frame = f;
        s.gte_count = 0;
    }
    s.gte_count += n;
    const int32_t count = s.gte_count;
    if (count >= 512) {
        if (s.world_scale[0] != f) {
            // The second stamp moves only when the frame before also reached 512, so it marks two
            // heavy frames in a row.
            if (s.world_scale[0] + 1 == f) s.world_scale[1] = f;
            s.world_scale[0] = f;
        }
        if (g_cfg.gte_game_mode) s.last_gte_stamp = f;
    } else {
        // Three vertices are enough to renew the game-mode stamp, but the 3D stamps need 48: a
        // total of 40 renews the first and returns at the next line.
        if (g_cfg.gte_game_mode && count >= 3) s.last_gte_stamp = f;
        if (count <= 47) return;
    }
    if (s.last_world3d_stamp != f) {
        if (s.last_world3d_stamp == f - 1) s.sust_world3d_stamp = f;
        s.last_world3d_stamp = f;
    }
}

int ws_game_mode(void) {
    const int32_t f = now();
    if (ws_mode == 2 && g_cfg.world_scene && g_cfg.world_scene()) return 1;
    if (ws_local_viewport_cfg && g_cfg.viewport_native && split_gate()) return 1;
    // A configured gate decides alone. When its word does not match, the answer is 0 and the
    // weaker signs below are not consulted.
    if (g_cfg.gameplay_addr && g_cfg.gameplay_count > 0)
        return gate_matches(g_cfg.gameplay_addr, g_cfg.gameplay_values, g_cfg.gameplay_count) ? 1 : 0;
    if (force_2d() || g_cfg.full_2d) return 1;
    if (g_cfg.gte_game_mode && f - s_scene.last_gte_stamp <= 45) return 1;
    return f - s_scene.last_tag_stamp < 3 ? 1 : 0;
}

void gpu_ws_set_gameplay_state_gate(uint32_t addr, const uint32_t* values, int n) {
    g_cfg.gameplay_addr = addr;
    // A null list or negative count leaves the gate with no values, which switches it off in
    // ws_game_mode.
    if (n < 0 || !values) n = 0;
    if (n > 16) n = 16;
    for (int i = 0; i < n; ++i) g_cfg.gameplay_values[i] = values[i];
    g_cfg.gameplay_count = n;
}

void psx_mod_set_world_scene_predicate(psx_ws_scene_predicate fn) { g_cfg.world_scene = fn; }
void psx_mod_set_retained_scene_predicate(psx_ws_scene_predicate fn) {
    g_cfg.retained_scene = fn;
    // A decision held under the old predicate must not outlive it, so the hold and both
    // heavy-frame stamps are dropped too.
    decision_hold_reset();
    s_scene.world_scale[0] = s_scene.world_scale[1] = now() + kPast;
}
void gpu_ws_set_native_scene_predicate(psx_ws_scene_predicate fn) { g_cfg.native_scene = fn; }

void ws_note_tag_applied(void) { s_scene.last_tag_stamp = now(); }

void ws_scene_restore_reset(void) {
    const int32_t past = now() + kPast;
    Scene& s = s_scene;
    s.last_gte_stamp = s.last_world3d_stamp = s.sust_world3d_stamp = past;
    s.world_scale[0] = s.world_scale[1] = s.last_tag_stamp = past;
    s.gte_frame = -1;
    s.gte_count = s.gte_prev_verts = 0;
    decision_reset();
}

}  // extern "C"
