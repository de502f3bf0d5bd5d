// The frame blend: one history frame, grown as frames grow.
#include "host/filters/frame_blend.h"

#include <cstdlib>
#include <cstring>

namespace {

// Averages each frame with the input stored before it, in place. A frame that finds no valid
// history of its own size only fills the history and is shown unblended. The plain apply replaces
// the history on every successful call, while the holding variant blends against it and leaves it
// as it was. Caller rows are reached through a byte stride that may include padding; history rows
// are packed.
bool args_ok(const DeduzoFrameBlend *b, const uint32_t *pixels, int32_t width, int32_t height, size_t stride) {
    return b && pixels && width > 0 && height > 0 && stride >= size_t(width) * 4;
}

uint32_t *row(uint32_t *pixels, size_t stride, int32_t y) {
    return reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(pixels) + stride * size_t(y));
}

// A history of the new size; false (handle unchanged) when memory is short.
bool resize(DeduzoFrameBlend *b, int32_t width, int32_t height) {
    // Counted in pixels, as capacity is. The buffer never shrinks: after 640x480 (307200 pixels) a
    // 320x240 frame reuses it without allocating.
    const size_t need = size_t(width) * size_t(height);
    if (b->capacity < need) {
        // On failure realloc leaves the old block alive, so history, capacity and size still
        // agree.
        void *grown = std::realloc(b->history, need * sizeof(uint32_t));
        if (!grown) return false;
        b->history = static_cast<uint32_t *>(grown);
        b->capacity = need;
    }
    b->width = width;
    b->height = height;
    // The old pixels were laid out for another width, so they must not be blended.
    b->valid = 0;
    return true;
}

bool same_size(const DeduzoFrameBlend *b, int32_t width, int32_t height) {
    return b->history && b->width == width && b->height == height;
}

} // namespace

DeduzoFrameBlend *deduzo_frame_blend_create(void) {
    return static_cast<DeduzoFrameBlend *>(std::calloc(1, sizeof(DeduzoFrameBlend)));
}

void deduzo_frame_blend_destroy(DeduzoFrameBlend *b) {
    if (!b) return;
    std::free(b->history);
    std::free(b);
}

void deduzo_frame_blend_reset(DeduzoFrameBlend *b) {
    if (b) b->valid = 0;
}

int deduzo_frame_blend_apply(DeduzoFrameBlend *b, uint32_t *pixels, int32_t width, int32_t height, size_t stride) {
    if (!args_ok(b, pixels, width, height, stride)) return 0;
    if (same_size(b, width, height) && b->valid) {
        for (int32_t y = 0; y < height; ++y) {
            uint32_t *p = row(pixels, stride, y);
            uint32_t *h = b->history + size_t(y) * size_t(width);
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t in = p[x];
                p[x] = deduzo_avg_bytes(in, h[x]);
                // Stores the input saved before the blend. Storing p[x] instead would feed each
                // average into the next and leave a growing trail.
                h[x] = in;
            }
        }
        return 1;
    }
    if (!same_size(b, width, height) && !resize(b, width, height)) return 0;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(b->history + size_t(y) * size_t(width), row(pixels, stride, y), size_t(width) * 4);
    b->valid = 1;
    return 0;
}

int deduzo_frame_blend_apply_holding(DeduzoFrameBlend *b, uint32_t *pixels, int32_t width, int32_t height,
                                     size_t stride) {
    if (!args_ok(b, pixels, width, height, stride)) return 0;
    if (!same_size(b, width, height)) {
        // Only makes room. The history stays invalid, so holding calls return 0 until a plain
        // apply stores a frame.
        resize(b, width, height);
        return 0;
    }
    if (!b->valid) return 0;
    for (int32_t y = 0; y < height; ++y) {
        uint32_t *p = row(pixels, stride, y);
        const uint32_t *h = b->history + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) p[x] = deduzo_avg_bytes(h[x], p[x]);
    }
    return 1;
}
