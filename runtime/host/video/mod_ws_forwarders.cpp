// The native mod interface's widescreen entries: each forwards to the
// engine's operation of the same meaning.
#include "gpu/ws_bg2d.h"
#include "gpu/ws_nw.h"
#include "gpu/ws_tags.h"
#include "psx_mod_widescreen.h"

extern "C" {

// Gives mods C-linkage entries that pass their arguments and results straight through to the
// engine. Nothing is checked or stored here, so the accepted ranges of node, side and scale are
// decided by the engine. Some names are easy to confuse: the anchor entry goes to
// gpu_ws_tag_hud_prim, while the tag entry goes to gpu_ws_tag_hud_primitive, and the two are
// separate engine operations.
void psx_mod_anchor_hud_primitive(uint32_t node, int32_t side) { gpu_ws_tag_hud_prim(node, side); }
void psx_mod_anchor_hud_primitive_projected(uint32_t node, int32_t side) {
    gpu_ws_tag_hud_prim_projected(node, side);
}
void psx_mod_tag_hud_primitive(uint32_t node, int32_t side) { gpu_ws_tag_hud_primitive(node, side); }
void psx_mod_tag_world_primitive(uint32_t node, int32_t on) { gpu_ws_tag_world_primitive(node, on); }
void psx_mod_tag_screen_mask_quad(uint32_t node) { gpu_ws_tag_screen_mask_quad(node); }
void psx_mod_tag_radial_screen_mask_quad(uint32_t node, float scale) {
    gpu_ws_tag_radial_screen_mask_quad(node, scale);
}
void psx_mod_tag_feedback_rect(uint32_t node) { gpu_ws_tag_feedback_rect(node); }
int32_t psx_mod_widescreen_view_x_margin(void) { return gpu_ws_configured_x_reveal(); }
void psx_mod_set_widescreen_view_anchor(int on, int32_t anchor) { gpu_ws_set_manual_view_anchor(on, anchor); }
int psx_mod_set_gte_sxy_tracking(int on) { return gpu_ws_set_gte_sxy_tracking(on); }
int psx_mod_gte_sxy_recent(int32_t x, int32_t y) { return gpu_ws_gte_sxy_recent(x, y); }

}  // extern "C"
