// The OpenGL renderer's side of the VR hand-over: the copy routines a VR
// runtime's frame end calls (an eye of the published stereo pair, the
// window's picture), the colour draw they share, and the overlay surfaces
// drawn into an eye. GL thread.
#pragma once
#include <stdint.h>

struct PsxOpenXrEyeSurface;

// One eye's view: position (m), orientation quaternion (x, y, z, w) and the
// four field-of-view angles (left, right, up, down, radians).
struct GlXrEye {
    float position[3];
    float orientation[4];
    float fov[4];
};

// The six corners (two triangles) of an overlay surface for one eye: clip
// x, y, z, w and texture u, v each. mid is the midpoint between the eyes
// (a surface turned to the viewer faces it). 0 when the surface is not
// drawn: a field of view that is not open, a corner behind the eye or
// nearer than 2 cm, or a turned surface on the viewer.
int gl_xr_surface_vertices(const PsxOpenXrEyeSurface& s, const GlXrEye& eye, const float mid[3], float out[6][6]);

// Draws tex over (0, 0, w, h) of the bound draw framebuffer: flip 1 turns
// the rows, gamma (not 1) is applied, linear decodes sRGB. State restored.
int gl_xr_color_draw(unsigned tex, int w, int h, int flip, float gamma, int linear);
// The registered overlay surfaces into the published pair's eye image; 1
// when there was nothing to draw or all were handled.
int gl_xr_surface_draw(int eye);
// The published pair's eye into the runtime's texture: a turned blit to an
// sRGB chain at gamma 1, else the colour draw. 1 on success.
int gl_xr_copy_eye_into(int eye, unsigned target, int w, int h, int64_t swapchain_format, float gamma);
// The copy routine handed to the VR layer's frame end.
int gl_xr_copy_eye(uint32_t eye, uint32_t target, int32_t w, int32_t h, void* user);
// The window's last presented picture (read from framebuffer read_fbo: 0
// the window, or the present thread's surface) into the runtime's texture.
int gl_xr_copy_native_into(unsigned target, int w, int h, int64_t swapchain_format, int read_fbo);
// Objects forgotten (the context took them).
void gl_xr_handover_reset(void);
