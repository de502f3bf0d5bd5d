// The performance row's VR statistics come from the VR interface, over the
// row in force, and without a runtime the readiness receipt never appears.
#include <gtest/gtest.h>

#include <string.h>

#include <filesystem>

#include "gpu/vr_openxr.h"
#include "host/probes/host_vr_wiring.h"
#include "host/probes/load_probes.h"
#include "host/probes/load_probes_internal.h"
#include "support/switches.h"
#include "support/temp_dir.h"

namespace {

// 77 is a marker: reading it back after the install shows that this entry still answers.
void probe(HostProbeCounters* out) { out->swaps = 77; }

TEST(HostVrWiring, InactiveFiguresOverTheRowInForce)
{
    HostPerfNeighbours mine = *host_perf_neighbours_neutral();
    mine.probe_counters = probe;
    host_perf_neighbours_set(&mine);
    // The install comes after the test's row is set, since the entries to be kept are those of the
    // row in force at that moment.
    host_vr_rows_install();
    HostProbeCounters pc{};
    host_perf_neighbours()->probe_counters(&pc);
    EXPECT_EQ(pc.swaps, 77u) << "the other entries of the row in force are kept";

    psx_openxr_reset();
    EXPECT_EQ(psx_openxr_enable(1), 0);
    PsxOpenXrInput in{};
    in.size = 96;
    psx_openxr_input(&in);
    HostVrStats vr;
    // The struct is filled with nonzero bytes first, so a field that the entry left unwritten
    // would fail the zero checks below.
    memset(&vr, 0xA5, sizeof vr);
    host_perf_neighbours()->vr_stats(&vr);
    EXPECT_EQ(vr.session_generation | vr.submitted_session_generation | vr.submitted | vr.empty | vr.failures |
                  vr.execution_generation,
              0u);
    EXPECT_EQ(vr.running | vr.tracking, 0u);

    psxtest::TempDir dir("vrwire");
    const std::string path = dir.str("ready.json");
    psxtest::set_switch("PSX_OPENXR_READY_FILE", path.c_str());
    openxr_ready_reset();
    for (uint64_t f = 1; f <= 30; f++) openxr_ready_report_tick(f);
    EXPECT_FALSE(std::filesystem::exists(path)) << "no session, nothing to report";
    psxtest::set_switch("PSX_OPENXR_READY_FILE", nullptr);
    openxr_ready_reset();
    // The row set above is a local passed by address, so the row in force is reset before that
    // local goes out of scope.
    host_perf_neighbours_reset();
    psx_openxr_reset();
}

} // namespace
