// Start-up timing scopes: a scope measures one launch stage from its
// construction to its destruction and then appends one entry to the
// process-wide ring of the last 256 entries. Scopes nest per thread (an entry
// names the scope that was open on its thread when it began). Recording never
// allocates and takes the ring's mutex twice per scope.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace KelvaniteV4 {

enum HostLaunchStage : int32_t {
    HOST_LAUNCH_PROVIDER_COMMIT = 0,
    HOST_LAUNCH_RUNTIME_COMMIT = 1,
    HOST_LAUNCH_COMMIT = 2,
    HOST_LAUNCH_DISC_HASH = 3,
    HOST_LAUNCH_PREPARE_RESOURCES = 4,
    HOST_LAUNCH_MEDIA_PROVIDER = 5,
    HOST_LAUNCH_RESOLVE = 6,
    HOST_LAUNCH_OVERLAY_VERIFY = 7,
    HOST_LAUNCH_DERIVED_DISC = 8,
    HOST_LAUNCH_SAVE_STATE = 9,
    HOST_LAUNCH_BUILD_DISC_INDEX = 10,
    HOST_LAUNCH_OVERLAY_WORKER = 11,
    HOST_LAUNCH_OVERLAY_JOIN = 12,
    HOST_LAUNCH_PLUGIN_ACTIVATION = 13,
    HOST_LAUNCH_PLUGIN_CALLBACK = 14,
    HOST_LAUNCH_PROVIDER_NETPLAY_COMMIT = 15,
};

struct HostLaunchTimingEntry {
    uint64_t seq;       // 1-based write order
    uint64_t scope_id;  // construction order, from 1
    uint64_t parent_id; // scope open on the same thread at construction, 0 none
    uint64_t start_us;  // steady clock
    uint64_t duration_us;
    int32_t stage;      // HostLaunchStage
    uint32_t ok;
    uint32_t labels_truncated;
    char package[64];
    char feature[64];
};

constexpr size_t kHostLaunchTimingCapacity = 256;

struct HostLaunchTimingRing {
    std::mutex mutex;
    HostLaunchTimingEntry entries[kHostLaunchTimingCapacity];
    uint64_t next_scope_id;
    uint64_t written;
};

// The process-wide ring, created on first use from any thread.
HostLaunchTimingRing& host_launch_timing_ring();

class HostLaunchTimingScope {
public:
    HostLaunchTimingScope(HostLaunchStage stage, const char* package = nullptr,
                          const char* feature = nullptr,
                          HostLaunchTimingRing& ring = host_launch_timing_ring());
    ~HostLaunchTimingScope();
    HostLaunchTimingScope(const HostLaunchTimingScope&) = delete;
    HostLaunchTimingScope& operator=(const HostLaunchTimingScope&) = delete;

    // The measured work succeeded; a scope never marked is recorded with ok 0.
    void mark_ok() { pending_.ok = 1; }
    uint64_t scope_id() const { return pending_.scope_id; }

private:
    HostLaunchTimingRing& ring_;
    HostLaunchTimingEntry pending_;
    HostLaunchTimingRing* saved_ring_;
    uint64_t saved_scope_;
};

} // namespace KelvaniteV4

// Under the ring's mutex: the number of entries written so far into *total
// and the number no longer held into *overwritten (each optional); with
// `entries`, copies the newest min(written, 256, max) entries, oldest first,
// and returns their count.
size_t host_launch_timing_snapshot(KelvaniteV4::HostLaunchTimingEntry* entries, size_t max,
                                   uint64_t* total, uint64_t* overwritten);

// The stage's name; "unknown" outside 0..15.
const char* host_launch_timing_stage_name(int32_t stage);

// The inspection server's answer to the launch-timings command with request
// id `id`: the newest `count` entries (clamped to 1..256) as one JSON line,
// without a line end.
std::string host_launch_timing_json(int id, int count);
