// The VBlank frame: everything the host does between two guest pictures
// happens in one callback that the GPU's VBlank tick calls on the
// emulation thread: events and hotkeys, the nested pause loops, pads into
// the controller port and rumble, load acceleration, movie skipping and
// the audio step, mod frame hooks, fast forward, wall-clock pacing, a
// low-latency input pass and the present through the active renderer,
// then the render-thread frame boundary and dynamic resolution.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VBlankFrameResult {
    uint32_t netplay_tail; // 1 when netplay is active
    uint32_t skip_pacing;  // nothing was presented (fast forward, skips, headless)
    int32_t admit_slot;    // argument of the netplay admission barrier
} VBlankFrameResult;

// Present-skip counters.
extern int32_t turbo_skip;
extern int32_t s_turbo_present_skip;
extern int32_t s_fmv_skip_present_skip;
extern int32_t s_netplay_depth24_present_skip;
extern int32_t s_presentation_fast_forward;
// Advanced at each state load, told to the OpenGL presenter.
extern uint32_t s_fmv_timeline_epoch;

// The callback registered with gpu_set_vblank_callback.
void sdl_vblank_present(void);
void sdl_vblank_present_body(VBlankFrameResult* result);
int psx_presentation_fast_forward(void);
void vblank_frame_reset_present_skips(void);

#ifdef __cplusplus
}
#endif
