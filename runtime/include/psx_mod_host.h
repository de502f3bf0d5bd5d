/* Setters through which native mod code chooses host behaviour (texture
   filter, rewind and save-state blocks, HUD sizing, native VBlank pacing,
   automatic movie skipping, bezel artwork, load acceleration, disc speed).
   Each returns 1 when it took the value, 0 when it refused it. Controller
   sources and pad transforms are in psx_mod_pad.h. */
#ifndef PSX_MOD_HOST_H
#define PSX_MOD_HOST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int psx_mod_set_texture_filter(int mode);
int psx_mod_set_rewind_blocked(int on);
int psx_mod_set_savestate_blocked(int on);
int psx_mod_set_widescreen_hud_size(int mode);
int psx_mod_set_native_vblank_rate(uint32_t rate);
int psx_mod_set_auto_skip_fmv(int on);
int psx_mod_set_bezel_artwork(const char* path);
int psx_mod_set_load_acceleration(uint32_t multiplier, uint32_t release_frames);
int psx_mod_set_disc_speed(uint32_t divisor, uint32_t instant_budget);

#ifdef __cplusplus
}
#endif

#endif /* PSX_MOD_HOST_H */
