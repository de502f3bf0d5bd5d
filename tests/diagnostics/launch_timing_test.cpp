/*
 * Checks that timed launch scopes leave the right entries in a ring: a scope takes its id when it
 * opens and writes its entry when it closes, so nested scopes appear innermost first. Most tests
 * hand their own ring to each scope and look at its entries directly. The snapshot and JSON tests
 * use the ring that scopes take by default, which is shared by the process, and so run in a fresh
 * process where sequence numbers start at 1.
 */
#include "diagnostics/launch_timing.h"

#include "support/fresh_process.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace KelvaniteV4;

namespace {

// Every call gives an empty ring in which sequence numbers and scope ids start at 1, so the tests
// can expect exact numbers.
std::unique_ptr<HostLaunchTimingRing> fresh_ring()
{
    return std::make_unique<HostLaunchTimingRing>();
}

// Finds an entry by its sequence number, which starts at 1: number 1 is in slot 0, and with 256
// slots number 257 is there again. The number must still be held, and the reference is good only
// as long as the ring lives.
const HostLaunchTimingEntry& entry(const HostLaunchTimingRing& r, uint64_t seq)
{
    return r.entries[(seq - 1) % kHostLaunchTimingCapacity];
}

} // namespace

// Three scopes open as outer, inner, sibling and close as inner, sibling, outer. Entry 1 therefore
// has scope id 2, and entry 3 has scope id 1.
TEST(LaunchTiming, NestedScopesNameTheirParentAndEndFirst)
{
    auto ring = fresh_ring();
    uint64_t outer_id = 0, inner_id = 0;
    {
        HostLaunchTimingScope outer(HOST_LAUNCH_RUNTIME_COMMIT, "pkg", "feat", *ring);
        outer_id = outer.scope_id();
        {
            HostLaunchTimingScope inner(HOST_LAUNCH_DISC_HASH, nullptr, nullptr, *ring);
            inner_id = inner.scope_id();
            inner.mark_ok();
        }
        // Opened after inner has closed, so its parent must be outer again. It is never marked and
        // ends as not ok. Being declared after outer, it is also destroyed before it.
        HostLaunchTimingScope sibling(HOST_LAUNCH_RESOLVE, nullptr, nullptr, *ring);
        outer.mark_ok();
    }
    ASSERT_EQ(ring->written, 3u);
    EXPECT_EQ(outer_id, 1u);
    EXPECT_EQ(inner_id, 2u);
    const HostLaunchTimingEntry& inner = entry(*ring, 1);
    EXPECT_EQ(inner.scope_id, 2u);
    EXPECT_EQ(inner.parent_id, 1u);
    EXPECT_EQ(inner.stage, HOST_LAUNCH_DISC_HASH);
    EXPECT_EQ(inner.ok, 1u);
    EXPECT_EQ(inner.package[0], '\0');
    const HostLaunchTimingEntry& sibling = entry(*ring, 2);
    EXPECT_EQ(sibling.parent_id, 1u); // the inner scope was closed again
    EXPECT_EQ(sibling.ok, 0u);
    const HostLaunchTimingEntry& outer = entry(*ring, 3);
    EXPECT_EQ(outer.seq, 3u);
    EXPECT_EQ(outer.parent_id, 0u);
    EXPECT_STREQ(outer.package, "pkg");
    EXPECT_STREQ(outer.feature, "feat");
    // Equality is allowed, because two scopes this close together can fall in the same
    // microsecond.
    EXPECT_GE(outer.duration_us, inner.duration_us);
    EXPECT_LE(outer.start_us, inner.start_us);
}

// A parent is looked for only on the same thread and in the same ring. Both other scopes open
// while outer is still open, so a search that ignored either would name it as their parent.
TEST(LaunchTiming, ScopesOnAnotherThreadOrRingHaveNoParent)
{
    auto ring = fresh_ring();
    auto other = fresh_ring();
    {
        HostLaunchTimingScope outer(HOST_LAUNCH_COMMIT, nullptr, nullptr, *ring);
        // Joined at once, so the worker's entry is written before outer closes and gets sequence
        // number 1.
        std::thread([&] { HostLaunchTimingScope worker(HOST_LAUNCH_OVERLAY_WORKER, nullptr, nullptr, *ring); })
            .join();
        HostLaunchTimingScope elsewhere(HOST_LAUNCH_COMMIT, nullptr, nullptr, *other);
    }
    EXPECT_EQ(entry(*ring, 1).stage, HOST_LAUNCH_OVERLAY_WORKER);
    EXPECT_EQ(entry(*ring, 1).parent_id, 0u);
    EXPECT_EQ(entry(*other, 1).parent_id, 0u);
}

// A label field keeps 63 characters. 63 fit exactly and raise no flag, 64 lose one and 70 lose
// seven. A cut in either the package or the feature sets the same flag.
TEST(LaunchTiming, LongLabelsAreCutAndFlagged)
{
    auto ring = fresh_ring();
    const std::string l63(63, 'p'), l64(64, 'q'), l70(70, 'r');
    {
        HostLaunchTimingScope a(HOST_LAUNCH_COMMIT, l63.c_str(), l63.c_str(), *ring);
    }
    {
        HostLaunchTimingScope b(HOST_LAUNCH_COMMIT, l70.c_str(), "f", *ring);
    }
    {
        HostLaunchTimingScope c(HOST_LAUNCH_COMMIT, "p", l64.c_str(), *ring);
    }
    EXPECT_EQ(entry(*ring, 1).labels_truncated, 0u);
    EXPECT_EQ(std::string(entry(*ring, 1).package), l63);
    EXPECT_EQ(entry(*ring, 2).labels_truncated, 1u);
    EXPECT_EQ(std::string(entry(*ring, 2).package), l70.substr(0, 63));
    EXPECT_EQ(entry(*ring, 3).labels_truncated, 1u);
    EXPECT_EQ(std::string(entry(*ring, 3).feature), l64.substr(0, 63));
}

// The destructor writes the entry during unwinding as well. Since mark_ok was never reached, the
// failed stage is kept with ok = 0.
TEST(LaunchTiming, ScopeUnwoundByAnExceptionIsRecordedNotOk)
{
    auto ring = fresh_ring();
    try {
        HostLaunchTimingScope s(HOST_LAUNCH_OVERLAY_JOIN, nullptr, nullptr, *ring);
        throw std::runtime_error("worker failed");
        s.mark_ok();
    } catch (const std::runtime_error&) {
    }
    ASSERT_EQ(ring->written, 1u);
    EXPECT_EQ(entry(*ring, 1).ok, 0u);
    EXPECT_EQ(entry(*ring, 1).stage, HOST_LAUNCH_OVERLAY_JOIN);
}

TEST(LaunchTiming, SnapshotKeepsTheNewest256InOrder)
{
    // After 300 scopes the ring holds 256 entries and 300 - 256 = 44 are overwritten, so the
    // oldest is number 45. Asking for three returns the newest three, 298 to 300. A null buffer or
    // a count of 0 copies nothing but still fills in the totals.
    EXPECT_IN_FRESH_PROCESS({
        for (int i = 0; i < 300; i++)
            HostLaunchTimingScope s(HOST_LAUNCH_COMMIT);
        std::vector<HostLaunchTimingEntry> out(256);
        uint64_t total = 0, over = 0;
        ASSERT_EQ(host_launch_timing_snapshot(out.data(), 256, &total, &over), 256u);
        EXPECT_EQ(total, 300u);
        EXPECT_EQ(over, 44u);
        for (size_t i = 0; i < 256; i++)
            ASSERT_EQ(out[i].seq, 45u + i);
        EXPECT_EQ(host_launch_timing_snapshot(out.data(), 3, nullptr, nullptr), 3u);
        EXPECT_EQ(out[2].seq, 300u);
        total = over = 0;
        EXPECT_EQ(host_launch_timing_snapshot(out.data(), 0, &total, &over), 0u);
        EXPECT_EQ(host_launch_timing_snapshot(nullptr, 256, &total, &over), 0u);
        EXPECT_EQ(total, 300u);
        EXPECT_EQ(over, 44u);
    });
}

// 15 is the last stage with a name. Values on either side of the range give "unknown" and do not
// index past the table.
TEST(LaunchTiming, StageNames)
{
    EXPECT_STREQ(host_launch_timing_stage_name(0), "provider_commit");
    EXPECT_STREQ(host_launch_timing_stage_name(12), "overlay_join");
    EXPECT_STREQ(host_launch_timing_stage_name(15), "provider_netplay_commit");
    EXPECT_STREQ(host_launch_timing_stage_name(16), "unknown");
    EXPECT_STREQ(host_launch_timing_stage_name(-1), "unknown");
}

TEST(LaunchTiming, JsonAnswerEscapesLabelsAndClampsCount)
{
    // The requested count is brought into the range 1 to 256, so 0 returns one entry and 999
    // returns both. Quotes and backslashes in labels have to be escaped, or the answer would not
    // be valid JSON.
    EXPECT_IN_FRESH_PROCESS({
        {
            HostLaunchTimingScope a(HOST_LAUNCH_PLUGIN_ACTIVATION, "mod \"q\"", "a\\b");
            a.mark_ok();
        }
        {
            HostLaunchTimingScope b(HOST_LAUNCH_OVERLAY_JOIN);
        }
        const std::string j = host_launch_timing_json(7, 0); // clamped to 1: the newest
        EXPECT_EQ(j.rfind("{\"id\":7,\"ok\":true,\"clock\":\"steady_us\",\"nested_durations_overlap\":true,"
                          "\"capacity\":256,\"total\":2,\"overwritten\":0,\"entries\":[{\"seq\":2,",
                          0),
                  0u)
            << j;
        EXPECT_NE(j.find("\"stage\":\"overlay_join\""), std::string::npos) << j;
        EXPECT_EQ(j.substr(j.size() - 3), "}]}");
        const std::string all = host_launch_timing_json(8, 999);
        EXPECT_NE(all.find("{\"seq\":1,\"scope_id\":1,\"parent_id\":0,\"stage\":\"plugin_activation\","),
                  std::string::npos)
            << all;
        EXPECT_NE(all.find("\"ok\":1,\"package\":\"mod \\\"q\\\"\",\"feature\":\"a\\\\b\",\"labels_truncated\":0},{"
                           "\"seq\":2,"),
                  std::string::npos)
            << all;
    });
}
