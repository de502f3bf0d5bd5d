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
// heartbeat texts seen and ends the process once a freeze dump stands.
void watch_for_dump()
{
    std::string last;
    int versions = 0;
    for (int i = 0; i < 1000; i++) {
        const std::string hb = read_all("psx_freeze_heartbeat.json");
        if (!hb.empty() && hb != last) {
            versions++;
            last = hb;
        }
        for (const auto& e : fs::directory_iterator(".")) {
            const std::string name = e.path().filename().string();
            if (name.rfind("psx_freeze_dump_", 0) == 0 && name.size() > 5 &&
                name.compare(name.size() - 5, 5, ".json") == 0) {
                std::printf("dump=%s\nheartbeats=%d\n", name.c_str(), versions);
                std::fflush(stdout);
                std::_Exit(0);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("no dump\n");
    std::fflush(stdout);
    std::_Exit(2);
}

void run_guest(uint32_t mode)
{
    cg_harness_load(s_ctx, CRASH_PROBE_GUEST_EXE, true);
    debug_server_set_cpu(&s_ctx);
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
    if (mode == "break")
        run_guest(1);
    if (mode == "spin") {
        std::thread(watch_for_dump).detach();
        run_guest(2);
    }
    std::fprintf(stderr, "crash_probe: unknown ending '%s'\n", mode.c_str());
    return 4;
}
