// Everything of the interpreter and overlay side that the machine core, the
// memory bus, DMA, exception delivery and the clock call or read.
#pragma once
#include "overlay/data_shards.h"
#include "interp/interp_calls.h"
#include "interp/interp_diag.h"
#include "interp/interp_dispatch.h"
#include "interp/interp_exec.h"
#include "interp/guest_spans.h"
#include "interp/lockstep.h"
#include "overlay/overlay_capture.h"
#include "overlay/overlay_loader.h"
#include "interp/precise_slice.h"
