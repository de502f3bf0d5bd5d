// Set-up jobs on the worker thread with host callbacks of the test's own:
// progress and the spinner, one job at a time, a generate that chains the
// rebuild and relaunches, failures and their texts, and waiting for a
// worker when the launcher closes. Built from the units' sources alone so
// that a ThreadSanitizer build of it stays small.
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "launcher/launcher_bios.h"
#include "launcher/launcher_jobs.h"
#include "launcher/launcher_values.h"
#include "launcher_scratch.h"

namespace {

// The worker thread and the test thread share these values, so they are atomic. An operation that
// waits on g_release stays busy until the test lets it go.
std::atomic<bool> g_release{false};
std::atomic<int> g_calls{0};
std::atomic<bool> g_returned{false};
// This is a plain pointer, so it may be changed only while no worker is running; the tests set it
// before they start a job.
const char* g_output = "out.cue";

void wait_for_release()
{
    while (!g_release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Reports nothing until released, then answers with g_output.
int generate(const char*, char* out, int out_size, char*, int, DeduzoLauncherCProgressFn, void*)
{
    ++g_calls;
    wait_for_release();
    snprintf(out, size_t(out_size), "%s", g_output);
    // Set after the output is written, so a test that sees it knows the operation has done its
    // work.
    g_returned = true;
    return 1;
}

// It does not wait for the release. The output is the input with .exe added, so the result shows
// which path the job was given.
int rebuild(const char* in, char* out, int out_size, char*, int, DeduzoLauncherCProgressFn, void*)
{
    ++g_calls;
    snprintf(out, size_t(out_size), "%s.exe", in);
    return 1;
}

// Reports a stage without a fraction, then a fraction, then ends.
std::atomic<int> g_stage{0};
// g_stage passes control back and forth: the worker sets 1 after its first report, the test
// answers 2, and the worker sets 3 after the second. The test can thus look at the model between
// two reports without guessing at timing.
int staged(const char*, char* out, int out_size, char*, int, DeduzoLauncherCProgressFn progress, void* job)
{
    progress(job, -1.0f, "Scanning tracks");
    g_stage = 1;
    while (g_stage.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    progress(job, 0.25f, nullptr);
    g_stage = 3;
    wait_for_release();
    snprintf(out, size_t(out_size), "%s", "done.cue");
    return 1;
}

// The model learns that a job has ended through the poll, so waiting alone would not do. The limit
// of 5000 rounds, at least 1 ms each, turns a hang into a failure after some seconds.
void finish(LauncherModel* m)
{
    for (int i = 0; i < 5000 && m->job_running; ++i) {
        launcher_model_poll_prepare_disc(m);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(m->job_running, 0) << "the job never ended";
}

// disc is a file made by w, so w has to be declared first.
struct Jobs : ::testing::Test {
    lntest::WorkIn w{"ln_jobs"};
    std::unique_ptr<LauncherModel> m = lntest::disc_model();
    std::string disc = w.file("game.cue");
    // The globals outlive a test, so they are reset before any job starts.
    void SetUp() override
    {
        g_release = false;
        g_calls = 0;
        g_returned = false;
        g_output = "out.cue";
        g_stage = 0;
        m->setup_offered = 1;
        launcher_values::put(m->media_path, disc.c_str());
        m->media_loaded = 1;
    }
    void TearDown() override
    {
        // The release comes first: a worker still held by it would never end, and the wait would
        // not return. This also covers a test that stopped early on a failed check.
        g_release = true;
        launcher_jobs_wait();
    }
};

// Without progress each poll moves the spinner by 0.02, so 50 polls bring it to about 1.0 and the
// next one wraps it to a small value.
TEST_F(Jobs, SpinnerWithoutProgressAndOnlyOneJobAtATime)
{
    m->prepare_generate = generate;
    m->rebuild = rebuild;
    launcher_model_start_prepare_disc(m.get(), disc.c_str());
    ASSERT_EQ(m->job_running, 1);
    EXPECT_STREQ(m->job_status, "Preparing disc image\xE2\x80\xA6");
    // Both starts come while the first job is held, and must be dropped rather than queued; the
    // call count of 1 at the end proves it.
    launcher_model_start_rebuild(m.get());
    launcher_model_start_prepare_disc(m.get(), disc.c_str());
    for (int i = 1; i <= 50; ++i) {
        launcher_model_poll_prepare_disc(m.get());
        ASSERT_FLOAT_EQ(m->job_progress, -1.0f);
        ASSERT_NEAR(m->job_spinner, 0.02f * float(i), 1e-4f) << i;
    }
    launcher_model_poll_prepare_disc(m.get());
    EXPECT_LT(m->job_spinner, 0.05f) << "past 1.0 it wraps";
    g_release = true;
    finish(m.get());
    EXPECT_EQ(g_calls.load(), 1) << "starting while a job runs does nothing";
    EXPECT_STREQ(m->media_path, "out.cue");
    EXPECT_STREQ(m->job_status, "Disc ready.");
    EXPECT_EQ(m->sources_generated, 1);
}

TEST_F(Jobs, ProgressReachesTheModelOnlyThroughThePoll)
{
    m->prepare_generate = staged;
    launcher_model_start_prepare_disc(m.get(), disc.c_str());
    while (g_stage.load() != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    launcher_model_poll_prepare_disc(m.get());
    EXPECT_STREQ(m->job_status, "Scanning tracks");
    EXPECT_FLOAT_EQ(m->job_progress, -1.0f) << "a negative value only changes the text";
    // Lets the worker send its second report, a fraction with no text.
    g_stage = 2;
    while (g_stage.load() != 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    launcher_model_poll_prepare_disc(m.get());
    EXPECT_FLOAT_EQ(m->job_progress, 0.25f);
    EXPECT_STREQ(m->job_status, "Scanning tracks") << "no text: the status stays";
    g_release = true;
    finish(m.get());
    // The end of a job puts the progress back to -1, the value for no known fraction.
    EXPECT_FLOAT_EQ(m->job_progress, -1.0f);
}

// One start runs two operations: the generate's output out.cue becomes the rebuild's input, which
// gives out.cue.exe. The BIOS switch stays tentative in between and is settled when the rebuild
// succeeds.
TEST_F(Jobs, GenerateChainsTheRebuildWhichKeepsTheBiosAndRelaunches)
{
    m->prepare_generate = generate;
    m->rebuild = rebuild;
    m->rebuild_after_generate = 1;
    m->rebuild_exits = 1;
    m->bios_required = 1;
    m->bios_switch_tentative = 1;
    launcher_values::put(m->settings.bios_path, "new.bin");
    launcher_values::put(m->bios_previous_path, "old.bin");
    g_release = true;
    launcher_model_start_prepare_disc(m.get(), disc.c_str());
    // The loop stops at the poll that takes the generate's result. The rebuild may already have
    // finished on its thread, but job_running stays 1 until another poll, so the checks below do
    // not depend on timing.
    while (m->job_running && !(g_returned && strcmp(m->media_path, "out.cue") == 0)) {
        launcher_model_poll_prepare_disc(m.get());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(m->job_running, 1) << "the rebuild follows at once";
    EXPECT_STREQ(m->job_status, "Building game\xE2\x80\xA6");
    EXPECT_EQ(m->sources_generated, 0) << "only the rebuild's outcome counts";
    EXPECT_EQ(m->bios_switch_tentative, 1);
    finish(m.get());
    EXPECT_EQ(g_calls.load(), 2);
    EXPECT_STREQ(m->generated_path, "out.cue.exe");
    EXPECT_EQ(m->sources_generated, 1);
    EXPECT_EQ(m->bios_switch_tentative, 0);
    EXPECT_STREQ(m->settings.bios_path, "new.bin") << "the switch is kept";
    EXPECT_EQ(m->launch_action, 3);
    EXPECT_STREQ(m->job_status, "Build complete \xE2\x80\x94 restarting\xE2\x80\xA6");
    EXPECT_EQ(lntest::read("bios.cfg"), "new.bin\n");
}

TEST_F(Jobs, FailuresEndAsMessages)
{
    // answered but named no output: a failed generate
    m->prepare_generate = generate;
    // The operation still answers 1, but an empty output path counts as a failure, and the chosen
    // disc must stay as it was.
    g_output = "";
    g_release = true;
    launcher_model_start_prepare_disc(m.get(), disc.c_str());
    finish(m.get());
    EXPECT_STREQ(m->job_message, "Disc prepare failed.");
    EXPECT_STREQ(m->job_status, "");
    EXPECT_EQ(std::string(m->media_path), disc);

    m->toolchain_offered = 1;
    // With neither a zip nor the download allowed there is no source for the tools, so the start
    // ends in a message and no worker is begun.
    m->toolchain_download = 0;
    m->ensure_toolchain = [](int, const char*, char*, int, DeduzoLauncherCProgressFn, void*) { return 1; };
    launcher_model_start_ensure_toolchain(m.get());
    EXPECT_EQ(m->job_running, 0);
    EXPECT_STREQ(m->job_message, "Select a cmake-clang-v1 toolchain zip, or enable automatic download.");
    launcher_values::put(m->toolchain_zip_path, "tools.zip");
    launcher_model_start_ensure_toolchain(m.get());
    EXPECT_STREQ(m->job_title, "Installing build tools\xE2\x80\xA6");
    finish(m.get());
    EXPECT_EQ(m->toolchain_ready, 1);
    EXPECT_STREQ(m->job_title, "");

    // rebuild fits this callback's signature, but is not reached: the empty disc path is refused
    // once the question has been accepted.
    m->fmv_timing_optimize = rebuild;
    m->media_path[0] = 0;
    launcher_model_request_fmv_timing_optimize(m.get());
    launcher_model_fmv_timing_confirm_accept(m.get());
    EXPECT_EQ(m->fmv_timing_confirm_open, 0);
    EXPECT_STREQ(m->job_message, "Select a disc image before applying FMV timing.");
}

TEST_F(Jobs, ClosingWaitsForTheWorker)
{
    m->prepare_generate = generate;
    launcher_model_start_prepare_disc(m.get(), disc.c_str());
    // The wait below blocks this thread, so a second one has to release the worker. The delay
    // gives the wait time to begin while the operation is still held.
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        g_release = true;
    });
    launcher_jobs_wait();
    EXPECT_TRUE(g_returned.load()) << "the host's operation ended before the launcher did";
    // A std::thread that is destroyed without being joined ends the program.
    release.join();
    // After the wait a poll no longer takes the finished result, so the model still shows the job
    // as running and keeps its old disc path.
    launcher_model_poll_prepare_disc(m.get());
    EXPECT_EQ(m->job_running, 1) << "the result is not taken";
    EXPECT_STREQ(m->media_path, disc.c_str());
}

}  // namespace
