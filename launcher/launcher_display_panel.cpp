// The DISPLAY card. Which rows show is decided first (display_rows), from
// the host's offers alone; drawing then follows that list.
#include "launcher/launcher_display_panel.h"

#include <stdio.h>

#include <algorithm>

#include "imgui.h"
#include "launcher/launcher_imgui_shim.h"
#include "launcher/launcher_panel_rows.h"
#include "launcher/launcher_model_features.h"
#include "launcher/launcher_settings_model.h"
#include "launcher/launcher_shader_presets.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/launcher_widgets.h"

using namespace panel_rows;

namespace {

// This host's game description has no supersampling or skip-FMV offer.
constexpr bool kSupersamplingOffered = false;
// Together with the constant above, this keeps the Supersampling and SkipFmv rows out of
// display_rows and out of the choice of the long form. Their cases in draw_row are reached only
// when the constants are true.
constexpr bool kSkipFmvOffered = false;

// The first number is the value stored in settings.vsync, so the order shown can differ from the
// numeric order: 2 is off, 1 is on, 3 is adaptive.
const Choice kVsyncChoices[] = {{2, "Off"}, {1, "On"}, {3, "Adaptive"}};

// Used by the short form's checkbox, which has no Adaptive choice; the combo of the long form uses
// the longer text below.
const char* const kVsyncShortTip =
    "On: the swap waits for the panel \xE2\x80\x94 no tearing.\nOff: swap immediately \xE2\x80\x94 lowest display "
    "latency, may tear.\n\nThe runtime still paces frames to the console's own rate either way, so Off does not run "
    "the game fast.";
const char* const kVsyncLongTip =
    "On: the swap waits for the panel \xE2\x80\x94 no tearing.\nOff: swap immediately \xE2\x80\x94 lowest display "
    "latency, may tear.\nAdaptive: vsync while the game keeps up, immediate when it drops below the refresh "
    "rate.\n\nThe runtime still paces frames to the console's own rate either way, so Off does not run the game fast.";
const char* const kFrameBlendTip =
    "Average each frame with the previous one.\nSteadies alternate-frame flicker transparency\n(thrusters, "
    "explosions) as a CRT would; costs a\nlittle motion ghosting.";

// These three wrappers give cycle_row plain void functions; anything the model functions return is
// dropped.
void cycle_window_size(LauncherModel* m) { launcher_model_cycle_window_size(m); }
void cycle_supersampling(LauncherModel* m) { launcher_model_cycle_supersampling(m); }
void toggle_texture_filter(LauncherModel* m) { launcher_model_toggle_texture_filter(m); }

// A single one of these offers switches the whole card to the long form. Offers such as vsync,
// run-ahead, shader, integer scaling or the HD pack do not count, because the short form has rows
// for them as well.
bool any_rich_offer(const LauncherModel* m)
{
    return m->window_size_offered || launcher_model_renderer_offered(m) || kSupersamplingOffered ||
           m->antialiasing_offered || m->texture_filter_offered || m->screen_kind_offered || m->scanlines_offered ||
           m->fmv_filter_offered || m->frame_interp_offered || kSkipFmvOffered || m->rewind_offered;
}

// True when the host offers none of the extras tested here, which leaves a short card.
// panel_video_draw then lets the card take the whole column without scrolling, so an offer that
// adds rows belongs in this test too.
bool fills_column(const LauncherModel* m)
{
    return !any_rich_offer(m) && !m->vsync_offered && !m->run_ahead_offered && !m->scaling_filter_offered &&
           !m->affine_filter_offered && !m->frame_blend_offered && !m->shader_offered && !m->integer_scale_offered &&
           !m->hd_pack_offered && m->aspect_count <= 0 && !m->aspect_mask && m->display_layout_count <= 0;
}

void render_pipeline_rows(LauncherModel* m, const LauncherTheme& th)
{
    DeduzoLauncherCSettings& s = m->settings;
    row_label_right(tr("Render thread"), th, 150);
    bool v = s.render_thread != 0;
    if (ImGui::Checkbox("##render_thread", &v)) s.render_thread = v ? 1 : 0;
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", tr("Draws on a separate thread so the game keeps running while a frame renders.\nTurn "
                                   "off if you see stutter or glitches. Applies at next launch."));
    // Evaluated after the Render thread checkbox has stored its value, so the two rows below
    // follow a click within the same frame. Disabling them leaves their stored values untouched.
    ImGui::BeginDisabled(!launcher_model_render_pipeline_children_enabled(m));
    row_label_right(tr("Present thread"), th, 150);
    v = s.present_thread != 0;
    if (ImGui::Checkbox("##present_thread", &v)) s.present_thread = v ? 1 : 0;
    // ImGui reports no hover for a disabled item by default. The flag keeps the tooltip available
    // when the row is greyed out, which is when its "Needs Render thread" hint matters.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", tr("Shows finished frames from another thread so waiting for the display never stalls "
                                   "drawing.\nNeeds Render thread. Applies at next launch."));
    row_label_right(tr("Smooth motion"), th, 150);
    v = s.frame_generation != 0;
    if (ImGui::Checkbox("##frame_generation", &v)) s.frame_generation = v ? 1 : 0;
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", tr("Adds extra in-between frames up to your display's refresh rate, made from the "
                                   "camera.\nAdds up to one frame of delay. Needs Render thread. Applies at next "
                                   "launch."));
    ImGui::EndDisabled();
}

// A combo row over the host's labels 0..count-1 (null or empty ones left
// out); the chosen index, or -1. hovered: the closed combo is hovered.
int host_label_combo(const LauncherModel* m, const char* label, const char* id, int count,
                     const char* (*label_at)(const LauncherModel*, int32_t), int current,
                     const char* preview, const LauncherTheme& th, bool* hovered)
{
    // The width comes from the widest translated label, not the current one, so the combo keeps
    // its size when the choice changes.
    float widest = 0;
    for (int i = 0; i < count; ++i) {
        const char* l = label_at(m, i);
        if (l && *l) widest = std::max(widest, ImGui::CalcTextSize(tr(l)).x);
    }
    const float w = fit_w(label, th, widest, true);
    row_label_right(tr(label), th, w);
    ImGui::SetNextItemWidth(w);
    int chosen = -1;
    *hovered = false;
    // BeginCombo returns true only while the list is open, and EndCombo may be called only then.
    // Hover is read in the other branch, so a caller's tooltip never covers the open list.
    if (ImGui::BeginCombo(id, tr(preview ? preview : ""))) {
        for (int i = 0; i < count; ++i) {
            const char* l = label_at(m, i);
            // The result is the host's index, not the position on screen: with the labels "A", ""
            // and "B", picking "B" returns 2.
            if (l && *l && ImGui::Selectable(tr(l), i == current)) chosen = i;
        }
        ImGui::EndCombo();
    } else {
        *hovered = ImGui::IsItemHovered();
    }
    return chosen;
}

void renderer_row(LauncherModel* m, const LauncherTheme& th)
{
    const char* current = launcher_model_renderer_label(m);
    bool hovered;
    const int chosen = host_label_combo(m, "Renderer", "##renderer", launcher_model_renderer_count(m),
                                        launcher_model_renderer_label_at, m->settings.renderer_index, current, th,
                                        &hovered);
    if (chosen >= 0) launcher_model_set_renderer(m, chosen);
    // current was fetched before a possible change, but it cannot be stale here: hovered is set
    // only while the list is closed, and a choice is made only while it is open.
    if (hovered) ImGui::SetTooltip("%s", tr(current ? current : ""));
    // Asked for after the new renderer was set, so the note belongs to the choice just made.
    const char* note = launcher_model_renderer_note(m);
    if (note && *note) ImGui::TextColored(iv(th.text_dim), "%s", tr(note));
}

void internal_resolution_row(LauncherModel* m, const LauncherTheme& th)
{
    bool hovered;
    const int chosen = host_label_combo(
        m, "Internal resolution", "##internal_resolution", launcher_model_internal_resolution_count(m),
        launcher_model_internal_resolution_label_at, launcher_model_internal_resolution_index(m),
        launcher_model_internal_resolution_label(m), th, &hovered);
    if (chosen >= 0) launcher_model_set_internal_resolution(m, chosen);
    if (hovered)
        ImGui::SetTooltip("%s", tr("Renders the game at this height, not an upscale.\nCost grows with the square of the "
                                   "scale.\nMatch display uses your monitor's full resolution.\nApplies when the game "
                                   "starts.\nAuto renders at your monitor's resolution and steps down\nwhen the game "
                                   "would miss frames, then back up.\nNetplay: your view only; other players are "
                                   "unaffected."));
    const char* note = launcher_model_internal_resolution_note(m);
    if (note && *note) {
        // TextWrapped takes no colour argument, so the dim colour is pushed around it. The push
        // and the pop must stay paired, or the colour leaks into later rows.
        ImGui::PushStyleColor(ImGuiCol_Text, iv(th.text_dim));
        ImGui::TextWrapped("%s", tr(note));
        ImGui::PopStyleColor();
    }
}

void fmv_filter_row(LauncherModel* m, const LauncherTheme& th)
{
    ImGui::PushID("fmv_filter");
    // Both branches below use this width, so the button does not change size when antialiasing is
    // switched on or off.
    const float w = cycle_w(m, "FMV filtering", th, launcher_model_cycle_fmv_filter, launcher_model_fmv_filter_label);
    row_label_right(tr("FMV filtering"), th, w);
    // With antialiasing offered but set to 0, the row shows a fixed, disabled "Nearest" button.
    // The stored FMV filter is not changed, so it shows again once antialiasing is back on.
    if (m->antialiasing_offered && m->settings.antialiasing == 0) {
        ImGui::BeginDisabled();
        ImGui::Button(tr("Nearest"), ImVec2(w, 30));
        ImGui::EndDisabled();
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", tr("Antialiasing is off, so video is presented with hard pixels."));
    } else {
        char caption[160];
        // ImGui builds the button's ID from the part starting at "###" only, so the ID stays the
        // same while the label in front of it changes with each click. The PushID above keeps this
        // "###cycle" apart from others on the card.
        snprintf(caption, sizeof caption, "%s###cycle", tr(launcher_model_fmv_filter_label(m)));
        if (ImGui::Button(caption, ImVec2(w, 30))) launcher_model_cycle_fmv_filter(m);
    }
    ImGui::PopID();
}

void scanline_rows(LauncherModel* m, const LauncherTheme& th)
{
    row_label(tr("Scanlines"), th);
    bool v = m->settings.scanlines != 0;
    if (ImGui::Checkbox("##scanlines", &v)) launcher_model_toggle_scanlines(m);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", tr("Darkens the gaps between display lines for a CRT look.\nApplied at the console's own "
                                   "scanline pitch; cleanest when the\nwindow is at least twice the console's line "
                                   "count tall."));
    // Read again after the checkbox, so the strength row follows the setting as it stands now
    // rather than the local v.
    if (!m->settings.scanlines) return;
    row_label(tr("Scanline strength"), th);
    ImGui::PushID("scanline_strength");
    // The slider edits a local copy in percent, and the model is written only when the value
    // moves. The range starts at 1 because turning scanlines off is the checkbox's job.
    int pct = launcher_model_scanline_strength_pct(m);
    ImGui::SetNextItemWidth(150);
    if (ImGui::SliderInt("##scanline_strength", &pct, 1, 100, "%d%%")) launcher_model_set_scanline_strength_pct(m, pct);
    ImGui::PopID();
}

void rewind_rows(LauncherModel* m, const LauncherTheme& th)
{
    if (checkbox_row("Rewind", "##rewind_enabled", m->settings.rewind_enabled != 0, th,
                     "Preview earlier moments and continue from one (F8, or Select+R3).\nTurning rewind off clears the "
                     "stored history."))
        launcher_model_toggle_rewind_enabled(m);
    // Read after the checkbox may have toggled it, so both rows below use the new state. When
    // rewind is off they stay visible but disabled and get no tooltip.
    const bool on = m->settings.rewind_enabled != 0;
    ImGui::BeginDisabled(!on);
    cycle_row(m, "Rewind buffer", nullptr, th, launcher_model_cycle_rewind_depth, launcher_model_rewind_depth_label,
              on ? "How many local rewind snapshots to keep (50 / 100 / 150 / 200).\nKeeping more history uses more "
                   "memory.\nTakes effect on the next launch."
                 : nullptr);
    cycle_row(m, "Rewind interval", nullptr, th, launcher_model_cycle_rewind_interval,
              launcher_model_rewind_interval_label,
              on ? "Frames between rewind snapshots (1 / 4 / 8 / 12 / 15).\nSmaller intervals give finer control when "
                   "choosing a moment.\nTakes effect on the next launch."
                 : nullptr);
    ImGui::EndDisabled();
}

// The short form's row: a checkbox, then the full folder path with a browse action. The folder can
// be chosen while the pack is switched off.
void hd_pack_short(LauncherModel* m, const LauncherTheme& th)
{
    bool v = m->settings.hd_pack != 0;
    if (ImGui::Checkbox(tr("HD texture pack"), &v)) launcher_model_toggle_hdpack(m);
    ImGui::SameLine(0, 14);
    const char* dir = m->settings.hd_pack_dir;
    // The callback holds m as a plain pointer, so the model must still exist when it is called. A
    // null folder leaves the current directory unchanged.
    if (folder_value_browse(*dir ? dir : tr("(not set)"), th))
        pick(m, 2, tr("Select HD pack folder (contains hires.txt)"), {}, nullptr, [m](const char* folder) {
            if (folder) launcher_model_set_hdpack_dir(m, folder);
        });
}

// The long form's row shows only the folder's own name and puts the full path in a tooltip. It has
// no browse action.
void hd_pack_long(LauncherModel* m, const LauncherTheme& th)
{
    bool v = m->settings.hd_pack != 0;
    if (ImGui::Checkbox(tr("HD textures"), &v)) launcher_model_toggle_hdpack(m);
    ImGui::SameLine(0, 14);
    const char* dir = m->settings.hd_pack_dir;
    const std::string name = *dir ? hd_pack_folder_name(dir) : tr("(none selected)");
    char cut[512];
    // Measured after SameLine, so the available width is what remains to the right of the
    // checkbox.
    elide_left(name.c_str(), ImGui::GetContentRegionAvail().x, cut, sizeof cut);
    // Moves the text down to the checkbox's text line; plain text would otherwise sit higher than
    // the framed item beside it.
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(iv(th.text_dim), "%s", cut);
    if (*dir && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", dir);
}

// Draws one entry of the display_rows list. It does not check again whether the row is offered, so
// the list must be right. long_form changes only the Vsync and HdPack rows.
void draw_row(LauncherModel* m, const LauncherTheme& th, DisplayRow row, bool long_form)
{
    DeduzoLauncherCSettings& s = m->settings;
    switch (row) {
    case DisplayRow::WindowScale: row_window_scale(m, th); break;
    case DisplayRow::WindowSize:
        cycle_row(m, "Window size", nullptr, th, cycle_window_size, launcher_model_window_size_label);
        break;
    case DisplayRow::RenderPipeline: render_pipeline_rows(m, th); break;
    case DisplayRow::Fullscreen: row_fullscreen(m, th); break;
    case DisplayRow::ScreenLayout:
        cycle_row(m, "Screen layout", "screen_layout", th, launcher_model_cycle_display_layout,
                  launcher_model_display_layout_label);
        break;
    case DisplayRow::Aspect: draw_aspect_row(m, th); break;
    case DisplayRow::IntegerScale:
        if (checkbox_row("Integer scaling", "##intscale", s.integer_scale != 0, th))
            launcher_model_toggle_integer_scale(m);
        break;
    case DisplayRow::ScalingFilter:
        cycle_row(m, "Scaling filter", nullptr, th, launcher_model_cycle_scaling_filter,
                  launcher_model_scaling_filter_label);
        break;
    case DisplayRow::TextureFilter:
        cycle_row(m, "Texture filtering", nullptr, th, toggle_texture_filter, launcher_model_texture_filter_label);
        break;
    case DisplayRow::LinearFilter:
        if (checkbox_row("Linear filtering", "##filter", s.linear_filtering != 0, th)) launcher_model_toggle_filter(m);
        break;
    case DisplayRow::AffineFilter:
        if (checkbox_row("Affine background smoothing", "##affine_filter", s.affine_filter != 0, th))
            launcher_model_toggle_affine_filter(m);
        break;
    case DisplayRow::FrameBlend:
        if (checkbox_row("Frame blending", "##frame_blend", s.frame_blend != 0, th, kFrameBlendTip))
            launcher_model_toggle_frame_blend(m);
        break;
    case DisplayRow::RunAhead: row_run_ahead(m, th); break;
    case DisplayRow::Vsync:
        // When this returns true, it has dealt with the row itself and the normal control is left
        // out.
        if (draw_vsync_overridden_row(m, th)) break;
        if (!long_form) {
            // Every value other than 2 counts as on, so a stored 3 (adaptive) shows as ticked here
            // too.
            if (checkbox_row("VSync", "##vsync", s.vsync != 2, th, kVsyncShortTip)) launcher_model_toggle_vsync(m);
        } else {
            // The combo works on a copy, and the setting is written through the model only when
            // combo_row reports a change.
            int v = s.vsync;
            if (combo_row("VSync", "##vsync_mode", kVsyncChoices, 3, &v, th, kVsyncLongTip))
                launcher_model_set_vsync(m, v);
        }
        break;
    case DisplayRow::Shader: draw_shader_row(m, th); break;
    case DisplayRow::HdPack: long_form ? hd_pack_long(m, th) : hd_pack_short(m, th); break;
    case DisplayRow::Renderer: renderer_row(m, th); break;
    case DisplayRow::InternalResolution: internal_resolution_row(m, th); break;
    case DisplayRow::Supersampling:
        cycle_row(m, "Supersampling", "supersampling", th, cycle_supersampling, launcher_model_supersampling_label,
                  "Internal-resolution SSAA.\nOffline: full software/GL supersampling.\nNetplay (OpenGL): present "
                  "quality via GPU FBO;\nCPU VRAM authority stays at 1x for snaps/digests.");
        break;
    case DisplayRow::Antialiasing:
        cycle_row(m, "Antialiasing", "antialiasing", th, launcher_model_cycle_aa, launcher_model_aa_label);
        break;
    case DisplayRow::FmvFilter: fmv_filter_row(m, th); break;
    case DisplayRow::ScreenModel:
        cycle_row(m, "Screen model", nullptr, th, launcher_model_cycle_screen_kind, launcher_model_screen_kind_label);
        break;
    case DisplayRow::Scanlines: scanline_rows(m, th); break;
    case DisplayRow::FrameInterp:
        if (checkbox_row("Frame interpolation", "##fi", s.frame_interp != 0, th)) launcher_model_toggle_frame_interp(m);
        // Tested after the checkbox, so the target row is drawn only if interpolation is on at
        // this point.
        if (s.frame_interp)
            cycle_row(m, "Presentation target", nullptr, th, launcher_model_cycle_interp_fps,
                      launcher_model_interp_fps_label);
        break;
    case DisplayRow::SkipFmv:
        if (checkbox_row("Skip FMVs", "##skipfmv", s.skip_fmv != 0, th)) launcher_model_toggle_skip_fmv(m);
        break;
    case DisplayRow::Rewind: rewind_rows(m, th); break;
    }
}

} // namespace

// A null model counts as the short form.
bool display_long_form(const LauncherModel* m) { return m && any_rich_offer(m); }

// Builds the card's rows in drawing order; the order of the push_back calls is the order on
// screen. The two forms are separate lists, so a row meant for both has to be added twice. A null
// model gives an empty list.
std::vector<DisplayRow> display_rows(const LauncherModel* m)
{
    std::vector<DisplayRow> r;
    if (!m) return r;
    // With vsync as the only offer, no render pipeline and the linear filter not hidden, this
    // gives WindowScale, Fullscreen, Aspect, LinearFilter, Vsync, Shader.
    if (!display_long_form(m)) {
        r.push_back(DisplayRow::WindowScale);
        if (launcher_model_render_pipeline_offered(m)) r.push_back(DisplayRow::RenderPipeline);
        r.push_back(DisplayRow::Fullscreen);
        if (m->display_layout_count > 0) r.push_back(DisplayRow::ScreenLayout);
        r.push_back(DisplayRow::Aspect);
        if (m->integer_scale_offered) r.push_back(DisplayRow::IntegerScale);
        // The card shows at most one of these two filter rows: a scaling filter offer replaces the
        // linear filtering checkbox.
        if (m->scaling_filter_offered) r.push_back(DisplayRow::ScalingFilter);
        else if (!m->linear_filter_hidden) r.push_back(DisplayRow::LinearFilter);
        if (m->affine_filter_offered) r.push_back(DisplayRow::AffineFilter);
        if (m->frame_blend_offered) r.push_back(DisplayRow::FrameBlend);
        if (m->run_ahead_offered) r.push_back(DisplayRow::RunAhead);
        if (m->vsync_offered) r.push_back(DisplayRow::Vsync);
        r.push_back(DisplayRow::Shader);
        if (m->hd_pack_offered) r.push_back(DisplayRow::HdPack);
        return r;
    }
    // The long form has one window row as well: the size cycle if the host offers it, otherwise
    // the scale row of the short form.
    r.push_back(m->window_size_offered ? DisplayRow::WindowSize : DisplayRow::WindowScale);
    if (m->integer_scale_offered) r.push_back(DisplayRow::IntegerScale);
    if (launcher_model_renderer_offered(m)) r.push_back(DisplayRow::Renderer);
    // Internal resolution takes precedence over supersampling, so the two never appear together.
    if (launcher_model_internal_resolution_offered(m)) r.push_back(DisplayRow::InternalResolution);
    else if (kSupersamplingOffered) r.push_back(DisplayRow::Supersampling);
    r.push_back(DisplayRow::Fullscreen);
    if (m->display_layout_count > 0) r.push_back(DisplayRow::ScreenLayout);
    r.push_back(DisplayRow::Aspect);
    // The first match wins: scaling filter, then texture filter, then the linear checkbox. A host
    // offering both of the first two gets only ScalingFilter.
    if (m->scaling_filter_offered) r.push_back(DisplayRow::ScalingFilter);
    else if (m->texture_filter_offered) r.push_back(DisplayRow::TextureFilter);
    else if (!m->linear_filter_hidden) r.push_back(DisplayRow::LinearFilter);
    if (m->frame_blend_offered) r.push_back(DisplayRow::FrameBlend);
    if (m->antialiasing_offered) r.push_back(DisplayRow::Antialiasing);
    if (m->fmv_filter_offered) r.push_back(DisplayRow::FmvFilter);
    if (m->affine_filter_offered) r.push_back(DisplayRow::AffineFilter);
    r.push_back(DisplayRow::Shader);
    if (m->screen_kind_offered) r.push_back(DisplayRow::ScreenModel);
    if (m->scanlines_offered) r.push_back(DisplayRow::Scanlines);
    // An offer is not enough here: renderer index 0 hides the row. Choosing another renderer
    // therefore brings it in when the list is next built, while the stored interpolation setting
    // stays as it was.
    if (m->frame_interp_offered && m->settings.renderer_index != 0) r.push_back(DisplayRow::FrameInterp);
    if (m->vsync_offered) r.push_back(DisplayRow::Vsync);
    if (kSkipFmvOffered) r.push_back(DisplayRow::SkipFmv);
    if (m->rewind_offered) r.push_back(DisplayRow::Rewind);
    if (m->run_ahead_offered) r.push_back(DisplayRow::RunAhead);
    if (m->hd_pack_offered) r.push_back(DisplayRow::HdPack);
    return r;
}

// Searches backwards for the last '/' or '\\' that has something after it. "packs/hires" gives
// "hires"; in "packs/hires/" the final slash is skipped and the result is "hires/". A path without
// a separator is returned whole, and null gives an empty string.
std::string hd_pack_folder_name(const char* path)
{
    const std::string p = path ? path : "";
    for (size_t i = p.size(); i-- > 0;)
        if ((p[i] == '/' || p[i] == '\\') && i + 1 < p.size()) return p.substr(i + 1);
    return p;
}

void draw_display_controls(LauncherModel* model, const LauncherTheme& theme)
{
    eyebrow_tracked(tr("DISPLAY"));
    // The form and the row list are both fixed before the first row is drawn. A click that changes
    // which rows belong on the card shows its effect on the next frame, not halfway through this
    // one.
    const bool long_form = display_long_form(model);
    for (DisplayRow row : display_rows(model)) draw_row(model, theme, row, long_form);
}

void panel_video_draw(LauncherModel* model, const LauncherTheme& theme)
{
    // Filling needs the two-column layout as well as a short card; in every other case the child
    // sizes itself through the shim.
    const bool fill = settings_two_columns() && fills_column(model);
    bool visible;
    if (fill) {
        // A size of 0 by 0 takes all the space left in the column. Scrolling is off by bar and by
        // wheel, so rows that do not fit could not be reached.
        visible = ImGui::BeginChild("disp", ImVec2(0, 0), true,
                                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        if (visible) draw_display_controls(model, theme);
        // ImGui requires EndChild after every BeginChild, even one that returned false; only the
        // contents may be skipped.
        ImGui::EndChild();
        return;
    }
    visible = launcher_imgui::BeginAutoChild("disp", 0, true);
    if (visible) draw_display_controls(model, theme);
    // Also called when nothing was drawn, in step with the fixed-size branch above.
    launcher_imgui::EndAutoChild();
}
