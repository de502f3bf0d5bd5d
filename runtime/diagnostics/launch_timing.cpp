// The start-up timing ring, its scopes and its readers.
#include "diagnostics/launch_timing.h"

#include "diagnostics/crash_report.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace KelvaniteV4 {

namespace {

// The scope currently open on this thread.
thread_local HostLaunchTimingRing* t_current_ring = nullptr;
// Meaningful only together with t_current_ring, since each ring numbers its own scopes; 0 means
// that no scope is open.
thread_local uint64_t t_current_scope = 0;

uint64_t steady_now_us()
{
    // The steady clock does not jump when the wall time is changed, so differences are real
    // durations, though the values are no date. The division cuts: 1,234,567 ns become 1234 us.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return uint64_t(ns.count()) / 1000u;
}

// Copies at most 63 characters; true when the label was longer.
bool copy_label(char (&dst)[64], const char* src)
{
    dst[0] = '\0';
    // A null label is stored as empty text and does not count as truncated.
    if (!src)
        return false;
    // Looks at no more than 64 bytes. A label of 63 characters fits whole; a longer one returns 64
    // here, is cut to 63 and reported as cut.
    size_t n = strnlen(src, sizeof dst);
    const bool cut = n > sizeof dst - 1;
    if (cut)
        n = sizeof dst - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
    return cut;
}

} // namespace

HostLaunchTimingRing& host_launch_timing_ring()
{
    // zero-initialised storage, constructed once under the language's
    // thread-safe static initialisation
    static HostLaunchTimingRing ring{};
    return ring;
}

// Remembers what was open on this thread, then makes itself the open scope; the destructor puts
// the saved pair back. Scopes must therefore end on the thread that began them and in reverse
// order, or later scopes get a wrong parent.
HostLaunchTimingScope::HostLaunchTimingScope(HostLaunchStage stage, const char* package,
                                             const char* feature, HostLaunchTimingRing& ring)
    : ring_(ring), pending_{}, saved_ring_(t_current_ring), saved_scope_(t_current_scope)
{
    {
        std::lock_guard<std::mutex> lock(ring_.mutex);
        // Incremented before use, so the first id is 1 and 0 stays free to mean no parent.
        pending_.scope_id = ++ring_.next_scope_id;
    }
    // An enclosing scope of another ring is no parent here, because its id belongs to a different
    // count: a scope opened in ring B inside scope 5 of ring A gets parent 0.
    pending_.parent_id = saved_ring_ == &ring_ ? saved_scope_ : 0;
    pending_.stage = stage;
    // Read after the mutex is released, so waiting for an id is not counted in the duration.
    pending_.start_us = steady_now_us();
    // Both copies run as separate statements; inside the || below, a cut package would skip
    // copying the feature.
    const bool cut_package = copy_label(pending_.package, package);
    const bool cut_feature = copy_label(pending_.feature, feature);
    pending_.labels_truncated = (cut_package || cut_feature) ? 1u : 0u;
    t_current_ring = &ring_;
    t_current_scope = pending_.scope_id;
}

HostLaunchTimingScope::~HostLaunchTimingScope()
{
    // Taken before the lock, so waiting for other threads' entries does not lengthen this one.
    pending_.duration_us = steady_now_us() - pending_.start_us;
    t_current_ring = saved_ring_;
    t_current_scope = saved_scope_;
    std::lock_guard<std::mutex> lock(ring_.mutex);
    // Entries are numbered as scopes end, not as they begin: an inner scope has a higher scope_id
    // than its outer one but a lower seq. Write index 256 goes to slot 0 with seq 257 and replaces
    // seq 1.
    const uint64_t k = ring_.written++;
    pending_.seq = k + 1;
    ring_.entries[k % kHostLaunchTimingCapacity] = pending_;
}

} // namespace KelvaniteV4

using KelvaniteV4::HostLaunchTimingEntry;
using KelvaniteV4::kHostLaunchTimingCapacity;

size_t host_launch_timing_snapshot(HostLaunchTimingEntry* entries, size_t max, uint64_t* total,
                                   uint64_t* overwritten)
{
    KelvaniteV4::HostLaunchTimingRing& ring = KelvaniteV4::host_launch_timing_ring();
    // Held to the end of the copy, so counters and entries describe the same moment and no scope
    // can overwrite a slot while it is read.
    std::lock_guard<std::mutex> lock(ring.mutex);
    const uint64_t written = ring.written;
    if (total)
        *total = written;
    if (overwritten)
        *overwritten = written > kHostLaunchTimingCapacity ? written - kHostLaunchTimingCapacity : 0;
    // Without a buffer the call still delivers the two counters, which were filled in above.
    if (!entries)
        return 0;
    uint64_t n = written < kHostLaunchTimingCapacity ? written : kHostLaunchTimingCapacity;
    if (n > max)
        n = max;
    for (uint64_t i = 0; i < n; i++) {
        // Starts n writes back and wraps by the modulo. With 300 written and max 100, k runs from
        // 200 to 299, which reads slots 200 to 255 and then 0 to 43.
        const uint64_t k = written - n + i; // 0-based write index
        entries[i] = ring.entries[k % kHostLaunchTimingCapacity];
    }
    return size_t(n);
}

const char* host_launch_timing_stage_name(int32_t stage)
{
    // Indexed by the HostLaunchStage value, so the order must match the enum; a new stage needs
    // its name at the same position.
    static const char* const names[] = {
        "provider_commit", "runtime_commit",   "commit",           "disc_hash",
        "prepare_resources", "media_provider", "resolve",          "overlay_verify",
        "derived_disc",    "save_state",       "build_disc_index", "overlay_worker",
        "overlay_join",    "plugin_activation", "plugin_callback", "provider_netplay_commit",
    };
    if (stage < 0 || stage >= int32_t(sizeof names / sizeof names[0]))
        return "unknown";
    return names[stage];
}

namespace {

// A label holds at most 63 characters; each escapes to at most two.
std::string escaped_label(const char* label)
{
    // 63 characters at two bytes each need 126 bytes plus the terminator, which fits in these 129.
    char out[2 * 64 + 1];
    diag_escape_text(out, sizeof out, label, 0);
    return out;
}

} // namespace

std::string host_launch_timing_json(int id, int count)
{
    // Clamped before the conversion to size_t, where a negative count would ask for a huge vector.
    if (count < 1)
        count = 1;
    if (count > int(kHostLaunchTimingCapacity))
        count = int(kHostLaunchTimingCapacity);
    // on the heap: 47 KiB of static thread storage would leave no room in a
    // small thread stack (SDL's 64 KiB audio thread then fails to start)
    std::vector<HostLaunchTimingEntry> entries(static_cast<size_t>(count));
    uint64_t total = 0, overwritten = 0;
    // Total, overwritten and entries come from one locked call and agree with each other; the text
    // is built after the lock is gone, so scopes in other threads do not wait for it.
    const size_t n = host_launch_timing_snapshot(entries.data(), size_t(count), &total, &overwritten);

    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "{\"id\":%d,\"ok\":true,\"clock\":\"steady_us\",\"nested_durations_overlap\":true,"
                  "\"capacity\":%u,\"total\":%llu,\"overwritten\":%llu,\"entries\":[",
                  id, unsigned(kHostLaunchTimingCapacity), (unsigned long long)total,
                  (unsigned long long)overwritten);
    std::string out = buf;
    for (size_t i = 0; i < n; i++) {
        const HostLaunchTimingEntry& e = entries[i];
        std::snprintf(buf, sizeof buf,
                      "%s{\"seq\":%llu,\"scope_id\":%llu,\"parent_id\":%llu,\"stage\":\"%s\","
                      "\"start_us\":%llu,\"duration_us\":%llu,\"ok\":%u,\"package\":\"",
                      i ? "," : "", (unsigned long long)e.seq, (unsigned long long)e.scope_id,
                      (unsigned long long)e.parent_id, host_launch_timing_stage_name(e.stage),
                      (unsigned long long)e.start_us, (unsigned long long)e.duration_us, e.ok);
        // Labels are appended to the string directly and not formatted through buf, so their
        // length does not count against its 512 bytes.
        out += buf;
        out += escaped_label(e.package);
        out += "\",\"feature\":\"";
        out += escaped_label(e.feature);
        // Opens with the quote that closes the feature label.
        std::snprintf(buf, sizeof buf, "\",\"labels_truncated\":%u}", e.labels_truncated);
        out += buf;
    }
    out += "]}";
    return out;
}
