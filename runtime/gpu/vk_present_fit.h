// Where a presented picture and the overlays land in the swapchain image,
// without a device: the aspect fit of the quad, a short CPU frame kept in
// the proportion of a 240-line picture, the wide surface's fit, and each
// overlay's position with its clip to the image.
#pragma once

struct VkQuad {
    int x0, y0, x1, y1;
};

// Pillar- or letter-boxed num:den inside W x H (integer arithmetic).
VkQuad vk_quad_fit(int W, int H, int num, int den);
// A CPU frame of 1..239 lines drawn h/240 of the quad high, centred;
// taller frames fill it.
VkQuad vk_cpu_frame_rows(VkQuad q, int h);
// The wide surface (wide_w wide, wide_off columns of guard each side) fit
// at 4:3 of its middle part.
VkQuad vk_wide_fit(int W, int H, int wide_w, int wide_off);

enum { VK_OVL_OSD = 0, VK_OVL_VOLUME = 1, VK_OVL_REWIND = 2, VK_OVL_MENU = 3, VK_OVL_COUNT = 4 };
struct VkOverlayRect {
    int x, y;   // where the image's top-left goes
    int cw, ch; // copied columns and rows after the clip; 0 when nothing is copied
};
// The overlay kind's place in a W x H image for a w x h picture (slide: the
// rewind panel's 0 closed .. 1 open).
VkOverlayRect vk_overlay_place(int kind, int W, int H, int w, int h, float slide);
