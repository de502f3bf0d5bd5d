// Cost of the report writers: one complete last-run report (both writes,
// native stack walk included) and the present image ring's two pushes per
// presented frame (a ready 720-wide RGBA thumbnail, a 640 x 480 ARGB frame
// scaled down).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench_scratch.h"
#include "diagnostics/crash_report.h"
#include "diagnostics/present_image_ring.h"

namespace {

template <typename Fn>
double best_us(int rounds, int reps, Fn fn)
{
    double best = 1e30;
    for (int r = 0; r < rounds; r++) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < reps; i++)
            fn(i);
        const auto t1 = std::chrono::steady_clock::now();
        const double us = std::chrono::duration<double, std::micro>(t1 - t0).count() / reps;
        if (us < best)
            best = us;
    }
    return best;
}

} // namespace

int main()
{
    BenchScratch scratch("psx_bench_reports");
    if (scratch.dir.empty())
        return 1;
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(scratch.dir); // the report goes to the working folder
    const double report = best_us(5, 20, [](int) { crash_report_write("bench", nullptr, 0); });
    const auto bytes = std::filesystem::file_size("psx_last_run_report.json");
    std::filesystem::current_path(before);
    std::printf("last_run_report_write %.1f us\n", report);
    std::printf("last_run_report_size %llu bytes\n", (unsigned long long)bytes);

    std::vector<uint8_t> rgba(720 * 4 * 120, 0x7F);
    std::vector<uint32_t> argb(640 * 480, 0x00336699u);
    if (!present_image_ring_accepting())
        return 1;
    const double push = best_us(5, 600, [&](int i) {
        present_image_ring_push(uint32_t(i), rgba.data(), 720, 720 * 4, i & 1);
    });
    const double scale = best_us(5, 200, [&](int i) {
        present_image_ring_push_argb(uint32_t(i), argb.data(), 640, 480, 640);
    });
    std::printf("present_ring_push_720x120 %.1f us\n", push);
    std::printf("present_ring_push_argb_640x480 %.1f us\n", scale);
    return 0;
}
