// Shared row forms of the settings cards.
#include "launcher/launcher_panel_rows.h"

#include "launcher/launcher_pick.h"

#include <stdio.h>

#include <algorithm>

#include "imgui.h"
#include "launcher/launcher_entry.h"
#include "launcher/launcher_file_picker.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/launcher_widgets.h"

namespace panel_rows {

namespace {

// Draws the rows of the settings cards with Dear ImGui. A row measures the widest caption its
// control can show, turns that into a width, places the label and then draws the control. Some
// rows report a click or choice to the caller, others pass it to the model's setters themselves.
// Captions are translated both when measured and when drawn, so the widths fit the language on
// screen. Between frames only the two-column flag is kept here.
const Choice kScaleChoices[] = {{1, "1x"}, {2, "2x"}, {3, "3x"}, {4, "4x"}, {5, "5x"}, {6, "6x"}};
const Choice kFullscreenChoices[] = {{0, "Off"}, {1, "Borderless"}, {2, "Exclusive"}};
const Choice kRunAheadChoices[] = {{0, "Off"}, {1, "1 frame"}, {2, "2 frames"}, {3, "3 frames"}, {4, "4 frames"}};

const char* const kRunAheadTip =
    "Emulate ahead and show a frame from the future, so\nthe game's own input lag is hidden. Each frame of depth\n"
    "costs one extra emulated frame -- start at 1.\n\nLocal only: the runtime turns it off during netplay,\nwhere a "
    "peer's input cannot be predicted.";

// Callback for launcher_model_each_cycle_label. The user pointer must be a float that the caller
// has set to 0; each label can only raise it.
void widest(const char* label, void* user)
{
    float& w = *static_cast<float*>(user);
    w = std::max(w, ImGui::CalcTextSize(tr(label)).x);
}

void tip(const char* text, bool when_disabled = false)
{
    // Asks about the item drawn last, so the call has to come right after its control. ImGui
    // reports a disabled item as not hovered unless the flag allows it. The "%s" keeps percent
    // signs in the text from being read as formats.
    if (text && ImGui::IsItemHovered(when_disabled ? ImGuiHoveredFlags_AllowWhenDisabled : 0))
        ImGui::SetTooltip("%s", tr(text));
}

// A value outside the table gives an empty label, so the combo shows a blank preview and no entry
// is highlighted.
const char* label_of(const Choice* c, int n, int value)
{
    for (int i = 0; i < n; ++i)
        if (c[i].value == value) return c[i].label;
    return "";
}

bool picked_from(const char* label, const char* id, const Choice* c, int n, int* value, const LauncherTheme& th,
                 const char* tooltip)
{
    // Measuring all choices, not just the current one, keeps the combo from changing width with
    // the selection.
    float widest_w = 0;
    for (int i = 0; i < n; ++i) widest_w = std::max(widest_w, ImGui::CalcTextSize(tr(c[i].label)).x);
    const float w = fit_w(label, th, widest_w, true);
    row_label_right(tr(label), th, w);
    ImGui::SetNextItemWidth(w);
    bool chosen = false;
    if (ImGui::BeginCombo(id, tr(label_of(c, n, *value)))) {
        for (int i = 0; i < n; ++i)
            if (ImGui::Selectable(tr(c[i].label), c[i].value == *value)) {
                *value = c[i].value;
                // Set for a click on the current entry too, so true does not prove that the value
                // changed.
                chosen = true;
            }
        ImGui::EndCombo();
    }
    tip(tooltip);
    return chosen;
}

} // namespace

const char* tr(const char* text) { return launcher_i18n_text(text); }

float fit_w(const char* label, const LauncherTheme& th, float content_w, bool with_arrow)
{
    const ImGuiStyle& st = ImGui::GetStyle();
    float w = content_w + 2 * st.FramePadding.x + (with_arrow ? ImGui::GetFrameHeight() : 0);
    w = std::max(w, 150.0f);
    const float room = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(tr(label)).x - th.spacing_x;
    // With content 200, padding 8 and an arrow of 30, w is 246. If the label leaves 220, the
    // result is 220; if it leaves 100, the minimum of 150 wins and the control may go beyond that
    // room.
    if (w > room) w = std::max(room, 150.0f);
    return w;
}

float cycle_w(const LauncherModel* m, const char* label, const LauncherTheme& th, LauncherCycleFn cycle,
              LauncherLabelFn label_fn)
{
    float w = 0;
    launcher_model_each_cycle_label(m, cycle, label_fn, widest, &w);
    return fit_w(label, th, w, false);
}

bool checkbox_row(const char* label, const char* id, bool value, const LauncherTheme& th, const char* tooltip,
                  bool tooltip_when_disabled)
{
    row_label_right(tr(label), th, ImGui::GetFrameHeight());
    // ImGui flips the copy, so the box shows the new state on later frames only if the caller has
    // stored it.
    bool v = value;
    const bool clicked = ImGui::Checkbox(id, &v);
    tip(tooltip, tooltip_when_disabled);
    return clicked;
}

bool cycle_row(LauncherModel* m, const char* label, const char* scope, const LauncherTheme& th, LauncherCycleFn cycle,
               LauncherLabelFn label_fn, const char* tooltip)
{
    // The button below has the same identifier in each cycle row, so this scope is what tells the
    // rows apart.
    ImGui::PushID(scope ? scope : label);
    const float w = cycle_w(m, label, th, cycle, label_fn);
    row_label_right(tr(label), th, w);
    char caption[160];
    // ImGui takes the identifier from "###" onwards, so the button stays the same item while its
    // caption changes with each click.
    snprintf(caption, sizeof caption, "%s###cycle", tr(label_fn(m)));
    const bool clicked = ImGui::Button(caption, ImVec2(w, 30));
    // The caption was built before this call, so the new label appears on the next frame.
    if (clicked) cycle(m);
    tip(tooltip);
    ImGui::PopID();
    return clicked;
}

bool combo_row(const char* label, const char* id, const Choice* choices, int count, int* value,
               const LauncherTheme& th, const char* tooltip)
{
    return picked_from(label, id, choices, count, value, th, tooltip);
}

void row_window_scale(LauncherModel* m, const LauncherTheme& th)
{
    // The table has no entry for 0, so a lower setting is shown as 1x.
    int v = std::max(1, int(m->settings.window_scale));
    picked_from("Window scale", "##window_scale", kScaleChoices, 6, &v, th, nullptr);
    // Runs on each frame, picked or not, so a setting below 1 is passed on as 1 as soon as the row
    // is drawn.
    launcher_model_set_scale(m, v);
}

void row_fullscreen(LauncherModel* m, const LauncherTheme& th)
{
    int v = m->settings.fullscreen;
    if (picked_from("Fullscreen", "##fullscreen", kFullscreenChoices, 3, &v, th, nullptr))
        launcher_model_set_fullscreen(m, v);
}

void row_run_ahead(LauncherModel* m, const LauncherTheme& th)
{
    int v = m->settings.run_ahead;
    picked_from("Run-ahead", "##run_ahead", kRunAheadChoices, 5, &v, th, kRunAheadTip);
    // Also called on each frame, with the unchanged value unless a choice was made; row_fullscreen
    // calls its setter only on a choice.
    launcher_model_set_run_ahead(m, v);
}

void draw_aspect_row(LauncherModel* m, const LauncherTheme& th)
{
    // Nothing is drawn when the model has neither a list of aspects nor a mask.
    if (m->aspect_count <= 0 && !m->aspect_mask) return;
    const char* label = m->aspect_row_label && *m->aspect_row_label ? m->aspect_row_label : "Aspect ratio";
    // A fixed scope, because the label can come from the model and may change.
    ImGui::PushID("aspect_ratio");
    const float w = cycle_w(m, label, th, launcher_model_cycle_aspect, launcher_model_aspect_label);
    row_label_right(tr(label), th, w);
    char caption[160];
    snprintf(caption, sizeof caption, "%s###cycle", tr(launcher_model_aspect_label(m)));
    if (ImGui::Button(caption, ImVec2(w, 30))) launcher_model_cycle_aspect(m);
    if (m->aspect_row_tooltip && *m->aspect_row_tooltip) tip(m->aspect_row_tooltip);
    if (m->aspect_experimental) {
        ImGui::SameLine(0, th.spacing_x);
        ImGui::TextColored(iv(th.danger), "%s", tr("EXPERIMENTAL"));
    }
    ImGui::PopID();
}

bool draw_vsync_overridden_row(LauncherModel* m, const LauncherTheme& th)
{
    const char* by = launcher_model_vsync_forced_off_by(m);
    // A null or empty name means vsync is not forced off; false then comes with nothing drawn.
    if (!by || !*by) return false;
    const float w = fit_w("VSync", th, ImGui::CalcTextSize(tr("Off")).x, true);
    row_label_right(tr("VSync"), th, w);
    ImGui::BeginDisabled();
    ImGui::SetNextItemWidth(w);
    // EndCombo may be called only when BeginCombo returned true, even though the row is disabled.
    if (ImGui::BeginCombo("##vsync_overridden", tr("Off"))) ImGui::EndCombo();
    ImGui::EndDisabled();
    ImGui::PushStyleColor(ImGuiCol_Text, iv(th.text_dim));
    ImGui::TextWrapped("%s %s", tr("Off while this mod is on:"), by);
    ImGui::PopStyleColor();
    return true;
}

bool folder_value_browse(const char* shown, const LauncherTheme& th)
{
    char cut[512];
    // 78 is the width of the Browse button. With 400 available and a gap of 10, the path gets 312;
    // it never gets less than 50.
    elide_left(shown, std::max(50.0f, ImGui::GetContentRegionAvail().x - 78 - th.gap), cut, sizeof cut);
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(iv(th.text_dim), "%s", cut);
    ImGui::SameLine(0, 0);
    // The room is measured again after the text, which pushes the button to the right edge while
    // keeping at least the gap.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(th.gap, ImGui::GetContentRegionAvail().x - 78));
    return ImGui::Button(tr("Browse"), ImVec2(78, 30));
}

void pick(LauncherModel* model, int kind, const char* title, const std::vector<std::string>& patterns,
          const char* label, const std::function<void(const char*)>& on_done)
{
    PickRequest r;
    r.kind = kind;
    r.title = title ? title : "";
    r.patterns = patterns;
    r.label = label ? label : "";
    // The callback is copied into the request, so the caller's function object need not outlive
    // this call.
    r.on_done = on_done;
    ui_pick(model, std::move(r));
}

namespace {
bool s_two_columns = false;
} // namespace

void set_settings_two_columns(bool two) { s_two_columns = two; }
bool settings_two_columns() { return s_two_columns; }

} // namespace panel_rows
