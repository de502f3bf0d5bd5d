// The save-state test program run on a machine with every device, for the
// benches that stop it at a frame (from its VBlank callback) and work on
// the machine as it was there.
#pragma once
#include "cg_harness.h"
#include "devices/cdrom/cdrom.h"
#include "devices/mdec/mdec.h"
#include "devices/sio/sio.h"
#include "devices/spu/spu.h"
#include "gpu/gpu_core.h"

inline void bench_run_state_machine(CPUState& ctx, void (*on_vblank)(void))
{
    cg_harness_load(ctx, STATE_MACHINE_EXE, true);
    gpu_init();
    spu_init();
    cdrom_init(nullptr);
    sio_init();
    mdec_init();
    gpu_set_vblank_callback(on_vblank);
    cg_harness_run_program(ctx);
    gpu_set_vblank_callback(nullptr);
}
