// The AUDIO and SYSTEM cards.
#include "launcher/launcher_audio_system_panels.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "imgui.h"
#include "launcher/launcher_bios.h"
#include "launcher/launcher_imgui_shim.h"
#include "launcher/launcher_jobs.h"
#include "launcher/launcher_panel_rows.h"
#include "launcher/launcher_model_features.h"
#include "launcher/launcher_panel_settings.h"
#include "launcher/launcher_settings_model.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/launcher_widgets.h"

using namespace panel_rows;

namespace {

// Draws the AUDIO and SYSTEM cards from the launcher model and turns clicks into model calls, so
// the rows themselves do not write settings. Each panel function opens a child window and passes
// the content to its controls function, which picks rows by what the model offers. BIOS and folder
// choices go through pick, whose callback hands the chosen path to the model. The BIOS rows come
// in two layouts: one for a BIOS the model names, and one for the rest, with texts by profile id.
void cycle_freq(LauncherModel* m) { launcher_model_cycle_freq(m); }

bool profile_is(const LauncherModel* m, const char* id)
{
    return m->profile && m->profile->id && strcmp(m->profile->id, id) == 0;
}

// Refers to the item drawn last, so it must directly follow its widget. ImGui reports no hover on
// a disabled item unless when_disabled adds the flag.
void tip_now(const char* text, bool when_disabled = false)
{
    if (ImGui::IsItemHovered(when_disabled ? ImGuiHoveredFlags_AllowWhenDisabled : 0))
        ImGui::SetTooltip("%s", tr(text));
}

// The number sits in a fixed slot 74 pixels wide between the two buttons, so "+" does not move
// when the text grows from "5%" to "100%".
void volume_row(LauncherModel* m, const LauncherTheme& th)
{
    row_label_right(tr("Volume"), th, 150);
    ImGui::PushID("vol");
    if (ImGui::Button("-", ImVec2(32, 30))) launcher_model_volume_delta(m, -5);
    ImGui::SameLine(0, 6);
    const float x0 = ImGui::GetCursorPosX();
    char text[16];
    snprintf(text, sizeof text, "%d%s", int(m->settings.volume), "%");
    ImGui::AlignTextToFramePadding();
    // Centres the text in the slot: a text 30 pixels wide starts (74 - 30) / 2 = 22 pixels in. A
    // text wider than the slot starts at its left edge.
    ImGui::SetCursorPosX(x0 + std::max(0.0f, (74 - ImGui::CalcTextSize(text).x) * 0.5f));
    ImGui::TextUnformatted(text);
    ImGui::SameLine(0, 0);
    // Positioned from x0 and not from the end of the text, which gives 80 pixels after x0 whatever
    // the number.
    ImGui::SetCursorPosX(x0 + 74 + 6);
    if (ImGui::Button("+", ImVec2(32, 30))) launcher_model_volume_delta(m, 5);
    tip_now("Adjust the game's output volume.");
    ImGui::PopID();
}

bool any_device(const LauncherModel* m) { return m->audio_devices && m->audio_device_count > 0; }

void device_row(LauncherModel* m, const LauncherTheme& th)
{
    row_label(tr("Output device"), th);
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
    // A closed combo returns here without EndCombo, which ImGui allows only after BeginCombo has
    // returned true.
    if (!ImGui::BeginCombo("##audiodev", tr(launcher_model_audio_device_label(m)))) return;
    // An empty stored name stands for the system default, and choosing the entry passes null to
    // the model.
    if (ImGui::Selectable(tr("(system default)"), !m->settings.audio_device[0]))
        launcher_model_set_audio_device(m, nullptr);
    for (int i = 0; i < m->audio_device_count; ++i) {
        const char* name = m->audio_devices[i];
        if (!name || !*name) continue;
        if (ImGui::Selectable(name, strcmp(name, m->settings.audio_device) == 0))
            launcher_model_set_audio_device(m, name);
    }
    ImGui::EndCombo();
}

void msu1_row(LauncherModel* m, const LauncherTheme& th)
{
    bool v = m->settings.msu1_enabled != 0;
    if (ImGui::Checkbox(tr("Enable MSU-1 music"), &v)) launcher_model_toggle_msu1(m);
    const char* note = m->msu1_patch_prompt;
    if (note && *note) {
        ImGui::SameLine(0, 6);
        ImGui::TextColored(iv(th.accent), "(?)");
        if (ImGui::IsItemHovered()) {
            ImGui::BeginTooltip();
            ImGui::PushTextWrapPos(360);
            ImGui::TextUnformatted(tr(note));
            ImGui::PopTextWrapPos();
            ImGui::EndTooltip();
        }
    }
    ImGui::SameLine(0, 14);
    const char* dir = m->settings.msu1_dir;
    // The callback ignores a null folder, so the stored one stays. It captures the model by
    // pointer, so the model must still exist whenever the callback runs.
    if (folder_value_browse(*dir ? dir : tr("(not set)"), th))
        pick(m, 2, tr("Select MSU-1 music folder"), {}, nullptr, [m](const char* folder) {
            if (folder) launcher_model_set_msu1_dir(m, folder);
        });
}

void pick_bios(LauncherModel* m, const char* title)
{
    std::vector<std::string> patterns;
    // Null entries, or a null pattern array, add nothing, so the picker may get an empty list.
    for (int i = 0; i < m->bios_pattern_count; ++i)
        if (m->bios_patterns && m->bios_patterns[i]) patterns.push_back(m->bios_patterns[i]);
    pick(m, 0, title, patterns, m->bios_picker_label ? m->bios_picker_label : tr("BIOS image"), [m](const char* path) {
        if (path) launcher_model_request_bios_path(m, path);
    });
}

void value_text(const char* text, bool set, float width, const LauncherTheme& th)
{
    char cut[512];
    elide_left(text, width, cut, sizeof cut);
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(iv(set ? th.text : th.text_dim), "%s", cut);
}

// Pushes a button of width w to the right edge: with 300 pixels left and w 120, the cursor moves
// 180. In a narrow card it still moves by th.gap, so the button does not touch the value.
void right_button_gap(float w, const LauncherTheme& th)
{
    ImGui::SameLine(0, 0);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(th.gap, ImGui::GetContentRegionAvail().x - w));
}

// For a BIOS the model names: the path or search result with its button, then a status line, then
// Clear for a path chosen by hand.
void named_bios_rows(LauncherModel* m, const LauncherTheme& th, const char* name)
{
    const char* path = m->settings.bios_path;
    const bool found = m->bios_usable != 0;
    row_label(tr("BIOS"), th);
    // The value's width leaves room for the 120-pixel button and the gap; 400 pixels with a gap of
    // 10 give 270. The floor of 50 keeps the width positive in a narrow card.
    value_text(*path ? path : tr(found ? "Found automatically" : "Not selected"), *path != 0,
               std::max(50.0f, ImGui::GetContentRegionAvail().x - 120 - th.gap), th);
    right_button_gap(120, th);
    if (ImGui::Button(tr("Select BIOS..."), ImVec2(120, 34))) pick_bios(m, named_bios_picker_title(name));
    char status[256];
    // The model's own message takes precedence over the built "name OK" or "name required".
    if (m->bios_message[0]) snprintf(status, sizeof status, "%s", m->bios_message);
    else snprintf(status, sizeof status, "%s %s", name, tr(found ? "OK" : "required"));
    // A usable BIOS with a checksum mismatch is still drawn in the danger colour, even though
    // found is true.
    ImGui::PushStyleColor(ImGuiCol_Text, iv(found && !m->bios_crc_mismatch ? th.ok : th.danger));
    ImGui::TextWrapped("%s", status);
    ImGui::PopStyleColor();
    if (*path) {
        if (ImGui::Button(tr("Clear"), ImVec2(0, 34))) launcher_model_request_bios_path(m, "");
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip(tr("Forget this file and look for %s automatically (beside the game, then in bios/)."),
                              name);
    }
}

void pgo_rows(LauncherModel* m, const LauncherTheme& th)
{
    ImGui::Dummy(ImVec2(0, 14));
    ImGui::PushStyleColor(ImGuiCol_Text, iv(th.text_dim));
    ImGui::TextWrapped("%s", tr("Train this PC on the intro FMV, then rebuild with profile-guided optimization. Safe "
                                "for rollback netplay \xE2\x80\x94 each peer may optimize independently."));
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0, 8));
    // Computed once, so the greyed state, the click and the tooltip agree even if the click
    // changes job_running.
    const bool enabled = system_disc_chosen(m) && !m->job_running;
    ImGui::BeginDisabled(!enabled);
    if (ImGui::Button(tr("Optimize FMV Playback"), ImVec2(0, 34)) && enabled) launcher_model_request_pgo_optimize(m);
    ImGui::EndDisabled();
    // A running job is named before a missing disc, since choosing a disc would not enable the
    // button while the job runs.
    if (!enabled)
        tip_now(m->job_running ? "A build job is already running." : "Select a disc image first.", true);
    else
        tip_now("Instrument \xE2\x86\x92 play intro (~3 min) \xE2\x86\x92 rebuild with PGO. Uses existing generated C (no "
                "setup wizard).");
}

void plain_bios_rows(LauncherModel* m, const LauncherTheme& th)
{
    const char* path = m->settings.bios_path;
    const bool gba = profile_is(m, "gba"), psx = profile_is(m, "psx");
    row_label(tr("BIOS"), th);
    // Remembers where the value column starts, so that the button on the next line can be placed
    // under the value instead of under the label.
    const float label_w = ImGui::GetCursorPosX();
    value_text(*path ? path : tr(gba ? "Retail GBA BIOS required" : "OpenBIOS"), *path != 0,
               std::max(50.0f, ImGui::GetContentRegionAvail().x - 96 - th.gap), th);
    right_button_gap(96, th);
    if (ImGui::Button(tr("Browse"), ImVec2(96, 34)))
        pick_bios(m, tr(gba ? "Select Game Boy Advance BIOS (gba_bios.bin)" : "Select BIOS file"));
    // Moves the cursor just when a button follows: the psx profile draws one in either case, the
    // others when a path is set.
    if (*path || psx) ImGui::SetCursorPosX(label_w);
    if (psx) {
        ImGui::BeginDisabled(!*path);
        // The empty path is the request to drop the chosen file, as with both Clear buttons. Here
        // it selects OpenBIOS.
        if (ImGui::Button(tr("Use OpenBIOS"), ImVec2(0, 34)) && *path) launcher_model_request_bios_path(m, "");
        ImGui::EndDisabled();
        tip_now(*path ? "Switch to bundled OpenBIOS (no rebuild)." : "OpenBIOS is already selected.", true);
        if (m->pgo_optimize) pgo_rows(m, th);
    } else if (*path) {
        if (ImGui::Button(tr("Clear"), ImVec2(0, 34))) launcher_model_request_bios_path(m, "");
        tip_now(gba ? "Remove this selection. A retail GBA BIOS is required before the game can launch."
                    : "Stop using this BIOS and go back to the one included with this build.");
    }
}

} // namespace

// A path alone is not enough: the medium must be loaded and its size text must differ from the
// "--" placeholder. A null model gives false.
bool system_disc_chosen(const LauncherModel* m)
{
    return m && m->media_loaded && m->media_path[0] && strcmp(m->media_size_text, "--") != 0;
}

// The result lives in one static buffer that the next call overwrites, so use or copy it before
// then. Long names are cut at 159 bytes, and a translation must keep the single %s.
const char* named_bios_picker_title(const char* name)
{
    static char title[160];
    snprintf(title, sizeof title, tr("Select %s"), name ? name : "");
    return title;
}

void draw_audio_controls(LauncherModel* m, const LauncherTheme& th)
{
    eyebrow_tracked(tr("AUDIO"));
    // Hidden when the profile fixes the rate; without a profile the row is shown.
    if (!(m->profile && m->profile->fixed_audio_rate))
        cycle_row(m, "Sample rate", nullptr, th, cycle_freq, launcher_model_freq_label,
                  "Choose the host audio output sample rate. Game and music speed stay unchanged.");
    volume_row(m, th);
    if (any_device(m)) device_row(m, th);
    // The offer is tested first because checkbox_row draws as a side effect; in the other order
    // the row would appear even when not offered.
    if (m->spu_hq_offered &&
        checkbox_row("High-quality SPU", "##spuhq", m->settings.spu_hq != 0, th,
                     "Enhance supported SPU voices after verification. CD/XA movie audio immediately uses the full "
                     "original mix; other unsupported mixes fall back after verification. No extra delay is added."))
        launcher_model_toggle_spu_hq(m);
    if (m->msu1_offered) msu1_row(m, th);
    if (m->language_count > 0) {
        ImGui::Dummy(ImVec2(0, 6));
        eyebrow_tracked(tr("LOCALIZATION"));
        cycle_row(m, "Language", nullptr, th, launcher_model_cycle_language, launcher_model_language_label);
    }
}

void panel_audio_draw(LauncherModel* m, const LauncherTheme& th)
{
    // In two columns, a card without the SPU, language and device rows fills the remaining space
    // with scrolling off. With one of those rows it takes the other path, whose child sizes itself
    // to its content.
    const bool fill = settings_two_columns() && !m->spu_hq_offered &&
                      m->language_count <= 0 && !any_device(m);
    if (fill) {
        if (ImGui::BeginChild("audio", ImVec2(0, 0), true,
                              ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
            draw_audio_controls(m, th);
        // EndChild must be called even when BeginChild returned false, unlike EndCombo or
        // EndTable; hence it stands outside the if.
        ImGui::EndChild();
        return;
    }
    if (launcher_imgui::BeginAutoChild("audio", 0, true)) draw_audio_controls(m, th);
    launcher_imgui::EndAutoChild();
}

void draw_system_controls(LauncherModel* m, const LauncherTheme& th)
{
    eyebrow_tracked(tr("SYSTEM"));
    // The larger padding covers both layouts, and the pop below must be reached on either branch
    // or it would leak into later widgets.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(14, 8));
    // A null or empty name selects the plain layout.
    if (m->bios_name && *m->bios_name) named_bios_rows(m, th, m->bios_name);
    else plain_bios_rows(m, th);
    ImGui::PopStyleVar();
}

void panel_system_draw(LauncherModel* m, const LauncherTheme& th)
{
    if (launcher_imgui::BeginAutoChild("system", 0, true)) draw_system_controls(m, th);
    launcher_imgui::EndAutoChild();
}
