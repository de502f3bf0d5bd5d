// A photosensitivity guard over frames of 32-bit pixels: limits sudden
// changes of a frame's mean colour against the frame last shown, in place,
// and counts light-dark reversals. For a presenter to call once per frame.
#pragma once
#include <cstddef>
#include <cstdint>

struct DeduzoFlashGuard {
    uint8_t *history; // the last frame as shown, 4 bytes a pixel
    size_t capacity;  // pixels
    int32_t width, height;
    int32_t has_prev;
    int32_t limit; // allowed change of the mean per channel; 0 disables
    int32_t out_mean[3];
    int32_t in_mean[3];
    int32_t consecutive;  // frames limited in a row
    int32_t last_dir;     // +1, -1, 0
    int32_t flash_window; // frames in which limiting goes on after a reversal
    uint64_t frames, limited, flashes;
    int32_t max_delta;
};

struct DeduzoFlashGuardStats {
    uint64_t frames;
    uint64_t limited;
    uint64_t flashes;
    int32_t max_delta;
    int32_t window_active;
};

DeduzoFlashGuard *deduzo_flash_guard_create(void);
void deduzo_flash_guard_destroy(DeduzoFlashGuard *g);
void deduzo_flash_guard_set_limit(DeduzoFlashGuard *g, int32_t limit);
int32_t deduzo_flash_guard_get_limit(const DeduzoFlashGuard *g);
// Forgets the previous frame; the counters stay.
void deduzo_flash_guard_reset(DeduzoFlashGuard *g);
// 1 when the frame was limited.
int deduzo_flash_guard_apply(DeduzoFlashGuard *g, uint8_t *pixels, int32_t width, int32_t height, size_t stride);
void deduzo_flash_guard_get_stats(const DeduzoFlashGuard *g, DeduzoFlashGuardStats *out);
