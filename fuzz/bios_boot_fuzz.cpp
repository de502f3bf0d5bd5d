// The stand-in BIOS's disc boot as the machine runs it: the input is a disc
// image from sector 16 on (16 empty sectors go before it), put in the drive
// of a machine reset to the BIOS's reset vector. The translated BIOS walks
// its ISO 9660 volume, reads SYSTEM.CNF and loads the EXE it names (or
// PSX.EXE, or falls back to its own program), and whatever it loaded runs
// until a guest cycle budget ends the run. Whatever the bytes, the run ends
// within the budget and the host survives it; a fatal guest trap (a broken
// EXE's own fault) ends the run as the budget does.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "core/bios_hle.h"
#include "core/clock_rows.h"
#include "core/diag_sink.h"
#include "core/dirty_ram.h"
#include "core/guest_tty.h"
#include "core/interrupts.h"
#include "core/scheduler.h"
#include "devices/cdrom/cdrom.h"
#include "fuzz_scratch.h"
#include "host/startup/psx_runtime.h"
#include "platform/psx_paths.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"
#include "tests/support/boot_reset.h"

extern "C" const PsxBiosBackend OpenBIOS_psx_bios_backend;

namespace {

// Enough for the shell's intro, the walk, the load and a few frames of
// whatever it loaded.
constexpr uint64_t kBudget = 24'000'000;
constexpr uint32_t kBudgetRow = PSX_CLOCK_MAX_ROWS - 1; // after every device

uint64_t s_left;
bool s_halted;

uint32_t budget_to_event(void) { return s_left > 0xFFFFFFu ? 0xFFFFFFu : uint32_t(s_left ? s_left : 1); }

void budget_advance(uint32_t cycles)
{
    s_left = cycles >= s_left ? 0 : s_left - cycles;
    if (s_left == 0 && g_in_scheduler_run)
        psx_request_return_to_lobby(); // unwinds to the scheduler's loop, which returns
}

const PsxClockRow kBudgetClock = {"fuzz budget", budget_to_event, nullptr, nullptr, budget_advance};

PsxDiagHooks s_diag;

// A fatal guest trap ends the run; outside a run it is the host's fault.
[[noreturn]] void fuzz_halt(const char* message)
{
    if (g_in_scheduler_run) {
        s_halted = true;
        psx_request_return_to_lobby();
    }
    fprintf(stderr, "fatal halt outside the run: %s\n", message ? message : "");
    abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScratch scratch("bios_boot_fuzz");
    static const bool once = [] {
        psx_runtime_install();
        psx_bios_register_builtin(&OpenBIOS_psx_bios_backend);
        s_diag = *psx_diag_hooks_neutral();
        s_diag.psx_fatal_halt = fuzz_halt;
        return true;
    }();
    (void)once;

    const std::filesystem::path image = scratch.dir / "disc.iso";
    {
        std::ofstream out(image, std::ios::binary | std::ios::trunc);
        const std::vector<char> lead(16 * 2048, 0);
        out.write(lead.data(), std::streamsize(lead.size()));
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out) abort();
    }

    static CPUState ctx;
    psx_diag_hooks_set(&s_diag);
    psxtest::reset_for_boot(ctx, BIOS_ROM, image.string().c_str());
    if (psx_bios_activate(psx_bios_bundled()) != 1) abort();
    psx_guest_tty_reset();
    psx_clear_return_to_lobby();
    s_left = kBudget;
    s_halted = false;
    if (!psx_clock_set_row(kBudgetRow, &kBudgetClock)) abort();

    ctx.pc = 0xBFC00000u;
    const uint32_t end = psx_scheduler_run(&ctx);
    psx_clock_set_row(kBudgetRow, nullptr);
    psx_clear_return_to_lobby();
    // the run ends by the program's exit, the budget or a fatal trap only
    const bool lobby = end == PSX_SCHED_ESC_LOBBY;
    if ((end != 0 && !lobby) || (lobby && s_left != 0 && !s_halted)) {
        fprintf(stderr, "bios boot: the run ended with %u, %llu cycles left\n", end, (unsigned long long)s_left);
        abort();
    }
    // a fatal trap leaves its report beside the program
    std::error_code ec;
    std::filesystem::remove(psx_exe_relative("psx_crash.txt"), ec);
    return 0;
}
