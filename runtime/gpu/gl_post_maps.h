// The side inputs of the post-effect chains: the bloom-source mask (stencil
// bit 1 of the presented surface, which the draws mark) and the depth map
// (the surface's depth as guest screen z), both mapped onto the output
// rectangle; the surface region they come from; and the intermediate
// textures the chains draw into. GL thread only.
#pragma once

// The mask and depth maps at W x H for this present: rebuilt from the noted
// source when remap and a source is noted, else the last ones when still
// valid for that size. 1 when the map can be read.
bool gl_post_prepare_mask(int remap, int W, int H);
bool gl_post_prepare_depth(int remap, int W, int H);

// Rectangle (x, y, w, h) in units_w x units_h units of a texture of
// tw x th pixels, rounded to pixels (x0, y0, x1, y1).
void pfx_rect_px(int tw, int th, int units_w, int units_h, int x, int y, int w, int h, int rect[4]);
