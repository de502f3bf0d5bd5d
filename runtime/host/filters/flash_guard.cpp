// The flash guard: the mean of a sample of every frame against the mean of
// the frame last shown; a frame changing too much is moved only part of the
// way from the last shown one.
#include "host/filters/flash_guard.h"

#include <cstdlib>
#include <cstring>

namespace {

// In steps of an 8-bit channel mean.
constexpr int32_t kDefaultLimit = 12;
constexpr int32_t kWindowFrames = 44;

int32_t iabs(int32_t v) { return v < 0 ? -v : v; }

// Every fourth pixel of every second row.
void frame_mean(const uint8_t *pixels, int32_t width, int32_t height, size_t stride, int32_t m[3]) {
    // Width and height must be positive, or `samples` stays 0 and the division fails. A 320x240
    // frame gives 80 * 120 = 9600 samples; the fourth byte is not measured.
    uint64_t sum[3] = {0, 0, 0};
    uint64_t samples = 0;
    for (int32_t y = 0; y < height; y += 2) {
        const uint8_t *r = pixels + stride * size_t(y);
        for (int32_t x = 0; x < width; x += 4) {
            const uint8_t *p = r + size_t(x) * 4;
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
            ++samples;
        }
    }
    for (int k = 0; k < 3; ++k) m[k] = int32_t(sum[k] / samples);
}

// The history is packed at width * 4 bytes a row while the source may have padding, hence the copy
// row by row.
void store(DeduzoFlashGuard *g, const uint8_t *pixels, int32_t width, int32_t height, size_t stride) {
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(g->history + size_t(y) * size_t(width) * 4, pixels + stride * size_t(y), size_t(width) * 4);
}

void step_window(DeduzoFlashGuard *g) {
    if (g->flash_window > 0) --g->flash_window;
}

} // namespace

// Zeroed memory is a valid empty state: no history, no previous frame, no open window.
DeduzoFlashGuard *deduzo_flash_guard_create(void) {
    auto *g = static_cast<DeduzoFlashGuard *>(std::calloc(1, sizeof(DeduzoFlashGuard)));
    if (g) g->limit = kDefaultLimit;
    return g;
}

void deduzo_flash_guard_destroy(DeduzoFlashGuard *g) {
    if (!g) return;
    std::free(g->history);
    std::free(g);
}

// Clamped to 0..255; 0 turns the guard off, since apply then returns at once.
void deduzo_flash_guard_set_limit(DeduzoFlashGuard *g, int32_t limit) {
    if (g) g->limit = limit < 0 ? 0 : limit > 255 ? 255 : limit;
}

int32_t deduzo_flash_guard_get_limit(const DeduzoFlashGuard *g) { return g ? g->limit : 0; }

// Keeps the buffer, the limit and the statistics. The next frame passes unchanged and becomes the
// new starting point.
void deduzo_flash_guard_reset(DeduzoFlashGuard *g) {
    if (!g) return;
    g->has_prev = 0;
    g->consecutive = 0;
    g->last_dir = 0;
    g->flash_window = 0;
}

// Edits the pixels in place and returns 1 only when it did so. Two means are tracked: `in_mean` of
// the incoming frames for counting flashes, `out_mean` of the shown ones for limiting.
int deduzo_flash_guard_apply(DeduzoFlashGuard *g, uint8_t *pixels, int32_t width, int32_t height, size_t stride) {
    if (!g || !pixels || width <= 0 || height <= 0 || stride < size_t(width) * 4 || g->limit <= 0) return 0;
    if (!g->history || g->width != width || g->height != height) {
        const size_t need = size_t(width) * size_t(height);
        if (g->capacity < need) {
            // `capacity` counts pixels, hence the factor 4. A failed realloc leaves the old buffer
            // and size in place, so the frame passes and the next call tries again.
            void *grown = std::realloc(g->history, need * 4);
            if (!grown) return 0;
            g->history = static_cast<uint8_t *>(grown);
            g->capacity = need;
        }
        g->width = width;
        g->height = height;
        deduzo_flash_guard_reset(g);
    }
    ++g->frames;
    int32_t m[3];
    frame_mean(pixels, width, height, stride, m);
    if (!g->has_prev) {
        step_window(g);
        std::memcpy(g->in_mean, m, sizeof m);
        std::memcpy(g->out_mean, m, sizeof m);
        store(g, pixels, width, height, stride);
        g->has_prev = 1;
        g->consecutive = 0;
        return 0;
    }
    const int32_t d[3] = {m[0] - g->in_mean[0], m[1] - g->in_mean[1], m[2] - g->in_mean[2]};
    const int32_t sum = d[0] + d[1] + d[2];
    int32_t big = iabs(d[0]);
    if (iabs(d[1]) > big) big = iabs(d[1]);
    if (iabs(d[2]) > big) big = iabs(d[2]);
    if (big > g->max_delta) g->max_delta = big;
    // Channel changes that cancel out have no direction, so they cannot count as a reversal.
    if (sum == 0 || big < g->limit) {
        step_window(g);
    } else {
        const int32_t dir = sum > 0 ? 1 : -1;
        if (g->last_dir != 0 && g->last_dir != dir) {
            // reversals inside an open window are one flash
            if (g->flash_window == 0) ++g->flashes;
            g->last_dir = dir;
            // Each reversal restarts the window, so steady flicker stays one flash until 44 frames
            // pass without another.
            g->flash_window = kWindowFrames;
        } else {
            g->last_dir = dir;
            step_window(g);
        }
    }
    // `m` was taken before any blending, so the next comparison is between unmodified frames.
    std::memcpy(g->in_mean, m, sizeof m);
    int32_t v = 0;
    for (int k = 0; k < 3; ++k)
        if (iabs(m[k] - g->out_mean[k]) > v) v = iabs(m[k] - g->out_mean[k]);
    // Outside a flash window at most two frames in a row are limited and the third passes, so a
    // lasting scene change gets through. While a window is open, limiting goes on.
    if (v > g->limit && (g->consecutive < 2 || g->flash_window > 0)) {
        // The blend weight in 1/256: limit 12 and a change of 48 give 64, a quarter of the way, so
        // a channel going from 100 to 200 is shown as 125.
        int32_t a = (g->limit * 256) / v;
        a = a < 1 ? 1 : a > 255 ? 255 : a;
        for (int32_t y = 0; y < height; ++y) {
            uint8_t *p = pixels + stride * size_t(y);
            uint8_t *h = g->history + size_t(y) * size_t(width) * 4;
            for (int32_t x = 0; x < width * 4; x += 4) {
                for (int k = 0; k < 3; ++k) {
                    const int32_t c = p[x + k], old = h[x + k];
                    const uint8_t out = uint8_t(old + (((c - old) * a) >> 8));
                    p[x + k] = out;
                    // The history must hold what is shown, not what came in, because the next
                    // frame is blended from it.
                    h[x + k] = out;
                }
                h[x + 3] = p[x + 3];
            }
        }
        // Measured again from the blended pixels, as rounding keeps them from matching a computed
        // mean exactly.
        frame_mean(pixels, width, height, stride, g->out_mean);
        ++g->consecutive;
        ++g->limited;
        return 1;
    }
    g->consecutive = 0;
    store(g, pixels, width, height, stride);
    std::memcpy(g->out_mean, m, sizeof m);
    return 0;
}

void deduzo_flash_guard_get_stats(const DeduzoFlashGuard *g, DeduzoFlashGuardStats *out) {
    if (!out) return;
    // Cleared first, so a null guard yields all zeros.
    std::memset(out, 0, sizeof *out);
    if (!g) return;
    out->frames = g->frames;
    out->limited = g->limited;
    out->flashes = g->flashes;
    out->max_delta = g->max_delta;
    out->window_active = g->flash_window > 0 ? 1 : 0;
}
