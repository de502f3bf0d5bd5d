// The present step of the VBlank frame: the netplay catch-up hold, the
// 24-bit hold and cut-over, the blank present of a dark display, the
// present path (native 4:3, wide or canonical) with its present-ring
// entry, and the hand-over to the OpenGL, Vulkan or SDL software presenter.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// 1 when the frame counts as presented.
int vblank_present_picture(void);
// Forgets the netplay catch-up watermark and timing.
void vblank_present_reset(void);

#ifdef __cplusplus
}
#endif
