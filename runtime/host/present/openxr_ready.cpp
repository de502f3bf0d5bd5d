// The VR readiness receipt for an external test harness: once the VR
// session runs, tracks and has submitted frames (after a requested
// save-state load, when one was asked for), one JSON line is written to the
// file PSX_OPENXR_READY_FILE names. A path that already exists is refused,
// never overwritten.
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "config/psx_switches.h"
#include "host/probes/host_perf_neighbours.h"
#include "host/video/host_window_neighbours.h"
#include "host/frame/host_savestate_neighbours.h"
#include "host/probes/host_json.h"
#include "host/probes/load_probes.h"
#include "host/probes/load_probes_internal.h"
#include "platform/psx_files.h"

namespace {

namespace fs = std::filesystem;

// Waits over many ticks for the VR session to qualify, then writes the receipt.
// openxr_ready_report_tick drives it: the first tick reads the switches through decide, and each
// tick with a receipt requested compares generations, may let track_load follow the save state,
// and calls publish once the outcome is known. openxr_ready_record_load_request stores the
// generations by which a requested load is recognised. A failed load is published too, with ready
// 0 and the reason.
struct LoadRequest {
    uint64_t count = 0;
    uint64_t execution_generation = 0;
    int32_t status_result = 0;
    std::string outcome;
    int32_t slot = -1;
} g_openxr_ready_load_request;

// While requested is false the ticks do nothing. floor is the submitted-frame count that must be
// exceeded, and retry_at_ms the earliest time for another write after a failed one.
struct Receipt {
    bool initialised = false;
    bool requested = false;
    std::string path;
    uint64_t session_gen = 0, exec_gen = 0;
    bool load_expected = false;
    int load_slot = -1;
    bool load_done = false, load_failed = false;
    uint64_t status_generation = 0; // save-state status when tracking began
    std::string outcome;
    uint64_t floor = 0;
    uint64_t retry_at_ms = 0;
    bool published = false;
} s_rx;


// How the receipt path stands: 0 free, 1 existing, 2 its status unreadable.
int path_state(const std::string& path)
{
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing. A missing path
    // may also set the error code, which is why that one error is not treated as unreadable.
    const fs::file_status st = fs::symlink_status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return 2;
    return fs::exists(st) ? 1 : 0;
}

// Clearing requested ends the work until openxr_ready_reset, so the message is printed once and
// not on each tick.
void refuse(int state)
{
    fprintf(stderr, "kelvanite: refusing %s OpenXR readiness path '%s'\n", state == 1 ? "existing" : "unreadable",
            s_rx.path.c_str());
    s_rx.requested = false;
}

void decide()
{
    s_rx.initialised = true;
    const char* v = psx_switch_text(PSX_SW_OPENXR_READY_FILE);
    if (!v || !*v) return;
    s_rx.path = v;
    if (const int state = path_state(s_rx.path)) {
        refuse(state);
        return;
    }
    s_rx.requested = true;
    if (const char* slot = psx_switch_text(PSX_SW_LOAD_SLOT)) {
        char* end = nullptr;
        const long n = strtol(slot, &end, 10);
        // Accepts a whole number from 0 to 11: "7" passes, "7x" and "12" do not. The test of *slot
        // is needed because strtol turns an empty string into 0, which would pass as slot 0.
        if (*slot && end && *end == 0 && n >= 0 && n <= 11) {
            s_rx.load_expected = true;
            s_rx.load_slot = int(n);
        } else {
            openxr_ready_record_load_request(-1, "state_load_request_invalid");
            // An invalid slot still counts as an expected load, already failed, so the receipt
            // reports the error and never claims readiness.
            s_rx.load_expected = true;
            s_rx.load_failed = true;
            s_rx.outcome = "state_load_request_invalid";
        }
    }
}

void track_load(const HostVrStats& vr)
{
    if (!s_rx.load_expected || s_rx.load_done || s_rx.load_failed) return;
    HostSavestateStatus st{};
    host_savestate_neighbours()->savestate_status(&st);
    // Passes over a status that is still pending, concerns another operation or slot, or has the
    // generation noted when the request was recorded. Otherwise an older result could be taken for
    // the requested load.
    if (st.pending || st.last_op != 2 || st.last_slot != s_rx.load_slot || st.generation == s_rx.status_generation)
        return;
    if (st.last_result == 1) {
        s_rx.load_done = true;
        // Frames submitted before the load was seen to finish do not count: with 120 submitted
        // here, readiness needs at least 121.
        s_rx.floor = vr.submitted;
    } else {
        s_rx.load_failed = true;
        if (s_rx.outcome.empty()) s_rx.outcome = "state_load_failed";
    }
}

// True means nothing is left to try: the line was written, or the path was refused because it has
// come into existence since decide looked. False asks the caller to try again later.
bool publish(uint64_t frame, const HostVrStats& vr, bool ready)
{
    if (const int state = path_state(s_rx.path)) {
        refuse(state);
        return true;
    }
    char status[512];
    host_savestate_neighbours()->savestate_status_json(status, sizeof status);
    const std::string error = host_json_escape(ready ? "" : s_rx.outcome.c_str());
    char line[2048];
    snprintf(line, sizeof line,
             "{\"schema\":2,\"ready\":%d,\"error\":\"%s\",\"frame\":%llu,\"openxr\":{\"session_generation\":%llu,"
             "\"submitted_session_generation\":%llu,\"running\":%u,\"tracking\":%u,\"submitted\":%llu,\"empty\":%llu,"
             "\"failures\":%llu},\"savestate\":{%s}}\n",
             ready ? 1 : 0, error.c_str(), (unsigned long long)frame, (unsigned long long)vr.session_generation,
             (unsigned long long)vr.submitted_session_generation, vr.running, vr.tracking,
             (unsigned long long)vr.submitted, (unsigned long long)vr.empty, (unsigned long long)vr.failures, status);
    std::string why;
    if (psx::atomic_write_file(s_rx.path, std::string(line), &why)) return true;
    fprintf(stderr, "kelvanite: cannot publish OpenXR startup receipt '%s': %s\n", s_rx.path.c_str(), why.c_str());
    return false;
}

} // namespace

void openxr_ready_reset(void)
{
    s_rx = Receipt{};
    g_openxr_ready_load_request = LoadRequest{};
}

extern "C" {

void openxr_ready_record_load_request(int slot, const char* outcome)
{
    HostVrStats vr{};
    host_perf_neighbours()->vr_stats(&vr);
    HostSavestateStatus st{};
    host_savestate_neighbours()->savestate_status(&st);
    LoadRequest& r = g_openxr_ready_load_request;
    r.count++;
    r.execution_generation = vr.execution_generation;
    r.status_result = st.last_result;
    r.outcome = outcome ? outcome : "";
    r.slot = slot;
    // This must be noted before the load completes; track_load ignores a status that still has
    // this generation.
    s_rx.status_generation = st.generation;
}

void openxr_ready_report_tick(uint64_t frame)
{
    if (!s_rx.initialised) decide();
    if (!s_rx.requested) return;
    HostVrStats vr{};
    host_perf_neighbours()->vr_stats(&vr);
    // A new session or execution generation starts the wait again, but load_failed and outcome
    // stay. If a receipt was already written, the next publish finds the file and refuses.
    if (vr.session_generation != s_rx.session_gen || vr.execution_generation != s_rx.exec_gen) {
        s_rx.session_gen = vr.session_generation;
        s_rx.exec_gen = vr.execution_generation;
        s_rx.load_done = false;
        s_rx.floor = 0;
        s_rx.published = false;
    }
    if (g_openxr_ready_load_request.execution_generation == vr.execution_generation) track_load(vr);
    const bool ready = vr.running && vr.tracking && vr.submitted > s_rx.floor && (!s_rx.load_expected || s_rx.load_done);
    const bool failed = s_rx.load_expected && s_rx.load_failed;
    if ((!ready && !failed) || s_rx.published) return;
    // without a VR session there is nothing to report on
    if (vr.session_generation == 0) return;
    const uint64_t now = host_window_neighbours()->ticks_ms();
    if (now < s_rx.retry_at_ms) return;
    if (publish(frame, vr, ready && !failed))
        s_rx.published = true;
    else
        s_rx.retry_at_ms = now + 1000;
}

} // extern "C"
