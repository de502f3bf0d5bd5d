// Cost of the frame blend and the flash guard per frame of 640 x 480
// pixels: the blend averaging every frame with the last, the guard on a
// steady picture (mean only) and on a picture flashing every frame (mean
// and limiting). Each figure includes copying the source picture into the
// frame the filter works on.
#include <chrono>
#include <cstdio>
#include <vector>

#include "host/filters/flash_guard.h"
#include "host/filters/frame_blend.h"

namespace {

constexpr int kW = 640, kH = 480, kFrames = 300;

template <class F> double best_us(F &&f) {
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) f(i);
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / kFrames;
        if (us < best) best = us;
    }
    return best;
}

} // namespace

int main() {
    std::vector<uint32_t> a(size_t(kW) * kH), b(size_t(kW) * kH), frame(size_t(kW) * kH);
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = uint32_t(i * 2654435761u);
        b[i] = ~a[i];
    }
    DeduzoFrameBlend *blend = deduzo_frame_blend_create();
    std::printf("frame_blend_640x480 %.1f us/frame\n", best_us([&](int i) {
                    frame = (i & 1) ? a : b;
                    deduzo_frame_blend_apply(blend, frame.data(), kW, kH, size_t(kW) * 4);
                }));
    deduzo_frame_blend_destroy(blend);

    DeduzoFlashGuard *guard = deduzo_flash_guard_create();
    std::printf("flash_guard_640x480_steady %.1f us/frame\n", best_us([&](int) {
                    frame = a;
                    deduzo_flash_guard_apply(guard, reinterpret_cast<uint8_t *>(frame.data()), kW, kH,
                                             size_t(kW) * 4);
                }));
    const std::vector<uint32_t> black(a.size(), 0xFF000000u), white(a.size(), 0xFFFFFFFFu);
    std::printf("flash_guard_640x480_flashing %.1f us/frame\n", best_us([&](int i) {
                    frame = (i & 1) ? white : black;
                    deduzo_flash_guard_apply(guard, reinterpret_cast<uint8_t *>(frame.data()), kW, kH,
                                             size_t(kW) * 4);
                }));
    DeduzoFlashGuardStats s;
    deduzo_flash_guard_get_stats(guard, &s);
    std::printf("flash_guard_frames_limited %llu frames\n", (unsigned long long)s.limited);
    deduzo_flash_guard_destroy(guard);
    return 0;
}
