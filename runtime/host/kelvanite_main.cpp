// Program entry. The guest machine is not wired up yet: the program prints
// its usage and exits, so the run command works from the first build on.
#include <cstdio>
#include <cstring>

#include "config/psx_switches.h"
#include "diagnostics/diag_hooks.h"
#include "host/bundled_bios.h"
#include "host/psx_runtime.h"

namespace {

void print_usage(const char* argv0)
{
    std::printf(
        "usage: %s [--bios PATH] [--disc PATH] [--game PATH] [--renderer software|opengl|vulkan]\n"
        "          [--headless] [--launcher | --no-launcher] [--memcard-dir PATH]\n"
        "\n"
        "Plays one PlayStation game natively: its boot executable and a guest BIOS are\n"
        "translated ahead of time into host code that runs on an emulated console.\n"
        "This build does not boot a guest yet; it only prints this text.\n",
        argv0);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::setvbuf(stderr, nullptr, _IOLBF, 0);
    // The environment is read once, before anything asks for a switch.
    psx_switches_load();
    psx_register_bundled_bios();
    psx_runtime_install();
    // from here on every way the process ends leaves its last-run report
    psx_crash_trace_install_handlers();
    print_usage(argc > 0 ? argv[0] : "kelvanite");
    return 0;
}
