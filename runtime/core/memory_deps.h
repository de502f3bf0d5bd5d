// Neighbour services that the memory bus and code-RAM tracking call, in one
// place: the core's own units and the rows other areas install.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"
#include "core/bus_ports.h"
#include "core/device_rows.h"
#include "core/diag_sink.h"
#include "core/dma.h"
#include "core/exec_state.h"
#include "core/interrupts.h"
#include "core/overlay_hooks.h"
#include "core/render_pass.h"
#include "core/timers.h"
