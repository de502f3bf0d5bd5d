// The controller page (see launcher_controller_config.h).
#include "launcher/launcher_controller_config.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "imgui.h"
#include "launcher/launcher_assist_tools.h"
#include "launcher/launcher_binds.h"
#include "launcher/launcher_binds_other.h"
#include "launcher/launcher_capture.h"
#include "launcher/launcher_capture_events.h"
#include "launcher/launcher_controller_panel.h"
#include "launcher/launcher_entry.h"
#include "launcher/launcher_imgui_shim.h"
#include "launcher/launcher_input_panels.h"
#include "launcher/launcher_model_features.h"
#include "launcher/launcher_psx_pads.h"
#include "launcher/launcher_settings_model.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/launcher_widgets.h"
#include "platform/psx_sdl_input.h"

namespace {

const char* const kMouseRows[3] = {"Left click", "Right click", "Middle click"};
const char* const kActionLabels[12] = {"Look up",   "Look down",  "Look left",       "Look right",
                                       "Roll left", "Roll right", "Zoom in",         "Zoom out",
                                       "Sprites smaller", "Sprites larger", "Reset view", "Toggle Voxel 3D"};
const char* const kPadDefaults[12] = {"Right stick up", "Right stick down", "Right stick left", "Right stick right",
                                      "-", "-", "-", "-", "-", "-", "-", "-"};

struct PageState {
    int automap_player = -1, automap_i = -1;
    char rename_buf[64] = {};
    bool rename_open = false;
    double profile_saved_until = 0, kb_profile_saved_until = 0, n64_saved_until = 0;
};
PageState s;

const char* tr(const char* t) { return launcher_i18n_text(t); }

bool profile_is(const LauncherModel* m, const char* id)
{
    return m->profile && m->profile->id && strcmp(m->profile->id, id) == 0;
}

int cfg_player(const LauncherModel* m) { return std::clamp(int(m->config_player), 0, 7); }

const char* button_name(const LauncherModel* m, int row)
{
    if (!m->profile || row < 0 || row >= m->profile->pad_button_count || !m->profile->pad_buttons) return "?";
    const char* n = m->profile->pad_buttons[row].label;
    return n ? n : "?";
}

bool bound(const char* t) { return t && *t && strcmp(t, "(unbound)") != 0; }

// a child region of full width with a border whose height follows its rows
struct Section {
    explicit Section(const char* id) { launcher_imgui::BeginAutoChild(id, 0, true); }
    ~Section() { launcher_imgui::EndAutoChild(); }
};

void saved_note(double until, const LauncherTheme& th)
{
    if (ImGui::GetTime() < until) {
        ImGui::SameLine();
        ImGui::TextColored(iv(th.link), "%s", tr("Input Profile Saved!"));
    }
}

float widest_name(const LauncherModel* m, int count, float floor)
{
    float w = 0;
    for (int r = 0; r < count; ++r) w = std::max(w, ImGui::CalcTextSize(tr(button_name(m, r))).x);
    return std::max(floor, w + 20);
}

// a table cell's button name, aligned with the buttons, then the cursor
// where the cell's buttons start
void cell_name(const LauncherModel* m, const LauncherTheme& th, int row, float L)
{
    const char* name = tr(button_name(m, row));
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(iv(th.text_dim), "%s", name);
    ImGui::SameLine(0, std::max(6.0f, L - ImGui::CalcTextSize(name).x));
}

// The three-column binding tables scroll sideways in a narrow window
// instead of cutting their last column: eight rows and the scrollbar.
ImVec2 psx_table_size()
{
    const ImGuiStyle& st = ImGui::GetStyle();
    return ImVec2(0, 8 * (ImGui::GetFrameHeight() + 2 * st.CellPadding.y) + st.ScrollbarSize + 2);
}
constexpr ImGuiTableFlags kPsxTableFlags = ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_ScrollX;

void accent_button_begin(bool on, const LauncherTheme& th)
{
    if (on) ImGui::PushStyleColor(ImGuiCol_Button, iv(th.accent));
}
void accent_button_end(bool on)
{
    if (on) ImGui::PopStyleColor();
}

void wait_for_release_rule(LauncherModel* m, int p)
{
    if (m->capture_active && m->pad_device_id[p] != 0 && !launcher_input_gamepad_at_rest(uint32_t(m->pad_device_id[p])))
        m->capture_wait_release = 1;
}

void source_section(LauncherModel* m, const LauncherTheme& th, int p)
{
    Section sec("cfg_src");
    ImGui::TextColored(iv(th.link), "%s %d", tr("CONTROLLER - PLAYER"), p + 1);
    ImGui::Spacing();
    row_label(tr("Input source"), th);
    ImGui::SetNextItemWidth(200);
    if (ImGui::BeginCombo("##csrc", launcher_model_player_src_label(m, p))) {
        draw_source_selectables(m, p);
        ImGui::EndCombo();
    }
    const bool pad = m->settings.input_source[p] == 2 && m->settings.pad_guid[p][0];
    const bool snes = profile_is(m, "snes"), n64 = profile_is(m, "n64");
    if (profile_is(m, "psx") || snes || n64) {
        const char* title = snes ? "Rename Controller" : "Rename Gamepad";
        const char* forget = snes ? "Delete Profile" : "Delete Gamepad";
        if (!pad) ImGui::BeginDisabled();
        if (snes || n64) {
            ImGui::SameLine();
            if (ImGui::Button(tr("Save Profile"))) {
                if (snes) {
                    launcher_binds_save_snes_gamepad(m, p + 1);
                } else {
                    launcher_binds_save_n64_gamepad(m, p + 1);
                    s.n64_saved_until = ImGui::GetTime() + 2.5;
                }
            }
            if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                ImGui::SetTooltip("%s", tr("Store this controller's mapping, name and deadzone so it comes back next "
                                           "time it is selected"));
        }
        ImGui::SameLine();
        if (ImGui::Button(tr(snes ? "Rename" : "Rename Gamepad"))) {
            snprintf(s.rename_buf, sizeof s.rename_buf, "%s", m->pad_device_name[p]);
            s.rename_open = true;
            ImGui::OpenPopup(title);
        }
        ImGui::SameLine();
        if (ImGui::GetContentRegionAvail().x > 130)
            ImGui::SetCursorPosX(ImGui::GetWindowContentRegionMax().x - 130);
        if (ImGui::Button(tr(forget), ImVec2(130, 0))) {
            if (snes)
                launcher_binds_delete_snes_gamepad(m, p + 1);
            else if (n64)
                launcher_binds_delete_n64_gamepad(m, p + 1);
            else
                launcher_binds_delete_psx_gamepad(m, p + 1);
        }
        if ((snes || n64) && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", tr(snes ? "Forget this controller's saved profile. The mapping in use is not changed."
                                            : "Forget this controller's saved mapping, name and deadzone."));
        if (!pad) ImGui::EndDisabled();
        if (n64) saved_note(s.n64_saved_until, th);
        const ImVec2 c = ImGui::GetMainViewport()->GetCenter();
        ImGui::SetNextWindowPos(c, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
        if (ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            ImGui::TextUnformatted(tr(snes ? "Display name for this controller:" : "Display name for this gamepad:"));
            ImGui::SetNextItemWidth(320);
            const bool enter = ImGui::InputText(snes ? "##snes_rename_pad" : n64 ? "##n64_rename_pad" : "##rename_pad",
                                                s.rename_buf, sizeof s.rename_buf, ImGuiInputTextFlags_EnterReturnsTrue);
            if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) {
                s.rename_open = false;
                ImGui::CloseCurrentPopup();
            }
            ImGui::SameLine();
            const bool empty = s.rename_buf[0] == 0;
            if (empty) ImGui::BeginDisabled();
            const bool ok = ImGui::Button(tr("OK"), ImVec2(120, 0));
            if (empty) ImGui::EndDisabled();
            if ((ok || enter) && !empty) {
                if (snes)
                    launcher_binds_rename_snes_gamepad(m, p + 1, s.rename_buf);
                else if (n64)
                    launcher_binds_rename_n64_gamepad(m, p + 1, s.rename_buf);
                else
                    launcher_binds_rename_psx_gamepad(m, p + 1, s.rename_buf);
                s.rename_open = false;
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
        }
    }
    row_label(tr("Deadzone"), th);
    ImGui::SetNextItemWidth(240);
    int dz = m->settings.deadzone[p];
    if (ImGui::SliderInt("##dz", &dz, 0, config_deadzone_max(dz), "%d%%", ImGuiSliderFlags_AlwaysClamp))
        launcher_model_set_deadzone(m, p, dz);
}

void mouse_section(LauncherModel* m, const LauncherTheme& th)
{
    Section sec("cfg_mouse");
    eyebrow_tracked(tr("MOUSE"));
    ImGui::SetNextItemWidth(200);
    float sens = m->settings.mouse_sensitivity;
    if (ImGui::SliderFloat(tr("Sensitivity"), &sens, 0.01f, 0.5f, "%.2f")) launcher_model_set_mouse_sensitivity(m, sens);
    bool ix = m->settings.mouse_invert_x != 0, iy = m->settings.mouse_invert_y != 0;
    if (ImGui::Checkbox(tr("Invert X"), &ix)) launcher_model_toggle_mouse_invert_x(m);
    ImGui::SameLine();
    if (ImGui::Checkbox(tr("Invert Y"), &iy)) launcher_model_toggle_mouse_invert_y(m);
    const int count = m->profile ? m->profile->pad_button_count : 0;
    for (int r = 0; r < 3; ++r) {
        ImGui::PushID(r);
        row_label(tr(kMouseRows[r]), th);
        ImGui::SetNextItemWidth(200);
        const int b = m->settings.mouse_binds[r];
        if (ImGui::BeginCombo("##mbtn", b >= 0 && b < count ? tr(button_name(m, b)) : tr("None"))) {
            if (ImGui::Selectable(tr("None"), b < 0)) launcher_model_set_mouse_bind(m, r, -1);
            for (int i = 0; i < count; ++i)
                if (ImGui::Selectable(tr(button_name(m, i)), b == i)) launcher_model_set_mouse_bind(m, r, i);
            ImGui::EndCombo();
        }
        ImGui::PopID();
    }
}

const LauncherGamepad* gyro_device(const LauncherModel* m)
{
    if (m->settings.input_source[0] != 2) return nullptr;
    int n = 0;
    const LauncherGamepad* pads = launcher_pads_list(&n);
    for (int i = 0; i < n; ++i) {
        if (m->pad_device_id[0] != 0 ? pads[i].id == uint32_t(m->pad_device_id[0])
                                     : m->settings.pad_guid[0][0] && strcmp(pads[i].guid, m->settings.pad_guid[0]) == 0)
            return &pads[i];
    }
    return nullptr;
}

void motion_section(LauncherModel* m, const LauncherTheme& th)
{
    Section sec("cfg_motion");
    eyebrow_tracked(tr("MOTION"));
    ImGui::SetNextItemWidth(200);
    float g = m->settings.gyro_sensitivity;
    if (ImGui::SliderFloat(tr("Gyro sensitivity"), &g, 0.25f, 4.0f, "%.2fx")) launcher_model_set_gyro_sensitivity(m, g);
    const LauncherGamepad* dev = gyro_device(m);
    const bool gyro = dev && dev->has_gyro;
    ImGui::TextUnformatted(gyro ? dev->name : dev ? tr("Selected controller has no gyro sensor")
                                                  : tr("No gyro controller detected"));
    const float rate = gyro ? dev->gyro_rate : 0.0f;
    const float out = config_gyro_output(rate, m->settings.gyro_sensitivity);
    const float w = std::min(ImGui::GetContentRegionAvail().x, 360.0f), h = 26;
    const ImVec2 p0 = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("##gyro_meter", ImVec2(std::max(w, 1.0f), h));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 p1(p0.x + w, p0.y + h);
    dl->AddRectFilled(p0, p1, launcher_ui_col(th.frame), th.frame_rounding);
    dl->AddRect(p0, p1, launcher_ui_col(th.border), th.frame_rounding, 0, 1);
    const float cx = p0.x + w / 2;
    for (int i = -2; i <= 2; ++i) {
        const float x = cx + float(i) * w * 0.2f;
        dl->AddLine(ImVec2(x, p0.y + 7), ImVec2(x, p1.y - 7), launcher_ui_col(i ? th.border : th.text_dim), i ? 1.0f : 2.0f);
    }
    const float nx = cx + w * (out / 1536.0f) * 0.5f;
    if (out != 0) dl->AddRectFilled(ImVec2(std::min(cx, nx), p0.y + 9), ImVec2(std::max(cx, nx), p1.y - 9),
                                    launcher_ui_col(th.accent), 3);
    dl->AddLine(ImVec2(nx, p0.y + 3), ImVec2(nx, p1.y - 3), launcher_ui_col(gyro ? th.ok : th.danger), 3);
    ImGui::Text("Output %+.0f / 1536   Sensor %+.2f rad/s", out, rate);
    ImGui::PushStyleColor(ImGuiCol_Text, iv(th.text_dim));
    ImGui::TextWrapped("%s", tr("A compatible controller motion sensor is used automatically. Mouse drag remains "
                                "available as a fallback."));
    ImGui::PopStyleColor();
}

// The first enabled mod feature whose reserved word marks it as a 3D
// camera opens the camera bindings.
bool camera_feature_on(const LauncherModel* m)
{
    const DeduzoLauncherCModProvider* mp = m->mod_provider;
    if (!mp || !mp->feature_count || !mp->feature_get) return false;
    const int n = mp->feature_count(mp->context);
    for (int i = 0; i < n; ++i) {
        DeduzoLauncherCModFeature f;
        memset(&f, 0, sizeof f);
        if (mp->feature_get(mp->context, i, &f) && f.enabled && f.reserved) return true;
    }
    return false;
}

void camera_section(LauncherModel* m, const LauncherTheme& th)
{
    Section sec("cfg_camera");
    launcher_binds_refresh_camera(m);
    eyebrow_tracked(tr("3D CAMERA"));
    ImGui::PushStyleColor(ImGuiCol_Text, iv(th.text_dim));
    ImGui::TextWrapped("%s", tr("Active while the enabled Voxel mod is running. Right-stick look is the gamepad "
                                "default; keyboard actions use the numpad."));
    ImGui::PopStyleColor();
    if (ImGui::BeginTable("camera_binds", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn(tr("Action"), ImGuiTableColumnFlags_WidthStretch, 1.2f);
        ImGui::TableSetupColumn(tr("Keyboard"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableSetupColumn(tr("Gamepad default"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableHeadersRow();
        for (int r = 0; r < 12; ++r) {
            ImGui::TableNextRow();
            ImGui::PushID(r);
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(tr(kActionLabels[r]));
            ImGui::TableNextColumn();
            const bool cap = m->camera_capture_active && m->camera_capture_row == r;
            accent_button_begin(cap, th);
            if (ImGui::Button(cap ? tr("[ press a key... ]") : m->camera_labels[r], ImVec2(-1, 0)))
                launcher_model_begin_camera_capture(m, r);
            accent_button_end(cap);
            ImGui::TableNextColumn();
            ImGui::TextColored(iv(th.text_dim), "%s", tr(kPadDefaults[r]));
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    if (ImGui::Button(tr("Reset Camera Bindings"))) launcher_binds_reset_camera(m);
    if (m->camera_capture_active)
        ImGui::TextColored(iv(th.danger), "%s", tr("Listening... (Esc cancels, Backspace unbinds)"));
}

void psx_status_tail(const LauncherModel* m, char* out, size_t n)
{
    snprintf(out, n, "%s", m->map_all_active ? " \xE2\x80\x94 Map All" : "");
}

// Map All, Reset and the right-aligned Save Profile under a PlayStation
// table; saving shows "Input Profile Saved!" for 2.5 s.
void psx_table_buttons(LauncherModel* m, const LauncherTheme& th, int p, bool pad)
{
    ImGui::Spacing();
    if (ImGui::Button(tr("Map All Bindings"))) {
        launcher_model_begin_map_all(m);
        if (pad) wait_for_release_rule(m, p);
    }
    ImGui::SameLine();
    if (ImGui::Button(tr("Reset to Defaults"))) launcher_binds_reset_player(m, p + 1);
    double& until = pad ? s.profile_saved_until : s.kb_profile_saved_until;
    saved_note(until, th);
    ImGui::SameLine();
    ImGui::SetCursorPosX(ImGui::GetWindowContentRegionMax().x - 120);
    if (ImGui::Button(tr("Save Profile"), ImVec2(120, 0))) {
        if (pad)
            launcher_binds_save_psx_gamepad(m, p + 1);
        else
            launcher_binds_save_psx_keyboard(m, p + 1);
        until = ImGui::GetTime() + 2.5;
    }
}

void psx_pad_table(LauncherModel* m, const LauncherTheme& th, int p)
{
    ImGui::TextColored(iv(th.link), "%s %d", tr("GAMEPAD BINDINGS - PLAYER"), p + 1);
    ImGui::Spacing();
    const float L = widest_name(m, 24, 90);
    if (ImGui::BeginTable("psx_pad_binds", 3, kPsxTableFlags, psx_table_size())) {
        for (int c = 0; c < 3; ++c) ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, 140 + L + 16);
        for (int line = 0; line < 8; ++line)
            for (int c = 0; c < 3; ++c) {
                ImGui::TableNextColumn();
                const int row = kPsxGamepadBindOrder[8 * c + line];
                ImGui::PushID(row);
                cell_name(m, th, row, L);
                const bool cap = m->capture_active && m->capture_from_pad && !m->assist_capture && m->capture_row == row;
                const char* text = cap ? tr(m->capture_wait_release ? "[ release button... ]" : "[ press a button... ]")
                                   : m->pad_labels[p][row][0] ? m->pad_labels[p][row]
                                                              : tr("(unbound)");
                accent_button_begin(cap, th);
                if (ImGui::Button(text, ImVec2(140, 0))) {
                    m->map_all_active = 0;
                    m->capture_wait_release = 0;
                    launcher_model_begin_pad_capture(m, row);
                    wait_for_release_rule(m, p);
                }
                accent_button_end(cap);
                ImGui::PopID();
            }
        ImGui::EndTable();
    }
    psx_table_buttons(m, th, p, true);
    if (m->capture_active && m->capture_from_pad && !m->assist_capture) {
        char tail[16];
        psx_status_tail(m, tail, sizeof tail);
        if (m->capture_wait_release)
            ImGui::TextColored(iv(th.danger), "Release Button (Esc cancels, Backspace unbinds)%s", tail);
        else
            ImGui::TextColored(iv(th.danger), "Map an input to %s (Esc cancels, Backspace unbinds)%s",
                               m->capture_row <= 23 ? tr(button_name(m, m->capture_row)) : "?", tail);
    }
}

void psx_key_tooltip(const LauncherModel* m, int p, int row, int slot, const char* text, bool dup)
{
    const char* which = slot ? "Alternate" : "Primary";
    const char* shown = bound(text) ? text : "(unbound)";
    if (!dup) {
        ImGui::SetTooltip("%s bind: %s\nClick to rebind (key or mouse button), right-click to clear", which, shown);
        return;
    }
    char also[160];
    config_key_slot_also(m, p, row, slot, also, sizeof also);
    ImGui::SetTooltip("%s bind: %s\nAlso bound to: %s\nClick to rebind (key or mouse button), right-click to clear",
                      which, shown, also);
}

void psx_key_table(LauncherModel* m, const LauncherTheme& th, int p)
{
    ImGui::TextColored(iv(th.link), "%s %d", tr("KEYBOARD BINDINGS - PLAYER"), p + 1);
    ImGui::SameLine();
    ImGui::TextColored(iv(th.text_dim), "%s",
                       tr("  (click to rebind, right-click to clear; yellow = bound more than once)"));
    ImGui::Spacing();
    const float L = widest_name(m, 24, 90);
    if (ImGui::BeginTable("psx_key_binds", 3, kPsxTableFlags, psx_table_size())) {
        for (int c = 0; c < 3; ++c)
            ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, 224 + L + 6 + 16);
        for (int line = 0; line < 8; ++line)
            for (int c = 0; c < 3; ++c) {
                ImGui::TableNextColumn();
                const int row = kPsxGamepadBindOrder[8 * c + line];
                ImGui::PushID(row);
                cell_name(m, th, row, L);
                for (int slot = 0; slot < 2; ++slot) {
                    if (slot) ImGui::SameLine(0, 6);
                    ImGui::PushID(slot);
                    bool dup = false;
                    const char* text = config_key_slot_text(m, p, row, slot, &dup);
                    const bool cap = m->capture_active && !m->capture_from_pad && !m->assist_capture &&
                                     m->capture_row == row && m->capture_slot == slot;
                    accent_button_begin(cap, th);
                    const bool dim = !cap && slot == 1 && strcmp(text, "-") == 0;
                    if (dup || dim) ImGui::PushStyleColor(ImGuiCol_Text, iv(dup ? th.danger : th.text_dim));
                    if (ImGui::Button(cap ? tr("[ press... ]") : text, ImVec2(112, 0))) {
                        m->map_all_active = 0;
                        launcher_model_begin_capture_slot(m, row, slot);
                    }
                    if (dup || dim) ImGui::PopStyleColor();
                    accent_button_end(cap);
                    const char* raw = slot ? m->key_labels_alt[p][row] : m->key_labels[p][row];
                    if (ImGui::IsItemHovered() && !launcher_capture_running(m) && bound(raw) &&
                        ImGui::IsMouseReleased(ImGuiMouseButton_Right))
                        launcher_binds_set_button_slot(m, p + 1, row, slot, 0);
                    if (!cap && ImGui::IsItemHovered()) psx_key_tooltip(m, p, row, slot, raw, dup);
                    ImGui::PopID();
                }
                ImGui::PopID();
            }
        ImGui::EndTable();
    }
    psx_table_buttons(m, th, p, false);
    if (m->capture_active && !m->capture_from_pad && !m->assist_capture) {
        char tail[16];
        psx_status_tail(m, tail, sizeof tail);
        ImGui::TextColored(iv(th.danger), "Map %s to %s (Esc cancels, Backspace unbinds)%s",
                           tr(m->capture_slot == 1 ? "an alternate key / mouse button" : "a key"),
                           m->capture_row <= 23 ? tr(button_name(m, m->capture_row)) : "?", tail);
    }
}

// Other consoles: one grid of rows, by key or by gamepad, and an auto map
// that walks every row.
void generic_grid(LauncherModel* m, const LauncherTheme& th, int p)
{
    const bool host = m->bindings_in_settings != 0;
    launcher_binds_refresh(m);
    const bool pad_mode = m->settings.input_source[p] == 2 && host;
    ImGui::TextColored(iv(th.link), "%s %d", tr(host ? "INPUT BINDINGS - PLAYER" : "KEYBOARD BINDINGS - PLAYER"), p + 1);
    ImGui::Spacing();
    const int count = launcher_model_active_button_count(m, p);
    // the binding store keeps two keys a row for the N64 profile
    const int slots = host || !profile_is(m, "n64") ? 1 : 2;
    const float L = widest_name(m, count, 70);
    const float W = L + (slots == 1 ? 176 : 258), bw = slots == 1 ? 160 : 118;
    const int cols = std::clamp(int(ImGui::GetContentRegionAvail().x / W), 1, 4);
    if (count > 0 && ImGui::BeginTable("binds", cols, ImGuiTableFlags_SizingFixedFit)) {
        for (int c = 0; c < cols; ++c) ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, W);
        for (int row = 0; row < count; ++row) {
            ImGui::TableNextColumn();
            ImGui::PushID(row);
            cell_name(m, th, row, L);
            for (int slot = 0; slot < slots; ++slot) {
                if (slot) ImGui::SameLine(0, 6);
                const bool cap = m->capture_active && !m->assist_capture && m->capture_row == row &&
                                 (m->capture_from_pad != 0) == pad_mode && (slots == 1 || m->capture_slot == slot);
                char label[64];
                if (pad_mode)
                    settings_pad_label(m->settings.pad_bindings[p][row], label, 48);
                else if (host)
                    snprintf(label, sizeof label, "%s", assist_key_text(m->settings.key_bindings[p][row]));
                else
                    snprintf(label, sizeof label, "%s", slot ? m->key_labels_alt[p][row] : m->key_labels[p][row]);
                accent_button_begin(cap, th);
                if (slots == 1)
                    ImGui::PushID(pad_mode ? "pad" : "key");
                else
                    ImGui::PushID(slot);
                if (ImGui::Button(cap ? tr(pad_mode ? "[ press a button... ]" : "[ press a key... ]") : label,
                                  ImVec2(bw, 0))) {
                    if (pad_mode)
                        launcher_model_begin_pad_capture(m, row);
                    else if (slots > 1)
                        launcher_model_begin_capture_slot(m, row, slot);
                    else
                        launcher_model_begin_capture(m, row);
                }
                ImGui::PopID();
                accent_button_end(cap);
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::Spacing();
    const auto reset = [&] {
        if (host)
            launcher_model_reset_player_bindings(m, p);
        else
            launcher_binds_reset_player(m, p + 1);
    };
    if (s.automap_player == p) {
        if (ImGui::IsKeyPressed(ImGui::GetIO().KeyMap[ImGuiKey_Escape], true)) {
            s.automap_player = s.automap_i = -1;
        } else if (!m->capture_active) {
            const uint32_t id = uint32_t(m->pad_device_id[p]);
            if (!(pad_mode && id && !launcher_input_gamepad_at_rest(id))) {
                if (s.automap_i < count) {
                    const int row = s.automap_i++;
                    if (pad_mode)
                        launcher_model_begin_pad_capture(m, row);
                    else
                        launcher_model_begin_capture(m, row);
                } else {
                    s.automap_player = s.automap_i = -1;
                }
            }
        }
        if (ImGui::Button(tr("Cancel Auto Map"))) s.automap_player = s.automap_i = -1;
        ImGui::SameLine();
        if (ImGui::Button(tr("Reset to Defaults"))) reset();
        const uint32_t id = uint32_t(m->pad_device_id[p]);
        if (pad_mode && id && !m->capture_active && !launcher_input_gamepad_at_rest(id)) {
            ImGui::TextColored(iv(th.danger), "%s", tr("Auto Map - release the controller to continue"));
        } else if (s.automap_player == p) {
            const int at = s.automap_i - 1 >= 0 && s.automap_i - 1 < count ? s.automap_i - 1 : 0;
            ImGui::TextColored(iv(th.accent), "Auto Map %d/%d - press %s%s", s.automap_i, count,
                               tr(button_name(m, at)), pad_mode ? " on the controller" : "");
        }
    } else {
        if (ImGui::Button(tr("Auto Map All"))) {
            s.automap_player = p;
            s.automap_i = 0;
        }
        ImGui::SameLine();
        if (ImGui::Button(tr("Reset to Defaults"))) reset();
        if (m->capture_active)
            ImGui::TextColored(iv(th.danger), "%s", tr("Listening... (Esc cancels, Backspace unbinds)"));
    }
}

void fast_forward_block(LauncherModel* m)
{
    const int32_t mn = m->fast_forward_min, mx = m->fast_forward_max, sc = m->fast_forward_scale;
    launcher_imgui::SeparatorText(tr("FAST FORWARD"));
    float v = float(m->settings.fast_forward_speed) / float(sc);
    bool changed = false;
    ImGui::SetNextItemWidth(220);
    changed |= ImGui::SliderFloat("##ff_slider", &v, float(mn) / float(sc), float(mx) / float(sc), "%.1fx");
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", tr("Set fast-forward speed in 0.1 steps. Music and sound also speed up. Normal play "
                                   "remains at the original speed."));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(120);
    changed |= ImGui::InputFloat(tr("Speed"), &v, 0.1f, 1.0f, "%.1f");
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", tr("Enter a target speed from 1.0x to 5.0x. Actual speed depends on your PC."));
    if (changed && isfinite(v)) m->settings.fast_forward_speed = config_fast_forward_speed(v, mn, mx, sc);
    static const char* const kPresets[] = {"2x", "3x", "4x", "5x"};
    for (int k = 2; k <= 5; ++k) {
        if (k > 2) ImGui::SameLine();
        if (ImGui::Button(kPresets[k - 2])) m->settings.fast_forward_speed = k * sc;
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Select this fast-forward speed preset."));
    }
    int mode = m->settings.fast_forward_toggle ? 1 : 0;
    const char* modes[] = {tr("Hold"), tr("Toggle")};
    if (ImGui::Combo(tr("Shortcut mode"), &mode, modes, 2)) m->settings.fast_forward_toggle = mode;
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", tr("Hold: fast-forward while pressed. Toggle: press once to start and again to stop."));
    ImGui::TextWrapped("%s", tr("Target speed: 1.0x to 5.0x in 0.1 steps. Actual speed depends on hardware. "
                                "Fast-forward Toggle always switches on/off independently."));
}

void shortcut_block(LauncherModel* m, const LauncherTheme& th)
{
    Section sec("cfg_assist_binds");
    ImGui::TextColored(iv(th.link), "%s", tr(m->assist_offered ? "ASSIST SHORTCUTS" : "HOST SHORTCUTS"));
    ImGui::SameLine();
    ImGui::TextColored(iv(th.text_dim), "%s",
                       tr(m->assist_offered ? "(global; requires Assist Tools)" : "(keyboard and controller)"));
    if (m->fast_forward_scale > 1) fast_forward_block(m);
    draw_shortcut_table(m, th, {"controller_assist_binds", false, {1.1f, 1.0f, 1.0f}, -1, "[ key... ]", "[ button... ]"});
    if (m->capture_active && m->assist_capture)
        ImGui::TextColored(iv(th.danger), "%s", tr("Listening... (Esc cancels, Backspace unbinds)"));
}

} // namespace

int config_deadzone_max(int value) { return value <= 50 ? 50 : 100; }

const char* config_key_slot_text(const LauncherModel* m, int p, int row, int slot, bool* duplicate)
{
    p = std::clamp(p, 0, 7);
    const char* t = slot ? m->key_labels_alt[p][row] : m->key_labels[p][row];
    int seen = 0;
    if (bound(t))
        for (int r = 0; r < 24; ++r) seen += (strcmp(m->key_labels[p][r], t) == 0) + (strcmp(m->key_labels_alt[p][r], t) == 0);
    if (duplicate) *duplicate = seen > 1;
    if (slot == 0) return bound(t) ? t : "(unbound)";
    return bound(t) ? t : "-";
}

void config_key_slot_also(const LauncherModel* m, int p, int row, int slot, char* out, size_t size)
{
    if (!out || !size) return;
    out[0] = 0;
    p = std::clamp(p, 0, 7);
    const char* t = slot ? m->key_labels_alt[p][row] : m->key_labels[p][row];
    char list[160] = {};
    size_t n = 0;
    for (int r = 0; r < 24 && bound(t); ++r) {
        const bool prim = strcmp(m->key_labels[p][r], t) == 0 && !(slot == 0 && r == row);
        const bool alt = strcmp(m->key_labels_alt[p][r], t) == 0 && !(slot == 1 && r == row);
        if (!prim && !alt) continue;
        const char* name = button_name(m, r);
        const size_t need = strlen(name) + (n ? 2 : 0);
        if (n + need > sizeof list - 1) break;
        n += size_t(snprintf(list + n, sizeof list - n, "%s%s", n ? ", " : "", name));
    }
    snprintf(out, size, "%s", list);
}

int32_t config_fast_forward_speed(double value, int32_t min, int32_t max, int32_t scale)
{
    if (scale < 1) scale = 1;
    const double lo = double(min) / scale, hi = double(max) / scale;
    const double v = std::clamp(value, lo, hi);
    return int32_t(lround(v * scale));
}

float config_gyro_output(float rate, float sensitivity)
{
    return std::clamp(-128.0f * rate * sensitivity, -1536.0f, 1536.0f);
}

void panel_controller_config_draw(LauncherModel* m, const LauncherTheme& th) { draw_controller_config_view(m, th); }

void draw_controller_config_view(LauncherModel* m, const LauncherTheme& th)
{
    const int p = cfg_player(m);
    const bool psx = profile_is(m, "psx");
    if (psx && m->settings.input_source[p] == 2 && m->settings.pad_guid[p][0] && !m->pad_device_name[p][0])
        launcher_binds_hydrate_psx_pad_names(m);
    source_section(m, th, p);
    if (m->mouse_offered && !m->mouse_device_offered && m->settings.input_source[p] == 1) mouse_section(m, th);
    if (m->gyro_offered && p == 0) motion_section(m, th);
    if (p == 0 && camera_feature_on(m)) camera_section(m, th);
    if (m->bindings_table_hidden) return;
    {
        Section sec("cfg_binds");
        if (psx) {
            if (m->settings.input_source[p] == 2 && m->settings.pad_guid[p][0])
                psx_pad_table(m, th, p);
            else
                psx_key_table(m, th, p);
        } else {
            generic_grid(m, th, p);
        }
    }
    if (m->zapper_offered) {
        Section sec("cfg_zapper");
        ImGui::TextColored(iv(th.accent), "%s", tr("ZAPPER (LIGHT GUN)"));
        ImGui::TextColored(iv(th.text_dim), "%s", tr("The mouse is the Zapper: move to aim, left-click to fire."));
        ImGui::Dummy(ImVec2(0, 4));
        bool zm = m->zapper_mouse != 0, zc = m->zapper_crosshair != 0;
        if (ImGui::Checkbox(tr("Mouse acts as the Zapper"), &zm)) launcher_model_toggle_zapper_mouse(m);
        if (ImGui::Checkbox(tr("Show crosshair (hides the OS cursor)"), &zc)) launcher_model_toggle_zapper_crosshair(m);
    }
    if (m->assist_pad_labels && m->assist_pad_count > 0) shortcut_block(m, th);
}
