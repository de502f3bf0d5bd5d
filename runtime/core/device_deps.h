// Neighbour services used by the root counters and the DMA controller, in
// one place: the core's own units and the rows other areas install.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "core/device_rows.h"
#include "core/diag_sink.h"
#include "core/dirty_ram.h"
#include "core/dma_ports.h"
#include "core/exec_state.h"
#include "core/interrupts.h"
#include "core/overlay_hooks.h"
#include "core/render_pass.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"
