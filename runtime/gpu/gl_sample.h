// Where GL samples a primitive, in native VRAM pixels past the console's
// integer pixel position: far enough right of it that a slanted edge
// through the point falls as the console's span walk decides (the
// rasteriser snaps to 1/256), level with it vertically so that rows are
// whole. The vertex builders correct colour planes and line quads by it.
#pragma once

#define GL_SAMPLE_X_TEXT "0.00390625"
#define GL_SAMPLE_Y_TEXT "0.0"
constexpr float kGlSampleX = 1.0f / 256.0f;
constexpr float kGlSampleY = 0.0f;
