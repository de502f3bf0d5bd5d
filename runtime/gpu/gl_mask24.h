// Two pieces of the OpenGL back end's coherence: the mask stencils (stencil
// bit 0 of the surface mirrors each pixel's mask bit; draws with check-mask
// off may leave it stale, and it is rebuilt from the colour's alpha when
// check-mask turns on) and the 24-bit display policy (while the console
// shows a 24-bit picture the CPU copy is authoritative, large uploads onto
// the picture skip GL, and on return the band that missed them is cleared
// in both copies).
#pragma once

// True while nothing GL draws needs reading back: dual raster or the
// 24-bit skip state.
bool gl_cpu_authoritative(void);
// The first step of every VRAM operation of the back end: enters or
// leaves the 24-bit skip state. Returns the new state.
int gl_depth24_policy(void);
// The displayed 24-bit picture joins the scan-out band.
void gl_depth24_mark_scanout_band(void);
// True when a CPU upload of w x h at (x, y) in the skip state is one onto
// the displayed picture that GL does not receive.
bool gl_depth24_skips_upload(int x, int y, int w, int h);
// Stencil bit 0 made equal to the mask bits again where it went stale.
void gl_rebuild_mask_stencils(void);
