// Test helper: ends its process in the way the first word names, so that
// the reports it leaves in its working folder can be checked from outside.
// The guest endings run the translated probe guest on the end-to-end
// harness with the freeze watchdog started, as the game host does.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "cg_harness.h"
#include "diagnostics/diag_hooks.h"
#include "gpu/gpu_core.h"
#include "psx_memory.h"

namespace {

namespace fs = std::filesystem;

CPUState s_ctx;

// The frame loop's part: one guest frame per VBlank.
void count_frame() { ++s_frame_count; }

std::string read_all(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Watches the working folder while the guest spins: counts the different
// heartbeat texts seen and ends the process once a freeze dump stands, or,
// with `seconds`, after that long whatever came.
void watch_for_dump(int seconds)
{
    std::string last;
    int versions = 0, dumps = 0;
    const int polls = seconds > 0 ? seconds * 50 : 1000;
    for (int i = 0; i < polls; i++) {
        const std::string hb = read_all("psx_freeze_heartbeat.json");
        if (!hb.empty() && hb != last) {
            versions++;
            last = hb;
        }
        dumps = 0;
        std::string name;
        for (const auto& e : fs::directory_iterator(".")) {
            const std::string n = e.path().filename().string();
            if (n.rfind("psx_freeze_dump_", 0) == 0 && n.size() > 5 && n.compare(n.size() - 5, 5, ".json") == 0) {
                dumps++;
                name = n;
            }
        }
        if (dumps && seconds <= 0) {
            std::printf("dump=%s\nheartbeats=%d\n", name.c_str(), versions);
            std::fflush(stdout);
            std::_Exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("dumps=%d\nheartbeats=%d\n", dumps, versions);
    std::fflush(stdout);
    std::_Exit(seconds > 0 ? 0 : 2);
}

// Frames presented on the host's clock while the guest spins: how many
// frames pass in the watchdog's window must not depend on how fast this
// machine emulates (a loaded or sanitized build would look like slow frames).
void present_frames_on_host_clock()
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        count_frame();
    }
}

void run_guest(uint32_t mode, bool host_frames = false)
{
    cg_harness_load(s_ctx, CRASH_PROBE_GUEST_EXE, true);
    debug_server_set_cpu(&s_ctx);
    if (host_frames)
        std::thread(present_frames_on_host_clock).detach();
    else
        gpu_set_vblank_callback(count_frame);
    psx_host_write_word(0x1F0000u, mode);
    freeze_heartbeat_start("psx-runtime");
    cg_harness_run_program(s_ctx);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    psx_crash_trace_install_handlers();
    s_ctx.gpr[31] = 0x80010010u;
    s_ctx.gpr[16] = 0x1F800008u;
    if (mode == "exit") {
        debug_server_set_cpu(&s_ctx);
        psx_crash_trace_set_exit_origin("menu_quit");
        return 0;
    }
    if (mode == "sigterm") {
        std::raise(SIGTERM);
        for (;;) // the quit signal's service thread ends the process
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (mode == "abort")
        std::abort();
    if (mode == "segv") {
        debug_server_set_cpu(&s_ctx);
        volatile uintptr_t where = 0x10;
        *reinterpret_cast<volatile int*>(where) = 1;
        return 3;
    }
    if (mode == "fatal") {
        freeze_heartbeat_start("psx-runtime");
        psx_fatal_halt("bad \"opcode\"\nat 0x80012345");
    }
    if (mode == "fatal-heartbeat") { // a recorded fatal reason as the heartbeat shows it
        g_psx_fatal_reason = "say \"hi\"\n\\end";
        freeze_heartbeat_start("psx-runtime");
        std::this_thread::sleep_for(std::chrono::milliseconds(350));
        std::_Exit(0);
    }
    if (mode == "break")
        run_guest(1);
    if (mode == "spin") {
        std::thread(watch_for_dump, 0).detach();
        run_guest(2, true);
    }
    if (mode == "paused-spin") { // as while a menu holds the game
        freeze_heartbeat_set_paused(1);
        std::thread(watch_for_dump, 3).detach();
        run_guest(2);
    }
    std::fprintf(stderr, "crash_probe: unknown ending '%s'\n", mode.c_str());
    return 4;
}
