// The launcher's modal dialogs (see launcher_modals.h).
#include "launcher/launcher_modals.h"

#include "imgui.h"
#include "launcher/launcher_bios.h"
#include "launcher/launcher_capture.h"
#include "launcher/launcher_file_browser.h"
#include "launcher/launcher_jobs.h"
#include "launcher/launcher_settings_model.h"
#include "launcher/launcher_setup_wizard.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/netplay_helpers.h"
#include "launcher/netplay_modals.h"
#include "launcher/netplay_pages.h"

namespace {

// Opens the popup while the flag is set (centred when it appears), and
// closes it in the first frame the flag is clear. True while it draws.
bool begin_flag_modal(const char* title, bool flag)
{
    // Opening is a single event, so it is skipped while the popup is up. If the popup closes while
    // the flag is still set, the next frame opens it again; the flag decides, not ImGui.
    if (flag && !ImGui::IsPopupOpen(title)) {
        ImGui::OpenPopup(title);
        launcher_center_next_window(ImGuiCond_Appearing);
    }
    // EndPopup may only follow a BeginPopupModal that returned true, so this path returns without
    // it. Callers follow the same rule: they call EndPopup only when this function returns true.
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings))
        return false;
    if (!flag) {
        // CloseCurrentPopup works only from inside the popup, which is why the flag is tested
        // after the begin, and the begin still needs its EndPopup.
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return false;
    }
    return true;
}

void wrapped(const LauncherColor& c, const char* text, float at)
{
    // The wrap position is measured from the window's left edge, so the cursor's offset is added
    // to make the width come out as given: a cursor at 8 and a width of 420 wrap at 428.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + at);
    ImGui::TextColored(iv(c), "%s", text);
    ImGui::PopTextWrapPos();
}

// Needs a loaded disc with a path, and at least one of the two prepare operations.
bool generate_enabled(const LauncherModel* m)
{
    return m->media_loaded && m->media_path[0] && (m->prepare_generate || m->prepare_disc);
}

// The two BIOS questions share their layout and differ in their texts
// and operations.
struct BiosQuestion {
    const char* title;
    float wrap;
    // Shown only when the model offers no BIOS preparation; otherwise the model supplies the note.
    const char* fallback_note;
    const char* selection_label;
    // Null or empty is shown as OpenBIOS.
    const char* selection_path;
    // Serves both button layouts. None of the three operations closes the popup through ImGui, so
    // each has to lead to the caller's flag being cleared.
    void (*generate)(LauncherModel*);
    void (*use_openbios)(LauncherModel*);
    void (*cancel)(LauncherModel*);
};

// Draws one of two layouts. When the model can prepare the BIOS, its own note and button are used
// and the button is enabled throughout; otherwise the question's fallback note appears with a
// Generate button that depends on generate_enabled.
void bios_question(LauncherModel* m, const LauncherTheme& th, bool flag, const BiosQuestion& q)
{
    if (!begin_flag_modal(q.title, flag)) return;
    const bool prep = launcher_model_bios_prepare_available(m) != 0;
    wrapped(th.text, prep ? launcher_model_bios_prepare_note(m) : q.fallback_note, q.wrap);
    ImGui::Dummy(ImVec2(0, 8));
    if (q.selection_path && *q.selection_path)
        ImGui::Text("%s %s", q.selection_label, q.selection_path);
    else
        ImGui::Text("%s OpenBIOS", q.selection_label);
    if (m->bios_message[0]) wrapped(th.danger, m->bios_message, q.wrap);
    if (prep) {
        if (ImGui::Button(launcher_model_bios_prepare_button(m), ImVec2(200, 32))) q.generate(m);
    } else {
        const bool can = generate_enabled(m);
        ImGui::BeginDisabled(!can);
        const bool go = ImGui::Button("Generate & rebuild\xE2\x80\xA6", ImVec2(200, 32));
        ImGui::EndDisabled();
        // ImGui does not report a disabled item as hovered unless asked to, and this is just the
        // case where the player needs the reason. The test refers to the last item, so it must
        // directly follow the button.
        if (!can && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", bios_generate_unavailable_text(m));
        if (go) q.generate(m);
    }
    ImGui::SameLine();
    if (ImGui::Button("Use OpenBIOS", ImVec2(130, 32))) q.use_openbios(m);
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(100, 32))) q.cancel(m);
    ImGui::EndPopup();
}

// Drops the pending switch first and then makes the new request, so the old question is settled
// before another selection begins. The play prompt uses a model function of its own for this
// button.
void switch_use_openbios(LauncherModel* m)
{
    launcher_model_bios_confirm_cancel(m);
    launcher_model_request_bios_path(m, "");
}

// Shared layout of the two rebuild questions. The texts are all plain strings in a row, so swapped
// arguments would still compile: body, warning, note, then the button label. The buttons only call
// accept or cancel, and the popup goes once the caller's flag is clear.
void confirm_rebuild(LauncherModel* m, const LauncherTheme& th, const char* title, bool flag, const char* body,
                     const char* warning, const char* note, const char* go_label, float go_w,
                     void (*accept)(LauncherModel*), void (*cancel)(LauncherModel*))
{
    if (!begin_flag_modal(title, flag)) return;
    wrapped(th.text, body, 460);
    wrapped(th.danger, warning, 460);
    wrapped(th.text_dim, note, 460);
    if (ImGui::Button(go_label, ImVec2(go_w, 32))) accept(m);
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(100, 32))) cancel(m);
    ImGui::EndPopup();
}

// Does not use begin_flag_modal because this window has a fixed width and no title bar and is
// centred in every frame, but it follows the same pattern of opening and closing by flag.
void builtin_picker_modal(LauncherModel* m, const LauncherTheme& th)
{
    const char* id = "##builtin_picker_modal";
    // An embedded picker does not open this modal, and a modal already up closes when the picker
    // turns embedded.
    const bool flag = g_picker.open && !g_picker.embedded;
    if (flag && !ImGui::IsPopupOpen(id)) ImGui::OpenPopup(id);
    // Position and size apply to the next window begun, so both calls must stay directly before
    // BeginPopupModal. Centring each time keeps the window in the middle when its height changes.
    launcher_center_next_window(ImGuiCond_Always);
    // A height of 0 lets ImGui fit the window to its contents; only the width is fixed.
    ImGui::SetNextWindowSize(ImVec2(720, 0));
    if (!ImGui::BeginPopupModal(id, nullptr,
                                ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                    ImGuiWindowFlags_NoSavedSettings))
        return;
    if (!flag) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    draw_builtin_rom_picker_contents(m, th, true);
    ImGui::EndPopup();
}

} // namespace

void launcher_center_next_window(int cond)
{
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The viewport's own position is added because it need not start at 0. The pivot of one half
    // puts the window's centre on the point, not its corner: a viewport at (100, 50) of 1280 by
    // 720 gives (740, 410).
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2), cond, ImVec2(0.5f, 0.5f));
}

const char* bios_generate_unavailable_text(const LauncherModel* m)
{
    // The missing generate operation is named before the missing disc, so a player who lacks both
    // reads about the project first.
    if (!m->prepare_generate)
        return "Generate is unavailable (project/SDK not found).\nLaunch from Quillon Launcher, or run the game from "
               "its source tree (src/current).";
    return m->media_loaded && m->media_path[0] ? "Generate is unavailable." : "Select a disc image first";
}

// Has to run in frames where the flags are clear too, since begin_flag_modal closes a popup only
// when it is called with a clear flag. It keeps no state of its own; the model's flags say what is
// open, and the titles serve as popup IDs and so must differ.
void draw_launcher_modals(LauncherModel* m, const LauncherTheme& th)
{
    draw_setup_wizard_modal(m, th);
    // The values follow the order of BiosQuestion's fields. The path shown is the pending one,
    // which is not yet the saved setting.
    bios_question(m, th, m->bios_switch_confirm,
                  {"Switch BIOS?", 420,
                   "This retail BIOS is not compiled into the current build yet. Generate & rebuild will emit its BIOS "
                   "C and rebuild the game binary with your current disc and toolchain. OpenBIOS switches never need "
                   "this \xE2\x80\x94 use Use OpenBIOS instead.",
                   "Selected:", m->bios_pending_path, launcher_model_bios_confirm_accept, switch_use_openbios,
                   launcher_model_bios_confirm_cancel});
    // Here the path comes from the settings, since this question is about the BIOS already
    // selected.
    bios_question(m, th, m->bios_play_prompt,
                  {"BIOS not ready to Play", 440,
                   "The selected retail BIOS is not compiled into this build. Generate & rebuild with it (same disc and "
                   "toolchain), switch to OpenBIOS to Play without rebuilding, or cancel and keep the current "
                   "selection.",
                   "Current selection:", m->settings.bios_path, launcher_model_bios_play_generate,
                   launcher_model_bios_play_use_openbios, launcher_model_bios_play_cancel});
    confirm_rebuild(m, th, "Optimize FMV Playback?", m->pgo_confirm_open,
                    "This will rebuild an instrumented binary, run the intro FMV in PGO training mode (video window "
                    "open \xE2\x80\x94 do not close or interact with it), then rebuild the game with those profiles. "
                    "Existing generated C is reused; the setup wizard is not run.",
                    "Expect several minutes. Keep this launcher open until training finishes, then the optimized "
                    "binary relaunches.",
                    "Each peer may run this independently for rollback netplay. Digests must still match.",
                    "Start training", 160, launcher_model_pgo_confirm_accept, launcher_model_pgo_confirm_cancel);
    confirm_rebuild(m, th, "Apply FMV Timing Opt?", m->fmv_timing_confirm_open,
                    "This regenerates game C from game.toml (including load_charge_batch for VLC leaves), then "
                    "rebuilds. It does not disable load-delay and does not run PGO training.",
                    "Expect a few minutes for generate + rebuild. The launcher will relaunch the new binary when done.",
                    "Both peers need the same load_charge_batch setting for matching rollback digests.",
                    "Generate & rebuild", 180, launcher_model_fmv_timing_confirm_accept,
                    launcher_model_fmv_timing_confirm_cancel);
    builtin_picker_modal(m, th);
    // The buttons only call the model, so the popup stays up until skip_confirm_open is cleared.
    // EndPopup belongs inside the branch, as it may run only when the popup was begun.
    if (begin_flag_modal("Skip the launcher on boot?", m->skip_confirm_open)) {
        ImGui::TextUnformatted("The launcher will no longer appear - the game boots straight in. Run with "
                               "\"--launcher\" or set \"SkipLauncher = 0\" in config.ini to bring it back.");
        if (ImGui::Button("Cancel", ImVec2(120, 0))) launcher_model_skip_cancel(m);
        ImGui::SameLine();
        if (ImGui::Button("Skip on Boot", ImVec2(140, 0))) launcher_model_skip_confirm(m);
        ImGui::EndPopup();
    }
    // the netplay modals show only with a netplay service
    draw_netplay_player_modal(m, th);
    draw_netplay_network_settings_modal(m, th);
    draw_netplay_host_modal(m, th);
    draw_netplay_join_modal(m, th);
    draw_netplay_join_direct_modal(m, th);
    draw_netplay_automatch_modal(m, th);
    draw_netplay_moderation_modal(m, th);
    draw_netplay_report_modal(m, th);
    // Follows the same rule as the skip question: both model calls have to lead to
    // restore_defaults_confirm being cleared, or the popup remains.
    if (begin_flag_modal("Restore default settings?", m->restore_defaults_confirm)) {
        ImGui::TextUnformatted("This resets display, audio, controller, and launcher choices. Your selected ROM, SRAM, "
                               "and save states are not changed.");
        if (ImGui::Button("Cancel", ImVec2(120, 0))) launcher_model_cancel_restore_defaults(m);
        ImGui::SameLine();
        if (ImGui::Button("Restore Defaults", ImVec2(150, 0))) launcher_model_restore_defaults(m);
        ImGui::EndPopup();
    }
}
