// Everything of the interpreter and overlay side that the machine core, the
// memory bus, DMA, exception delivery and the clock call or read.
#pragma once
#include "overlay/data_shards.h"
#include "overlay/interp_calls.h"
#include "overlay/interp_diag.h"
#include "overlay/interp_dispatch.h"
#include "overlay/interp_exec.h"
#include "overlay/guest_spans.h"
#include "overlay/lockstep.h"
#include "overlay/overlay_capture.h"
#include "overlay/overlay_loader.h"
#include "overlay/precise_slice.h"
