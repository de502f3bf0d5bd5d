// BIOS choice: the verdict, the choose / confirm / tentative / undo flow
// (a failing preparation job brings back the BIOS from before the first
// tentative switch) and the play and set-up gates.
#include <gtest/gtest.h>

#include <string.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "launcher/launcher_bios.h"
#include "launcher/launcher_jobs.h"
#include "launcher/launcher_media.h"
#include "launcher/launcher_values.h"
#include "launcher_scratch.h"

namespace {

// Counts calls to verify_bios. Tests set it to 0 just before a request, so a count of 0 afterwards
// means the request ended without checking any file.
int g_calls;
// "prep" in the name: needs preparing; "bad": unusable; "fail": no answer
int verify_bios(const char* path, DeduzoLauncherCBiosVerify* out)
{
    ++g_calls;
    EXPECT_EQ(out->usable, 0) << "handed over zeroed";
    // Returning 0 leaves out zeroed, which is a different case from "bad": there the call succeeds
    // with a verdict of not usable and not preparable.
    if (strstr(path, "fail")) return 0;
    out->usable = !strstr(path, "bad") && !strstr(path, "prep");
    out->needs_prepare = strstr(path, "prep") != nullptr;
    return 1;
}

// Fails with an empty message, so the launcher has to supply its own text, "BIOS prepare failed."
int prepare_fails(const char*, char* message, int size, DeduzoLauncherCProgressFn, void*)
{
    snprintf(message, size_t(size), "%s", "");
    return 0;
}

// Writes the path straight into the settings, bypassing the request flow and bios.cfg. The verify
// hook and the path must be in place before the refresh, which works out the verdict from them.
std::unique_ptr<LauncherModel> bios_model(const char* path)
{
    auto m = lntest::disc_model();
    m->bios_required = 1;
    m->bios_verify = verify_bios;
    launcher_values::put(m->settings.bios_path, path);
    launcher_model_refresh_bios_status(m.get());
    return m;
}

// The job ends for the model only through polling, so this loop must keep calling the poll
// function. 2000 rounds with a 1 ms sleep give it at least two seconds. A failed ASSERT leaves
// only this helper; the calling test goes on.
void finish_job(LauncherModel* m)
{
    for (int i = 0; i < 2000 && m->job_running; ++i) {
        launcher_model_poll_prepare_disc(m);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(m->job_running, 0) << "the job never ended";
}

// Walks one model through the outcomes of a request: a usable file is adopted at once, a file
// judged unusable is refused, and a file without a verdict waits for confirmation. Each step
// relies on RETAIL.BIN still being in force from the one before.
TEST(BiosChoice, RequestsAdoptConfirmOrRefuse)
{
    lntest::WorkIn w("ln_bios");
    auto m = bios_model("retail.bin");
    EXPECT_EQ(m->bios_usable, 1);

    g_calls = 0;
    launcher_model_request_bios_path(m.get(), "retail.bin");
    EXPECT_EQ(g_calls, 0) << "the same path: nothing happens";
    launcher_model_request_bios_path(m.get(), "RETAIL.BIN");
    EXPECT_EQ(g_calls, 2) << "another letter case is another file here";
    EXPECT_STREQ(m->settings.bios_path, "RETAIL.BIN");
    EXPECT_EQ(lntest::read("bios.cfg"), "RETAIL.BIN\n") << "an adopted BIOS is remembered";

    launcher_model_request_bios_path(m.get(), "bad.bin");
    EXPECT_EQ(m->bios_rejected, 1);
    EXPECT_STREQ(m->bios_message, "That file is not a usable BIOS.");
    EXPECT_STREQ(m->settings.bios_path, "RETAIL.BIN") << "a refused image leaves the BIOS in force";

    launcher_model_request_bios_path(m.get(), "fail.bin");
    EXPECT_EQ(m->bios_switch_confirm, 1) << "no answer: a pending switch";
    EXPECT_STREQ(m->bios_message, "BIOS verification failed.");
    EXPECT_STREQ(m->bios_pending_path, "fail.bin");
    EXPECT_STREQ(m->settings.bios_path, "RETAIL.BIN");

    // accepting in a build without set-up jobs cannot make it usable
    launcher_model_bios_confirm_accept(m.get());
    EXPECT_EQ(m->bios_switch_confirm, 0);
    EXPECT_STREQ(m->settings.bios_path, "RETAIL.BIN");
    EXPECT_EQ(m->bios_switch_tentative, 0);

    // A null path and an empty one both mean OpenBIOS. Choosing it removes bios.cfg instead of
    // writing an empty line, and asking for it again is a same-path request that verifies nothing.
    launcher_model_request_bios_path(m.get(), nullptr);
    EXPECT_STREQ(m->settings.bios_path, "") << "OpenBIOS is adopted without asking";
    EXPECT_FALSE(std::filesystem::exists("bios.cfg"));
    g_calls = 0;
    launcher_model_request_bios_path(m.get(), "");
    EXPECT_EQ(g_calls, 0);
}

TEST(BiosChoice, TwoTentativeSwitchesAndAFailingJobRestoreTheFirstPath)
{
    lntest::WorkIn w("ln_tentative");
    auto m = bios_model("orig.bin");
    // With set-up offered and a preparation hook present, a BIOS that needs preparing is switched
    // to at once as tentative, without a confirmation.
    m->setup_offered = 1;
    m->bios_prepare = prepare_fails;
    m->setup_wizard_open = 1;

    launcher_model_request_bios_path(m.get(), "prep1.bin");
    EXPECT_EQ(m->bios_switch_tentative, 1);
    EXPECT_STREQ(m->bios_previous_path, "orig.bin");
    launcher_model_request_bios_path(m.get(), "prep2.bin");
    EXPECT_STREQ(m->settings.bios_path, "prep2.bin");
    // The switches go orig.bin, prep1.bin, prep2.bin. If the second one overwrote the saved path,
    // undo would land on prep1.bin, which was never prepared either.
    EXPECT_STREQ(m->bios_previous_path, "orig.bin") << "the path from before the first switch survives";
    EXPECT_NE(std::string(m->bios_message).find("not compiled into the current build"), std::string::npos);

    ASSERT_EQ(launcher_model_can_start_bios_regen(m.get()), 1);
    launcher_model_setup_start_bios_regen(m.get());
    EXPECT_EQ(m->job_running, 1) << "the BIOS preparation job runs";
    EXPECT_STREQ(m->job_title, "Prepare this BIOS");
    // The rollback happens while the finished job is polled, so the checks below hold only after
    // this call.
    finish_job(m.get());
    EXPECT_STREQ(m->settings.bios_path, "orig.bin");
    EXPECT_EQ(m->bios_switch_tentative, 0);
    EXPECT_STREQ(m->job_message, "BIOS prepare failed.");
    EXPECT_EQ(m->setup_wizard_open, 1) << "asked from the wizard: it opens again";
    EXPECT_EQ(m->setup_step, 1);
    // bios_model never wrote this file, so the restored path was saved during the flow and not
    // just put back in the model.
    EXPECT_EQ(lntest::read("bios.cfg"), "orig.bin\n");
}

TEST(BiosGates, PlayWaitsForAKnownSizeAndAReadyBios)
{
    lntest::WorkIn w("ln_gates");
    const std::string disc = w.file("game.cue");
    auto m = bios_model("prep.bin");
    // Without a disc the BIOS gate stays open even though prep.bin is not ready; launching is held
    // back all the same. Once the disc is set, the BIOS becomes the blocker.
    EXPECT_EQ(launcher_model_bios_blocks_play(m.get()), 0) << "no media size yet";
    EXPECT_EQ(launcher_model_can_launch(m.get()), 0);
    launcher_model_set_rom(m.get(), disc.c_str());
    EXPECT_EQ(launcher_model_bios_blocks_play(m.get()), 1) << "the BIOS needs preparing";
    EXPECT_EQ(launcher_model_can_launch(m.get()), 0);
    // The empty path selects OpenBIOS, which needs no preparation, so the same disc can now start.
    launcher_model_request_bios_path(m.get(), "");
    EXPECT_EQ(launcher_model_bios_blocks_play(m.get()), 0);
    EXPECT_EQ(launcher_model_can_launch(m.get()), 1);
    EXPECT_EQ(launcher_model_can_open_mods(m.get()), 1);

    m->setup_offered = 1;
    m->setup_required = 1;
    EXPECT_EQ(launcher_model_can_finish_setup(m.get()), 0) << "sources not generated yet";
    m->sources_generated = 1;
    m->netplay_enabled = 1;
    // The layout verdict is made to fail with netplay on and the sources generated, so it is the
    // one thing changed between this refusal and the successful finish below.
    m->disc_verdict.layout_ok = 0;
    EXPECT_EQ(launcher_model_can_finish_setup(m.get()), 0) << "netplay needs the disc layout";
    m->disc_verdict.layout_ok = 1;
    m->setup_wizard_open = 1;
    // Finishing closes the wizard and also saves the chosen disc path to rom.cfg.
    launcher_model_finish_setup(m.get());
    EXPECT_EQ(m->setup_wizard_open, 0);
    EXPECT_EQ(lntest::read("rom.cfg"), disc + "\n");
    EXPECT_EQ(launcher_model_netplay_disc_ok(m.get()), 0) << "the placeholder has no fingerprint";
}

// The checks have an order that these steps rely on. No disc is ever selected, yet a running job
// is reported ahead of the missing disc, and an empty BIOS path gives no blocker at all.
TEST(BiosGates, RegenerationBlockers)
{
    auto m = bios_model("prep.bin");
    m->setup_offered = 1;
    EXPECT_STREQ(launcher_model_setup_bios_regen_blocker(m.get()), "Generate is unavailable (project/SDK not found)");
    // The stub is never meant to succeed; merely being set moves the answer on from "unavailable"
    // to the next blocker.
    m->prepare_disc = [](const char*, char*, int, char*, int) { return 0; };
    EXPECT_STREQ(launcher_model_setup_bios_regen_blocker(m.get()), "Select a disc image first");
    m->job_running = 1;
    EXPECT_STREQ(launcher_model_setup_bios_regen_blocker(m.get()), "Wait for the current job to finish");
    m->job_running = 0;
    m->settings.bios_path[0] = 0;
    EXPECT_EQ(launcher_model_setup_bios_regen_blocker(m.get()), nullptr) << "OpenBIOS needs nothing";
}

}  // namespace
