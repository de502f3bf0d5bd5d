// The settings view (see launcher_settings_page.h).
#include "launcher/launcher_settings_page.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "imgui.h"
#include "launcher/launcher_entry.h"
#include "launcher/launcher_imgui_shim.h"
#include "launcher/launcher_panel_rows.h"
#include "launcher/launcher_ui_frame.h"

// Draws the settings page as a video card on the left, an audio card on the right and the
// profile's remaining panels stacked under the audio card. draw_settings measures the page, lets
// settings_two_columns choose the layout and publishes the choice before a panel draws, because
// the cards read it. From then on it places cards by hand, carrying the bottom edge of each column
// forward as window-local coordinates.
bool g_settings_two_col = true;

namespace {

const char* tr(const char* s) { return launcher_i18n_text(s); }

// Tells draw_settings to let the left card grow instead of using the fixed 240-high child. A newly
// added optional video row belongs in this test too, or its card stays 240 high.
bool left_tall(const LauncherModel* m)
{
    return m->window_size_offered || launcher_model_renderer_offered(m) || m->internal_resolution_offered ||
           m->antialiasing_offered || m->texture_filter_offered || m->screen_kind_offered || m->scanlines_offered ||
           m->fmv_filter_offered || m->frame_interp_offered || m->video_panel_offered || m->rewind_offered ||
           (m->aspect_labels && m->aspect_count > 0) || m->aspect_mask || m->shader_offered ||
           m->scaling_filter_offered || m->affine_filter_offered || m->frame_blend_offered || m->vsync_offered ||
           m->run_ahead_offered || m->integer_scale_offered || m->hd_pack_offered || m->display_layout_count > 0;
}

bool right_tall(const LauncherModel* m) { return m->spu_hq_offered || m->language_count >= 1 || m->audio_device_count > 0; }

void draw_row(const LauncherPanel* p, LauncherModel* m, const LauncherTheme& th)
{
    if (p && p->draw) p->draw(m, th);
}

} // namespace

// With a label of 200 and a gap of 10, a column needs 200 + 150 + 30 = 380, so the page splits
// from a width of 770 up.
bool settings_two_columns(float avail, float gap, float label_w)
{
    return (avail - gap) * 0.5f >= label_w + 150 + 3 * gap;
}

void draw_settings(LauncherModel* m, const LauncherTheme& th)
{
    if (m->platform_ini_active) {
        ImGui::TextDisabled("%s", tr("Changes are saved when you press Play or close the launcher."));
        ImGui::Spacing();
    }
    const float gap = th.spacing_x;
    const float avail = ImGui::GetContentRegionAvail().x;
    // Measured on the translated text, so a language with longer words can fall back to one column
    // sooner.
    const float label_w = ImGui::CalcTextSize(tr("Affine background smoothing")).x;
    const bool two = settings_two_columns(avail, gap, label_w);
    g_settings_two_col = two;
    panel_rows::set_settings_two_columns(two);
    const float colw = two ? (avail - gap) * 0.5f : avail;
    const LauncherPanel* video = find_composed(m, "video");
    const LauncherPanel* audio = find_composed(m, "audio");
    const LauncherPanel* hotkeys = find_composed(m, "hotkeys");
    const bool psx = m->profile && m->profile->id && strcmp(m->profile->id, "psx") == 0;
    const float page_x = ImGui::GetCursorPosX();

    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    float left_bottom = ImGui::GetCursorPosY();
    if (video) {
        // The fixed height lets two short cards end level side by side; in one column there is
        // nothing to align with.
        const bool fixed = two && !left_tall(m);
        if (fixed)
            ImGui::BeginChild("set_l", ImVec2(colw, 240), false);
        else
            launcher_imgui::BeginAutoChild("set_l", colw);
        draw_row(video, m, th);
        if (fixed)
            ImGui::EndChild();
        else
            launcher_imgui::EndAutoChild();
        // Screen position to window-local: a bottom edge at 500 in a window at 100, scrolled by
        // 50, gives 450, the coordinate SetCursorPos takes.
        left_bottom = ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + ImGui::GetScrollY();
    }
    float right_x = page_x, right_bottom = left_bottom;
    if (audio) {
        if (video && two)
            ImGui::SameLine(0, gap);
        else if (video)
            ImGui::SetCursorPos(ImVec2(page_x, left_bottom + gap));
        right_x = ImGui::GetCursorPosX();
        const bool fixed = two && !right_tall(m);
        if (fixed)
            ImGui::BeginChild("set_r", ImVec2(colw, 240), false);
        else
            launcher_imgui::BeginAutoChild("set_r", colw);
        draw_row(audio, m, th);
        if (fixed)
            ImGui::EndChild();
        else
            launcher_imgui::EndAutoChild();
        right_bottom = ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + ImGui::GetScrollY();
    }
    bool stacked = false;
    const char* const* list = m->profile ? m->profile->settings_panels : nullptr;
    for (; list && *list; ++list) {
        const char* id = *list;
        if (!*id || strcmp(id, "video") == 0 || strcmp(id, "audio") == 0) continue;
        const bool hk = strcmp(id, "hotkeys") == 0;
        // Hotkeys join the stack for psx alone and skip the column test; other profiles get them
        // last, below both columns.
        if (hk && !psx) continue;
        const LauncherPanel* row = find_composed(m, id);
        if (!row || (!hk && row->column != 1)) continue;
        if (audio) {
            ImGui::SetCursorPos(ImVec2(right_x, right_bottom + gap));
            char child[48];
            // The panel id keeps the child windows' ids distinct.
            snprintf(child, sizeof child, "set_r_%s", id);
            launcher_imgui::BeginAutoChild(child, colw);
            draw_row(row, m, th);
            launcher_imgui::EndAutoChild();
            right_bottom = ImGui::GetItemRectMax().y - ImGui::GetWindowPos().y + ImGui::GetScrollY();
            stacked = true;
        } else {
            draw_row(row, m, th);
        }
    }
    // The stack leaves the cursor under the right column, so what follows must restart at the left
    // edge, below the taller column.
    if (stacked) ImGui::SetCursorPos(ImVec2(page_x, std::max(left_bottom, right_bottom) + gap));
    if (!psx && hotkeys) draw_row(hotkeys, m, th);
    ImGui::PopStyleColor();
}
