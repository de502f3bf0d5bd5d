/* The widescreen engine as native mod code sees it: tagging of the
   packets a mod builds or recognises (node = the ordering-table node whose
   packet follows at node + 4), the native-wide extra width, the wide view's
   manual anchor, and the map of screen points the geometry coprocessor
   produced in X-squash mode. */
#ifndef PSX_MOD_WIDESCREEN_H
#define PSX_MOD_WIDESCREEN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void psx_mod_anchor_hud_primitive(uint32_t node, int32_t side);
void psx_mod_anchor_hud_primitive_projected(uint32_t node, int32_t side);
void psx_mod_tag_hud_primitive(uint32_t node, int32_t side);
void psx_mod_tag_world_primitive(uint32_t node, int32_t on);
void psx_mod_tag_screen_mask_quad(uint32_t node);
void psx_mod_tag_radial_screen_mask_quad(uint32_t node, float scale);
void psx_mod_tag_feedback_rect(uint32_t node);
/* The per-side extra width of native-wide mode, 0 outside it. */
int32_t psx_mod_widescreen_view_x_margin(void);
/* on: the view shifted by anchor (clamped to the extra width); off: back
   to the camera or the even split. */
void psx_mod_set_widescreen_view_anchor(int on, int32_t anchor);
int psx_mod_set_gte_sxy_tracking(int on);
int psx_mod_gte_sxy_recent(int32_t x, int32_t y);

#ifdef __cplusplus
}
#endif

#endif /* PSX_MOD_WIDESCREEN_H */
