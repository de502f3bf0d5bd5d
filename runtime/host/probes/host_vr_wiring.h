// The VR layer's statistics in a real run: the performance row's vr_stats
// entry answered from the VR interface's records.
#pragma once
#include "host/probes/host_perf_neighbours.h"

// Installs a copy of the performance row in force with vr_stats filled in.
void host_vr_rows_install(void);
// What vr_stats answers: the VR interface's statistics as the readiness
// receipt follows them.
void host_vr_stats(HostVrStats* out);
