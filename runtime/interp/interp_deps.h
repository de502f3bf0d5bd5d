// Neighbour services that the interpreter, the fallback dispatcher and the
// call protocol use, from their owners' headers.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"
#include "core/dirty_ram.h"
#include "core/interrupts.h"
#include "core/psx_game_table.h"
#include "core/scheduler.h"
#include "core/traps.h"
#include "core/cop2_hooks.h"
#include "core/diag_sink.h"
