/* Mods in the pad path: the per-player controller-source and pad-transform
   slots that native mod code fills through psx_mod_pad.h (empty, and so
   neutral, until a mod installs something), the checks on what they return,
   and pad_ext_resolve, the fixed order in which the host's per-frame
   sampling combines the local capture, a mod source, a pad transform and
   the local-mouse fold into one port's PsxNetPad. Emulation thread only. */
#pragma once
#include <stdint.h>

#include "psx_mod_pad.h"
#include "psx_net_pad.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- controller sources ---- */
int mod_controller_source_present(uint32_t player);
/* Installed and marked connected. */
int mod_controller_source_connected(uint32_t player);
/* Removes both sources (each installed one still delivers its release). */
void mod_controller_source_reset(void);
/* Once per frame before sampling: the next sample calls the source again. */
void mod_controller_source_begin_frame(void);
/* The player's state for this frame (the source is called at most once per
   frame; an invalid result is reported and replaced by the neutral state);
   `released` is 1 for the one neutral delivery after a removal. 1 when the
   state holds a sample. */
int mod_controller_source_sample(uint32_t player, VUDIvoControllerState* state, uint32_t* released);

/* ---- pad transforms ---- */
void mod_pad_transform_reset(void);
/* The active descriptor's initial type, -1 without one. */
int mod_pad_transform_initial_type(uint32_t player);
/* Runs the player's transform on `frame` with `input` (null: built from the
   frame) and fills `output`; 1 when output holds the result. */
int mod_pad_transform_run(uint32_t player, const VUDIvoPadFrame* frame, const VUDIvoPadOutput* input,
                          VUDIvoPadOutput* output);

/* ---- external pad resolution ---- */
/* The host's side of one resolution; each callback gets `ctx` first and
   may be null (skipped). */
typedef struct PadExtHost {
    void* ctx;
    int (*guard_active)(void* ctx, uint32_t port, const PsxNetPad* pad);
    int (*capture_local)(void* ctx, uint32_t port, PsxNetPad* pad, int guard);
    int (*source_sample)(void* ctx, uint32_t port, VUDIvoControllerState* state, uint32_t* released);
    void (*source_release)(void* ctx, uint32_t port, PsxNetPad* pad);
    void (*source_resolve)(void* ctx, uint32_t port, const VUDIvoControllerState* state, int guard,
                           PsxNetPad* pad);
    void (*mouse_reset)(void* ctx);
    void (*mouse_fold)(void* ctx, uint8_t valid, uint8_t type, uint16_t buttons, uint8_t* right_x,
                       uint8_t* right_y);
    void (*host_extras)(void* ctx, uint32_t port, uint32_t* flags, uint32_t* trigger_left,
                        uint32_t* trigger_right);
    int (*pad_transform)(void* ctx, uint32_t port, const VUDIvoPadFrame* frame, const VUDIvoPadOutput* input,
                         VUDIvoPadOutput* output);
    int (*host_pad)(void* ctx, uint32_t port, uint16_t* buttons, uint8_t axes[4]);
} PadExtHost;

/* One port's pad for this frame; 1 when `pad` holds it, 0 when the port
   yields nothing. */
int pad_ext_resolve(const PadExtHost* host, uint32_t port, PsxNetPad* pad);

/* Reasons the local mouse may not act this frame; any non-zero blocks it. */
typedef struct PadExtLiveConditions {
    uint32_t blocked[11];
} PadExtLiveConditions;
int pad_ext_live(const PadExtLiveConditions* conditions);

#ifdef __cplusplus
}
#endif
