/* What native mod code may ask of the host: controller sources and pad
   transforms for the two players, and setters of host behaviour (texture
   filter, rewind and save-state blocks, HUD sizing, native VBlank pacing,
   automatic movie skipping, bezel artwork, load acceleration, disc speed).
   Each setter returns 1 when it took the value, 0 when it refused it. */
#ifndef PSX_MOD_HOST_H
#define PSX_MOD_HOST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Filled by the controller port's sampling; opaque here. */
typedef struct VUDIvoControllerState VUDIvoControllerState;
typedef struct VUDIvoPadFrame VUDIvoPadFrame;
typedef struct VUDIvoPadOutput VUDIvoPadOutput;

typedef int (*VUDIvoControllerSourceFn)(int player, VUDIvoControllerState* out);
typedef int (*VUDIvoPadTransformFn)(int player, const VUDIvoPadFrame* in, VUDIvoPadOutput* out);

typedef struct VUDIvoPadTransform {
    uint32_t struct_size;   /* must be sizeof(VUDIvoPadTransform), 24 */
    uint32_t allowed_types; /* bit set of pad types 0..3 */
    uint32_t initial_type;
    VUDIvoPadTransformFn callback;
} VUDIvoPadTransform;

int psx_mod_set_controller_source(int player, VUDIvoControllerSourceFn source);
int psx_mod_set_controller_source_connected(int player, int on);
int psx_mod_set_pad_transform(int player, const VUDIvoPadTransform* transform);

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
