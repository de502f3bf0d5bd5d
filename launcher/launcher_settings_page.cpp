// The settings view (see launcher_settings_page.h).
#include "launcher/launcher_settings_page.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "imgui.h"
#include "launcher/launcher_entry.h"
#include "launcher/launcher_imgui_shim.h"
#include "launcher/launcher_model_features.h"
#include "launcher/launcher_ui_frame.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/launcher_widgets.h"

bool g_settings_two_col = true;
std::vector<ShaderPresetEntry> g_shader_presets;

namespace {

struct Choice {
    int32_t value;
    const char* label;
};
const Choice kVsyncChoices[] = {{2, "Off"}, {1, "On"}, {3, "Adaptive"}};
const Choice kFullscreenChoices[] = {{0, "Off"}, {1, "Borderless"}, {2, "Exclusive"}};
const Choice kScaleChoices[] = {{1, "1x"}, {2, "2x"}, {3, "3x"}, {4, "4x"}, {5, "5x"}, {6, "6x"}};
const Choice kRunAheadChoices[] = {{0, "Off"}, {1, "1 frame"}, {2, "2 frames"}, {3, "3 frames"}, {4, "4 frames"}};

const char* tr(const char* s) { return launcher_i18n_text(s); }

template <size_t N> float widest(const Choice (&t)[N])
{
    float w = 0;
    for (const Choice& c : t) w = std::max(w, ImGui::CalcTextSize(tr(c.label)).x);
    return w;
}

template <size_t N> const char* label_of(const Choice (&t)[N], int32_t v)
{
    for (const Choice& c : t)
        if (c.value == v) return tr(c.label);
    return "";
}

// label, width, combo over a table; the chosen value or `current`
template <size_t N>
int32_t combo_row(const char* label, const char* id, const LauncherTheme& th, const Choice (&t)[N], int32_t current,
                  const char* preview)
{
    const float w = settings_fit_w(label, th, widest(t), true);
    row_label_right(tr(label), th, w);
    ImGui::SetNextItemWidth(w);
    int32_t v = current;
    if (ImGui::BeginCombo(id, preview)) {
        for (const Choice& c : t)
            if (ImGui::Selectable(tr(c.label), c.value == current)) v = c.value;
        ImGui::EndCombo();
    }
    return v;
}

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

float settings_rule_w(float content_w, float frame_pad_x, float arrow_w, float avail, float label_w, float spacing_x)
{
    const float need = std::max(150.0f, content_w + 2 * frame_pad_x + arrow_w);
    const float room = avail - label_w - spacing_x;
    return need <= room ? need : std::max(room, 150.0f);
}

bool settings_two_columns(float avail, float gap, float label_w)
{
    return (avail - gap) * 0.5f >= label_w + 150 + 3 * gap;
}

float settings_fit_w(const char* label, const LauncherTheme& th, float content_w, bool arrow)
{
    const ImGuiStyle& st = ImGui::GetStyle();
    return settings_rule_w(content_w, st.FramePadding.x, arrow ? ImGui::GetFrameHeight() : 0,
                           ImGui::GetContentRegionAvail().x, ImGui::CalcTextSize(tr(label ? label : "")).x,
                           th.spacing_x);
}

void settings_measure_label(const char* label, void* max)
{
    if (!label || !max) return;
    float* w = static_cast<float*>(max);
    *w = std::max(*w, ImGui::CalcTextSize(tr(label)).x);
}

float settings_cycle_w(const LauncherModel* m, const char* label, const LauncherTheme& th, LauncherCycleFn cycle,
                       LauncherLabelFn label_fn)
{
    float w = 0;
    launcher_model_each_cycle_label(m, cycle, label_fn, settings_measure_label, &w);
    return settings_fit_w(label, th, w, false);
}

void row_fullscreen(LauncherModel* m, const LauncherTheme& th)
{
    const int32_t cur = m->settings.fullscreen;
    const int32_t v = combo_row("Fullscreen", "##fullscreen", th, kFullscreenChoices, cur,
                                tr(launcher_model_fullscreen_label(m)));
    if (v != cur) launcher_model_set_fullscreen(m, v);
}

void row_window_scale(LauncherModel* m, const LauncherTheme& th)
{
    const int32_t cur = std::max(1, int(m->settings.window_scale));
    const char* preview = cur < 2 ? "1x" : label_of(kScaleChoices, cur);
    const int32_t v = combo_row("Window scale", "##window_scale", th, kScaleChoices, cur, tr(preview));
    launcher_model_set_scale(m, v);
}

void row_run_ahead(LauncherModel* m, const LauncherTheme& th)
{
    const int32_t cur = m->settings.run_ahead;
    const int32_t v = combo_row("Run-ahead", "##run_ahead", th, kRunAheadChoices, cur, label_of(kRunAheadChoices, cur));
    launcher_model_set_run_ahead(m, v);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", tr("Emulate ahead and show a frame from the future, so\nthe game's own input lag is "
                                   "hidden. Each frame of depth\ncosts one extra emulated frame -- start at 1.\n\n"
                                   "Local only: the runtime turns it off during netplay,\nwhere a peer's input "
                                   "cannot be predicted."));
}

bool draw_vsync_overridden_row(LauncherModel* m, const LauncherTheme& th)
{
    const char* mod = launcher_model_vsync_forced_off_by(m);
    if (!mod) return false;
    const float w = settings_fit_w("VSync", th, widest(kVsyncChoices), true);
    row_label_right(tr("VSync"), th, w);
    ImGui::SetNextItemWidth(w);
    ImGui::BeginDisabled();
    if (ImGui::BeginCombo("##vsync_overridden", tr("Off"))) ImGui::EndCombo();
    ImGui::EndDisabled();
    ImGui::PushStyleColor(ImGuiCol_Text, iv(th.text_dim));
    ImGui::TextWrapped("%s %s", tr("Off while this mod is on:"), mod);
    ImGui::PopStyleColor();
    return true;
}

void draw_aspect_row(LauncherModel* m, const LauncherTheme& th)
{
    if (!((m->aspect_labels && m->aspect_count > 0) || m->aspect_mask)) return;
    const char* label = m->aspect_row_label && *m->aspect_row_label ? m->aspect_row_label : "Aspect ratio";
    float content = 0;
    launcher_model_each_cycle_label(m, launcher_model_cycle_aspect, launcher_model_aspect_label, settings_measure_label,
                                    &content);
    const float w = settings_fit_w(label, th, content, false);
    const float tag = ImGui::CalcTextSize(tr("EXPERIMENTAL")).x + 8;
    row_label_right(tr(label), th, m->aspect_experimental ? w + tag : w);
    ImGui::PushID("aspect_ratio");
    if (ImGui::Button(tr(launcher_model_aspect_label(m)), ImVec2(w, 30))) launcher_model_cycle_aspect(m);
    if (m->aspect_experimental) {
        ImGui::SameLine(0, 8);
        ImGui::AlignTextToFramePadding();
        ImGui::TextColored(iv(th.danger), "%s", tr("EXPERIMENTAL"));
    }
    if (m->aspect_row_tooltip && *m->aspect_row_tooltip && ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", m->aspect_row_tooltip);
    ImGui::PopID();
}

void draw_settings(LauncherModel* m, const LauncherTheme& th)
{
    if (m->platform_ini_active) {
        ImGui::TextDisabled("%s", tr("Changes are saved when you press Play or close the launcher."));
        ImGui::Spacing();
    }
    const float gap = th.spacing_x;
    const float avail = ImGui::GetContentRegionAvail().x;
    const float label_w = ImGui::CalcTextSize(tr("Affine background smoothing")).x;
    const bool two = settings_two_columns(avail, gap, label_w);
    g_settings_two_col = two;
    const float colw = two ? (avail - gap) * 0.5f : avail;
    const LauncherPanel* video = find_composed(m, "video");
    const LauncherPanel* audio = find_composed(m, "audio");
    const LauncherPanel* hotkeys = find_composed(m, "hotkeys");
    const bool psx = m->profile && m->profile->id && strcmp(m->profile->id, "psx") == 0;
    const float page_x = ImGui::GetCursorPosX();

    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    float left_bottom = ImGui::GetCursorPosY();
    if (video) {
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
        if (hk && !psx) continue;
        const LauncherPanel* row = find_composed(m, id);
        if (!row || (!hk && row->column != 1)) continue;
        if (audio) {
            ImGui::SetCursorPos(ImVec2(right_x, right_bottom + gap));
            char child[48];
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
    if (stacked) ImGui::SetCursorPos(ImVec2(page_x, std::max(left_bottom, right_bottom) + gap));
    if (!psx && hotkeys) draw_row(hotkeys, m, th);
    ImGui::PopStyleColor();
}

bool shader_preset_less(const ShaderPresetEntry& a, const ShaderPresetEntry& b)
{
    // std::string compares bytes as unsigned chars, the shorter prefix first
    return a.name.compare(b.name) < 0;
}

void sort_shader_presets(std::vector<ShaderPresetEntry>& list)
{
    std::sort(list.begin(), list.end(), shader_preset_less);
}

void settings_shader_pick_done(void* model, const char* path)
{
    if (model && path) launcher_model_set_shader_path(static_cast<LauncherModel*>(model), path);
}

void settings_hdpack_pick_done(void* model, const char* path)
{
    if (model && path) launcher_model_set_hdpack_dir(static_cast<LauncherModel*>(model), path);
}
