// A motion blend over frames of 32-bit pixels: every frame averaged with
// the one before, in place. For a presenter to call once per output frame.
#pragma once
#include <cstddef>
#include <cstdint>

struct DeduzoFrameBlend {
    uint32_t *history; // the last stored frame, unblended
    size_t capacity;   // pixels
    int32_t width, height;
    int32_t valid;
};

DeduzoFrameBlend *deduzo_frame_blend_create(void);
void deduzo_frame_blend_destroy(DeduzoFrameBlend *b);
void deduzo_frame_blend_reset(DeduzoFrameBlend *b);
// Blends with the previous frame and stores the input; 1 when blended.
int deduzo_frame_blend_apply(DeduzoFrameBlend *b, uint32_t *pixels, int32_t width, int32_t height, size_t stride);
// Blends with the stored frame and keeps it; 1 when blended.
int deduzo_frame_blend_apply_holding(DeduzoFrameBlend *b, uint32_t *pixels, int32_t width, int32_t height,
                                     size_t stride);

// floor((a + b) / 2) of each of the four bytes.
inline uint32_t deduzo_avg_bytes(uint32_t a, uint32_t b) { return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu); }
