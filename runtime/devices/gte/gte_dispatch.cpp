// Command entry of the geometry coprocessor: the render passes' projection
// hook, unpacking the banks into a working copy, the command table, the
// widescreen and precision notes around RTPS/RTPT, the canonical write-back
// and the busy time.
#include <stdio.h>
#include <string.h>

#include "core/traps.h"
#include "devices/gte/gte.h"
#include "devices/gte/gte_hooks.h"
#include "devices/gte/gte_internal.h"
#include "devices/gte/gte_precision.h"
#include "devices/gte/gte_state.h"
#include "psx_dispatch.h"
#include "psx_timing.h"

using namespace KelvaniteV4::GTE;

psx_projection_command_fn g_psx_projection_command = nullptr;

namespace KelvaniteV4::GTE {
int s_gte_replay_sandbox = 0;
}

namespace {

using CommandFn = void (*)(GTEState&, uint32_t);

constexpr uint32_t kRtps = 0x01, kRtpt = 0x30;

constexpr auto kCommands = [] {
    struct Table {
        CommandFn fn[64];
    } t{};
    t.fn[0x01] = gte_rtps;
    t.fn[0x06] = gte_nclip;
    t.fn[0x0C] = gte_op;
    t.fn[0x10] = gte_dpcs;
    t.fn[0x11] = gte_intpl;
    t.fn[0x12] = gte_mvmva;
    t.fn[0x13] = gte_ncds;
    t.fn[0x14] = gte_cdp;
    t.fn[0x16] = gte_ncdt;
    t.fn[0x1B] = gte_nccs;
    t.fn[0x1C] = gte_cc;
    t.fn[0x1E] = gte_ncs;
    t.fn[0x20] = gte_nct;
    t.fn[0x28] = gte_sqr;
    t.fn[0x29] = gte_dpcl;
    t.fn[0x2A] = gte_dpct;
    t.fn[0x2D] = gte_avsz3;
    t.fn[0x2E] = gte_avsz4;
    t.fn[0x30] = gte_rtpt;
    t.fn[0x3D] = gte_gpf;
    t.fn[0x3E] = gte_gpl;
    t.fn[0x3F] = gte_ncct;
    return t;
}();

// The command entry only receives the word: the report names the running
// guest function and the return address in place of the instruction's PC.
[[noreturn]] void unknown_command(const CPUState* ctx, uint32_t w) {
    char text[128];
    snprintf(text, sizeof text, "GTE unknown command 0x%02X (word 0x%08X) in function 0x%08X, ra 0x%08X",
             w & 0x3Fu, w, g_debug_current_func_addr, ctx->gpr[31]);
    trap_crash(text);
}

void execute(CPUState* ctx, uint32_t w, int charge_time) {
    const uint32_t n = w & 0x3Fu;
    const CommandFn fn = kCommands.fn[n];
    if (!fn) unknown_command(ctx, w);
    const bool project = n == kRtps || n == kRtpt;

    uint32_t saved_pose[8];
    bool restore_pose = false;
    if (project) {
        s_gte_caller_ra = ctx->gpr[31];
        if (g_psx_projection_command) {
            memcpy(saved_pose, ctx->gte_ctrl, sizeof saved_pose);
            restore_pose = g_psx_projection_command(ctx, w, charge_time) != 0;
        }
    }

    GTEState s;
    gte_unpack(ctx, s);
    s_nclip_last_zero_safe = false;
    if (project && !s_gte_replay_sandbox) g_ws_row->note_gte_project(n == kRtps ? 1 : 3);
    fn(s, w);
    g_precision_row->gte_op_end(n);

    if (project && !s_gte_replay_sandbox && precision_fg_source_on()) {
        const uint32_t ra = ctx->gpr[31] & 0x1FFFFFFFu;
        if (n == kRtpt) {
            for (int i = 0; i < 3; ++i) precision_fg_source_note(s, s.sxy[i], ra, &s.v[3 * i]);
        } else {
            precision_fg_source_note(s, s.sxy[2], ra, s.v);
        }
    }

    gte_pack_results(s, ctx);
    if (restore_pose) memcpy(ctx->gte_ctrl, saved_pose, sizeof saved_pose);
    if (charge_time) psx_gte_set(ctx, psx_gte_cmd_latency(w));
}

}  // namespace

extern "C" {

void gte_execute(CPUState* cpu, uint32_t command) { execute(cpu, command, 1); }
void psx_hle_gte_execute(CPUState* cpu, uint32_t command) { execute(cpu, command, 0); }

}  // extern "C"
