// Neighbour services that the memory bus and code-RAM tracking call, in one
// place.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"
#include "core/dma.h"
#include "core/interrupts.h"
#include "core/timers.h"
#include "core/diag_sink.h"
#include "gpu/gpu_core.h"
#include "core/render_pass.h"
#include "devices/cdrom.h"
#include "devices/mdec.h"
#include "devices/pgxp_memory.h"
#include "devices/sio.h"
#include "devices/spu.h"
#include "overlay/overlay_services.h"
