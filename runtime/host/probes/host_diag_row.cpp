// What the last-run report and the freeze dumps read of the host.
#include "host/probes/host_diag_row.h"

#include "diagnostics/report_neighbours.h"
#include "host/frame/frame_pacing.h"
#include "host/probes/load_probes.h"
#include "host/present/sw_present.h"

namespace {

int32_t present_slow_count() { return g_present_slow_count; }
int32_t present_vsync_disabled() { return g_present_vsync_disabled; }

const DiagHostRow kRow = {stack_profile_json, present_slow_count, present_vsync_disabled};

} // namespace

void host_diag_row_install() { diag_host_row_set(&kRow); }
