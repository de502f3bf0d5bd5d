// Host spans (also under concurrent writers and a reader), frame stamps,
// guest cycle profile and CPU registration, latency ring, video telemetry
// and the render frame trace.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "config/psx_switches.h"
#include "diag_fakes.h"
#include "support/temp_dir.h"
#include "diagnostics/frame_trace.h"
#include "diagnostics/host_profile.h"
#include "diagnostics/present_telemetry.h"

namespace {

// ---- host spans ----

TEST(HostSpanTest, ThresholdSaturationAndWindow) {
    // Record numbers run on across the whole process, so every check below is relative to the
    // total read here.
    const uint64_t t0 = host_span_total();
    host_span_record(16, 1000, 49, 7);
    EXPECT_EQ(host_span_total(), t0); // dropped before claiming a number
    host_span_record(16, 1000, 50, 7);
    host_span_record(3, 2000, 0x1FFFFFFFFull, 8);
    ASSERT_EQ(host_span_total(), t0 + 2);
    HostSpan s;
    ASSERT_EQ(host_span_get(t0, &s), 1);
    EXPECT_EQ(s.start_us, 1000u);
    EXPECT_EQ(s.dur_us, 50u);
    EXPECT_EQ(s.value, 7u);
    EXPECT_EQ(s.kind, 16);
    EXPECT_STREQ(host_span_kind_name(s.kind), "disc_read");
    ASSERT_EQ(host_span_get(t0 + 1, &s), 1);
    EXPECT_EQ(s.dur_us, 0xFFFFFFFFu);
    EXPECT_EQ(host_span_get(t0 + 2, &s), 0);
    EXPECT_STREQ(host_span_kind_name(17), "?");

    // Exactly one ring's worth of records replaces everything held before. The duration of 60 is
    // above the minimum of 50, so none is dropped, and the oldest readable number becomes total -
    // HOST_SPAN_RING.
    for (uint32_t i = 0; i < HOST_SPAN_RING; ++i) host_span_record(1, i, 60, i);
    const uint64_t total = host_span_total();
    EXPECT_EQ(host_span_get(total - HOST_SPAN_RING - 1, &s), 0);
    ASSERT_EQ(host_span_get(total - HOST_SPAN_RING, &s), 1);
    ASSERT_EQ(host_span_get(total - 1, &s), 1);
    EXPECT_EQ(s.value, HOST_SPAN_RING - 1);

    // a measured span: clock moving forward, a start in the future is ignored
    const uint64_t before = host_span_total();
    // The start lies one second ahead. Unsigned subtraction would turn that into a huge duration,
    // so the span has to be dropped without taking a number.
    host_span_end(2, host_clock_us() + 1000000, 0);
    EXPECT_EQ(host_span_total(), before);
    const uint64_t start = host_span_begin();
    // Spin until the span is 60 us long. Anything under 50 us would be dropped and there would be
    // no record at number before.
    while (host_clock_us() - start < 60) {
    }
    host_span_end(2, start, 5);
    ASSERT_EQ(host_span_get(before, &s), 1);
    EXPECT_GE(s.dur_us, 60u);
    EXPECT_EQ(s.value, 5u);
}

// Six writers fill the ring while a reader follows close behind them. The fields of each record
// can be derived from one another, so a record mixed from two writers gives itself away.
TEST(HostSpanTest, ConcurrentWritersNeverLeaveTornRecords) {
    constexpr int kThreads = 6;
    constexpr uint32_t kPerThread = 40000;
    const uint64_t t0 = host_span_total();
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> read_ok{0}, torn{0};
    std::thread reader([&, t0] {
        HostSpan s;
        while (!stop.load()) {
            const uint64_t total = host_span_total();
            // The reader stays within the newest 64 records, where it is most likely to meet a
            // writer. With total = t0 + 100 it starts at t0 + 36; with total = t0 + 10 it starts
            // at t0, because older records do not follow the pattern.
            for (uint64_t n = total > t0 + 64 ? total - 64 : t0; n < total; ++n) { // this test's records only
                // A refused read is no error here, as the slot may be in the middle of a write or
                // already reused.
                if (!host_span_get(n, &s)) continue;
                ++read_ok;
                // every writer stores value = start = dur - 50
                if (s.start_us != s.value || s.dur_us != s.value + 50 || s.kind != (s.value >> 24)) ++torn;
            }
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            for (uint32_t i = 0; i < kPerThread; ++i) {
                // The thread number goes in the top byte and the index below it. The index stays
                // under 2^24, so no two values are equal. Thread 0 at i = 5 stores 0x01000005 with
                // kind 1 and duration 0x01000037.
                const uint32_t v = (static_cast<uint32_t>(t + 1) << 24) | i;
                host_span_record(static_cast<uint16_t>(t + 1), v, v + 50ull, v);
            }
        });
    for (auto &w : writers) w.join();
    // The reader is stopped only after the writers are joined, so it can read for as long as they
    // write.
    stop = true;
    reader.join();
    // 6 x 40000 = 240000 numbers must have been handed out. A lost increment between two writers
    // would show up as a smaller total.
    EXPECT_EQ(host_span_total(), t0 + kThreads * kPerThread);
    EXPECT_EQ(torn.load(), 0u);
    // after the writers are done, every slot of the last window holds a whole record
    HostSpan s;
    uint64_t held = 0;
    // host_span_get answers 1 or 0, so the sum is the number of readable records in the last
    // window.
    for (uint64_t n = host_span_total() - HOST_SPAN_RING; n < host_span_total(); ++n) held += host_span_get(n, &s);
    EXPECT_GT(held, HOST_SPAN_RING / 2);
    EXPECT_GT(read_ok.load() + held, 0u);
}

// Stamping a frame marks the calling thread as the emulation thread. Spans it records afterwards
// carry that mark and the frame number of the stamp.
TEST(HostSpanTest, FrameStampsMarkTheEmulationThread) {
    const uint64_t t0 = host_frame_stamp_total();
    host_frame_stamp(41, 1234, 0);
    uint32_t frame = 0, a = 0, b = 9;
    uint64_t time_us = 0;
    // The last two outputs are not wanted and are passed as null. b starts at 9, so reading 0
    // proves that it was written.
    ASSERT_EQ(host_frame_stamp_get(t0, &frame, &time_us, &a, &b, nullptr, nullptr), 1);
    EXPECT_EQ(frame, 41u);
    EXPECT_EQ(a, 1234u);
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(host_frame_stamp_get(t0 + 1, &frame, nullptr, nullptr, nullptr, nullptr, nullptr), 0);

    host_span_record(14, 1, 100, 0);
    HostSpan s;
    ASSERT_EQ(host_span_get(host_span_total() - 1, &s), 1);
    EXPECT_EQ(s.on_emu_thread, 1);
    EXPECT_EQ(s.frame, 41u);
    // This thread has never stamped a frame, so its span must not carry the mark. Joining it first
    // makes its record the newest one when it is read.
    std::thread([] { host_span_record(14, 1, 100, 1); }).join();
    ASSERT_EQ(host_span_get(host_span_total() - 1, &s), 1);
    EXPECT_EQ(s.on_emu_thread, 0);
}

// ---- guest cycle profile and CPU registration ----

TEST(GuestCycleProfileTest, RegistrationInstallsTheSamplerWithItsPeriod) {
    fake_reset();
    CPUState cpu = fake_cpu(0x801FFF00, 0x80015555);
    // The switch has to be set before the CPU is registered, because registration installs the
    // sampler and reads the period then. 0x100 is taken as hexadecimal, giving 256.
    psx_switch_set(PSX_SW_GCP_PERIOD, "0x100");
    debug_server_set_cpu(&cpu);
    EXPECT_EQ(debug_cpu_ptr, &cpu);
    EXPECT_EQ(debug_guest_ra(), 0x80015555u);
    EXPECT_EQ(debug_guest_sp(), 0x801FFF00u);
    EXPECT_EQ(g_fake.sampler_period, 256u);
    EXPECT_EQ(guest_cycle_profile_period(), 256u);
    ASSERT_NE(g_fake.sampler, nullptr);
    psx_switch_set(PSX_SW_GCP_PERIOD, "");
    EXPECT_EQ(guest_cycle_profile_install(), 4096u);
    // With the switch unset the period falls back to 4096, and the install call returns the period
    // it chose.
    psx_switch_set(PSX_SW_GCP_PERIOD, nullptr);
    EXPECT_EQ(guest_cycle_profile_install(), 4096u);

    // the clock calls the hook; the sample takes the guest's position
    g_fake.last_block = 0x80010040;
    // Each source gets a value of its own, so a swapped field would be noticed: fn comes from
    // last_fn, disp from current_func, native from overlay_native, and ra from the registered CPU.
    g_fake.last_fn = 0x80010000;
    g_fake.current_func = 0x80020000;
    g_fake.overlay_native = 0x80100000;
    g_fake.phase = 3;
    g_fake.in_exception = 1;
    s_frame_count = 6;
    const uint64_t t0 = guest_cycle_profile_total();
    // The hook is called directly, as the clock would call it, with the cycle first and the weight
    // second.
    g_fake.sampler(123456, 2, 123000);
    GuestCycleSample smp;
    ASSERT_EQ(guest_cycle_profile_get(t0, &smp), 1);
    EXPECT_EQ(smp.cycle, 123456u);
    EXPECT_EQ(smp.weight, 2u);
    EXPECT_EQ(smp.frame, 6u);
    EXPECT_EQ(smp.block, 0x80010040u);
    EXPECT_EQ(smp.fn, 0x80010000u);
    EXPECT_EQ(smp.ra, 0x80015555u);
    EXPECT_EQ(smp.native, 0x80100000u);
    EXPECT_EQ(smp.disp, 0x80020000u);
    EXPECT_EQ(smp.phase, 3);
    EXPECT_EQ(smp.flags, 1);
    uint32_t fn = 0;
    int skip = 0;
    // The function comes back together with a skip mark, which is set for this sample taken in
    // phase 3 with in_exception on.
    ASSERT_EQ(gcp_sample_fn(t0, &fn, &skip), 1);
    EXPECT_EQ(fn, 0x80010000u);
    EXPECT_EQ(skip, 1);
    EXPECT_EQ(guest_cycle_profile_get(t0 + 1, &smp), 0);
    // The registered CPU is a local variable, so it must be unregistered before the test returns.
    // Without a CPU the return address reads as 0.
    debug_server_set_cpu(nullptr);
    EXPECT_EQ(debug_guest_ra(), 0u);
    // The frame counter is a global that other tests read as well, so it goes back to 0.
    s_frame_count = 0;
}

TEST(GuestCycleProfileTest, WindowAndCsv) {
    fake_reset();
    // Ten samples more than the ring holds, so the first ones of this loop are overwritten too.
    for (uint32_t i = 0; i < GUEST_CYCLE_PROFILE_SIZE + 10; ++i) {
        s_frame_count = i / 1000;
        // Weights alternate between 1 and 2 and each frame number covers 1000 samples. Samples
        // 100000 to 100999 carry frame 100 and weigh 500 x 1 + 500 x 2 = 1500.
        gcp_record(i, 1 + (i & 1));
    }
    const uint64_t total = guest_cycle_profile_total();
    EXPECT_EQ(guest_cycle_profile_oldest(), total - GUEST_CYCLE_PROFILE_SIZE);
    GuestCycleSample smp;
    EXPECT_EQ(guest_cycle_profile_get(total - GUEST_CYCLE_PROFILE_SIZE - 1, &smp), 0);
    ASSERT_EQ(guest_cycle_profile_get(total - GUEST_CYCLE_PROFILE_SIZE, &smp), 1);

    psxtest::TempDir dir;
    const std::string path = dir.str("gcp.csv");
    uint64_t count = 99, weight = 99;
    // A range whose last frame is before its first selects nothing. The call still succeeds and
    // writes the header line, and count is set from 99 to 0 rather than left alone.
    ASSERT_EQ(guest_cycle_profile_write_csv(path.c_str(), 5, 4, &count, &weight), 1);
    EXPECT_EQ(count, 0u);
    std::ifstream f(path);
    std::string line;
    std::getline(f, line);
    EXPECT_EQ(line, "seq,cycle,frame,weight,phase,flags,block,fn,ra,native,disp");
    EXPECT_FALSE(std::getline(f, line));

    // Both ends of the frame range are inclusive, so 100 to 100 selects one whole frame.
    ASSERT_EQ(guest_cycle_profile_write_csv(path.c_str(), 100, 100, &count, &weight), 1);
    EXPECT_EQ(count, 1000u);
    EXPECT_EQ(weight, 1500u);
    // A file that cannot be created is reported as 0, which differs from the 1 returned for an
    // empty selection.
    EXPECT_EQ(guest_cycle_profile_write_csv("/nonexistent-dir/x.csv", 0, 1, &count, &weight), 0);
    s_frame_count = 0;
}

// ---- host PC sampler and starvation ring: interfaces only ----

TEST(InterfaceOnlyRecordersTest, ReportNothing) {
    // Starting the sampler is accepted, yet it goes on reporting itself as unsupported and holds
    // no samples.
    host_sampler_start();
    HostPcSample hs;
    EXPECT_EQ(host_sampler_get(0, &hs), 0);
    EXPECT_EQ(host_sampler_supported(), 0);
    EXPECT_EQ(host_sampler_seq(), 0u);
    // The record call takes its seventeen values and leaves the total at 0.
    starvation_ring_record(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17);
    EXPECT_EQ(starvation_ring_total(), 0u);
    StarvationRecord sr;
    EXPECT_EQ(starvation_ring_get(0, &sr), 0);
}

// ---- latency ring ----

TEST(LatencyRingTest, MarksLandInTheNewestFrame) {
    latency_ring_mark(2); // before any frame: nothing
    char buf[4096];
    int len = latency_ring_summary_json(buf, sizeof buf, 0);
    std::string s(buf, static_cast<size_t>(len));
    // This is the state before any setting is made, so nothing earlier in the process may have
    // begun a frame or named a backend.
    EXPECT_EQ(s.rfind("{\"backend\":\"?\",\"present_mode\":1,\"frames\":0,", 0), 0u) << s;
    EXPECT_NE(s.find("\"swap_block\":{\"mean_us\":0.0,\"min_us\":0.0,\"max_us\":0.0,\"p50_us\":0.0,\"p95_us\":0.0,\"n\":0}"),
              std::string::npos)
        << s;
    len = latency_ring_dump_json(buf, sizeof buf, 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), "[]");

    // The name reads back as opengl-threaded, its first 15 characters.
    latency_ring_set_backend("opengl-threaded-present");
    latency_ring_set_present_mode(2);
    for (int f = 0; f < 3; ++f) {
        latency_ring_frame_begin();
        latency_ring_mark(1);
        // Frame 1 leaves out point 2. That gives two swap blocks for three frames, while the
        // intervals that do not need this point still count three.
        if (f != 1) latency_ring_mark(2);
        latency_ring_mark(3);
        latency_ring_mark(4); // not a point
    }
    len = latency_ring_summary_json(buf, sizeof buf, 0);
    s.assign(buf, static_cast<size_t>(len));
    EXPECT_EQ(s.rfind("{\"backend\":\"opengl-threaded\",\"present_mode\":2,\"frames\":3,", 0), 0u) << s;
    EXPECT_NE(s.find("\"frame_period\":{"), std::string::npos);
    EXPECT_NE(s.find(",\"n\":2}"), std::string::npos) << s;  // two periods, two swap blocks
    EXPECT_NE(s.find(",\"n\":3}"), std::string::npos) << s;  // three input-to-swap, input-to-paced
    EXPECT_EQ(s.back(), '}');
    len = latency_ring_dump_json(buf, sizeof buf, 0);
    s.assign(buf, static_cast<size_t>(len));
    EXPECT_EQ(s.rfind("[{\"f\":0,\"input\":0.0,", 0), 0u) << s;
    EXPECT_NE(s.find("{\"f\":1,"), std::string::npos);
    // A missing mark prints as -1.0, so it cannot be confused with a real time of 0.0 such as the
    // input of frame 0.
    EXPECT_NE(s.find("\"swap_begin\":-1.0"), std::string::npos); // frame 1 had no swap-begin mark
    EXPECT_EQ(s.back(), ']');
}

// ---- video telemetry ----

TEST(VideoTelemetryTest, CadenceWindowHitchesAndReset) {
    PsxVideoCadence c;
    psx_video_telemetry_cadence(0, 1, &c); // fresh start
    uint64_t t = 1000000;
    psx_video_telemetry_present_at(1, t); // restarts after the reset, no interval
    // Eleven presents 16 ms apart make ten intervals, since the first one only sets the starting
    // point.
    for (int i = 0; i < 10; ++i) psx_video_telemetry_present_at(1, t += 16000);
    // A window of 100 ms takes in six intervals, 6 x 16 = 96 ms; a seventh would reach 112 ms.
    psx_video_telemetry_cadence(100, 0, &c);
    EXPECT_EQ(c.valid, 1);
    EXPECT_EQ(c.swaps, 6u);
    EXPECT_EQ(c.p50_us, 16000u);
    EXPECT_EQ(c.hitches, 0u);
    // A window of 0 means everything held: 10 x 16 ms = 160 ms, or 62.5 presents a second.
    psx_video_telemetry_cadence(0, 0, &c);
    EXPECT_EQ(c.swaps, 10u);
    EXPECT_NEAR(c.fps, 62.5, 0.01);
    EXPECT_NEAR(c.span_ms, 160.0, 0.01);

    PsxVideoTelemetrySnapshot snap;
    psx_video_telemetry_snapshot(&snap);
    const uint64_t errors = snap.errors, presents = snap.presents;
    psx_video_telemetry_present_at(0, t + 5); // failure: counted, no interval
    psx_video_telemetry_snapshot(&snap);
    EXPECT_EQ(snap.errors, errors + 1);
    EXPECT_EQ(snap.presents, presents);
    // The interval is counted from the last successful present. It is 40000 us, not the 39995 us
    // since the failure, and it is the one hitch among intervals of 16 ms.
    psx_video_telemetry_present_at(1, t += 40000);
    psx_video_telemetry_cadence(0, 1, &c); // answers, then restarts the ring
    EXPECT_EQ(c.swaps, 11u);
    EXPECT_EQ(c.hitches, 1u);
    EXPECT_EQ(c.max_us, 40000u);
    psx_video_telemetry_cadence(0, 0, &c);
    // valid remains 1 with no intervals held, so a caller has to look at swaps before using the
    // averages.
    EXPECT_EQ(c.valid, 1);
    EXPECT_EQ(c.swaps, 0u);
    psx_video_telemetry_present_at(1, t += 16000); // no interval: the ring restarts here
    psx_video_telemetry_present_at(1, t += 17000);
    psx_video_telemetry_cadence(0, 0, &c);
    EXPECT_EQ(c.swaps, 1u);
    EXPECT_EQ(c.mean_us, 17000u);

    char json[512];
    const int len = psx_video_telemetry_cadence_json(0, 0, json, sizeof json);
    // The text begins with its first key and no opening brace, so it is a fragment to be placed
    // inside an object.
    EXPECT_EQ(std::string(json, static_cast<size_t>(len)).rfind("\"valid\":true,\"measurement\":\"host_api_completion\",\"swaps\":1,", 0),
              0u);

    // The eight numbers are kept in argument order, so index 2 is the third argument and index 7
    // the last.
    psx_video_telemetry_compose(2, 3, 320, 240, 1280, 960, 1280, 960);
    // A negative result means that the outcome is unknown, and the snapshot then says that no
    // status is available.
    psx_video_telemetry_present_at(-1, t += 16000);
    psx_video_telemetry_snapshot(&snap);
    EXPECT_EQ(snap.status_available, 0);
    ASSERT_EQ(snap.have_compose, 1);
    EXPECT_EQ(snap.compose[2], 320);
    EXPECT_EQ(snap.compose[7], 960);
}

// One thread presents at a constant 16000 us while another asks for the statistics. Any other
// median, maximum or mean would come from an interval read while it was being written.
TEST(VideoTelemetryTest, ReaderOnAnotherThreadSeesWholeIntervals) {
    PsxVideoCadence c;
    psx_video_telemetry_cadence(0, 1, &c);
    std::atomic<bool> done{false};
    std::thread presenter([&] {
        uint64_t t = 50000000;
        for (int i = 0; i < 200000; ++i) psx_video_telemetry_present_at(1, t += 16000);
        done = true;
    });
    uint64_t valid = 0, bad = 0;
    while (!done.load()) {
        psx_video_telemetry_cadence(0, 0, &c);
        // An answer may be marked invalid while the presenter is writing, and the ring may still
        // be empty. Neither counts as an error.
        if (!c.valid || c.swaps == 0) continue;
        ++valid;
        if (c.p50_us != 16000 || c.max_us != 16000 || c.mean_us != 16000) ++bad;
    }
    presenter.join();
    EXPECT_EQ(bad, 0u);
    psx_video_telemetry_cadence(0, 0, &c);
    // 200000 presents produce 199999 intervals, of which the ring keeps the newest 4096.
    EXPECT_EQ(c.swaps, 4096u);
    EXPECT_EQ(c.max_us, 16000u);
}

// ---- render frame trace ----

uint64_t s_clock_ms = 0;
// Stands in for the real clock, so that open times and ages are exact numbers set by the test.
uint64_t test_clock() { return s_clock_ms; }

TEST(FrameTraceTest, CapacityFromEnvironment) {
    psx_switch_set(PSX_SW_FRAME_TRACE, nullptr);
    psx_switch_set(PSX_SW_FRAME_TRACE_CAP, "40");
    psx_frame_trace_configure_from_env();
    // A capacity of 40 is refused in favour of 2048 and not rounded up to 64.
    EXPECT_EQ(psx_frame_trace_capacity(), 2048u);
    EXPECT_EQ(psx_frame_trace_enabled(), 0);
    EXPECT_EQ(psx_frame_trace_open(), 0);
    psx_switch_set(PSX_SW_FRAME_TRACE_CAP, "100");
    psx_frame_trace_configure_from_env();
    // 100 is raised to the next power of two, 128.
    EXPECT_EQ(psx_frame_trace_capacity(), 128u);
    psx_switch_set(PSX_SW_FRAME_TRACE_CAP, "10000");
    psx_frame_trace_configure_from_env();
    // Requests above the maximum are held to 4096.
    EXPECT_EQ(psx_frame_trace_capacity(), 4096u);
    psx_switch_set(PSX_SW_FRAME_TRACE_CAP, "0x800");
    psx_switch_set(PSX_SW_FRAME_TRACE, "1");
    psx_frame_trace_configure_from_env();
    EXPECT_EQ(psx_frame_trace_capacity(), 2048u);
    EXPECT_EQ(psx_frame_trace_enabled(), 1);
    // The switches are cleared without configuring again, so the trace keeps its capacity of 2048.
    // The next test counts on that number.
    psx_switch_set(PSX_SW_FRAME_TRACE_CAP, nullptr);
    psx_switch_set(PSX_SW_FRAME_TRACE, nullptr);
}

TEST(FrameTraceTest, CommitAccountsMissingStaleAndDropped) {
    psx_frame_trace_set_enabled(1);
    psx_frame_trace_reset();
    psx_frame_trace_set_clock(test_clock);

    s_clock_ms = 1000;
    ASSERT_EQ(psx_frame_trace_open(), 1);
    EXPECT_EQ(psx_frame_trace_open(), 0); // one open record at a time
    psx_frame_trace_add(0, 0xFFFFFFF0u);
    // The sum would wrap to 0xF0. Stage times stop at 0xFFFFFFFF instead.
    psx_frame_trace_add(0, 0x100);
    psx_frame_trace_add(29, 5); // no such stage
    psx_frame_trace_draw(1, 300, 120);
    // An eye number below zero is stored as -1, whatever its value.
    psx_frame_trace_result(1, 77, -5, nullptr);
    psx_frame_trace_commit();

    s_clock_ms = 900; // the clock went back: open times never do
    psx_frame_trace_open();
    psx_frame_trace_commit(); // no stage time and no shed

    // 250 ms after the highest clock value so far, 1000, which gives the third record its pair
    // age.
    s_clock_ms = 1250;
    psx_frame_trace_open();
    psx_frame_trace_add(3, 10);
    // The reason is longer than its field and is cut to 23 characters.
    psx_frame_trace_result(0, 78, 1, "eye render failed because the pass was refused");
    psx_frame_trace_commit();

    FrameTraceRecord r[3];
    ASSERT_EQ(psx_frame_trace_read(r, 3), 3u);
    EXPECT_EQ(r[0].seq, 1u);
    EXPECT_EQ(r[0].stages_us[0], 0xFFFFFFFFu);
    EXPECT_EQ(r[0].flags, 1u);
    EXPECT_EQ(r[0].source, 1);
    EXPECT_EQ(r[0].eye_failed, -1);
    EXPECT_EQ(r[0].prims_r, 300u);
    EXPECT_EQ(r[0].prims, 300u);
    EXPECT_EQ(r[1].open_ms, 1000u);
    EXPECT_EQ(r[1].flags & 128u, 128u);
    EXPECT_EQ(r[2].pair_age_ms, 250u);
    EXPECT_EQ(r[2].flags, 2u | 8u);
    EXPECT_EQ(std::string(r[2].failure).size(), 23u);
    // Only the second record counts as missing; the first and third have stage times.
    EXPECT_EQ(psx_frame_trace_missing(), 1u);
    char names[64];
    EXPECT_STREQ(psx_frame_trace_flag_names(r[2].flags | 128u, names, sizeof names), "stale|failed|no_telemetry");
    // Ten bytes hold "published" and its terminator. The second name does not fit and is left out
    // whole.
    EXPECT_STREQ(psx_frame_trace_flag_names(1u | 2u, names, 10), "published");
    EXPECT_STREQ(psx_frame_trace_stage_name(28), "game_select");
    EXPECT_STREQ(psx_frame_trace_stage_name(29), "?");

    psx_frame_trace_reset();
    for (int i = 0; i < 3000; ++i) {
        psx_frame_trace_open();
        psx_frame_trace_attempt(i, 1, 2); // shed frames are not missing
        psx_frame_trace_commit();
    }
    EXPECT_EQ(psx_frame_trace_committed(), 3000u);
    // 3000 commits into 2048 slots overwrite 952 records. Numbering starts at 1 after a reset, so
    // the oldest one left is 953.
    EXPECT_EQ(psx_frame_trace_dropped(), 952u);
    EXPECT_EQ(psx_frame_trace_missing(), 0u);
    // Static, because an array of this many records is large for the stack.
    static FrameTraceRecord all[FRAME_TRACE_MAX];
    ASSERT_EQ(psx_frame_trace_read(all, FRAME_TRACE_MAX), 2048u);
    EXPECT_EQ(all[0].seq, 953u);
    EXPECT_EQ(all[2047].seq, 3000u);
    EXPECT_EQ(all[0].flags, 4u);
    psx_frame_trace_set_enabled(0);
    // Null takes the test clock out again, so later users of the trace do not read s_clock_ms.
    psx_frame_trace_set_clock(nullptr);
}

}  // namespace
