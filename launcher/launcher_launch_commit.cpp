// The run loop's launch commit over the mod preparation records.
#include "launcher/launcher_launch_commit.h"

#include <stdio.h>

#include "imgui.h"
#include "launcher/launcher_modals.h"
#include "launcher/launcher_entry.h"
#include "launcher/launcher_media.h"
#include "launcher/launcher_mod_helpers.h"
#include "launcher/launcher_mod_prep.h"
#include "launcher/launcher_settings_model.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/launcher_values.h"

namespace {

// Carries a launch commit from Play, or from a check made between frames, to the start of the game
// or a shown error. A request arms the record, the after-frame step starts its worker, and the
// poll joins the finished worker and turns the result into launch_action or a message. The
// functions share this one heap record, which is made on first use and deleted by the reset.
LauncherModPreparation* s_commit = nullptr;

// Creates the record on demand. Functions that must not create it test s_commit first.
LauncherModPreparation& state()
{
    if (!s_commit) s_commit = new LauncherModPreparation();
    return *s_commit;
}

bool prepares(const DeduzoLauncherCModProvider* p) { return p && p->async_commit; }

void report(LauncherModel* m)
{
    LauncherModPreparation& s = state();
    // The preparation's own error wins over the general one, which is why Play empties
    // prep_error_text before it arms a job without callbacks.
    launcher_values::copy_cut(m->mod_status, sizeof m->mod_status, s.prep_error_text[0] ? s.prep_error_text : s.error_text);
    launcher_model_set_view(m, 4);
}

bool netplay_view(int v) { return v == 3 || v == 7 || v == 8 || v == 9; }

void preparation_check(LauncherModel* m)
{
    // The idle check stays away while a set-up job runs, a netplay view is shown, a widget is in
    // use or a popup is open, since a failure would switch the view under the user.
    if (!m->media_path[0] || m->job_running || netplay_view(m->view) || ImGui::IsAnyItemActive() ||
        ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
        return;
    const DeduzoLauncherCModProvider* p = m->mod_provider;
    const char* path = launcher_model_effective_rom_path(m);
    if (m->resume_mode == 1 || !prepares(p) || !p->commit || !p->prepare || !p->revision || !path || !*path) return;
    LauncherModPreparation& s = state();
    // A failure is not retried for the same provider and path. Otherwise it would be reported
    // after each frame and pull the user back to view 4.
    if (s.failed && s.observing && s.provider == p && s.observed_media_path == path) return;
    uint64_t revision = 0;
    // An unreadable revision is recorded as 0 and marked failed, so the test above stops the next
    // frame from repeating it.
    if (!s.read_revision(p, revision)) {
        s.observe(p, path, 0);
        s.failed = true;
        return report(m);
    }
    // Nothing changed since the last look; a new revision, path or provider gets past this line.
    if (s.observing && s.provider == p && s.observed_media_path == path && s.revision == revision) return;
    if (!s.observe(p, path, revision)) return report(m);
    const int r = s.request(p, path, false);
    if (r == 3) return report(m);
    if (r == 1) m->mod_status[0] = 0;
}

} // namespace

bool launcher_launch_commit_running() { return s_commit && s_commit->running; }

bool launcher_launch_commit_play(LauncherModel* m)
{
    const DeduzoLauncherCModProvider* p = m->mod_provider;
    if (!prepares(p)) {
        if (mod_commit_launch(m)) return true;
        launcher_model_set_view(m, 4);
        return false;
    }
    LauncherModPreparation& s = state();
    const char* path = launcher_model_effective_rom_path(m);
    if (p->prepare && p->revision) {
        const int r = s.request(p, path, true);
        if (r == 1) return true;
        if (r == 3) report(m);
        return false;
    }
    // preparation declared without its callbacks: commit on the worker
    s.prep_error_text[0] = 0;
    if (s.arm(p, path, true) == 3) report(m);
    return false;
}

bool launcher_launch_commit_poll(LauncherModel* m, LauncherPlatform* platform, bool& close_when_done)
{
    if (!launcher_launch_commit_running()) return m->launch_action != 0 || platform->close_requested;
    LauncherModPreparation& s = state();
    // An armed job whose worker has not started counts as unfinished. The acquire load makes the
    // worker's writes visible once done reads true.
    if (s.start_requested || !s.done.load(std::memory_order_acquire)) return false;
    // The thread is joined before its result is read and before running is cleared.
    s.join();
    s.running = false;
    // A pending close wins over the result: even a successful commit does not start the game.
    if (close_when_done || platform->close_requested) {
        platform->close_requested = 1;
        return true;
    }
    if (!s.succeeded) {
        report(m);
    } else {
        m->mod_status[0] = 0;
        // A commit armed by the idle check ends here with only the message cleared; one that has
        // launch_after set starts the game.
        if (s.launch_after) m->launch_action = 1;
    }
    return platform->close_requested || m->launch_action != 0;
}

void launcher_launch_commit_after_frame(LauncherModel* m, LauncherPlatform* platform, bool& close_when_done)
{
    if (!launcher_launch_commit_running() && m->launch_action == 0 && !platform->close_requested)
        preparation_check(m);
    // Coming after the check, this starts a job the check has just armed in the same frame. A
    // close requested by now does not cancel the job but is remembered until the poll collects it.
    if (s_commit && s_commit->start_requested) {
        if (platform->close_requested) close_when_done = true;
        s_commit->start();
    }
}

void launcher_launch_commit_draw(const LauncherTheme& th, bool close_when_done)
{
    launcher_center_next_window(ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(420, 0));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, iv(th.window_bg));
    ImGui::Begin("Preparing game##launch_commit", nullptr,
                 ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings);
    ImGui::TextUnformatted(launcher_i18n_text("Preparing your game..."));
    // A negative fraction makes ImGui draw a moving bar without a percentage; the running time
    // drives it.
    ImGui::ProgressBar(-1.0f * float(ImGui::GetTime()), ImVec2(-1, 12), "");
    ImGui::TextWrapped("%s", launcher_i18n_text(close_when_done ? "Closing when preparation finishes."
                                                                : "Checking and preparing your selected content. "
                                                                  "Please wait."));
    ImGui::End();
    ImGui::PopStyleColor();
}

void launcher_launch_commit_reset()
{
    if (!s_commit) return;
    // The worker must have ended before the record it works on is deleted.
    s_commit->join();
    delete s_commit;
    s_commit = nullptr;
}
