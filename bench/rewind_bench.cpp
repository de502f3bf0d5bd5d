// Rewind over an hour of emulated play: the program on the demo disc,
// headless and unpaced, with a snapshot due every 15 frames (the default
// interval and depth). Headless runs present nothing, so this bench's own
// frame hook notes each frame as the window's frame loop would. Prints the
// resident memory when rewind's ring first fills and at the end, the ring's
// bytes, the captures and evictions, and the emulated speed.
//   bench_rewind [frames]   (default 215784: an hour at 59.94 frames a second)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_scratch.h"
#include "host/startup/bundled_bios.h"
#include "host/startup/startup.h"
#include "host/frame/mod_frame_hooks.h"
#include "state/psx_rewind.h"

namespace {

uint64_t s_frames;
double s_rss_full_mib = -1;
uint64_t s_ring_full_bytes;

double rss_mib()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    unsigned long size = 0, resident = 0;
    const int n = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return n == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : -1;
}

void note_frame()
{
    ++s_frames;
    psx_rewind_note_frame();
    // progress on standard error every ten emulated minutes
    if (s_frames % 35964 == 0) {
        PsxRewindInfo info{};
        psx_rewind_get_info(&info);
        std::fprintf(stderr, "bench_rewind: %.0f min emulated, resident %.1f MiB, ring %.1f MiB in %u snapshots\n",
                     double(s_frames) / 59.94 / 60.0, rss_mib(), double(info.ring_bytes) / (1024.0 * 1024.0),
                     info.count);
    }
    if (s_rss_full_mib < 0) {
        PsxRewindInfo info{};
        psx_rewind_get_info(&info);
        if (info.count == info.depth && info.depth) {
            s_rss_full_mib = rss_mib();
            s_ring_full_bytes = info.ring_bytes;
        }
    }
}

PsxRewindInfo s_end;
double s_rss_end_mib;
uint64_t s_limit;
void last_frame_probe()
{
    // the ring as it stands before shut-down frees it (the frame limit's
    // hook, registered after this one, ends the run on the last frame)
    if (s_frames + 1 < s_limit && s_frames % 600) return;
    psx_rewind_get_info(&s_end);
    s_rss_end_mib = rss_mib();
}

} // namespace

int main(int argc, char** argv)
{
    const long frames = argc > 1 ? std::atol(argv[1]) : 215784;
    BenchScratch scratch("bench_rewind");
    if (scratch.dir.empty()) return 1;
    setenv("PSX_REWIND", "1", 1);
    setenv("PSX_FRAME_LIMIT", std::to_string(frames).c_str(), 1);
    if (chdir(scratch.dir.string().c_str()) != 0) return 1;
    s_limit = uint64_t(frames);
    const double rss_start = rss_mib();
    mod_register_frame_hook(note_frame);
    mod_register_frame_hook(last_frame_probe);
    std::vector<std::string> args = {argv[0], "--headless", "--game", REWIND_BENCH_GAME_TOML, "--memcard-dir",
                                     scratch.dir.string()};
    std::vector<char*> av;
    for (std::string& a : args) av.push_back(a.data());
    av.push_back(nullptr);
    psx_register_bundled_bios();
    const auto t0 = std::chrono::steady_clock::now();
    const int code = host_main(int(args.size()), av.data());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (code != 0) {
        std::fprintf(stderr, "bench_rewind: the run ended with %d\n", code);
        return 1;
    }
    std::printf("rewind_frames %llu frames\n", (unsigned long long)s_frames);
    std::printf("rewind_emulated_minutes %.1f min\n", double(s_frames) / 59.94 / 60.0);
    std::printf("rewind_fps %.1f frames/s\n", double(s_frames) / s);
    std::printf("rewind_rss_start %.1f MiB\n", rss_start);
    std::printf("rewind_rss_ring_full %.1f MiB\n", s_rss_full_mib);
    std::printf("rewind_rss_end %.1f MiB\n", s_rss_end_mib);
    std::printf("rewind_ring_bytes_full %.1f MiB\n", double(s_ring_full_bytes) / (1024.0 * 1024.0));
    std::printf("rewind_ring_bytes_end %.1f MiB\n", double(s_end.ring_bytes) / (1024.0 * 1024.0));
    std::printf("rewind_snapshots_held %u snapshots\n", s_end.count);
    std::printf("rewind_captures %llu snapshots\n", (unsigned long long)s_end.captures);
    std::printf("rewind_evicted %llu snapshots\n", (unsigned long long)s_end.evicted);
    return 0;
}
