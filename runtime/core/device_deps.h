// Neighbour services used by the root counters and the DMA controller, in
// one place, each from its owner's header.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "core/dirty_ram.h"
#include "core/interrupts.h"
#include "devices/cdrom.h"
#include "devices/mdec.h"
#include "devices/spu.h"
#include "core/diag_sink.h"
#include "gpu/gpu_core.h"
#include "gpu/gpu_ws_ll_hooks.h"
#include "core/render_pass.h"
#include "overlay/lockstep.h"
#include "overlay/overlay_capture.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"
