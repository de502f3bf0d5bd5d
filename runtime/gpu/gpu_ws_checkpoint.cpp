// The widescreen part of the render-pass checkpoint: byte copies of the
// tables and records the layer keeps in the GPU module, so that re-running
// guest rendering leaves tags, roles and the scene decision as they were.
#include <stdlib.h>
#include <string.h>

#include "gpu/gpu_ws_state.h"

namespace {

// The scene block: what the scene decision reads.
struct Scene {
    uint32_t ovh_frame;
    int32_t ovh_count, ovh_prev, last_ovh_stamp, sust_ovh_stamp;
    WsBackdropColumns bdx;
};

struct Saved {
    WsPrimitiveRole roles[WS_ROLE_ENTRIES];
    WsPacketTag screen_masks[WS_TAG_ENTRIES];
    WsPacketTag reveal_clears[WS_TAG_ENTRIES];
    WsFeedbackTag feedback[WS_FEEDBACK_ENTRIES];
    WsUiPrepassItem prepass[WS_UI_PREPASS_MAX];
    int32_t prepass_count;
    int32_t shared_ui_copy;
    uint32_t bg_phase_frame;
    int32_t bg_phase_over;
    int32_t last_3d_stamp;
    Scene scene;
};

Saved* s_saved;  // allocated at the first checkpoint, kept for the next
bool s_held;

}  // namespace

extern "C" {

int gpu_ws_checkpoint_save(void) {
    if (!s_saved) s_saved = (Saved*)malloc(sizeof(Saved));
    if (!s_saved) return 0;
    Saved& s = *s_saved;
    memcpy(s.roles, ws_primitive_roles, sizeof s.roles);
    memcpy(s.screen_masks, ws_screen_mask_tags, sizeof s.screen_masks);
    memcpy(s.reveal_clears, ws_reveal_clear_tags, sizeof s.reveal_clears);
    memcpy(s.feedback, ws_feedback_rect_tags, sizeof s.feedback);
    memcpy(s.prepass, ws_ui_prepass, sizeof s.prepass);
    s.prepass_count = ws_ui_prepass_count;
    s.shared_ui_copy = ws_shared_ui_copy;
    s.bg_phase_frame = s_bg_phase_frame;
    s.bg_phase_over = s_bg_phase_over;
    s.last_3d_stamp = ws_last_3d_stamp;
    s.scene = Scene{ws_ovh_frame, ws_ovh_count, ws_ovh_prev, ws_last_ovh_stamp, ws_sust_ovh_stamp, ws_bdx};
    s_held = true;
    return 1;
}

void gpu_ws_checkpoint_restore(void) {
    if (!s_held) return;
    const Saved& s = *s_saved;
    memcpy(ws_primitive_roles, s.roles, sizeof s.roles);
    memcpy(ws_screen_mask_tags, s.screen_masks, sizeof s.screen_masks);
    memcpy(ws_reveal_clear_tags, s.reveal_clears, sizeof s.reveal_clears);
    memcpy(ws_feedback_rect_tags, s.feedback, sizeof s.feedback);
    memcpy(ws_ui_prepass, s.prepass, sizeof s.prepass);
    ws_ui_prepass_count = s.prepass_count;
    ws_shared_ui_copy = s.shared_ui_copy;
    s_bg_phase_frame = s.bg_phase_frame;
    s_bg_phase_over = s.bg_phase_over;
    ws_last_3d_stamp = s.last_3d_stamp;
}

void gpu_pass_scene_transfer(void) {
    if (!s_held) return;
    const Scene& c = s_saved->scene;
    ws_ovh_frame = c.ovh_frame;
    ws_ovh_count = c.ovh_count;
    ws_ovh_prev = c.ovh_prev;
    ws_last_ovh_stamp = c.last_ovh_stamp;
    ws_sust_ovh_stamp = c.sust_ovh_stamp;
    ws_bdx = c.bdx;
}

void gpu_ws_checkpoint_drop(void) { s_held = false; }

}  // extern "C"
