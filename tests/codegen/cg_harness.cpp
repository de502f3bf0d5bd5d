// End-to-end harness (see cg_harness.h).
#include "cg_harness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/dirty_ram.h"
#include "core/dma.h"
#include "core/interrupts.h"
#include "core/scheduler.h"
#include "core/timers.h"
#include "host/startup/psx_runtime.h"
#include "interp/interp_exec.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"

unsigned g_cg_handler_calls;
uint32_t g_cg_handler_epc;
std::vector<CgDelivery> g_cg_handler_log;
void (*g_cg_handler_hook)(CPUState* ctx);
void (*g_cg_exception_hook)(CPUState* ctx);

namespace {

constexpr uint32_t kResetKey = 0x1FC00000u;
constexpr uint32_t kHandlerKey = 0x1FC10000u; // handler at 0xBFC10000
uint32_t s_entry;
std::vector<uint8_t> s_text_ref;

// Reset: the loader's job. Stack, return to 0, interrupts enabled, enter the game.
void test_reset(CPUState* ctx)
{
    ctx->gpr[29] = 0x801FFF00u;
    ctx->gpr[31] = 0;
    ctx->cop0[PSX_COP0_SR] = 0x401;
    ctx->pc = s_entry;
}

// Exception handler. Interrupts: take the software interrupt down, count,
// return by rfe. Other exceptions: log Cause, EPC and BadVaddr for the
// program (count at 0x1F0180, records from 0x1F0184), pop the mode stack and
// resume: a syscall at EPC + 4, as a kernel does, a fault at the address the
// program left at 0x1F017C.
void test_handler(CPUState* ctx)
{
    if (g_cg_exception_hook)
        g_cg_exception_hook(ctx);
    const uint32_t code = (ctx->cop0[PSX_COP0_CAUSE] >> 2) & 0x1Fu;
    if (code != 0) {
        const uint32_t n = psx_read_word(0x001F0180u);
        if (n < 8) {
            psx_host_write_word(0x001F0184u + 12 * n, ctx->cop0[PSX_COP0_CAUSE]);
            psx_host_write_word(0x001F0188u + 12 * n, ctx->cop0[PSX_COP0_EPC]);
            psx_host_write_word(0x001F018Cu + 12 * n, ctx->cop0[8]);
        }
        psx_host_write_word(0x001F0180u, n + 1);
        const uint32_t sr = ctx->cop0[PSX_COP0_SR];
        ctx->cop0[PSX_COP0_SR] = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
        ctx->pc = code == 8 ? ctx->cop0[PSX_COP0_EPC] + 4 : psx_read_word(0x001F017Cu);
        return;
    }
    if (g_cg_handler_hook)
        g_cg_handler_hook(ctx);
    g_cg_handler_calls++;
    g_cg_handler_epc = ctx->cop0[PSX_COP0_EPC];
    g_cg_handler_log.push_back({g_cg_handler_epc, cg_harness_cycles()});
    ctx->cop0[PSX_COP0_CAUSE] &= ~0x300u;
    if (ctx->cop0[PSX_COP0_CAUSE] & 0x400u)
        psx_write_word(0x1F801070u, 0); // a device's request: acknowledged
    const uint32_t n = psx_read_word(0x001F0100u);
    psx_host_write_word(0x001F0100u, n + 1);
    const uint32_t sr = ctx->cop0[PSX_COP0_SR];
    ctx->cop0[PSX_COP0_SR] = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
    psx_rfe_mark_escape();
    ctx->pc = ctx->cop0[PSX_COP0_EPC];
}

const psx_bios_dispatch_row k_rows[] = {
    {kResetKey, test_reset},
    {kHandlerKey, test_handler},
};
const psx_bios_dispatch_table k_table = {k_rows, 2, 0, 0, 0, 0, 0, 0};

void test_dispatch(CPUState* ctx, uint32_t pc) { psx_dispatch_run(&k_table, ctx, pc, 0); }
void test_dispatch_call(CPUState* ctx, uint32_t pc, uint32_t stop) { psx_dispatch_run(&k_table, ctx, pc, stop); }

const PsxBiosImage k_image = {0, 0, 0, 0, 0, 0x80000, 0, 0, "", "CGTEST", 0};
const PsxBiosBackend k_backend = {&k_image, test_dispatch, test_dispatch_call, nullptr, 0, nullptr, 0};

// The zero ROM image: the loader reads its 512 KiB from the zero device, so
// no file is made that a program ending without static destructors (the
// crash probe's _Exit and signal endings, death-test children) could leave
// behind, or that a forked child's exit could remove under its parent.
const char* blank_rom() { return "/dev/zero"; }

} // namespace

void cg_harness_reset_machine(CPUState& ctx)
{
    psx_runtime_install();
    psx_cpu_state_reset(&ctx);
    // the new context first: the resets below write through these pointers,
    // and the previous context may be gone
    psx_irq_set_cause_ptr(&ctx.cop0[PSX_COP0_CAUSE]);
    memory_set_sr_ptr(&ctx.cop0[PSX_COP0_SR]);
    memory_init(blank_rom());
    psx_cycles_reset_for_boot();
    psx_icache_reset(); // every run starts with a cold cache
    interrupts_init();
    dma_init();
    timers_init();
}

void cg_harness_load(CPUState& ctx, const std::string& exe_path, bool native)
{
    cg_harness_reset_machine(ctx);
    psx_bios_register(&k_backend);
    psx_bios_activate(&k_backend);

    std::ifstream f(exe_path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(f)), {});
    if (file.size() <= 2048)
        return;
    uint32_t pc0, taddr, tsize;
    std::memcpy(&pc0, &file[0x10], 4);
    std::memcpy(&taddr, &file[0x18], 4);
    std::memcpy(&tsize, &file[0x1C], 4);
    tsize = std::min<uint32_t>(tsize, uint32_t(file.size() - 2048));
    s_entry = pc0 & 0x1FFFFFFFu;
    std::memcpy(memory_get_ram_ptr() + (taddr & 0x1FFFFFu), &file[2048], tsize);
    // the kernel's exception vector: lui k0, 0xBFC1; addiu k0, k0, 0 -> handler row
    psx_host_write_word(0x80u, 0x3C1ABFC1u);
    psx_host_write_word(0x84u, 0x275A0000u);
    psx_host_write_word(0x88u, 0x03400008u); // jr k0: run as code by a syscall's dispatch
    psx_host_write_word(0x8Cu, 0);
    s_text_ref.assign(file.begin() + 2048, file.begin() + 2048 + tsize);
    if (!native)
        for (uint8_t& b : s_text_ref)
            b = uint8_t(~b); // a reference that never matches: nothing runs natively
    dirty_ram_register_text_image(taddr & 0x1FFFFFFFu, s_text_ref.data(), tsize);
    if (!native) // a guest store on every text page makes the tracker compare (and refuse)
        for (uint32_t a = taddr & 0x1FFFFFFCu; a < (taddr & 0x1FFFFFFFu) + tsize; a += 0x1000)
            psx_write_word(a, psx_read_word(a));
    g_cg_handler_calls = 0;
    g_cg_handler_epc = 0;
    g_cg_handler_log.clear();
}

uint32_t cg_harness_run_program(CPUState& ctx)
{
    ctx.pc = 0xBFC00000u;
    psx_scheduler_run(&ctx);
    return ctx.gpr[2];
}

void cg_harness_call(CPUState& ctx, uint32_t pc)
{
    ctx.gpr[31] = 0;
    psx_dispatch(&ctx, pc);
}

uint32_t cg_harness_ram_word(uint32_t address) { return psx_read_word(address); }
uint8_t* cg_harness_ram() { return memory_get_ram_ptr(); }
uint64_t cg_harness_cycles() { return psx_get_cycle_count(); }

CgHarnessRun cg_harness_run_whole(const std::string& exe_path, bool native)
{
    CgHarnessRun r;
    cg_harness_load(r.ctx, exe_path, native);
    const uint64_t i0 = g_interp_insns_run;
    r.v0 = cg_harness_run_program(r.ctx);
    r.interpreted = g_interp_insns_run - i0;
    r.cycles = cg_harness_cycles();
    r.ram.assign(cg_harness_ram(), cg_harness_ram() + 0x200000);
    return r;
}

double cg_harness_best_run_ms(const std::string& exe_path, bool native, int reps, uint32_t& v0,
                              uint64_t& interpreted)
{
    double best = 1e30;
    for (int i = 0; i < reps; i++) {
        CPUState ctx;
        cg_harness_load(ctx, exe_path, native);
        const uint64_t i0 = g_interp_insns_run;
        const auto t0 = std::chrono::steady_clock::now();
        v0 = cg_harness_run_program(ctx);
        const auto t1 = std::chrono::steady_clock::now();
        interpreted = g_interp_insns_run - i0;
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}
