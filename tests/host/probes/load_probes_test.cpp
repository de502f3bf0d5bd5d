// Load probes and performance diagnostics on a scripted clock: switch
// parsing, the bench window, the frame report, the FPS readout, the stack
// profile, the load-transition ring, the post-load probe, the display
// timing members and the VR readiness receipt.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/switches.h"
#include "diagnostics/diag_hooks.h"
#include "host/frame/frame_pacing.h"
#include "host/menu/host_menu_neighbours.h"
#include "host/drive/host_drive_neighbours.h"
#include "host/frame/host_events.h"
#include "host/video/host_window.h"
#include "host/video/host_window_neighbours.h"
#include "platform/psx_sdl_video.h"
#include "host/drive/load_accel_steps.h"
#include "host/probes/load_probes.h"
#include "host/startup/session_flags.h"
#include "support/temp_dir.h"

namespace {

// At 60 frames a second one frame is 600000 / 60 = 10000 ticks, so 60 frames add up to exactly one
// second and the rates come out as 60.0 with no rounding.
constexpr uint64_t kFreq = 600000; // a whole number of ticks per frame

// The hooks below are plain function pointers without a context argument, so they all read this
// one global. A test scripts the outside world by changing its fields between frames.
struct Fake {
    uint64_t counter = 1;
    uint64_t ms = 1000;
    std::string status;
    int data_read = 0;
    HostProbeCounters probe{};
    HostVrStats vr{};
} g;

uint64_t counter() { return g.counter; }
uint64_t freq() { return kFreq; }
// Sleeping returns at once and leaves the counter alone, so scripted time moves only where a test
// moves it.
void no_sleep(uint32_t) {}
const FramePacerClock kClock = {counter, freq, no_sleep};
uint64_t ticks_ms() { return g.ms; }
// Null is stored as an empty string, because assigning a null pointer to std::string is undefined.
void set_status(const char* s) { g.status = s ? s : ""; }
int data_read() { return g.data_read; }
void probe(HostProbeCounters* out) { *out = g.probe; }
void vr(HostVrStats* out) { *out = g.vr; }

// The switches are process-wide, so the fixture clears this list before and after each test. A
// switch that a new test sets belongs here too, or its value could leak into the next test.
const char* const kSwitches[] = {"PSX_RUNTIME_PERF_DIAG", "PSX_RUNTIME_PERF_DIAG_MS", "PSX_BENCH_WINDOW",
                                 "PSX_FRAME_REPORT_MS",   "PSX_FPS_TELEMETRY",        "PSX_POST_LOAD_PROBE",
                                 "PSX_OPENXR_READY_FILE", "PSX_LOAD_SLOT"};

class LoadProbes : public ::testing::Test {
protected:
    void SetUp() override
    {
        g = Fake{};
        for (const char* s : kSwitches) psxtest::set_switch(s, nullptr);
        frame_pacer_set_clock(&kClock);
        // Each row starts as a copy of the neutral one and replaces only the entries the tests
        // script, so the remaining entries keep their neutral behaviour.
        window_ = *host_window_neighbours_neutral();
        perf_ = *host_perf_neighbours_neutral();
        window_.ticks_ms = ticks_ms;
        perf_.probe_counters = probe;
        perf_.vr_stats = vr;
        host_window_neighbours_set(&window_);
        host_perf_neighbours_set(&perf_);
        menu_ = *host_menu_neighbours_neutral();
        menu_.osd_set_status = set_status;
        host_menu_neighbours_set(&menu_);
        drive_ = *host_drive_neighbours_neutral();
        drive_.cdrom_data_read_active = data_read;
        host_drive_neighbours_set(&drive_);
        // The probes are reset once the clock and the rows are in place, so whatever they read
        // from then on comes from the script.
        load_probes_reset();
        // Frame numbers start from zero, so in a fresh test frames(n) ends on frame n. The bench
        // window and the receipt test count on this.
        s_frame_count = 0;
        g_headless = 0;
    }
    // GoogleTest also runs this after a failed ASSERT in the test body, so the clock, rows and
    // switches are put back even when a test stops early.
    void TearDown() override
    {
        for (const char* s : kSwitches) psxtest::set_switch(s, nullptr);
        load_probes_reset();
        frame_pacer_set_clock(nullptr);
        host_window_neighbours_reset();
        host_perf_neighbours_reset();
        host_menu_neighbours_reset();
        host_drive_neighbours_reset();
    }
    // n frames of 1/60 s each, as the VBlank frame runs the probes
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            // The number goes up before the tick, so the first frame the probes see is 1, not 0.
            s_frame_count++;
            g.counter += kFreq / 60;
            // 1/60 s is not a whole number of milliseconds, so the steps run 16, 16, 18. The
            // pattern restarts with each call: frames(61) adds 20 * 50 + 16 = 1016 ms.
            g.ms += 16;
            if (i % 3 == 2) g.ms += 2; // 50 ms every three frames
            perf_frame_tick(s_frame_count);
            perf_frame_end();
        }
    }

    // The rows are handed over by address, so they live in the fixture and last until TearDown has
    // reset them.
    HostWindowNeighbours window_;
    HostPerfNeighbours perf_;
    HostMenuNeighbours menu_;
    HostDriveNeighbours drive_;
};

// Numbers outside 250..600000 are moved to the nearer limit without a message, as 100 becomes 250.
// Text that is not a plain number, or is negative, gives the default of 5000 and one line on
// stderr.
TEST_F(LoadProbes, RuntimePerfIntervalSwitch)
{
    struct Case {
        const char* value;
        uint32_t interval;
        const char* err;
    } cases[] = {
        {"100", 250, ""},
        {"12x", 5000, "kelvanite: ignoring invalid PSX_RUNTIME_PERF_DIAG_MS='12x'\n"},
        {"700000", 600000, ""},
        {"-5", 5000, "kelvanite: ignoring invalid PSX_RUNTIME_PERF_DIAG_MS='-5'\n"},
        {"2000", 2000, ""},
    };
    psxtest::set_switch("PSX_RUNTIME_PERF_DIAG", "1");
    for (const Case& c : cases) {
        // Without this reset the next round would not read the switch afresh and print its line
        // again.
        load_probes_reset();
        psxtest::set_switch("PSX_RUNTIME_PERF_DIAG_MS", c.value);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // This call reads the switches and prints, so both captures have to be open before it.
        EXPECT_EQ(runtime_perf_enabled(), 1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.value;
        EXPECT_EQ(runtime_perf_interval_ms(), c.interval) << c.value;
        EXPECT_EQ(out, "kelvanite: runtime perf diagnostics enabled: interval=" + std::to_string(c.interval) + " ms\n");
    }
    load_probes_reset();
    psxtest::set_switch("PSX_RUNTIME_PERF_DIAG", "0");
    EXPECT_EQ(runtime_perf_enabled(), 0);
}

TEST_F(LoadProbes, BenchWindowPrintsOnceAtItsEnd)
{
    psxtest::set_switch("PSX_RUNTIME_PERF_DIAG", "1");
    // Among the refused forms are an end equal to the start, a start of 0, letters, a missing end
    // and a negative end.
    const char* bad[] = {"5:5", "0:10", "a:b", "5", "5:-9", ""};
    for (const char* b : bad) {
        load_probes_reset();
        psxtest::set_switch("PSX_BENCH_WINDOW", b);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        runtime_perf_enabled();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("kelvanite: ignoring invalid PSX_BENCH_WINDOW='") + b +
                      "' (expected start:end, start >= 1, end > start)\n");
        // Both values start nonzero, so reading 0 back proves that the call wrote the end. An end
        // of 0 means that no window is set.
        uint64_t s = 1, e = 1;
        runtime_perf_bench_window(&s, &e);
        EXPECT_EQ(e, 0u) << b;
    }
    load_probes_reset();
    psxtest::set_switch("PSX_BENCH_WINDOW", "100:400");
    testing::internal::CaptureStdout();
    // Frame 399 is the last one before the window's end at 400, so the announcement must be out by
    // now but the result must not.
    frames(399);
    const std::string before = testing::internal::GetCapturedStdout();
    EXPECT_NE(before.find(", bench=100:400\n"), std::string::npos) << before;
    EXPECT_EQ(before.find("[BENCH]"), std::string::npos);
    testing::internal::CaptureStdout();
    frames(200);
    const std::string out = testing::internal::GetCapturedStdout();
    // The window spans 400 - 100 = 300 frames, and 300 / 60 s is 5000 ms. Position 0 means the
    // line is the first thing printed after frame 399.
    ASSERT_EQ(out.find("[BENCH] window=100:400 frames=300 wall_ms=5000.000"), 0u) << out;
    EXPECT_EQ(out.find("[BENCH]", 1), std::string::npos) << "printed once";
}

TEST_F(LoadProbes, CadenceReportEveryInterval)
{
    psxtest::set_switch("PSX_RUNTIME_PERF_DIAG", "1");
    psxtest::set_switch("PSX_RUNTIME_PERF_DIAG_MS", "1000");
    testing::internal::CaptureStdout();
    // 100 frames take 33 * 50 + 16 = 1666 ms: enough for one 1000 ms interval but not for two,
    // hence the single line expected below.
    frames(100);
    const std::string out = testing::internal::GetCapturedStdout();
    size_t lines = 0;
    for (size_t p = out.find("kelvanite: runtime cadence: guest="); p != std::string::npos;
         p = out.find("kelvanite: runtime cadence: guest=", p + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << out;
    EXPECT_NE(out.find("guest=60.00 Hz"), std::string::npos) << out;
}

TEST_F(LoadProbes, FrameReport)
{
    psxtest::set_switch("PSX_FRAME_REPORT_MS", "1000");
    testing::internal::CaptureStdout();
    // From frame 1 to frame 61 there are 60 steps, which is exactly one second. With 60 frames the
    // last step of the interval would be missing.
    frames(61);
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 can match only at the very start, so comparing its result with 0 is a
    // "starts with" test. The other tests use it in the same way.
    EXPECT_EQ(out.rfind("kelvanite: frame report every 1000 ms\n", 0), 0u) << out;
    EXPECT_NE(out.find("kelvanite: frames=61 elapsed_ms=1"), std::string::npos) << out;
    EXPECT_NE(out.find(" fps=60.0 "), std::string::npos) << out;
    EXPECT_NE(out.find("emu_busy=100.0% render_busy=0.0% dynres=0"), std::string::npos) << out;

    load_probes_reset();
    psxtest::set_switch("PSX_FRAME_REPORT_MS", "-3");
    testing::internal::CaptureStdout();
    // The whole output must be empty, so a negative interval may not print the opening
    // announcement either.
    frames(200);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a negative interval is off";
}

TEST_F(LoadProbes, FpsReadoutInTitleAndStatus)
{
    // The dummy driver needs no display. The last argument of 0 keeps a driver already chosen in
    // the environment, and the call has to precede the video start, which reads the variable.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    char err_text[256];
    ASSERT_EQ(psx_sdl_video_init(err_text, sizeof err_text), 1) << err_text;
    PsxSdlWindow* w = psx_sdl_create_window("Kelvanite", 320, 240, PSX_WINDOW_HIDDEN);
    ASSERT_NE(w, nullptr);
    host_window_set(w);
    psxtest::set_switch("PSX_FPS_TELEMETRY", "1");
    testing::internal::CaptureStderr();
    frames(61);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[FPS] game: 60.0 fps (1.00x) | frames: 61\n");
    const std::string title = psx_sdl_get_window_title(w);
    // The comparison stops before the present figure, so only the game half of the title is
    // pinned.
    EXPECT_EQ(title.rfind("Kelvanite  [Game 60 fps 1.00x] [Present ", 0), 0u) << title;
    EXPECT_EQ(g.status, "Game 60 FPS  1.00x");
    testing::internal::CaptureStderr();
    // 30 more frames are half a second, too short for the next line.
    frames(30);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "one line a second";
    fps_readout_toggle();
    EXPECT_STREQ(psx_sdl_get_window_title(w), "Kelvanite") << "switching it off gives the title back";
    EXPECT_EQ(g.status, "");
    // The host lets go of the window before it is destroyed, so it is never left holding a dead
    // pointer.
    host_window_set(nullptr);
    psx_sdl_destroy_window(w);
    psx_sdl_video_quit();
}

TEST_F(LoadProbes, StackProfileKeepsTheNewest512)
{
    // This takes 601 samples, 0 to 600. With room for 512 the oldest one kept is number 601 - 512
    // = 89, and the newest is 600 * 128 = 76800.
    for (uint32_t i = 0; i <= 600; ++i) stack_profile_sample(i * 128);
    std::vector<char> buf(24576);
    const size_t n = stack_profile_json(buf.data(), buf.size());
    const std::string json(buf.data(), n);
    EXPECT_NE(json.find("\"stride\":128,\"count\":512,\"samples\":[{\"f\":" + std::to_string(89 * 128) + ","),
              std::string::npos)
        << json.substr(0, 120);
    EXPECT_NE(json.find("{\"f\":76800,"), std::string::npos) << "the newest sample is last";
    EXPECT_EQ(json.substr(json.size() - 2), "]}");

    // 200 bytes cannot hold 512 samples, so the list has to be cut short and still end as closed
    // JSON.
    char small[200];
    const size_t m = stack_profile_json(small, sizeof small);
    // The string is built from a bare pointer and so runs to the terminator, which checks that a
    // null byte follows directly after the returned length.
    EXPECT_EQ(std::string(small + m - 2), "]}") << "the closing brackets always fit";
}

TEST_F(LoadProbes, LoadTransitionsBySequence)
{
    // The fixture does not reset the load steps, so this test does so itself, before and after.
    load_accel_steps_reset();
    for (int i = 0; i < 600; ++i) {
        // The flag flips on each step, so each step after the first is a change to be recorded.
        g.data_read = i & 1;
        load_accel_frame_step();
    }
    const uint64_t total = load_transition_total();
    // At least 513 entries are needed for one to have been overwritten. It also keeps total - 513
    // from wrapping below zero.
    ASSERT_GE(total, 513u);
    LoadTransition t{};
    // Sequence numbers count from 0, so the newest entry is total - 1 and the oldest still held is
    // total - 512. One step beyond either end returns 0.
    EXPECT_EQ(load_transition_at(total - 513, &t), 0);
    EXPECT_EQ(load_transition_at(total - 512, &t), 1);
    EXPECT_EQ(load_transition_at(total, &t), 0);
    EXPECT_EQ(load_transition_at(total - 1, &t), 1);
    EXPECT_EQ(t.data_read, uint8_t(599 & 1));
    load_accel_steps_reset();
}

TEST_F(LoadProbes, PostLoadProbeTraces300Vblanks)
{
    psxtest::set_switch("PSX_POST_LOAD_PROBE", "1");
    testing::internal::CaptureStderr();
    post_load_probe_arm();
    int probes = 0;
    // Ten more VBlanks than the probe traces, to show that it stops by itself at 300.
    for (int i = 0; i < 310; ++i) {
        // GP0 stalls for VBlanks 40..49
        if (i < 40 || i >= 50) g.probe.gp0_commands += 10;
        g.probe.irq_pc = 0x80012340u;
        g.probe.func = 0x80011000u;
        // The remainder is read before the VBlank uses one up, so the last traced VBlank is
        // counted too.
        if (post_load_probe_remaining() > 0) ++probes;
        post_load_probe_on_vblank(0, 1);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(probes, 300);
    EXPECT_EQ(err.rfind("savestate: post_load_probe armed (300 vblanks; PSX_POST_LOAD_PROBE=1; live_pc/ci/adv diag "
                        "on)\n",
                        0),
              0u);
    // Probes are numbered from 1, so i = 50, the first VBlank on which the GP0 count moves again,
    // is #51. The ten stalled ones are #41 to #50.
    EXPECT_NE(err.find("post_load_probe STALL_END at #51 after 10 vblanks (irq_pc=0x80012340"), std::string::npos);
    // The two bytes are the multiplication sign in UTF-8. The literal is split after them because
    // a hex escape would otherwise swallow the digits 10 that follow.
    EXPECT_NE(err.find("post_load_probe stall_pcs (end): 0x80012340\xC3\x97" "10 0x80011000\xC3\x97" "10\n"),
              std::string::npos);
    EXPECT_NE(err.find("post_load_probe #300: "), std::string::npos) << "the last probe prints";
    EXPECT_EQ(err.find("post_load_probe #301"), std::string::npos);
    // 290 of the 300 traced VBlanks add 10 commands each, which makes 2900. The ten VBlanks after
    // the end are not counted.
    EXPECT_NE(err.find("post_load_probe DONE: n=300 swap_tot=0 skip_tot=0 dirty_tot=0 gp0_tot=2900\n"),
              std::string::npos);

    load_probes_reset();
    psxtest::set_switch("PSX_POST_LOAD_PROBE", "0");
    testing::internal::CaptureStderr();
    post_load_probe_arm();
    EXPECT_EQ(post_load_probe_remaining(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(LoadProbes, DisplayTimingMembers)
{
    char buf[2048];
    const size_t n = psx_display_timing_json(buf, sizeof buf);
    const std::string s(buf, n);
    // The text starts with a member name, not a brace: these are bare members for a caller to
    // place inside its own object.
    EXPECT_EQ(s.rfind("\"pal\":0,\"guest_hz\":59.940000,\"pacer_hz\":59.940", 0), 0u) << s;
    EXPECT_NE(s.find("\"fast_forward_toggle_mode\":0,\"swaps\":{}"), std::string::npos) << s;
    EXPECT_EQ(s.back(), '}');
}

TEST_F(LoadProbes, VrReceiptIsWrittenOnceAndNeverOverAFile)
{
    psxtest::TempDir dir("vrready");
    const std::string existing = dir.str("existing.json");
    {
        std::ofstream f(existing);
        f << "keep me";
    }
    psxtest::set_switch("PSX_OPENXR_READY_FILE", existing.c_str());
    // The figures report a session, so the file already at the path is what stops the receipt.
    g.vr = HostVrStats{1, 1, 1, 1, 1, 10, 0, 0};
    testing::internal::CaptureStderr();
    // Three frames but one message: the refusal is not repeated on each frame.
    frames(3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kelvanite: refusing existing OpenXR readiness path '" + existing + "'\n");
    std::ifstream kept(existing);
    std::stringstream text;
    text << kept.rdbuf();
    EXPECT_EQ(text.str(), "keep me");

    load_probes_reset();
    const std::string fresh = dir.str("ready.json");
    psxtest::set_switch("PSX_OPENXR_READY_FILE", fresh.c_str());
    g.vr = HostVrStats{};
    frames(5);
    EXPECT_FALSE(std::filesystem::exists(fresh)) << "no VR session: no receipt";
    g.vr = HostVrStats{3, 7, 3, 1, 1, 12, 0, 0};
    frames(5);
    std::ifstream f(fresh);
    std::stringstream got;
    got << f.rdbuf();
    // The frame count runs on through load_probes_reset: 3 frames, then 5 without a session, so
    // the first frame with one is 9. The four frames after it leave the receipt as it was.
    EXPECT_EQ(got.str().rfind("{\"schema\":2,\"ready\":1,\"error\":\"\",\"frame\":9,\"openxr\":{\"session_generation\":3,",
                              0),
              0u)
        << got.str();
    // The expected tail is 17 characters long, newline included, so the receipt must be complete
    // and end there.
    EXPECT_EQ(got.str().substr(got.str().size() - 17), ",\"savestate\":{}}\n");
}

} // namespace
