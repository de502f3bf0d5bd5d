// Cost of the report writers: one complete last-run report (both writes,
// native stack walk included) and the present image ring's two pushes per
// presented frame (a ready 720-wide RGBA thumbnail, a 640 x 480 ARGB frame
// scaled down).
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench_cpu.h"
#include "bench_scratch.h"
#include "diagnostics/crash_report.h"
#include "diagnostics/present_image_ring.h"

int main()
{
    BenchScratch scratch("psx_bench_reports");
    if (scratch.dir.empty())
        return 1;
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(scratch.dir); // the report goes to the working folder
    const double report = bench_best_ns(20, [](uint32_t) { crash_report_write("bench", nullptr, 0); }) / 1000;
    const auto bytes = std::filesystem::file_size("psx_last_run_report.json");
    std::filesystem::current_path(before);
    std::printf("last_run_report_write %.1f us\n", report);
    std::printf("last_run_report_size %llu bytes\n", (unsigned long long)bytes);

    std::vector<uint8_t> rgba(720 * 4 * 120, 0x7F);
    std::vector<uint32_t> argb(640 * 480, 0x00336699u);
    if (!present_image_ring_accepting())
        return 1;
    const double push = bench_best_ns(600, [&](uint32_t i) {
        present_image_ring_push(i, rgba.data(), 720, 720 * 4, int(i & 1));
    }) / 1000;
    const double scale = bench_best_ns(200, [&](uint32_t i) {
        present_image_ring_push_argb(i, argb.data(), 640, 480, 640);
    }) / 1000;
    std::printf("present_ring_push_720x120 %.1f us\n", push);
    std::printf("present_ring_push_argb_640x480 %.1f us\n", scale);
    return 0;
}
