// The Assist Tools page (see launcher_assist_tools.h).
#include "launcher/launcher_assist_tools.h"

#include <stdio.h>
#include <string.h>

#include "imgui.h"
#include "launcher/launcher_capture.h"
#include "launcher/launcher_capture_events.h"
#include "launcher/launcher_entry.h"
#include "launcher/launcher_imgui_shim.h"
#include "launcher/launcher_input_panels.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/launcher_widgets.h"
#include "platform/psx_sdl_input.h"

namespace {

// Draws the Assist Tools page and the shortcut table that it shares, editing the launcher model in
// place. draw_assist_tools writes the switch and the speed straight into the settings, then calls
// draw_shortcut_table, whose buttons ask the model to start a capture for one row and one device.
// While that capture runs, the model's capture fields decide which cell shows the waiting text.
// The helpers that return fixed texts leave them untranslated, so the drawing code passes them
// through tr.
const char* tr(const char* s) { return launcher_i18n_text(s); }

bool psx(const LauncherModel* m) { return m->profile && m->profile->id && strcmp(m->profile->id, "psx") == 0; }

bool shortcuts(const LauncherModel* m) { return m->assist_pad_labels && m->assist_pad_count > 0; }

// A missing label gives a blank name instead of dropping the row, so row i still lines up with
// assist_keys[i] and assist_buttons[i].
const char* shortcut_name(const LauncherModel* m, int i)
{
    const char* n = m->assist_pad_labels[i];
    return n ? tr(n) : "";
}

} // namespace

// Zero and negative codes count as unbound, and so does a code for which SDL has no name. The
// caller translates the result.
const char* assist_key_text(int32_t scancode)
{
    const char* n = scancode > 0 ? psx_sdl_scancode_name(scancode) : nullptr;
    return n && *n ? n : "(unbound)";
}

void assist_pad_text(const LauncherModel* m, int32_t code, char* out, size_t size)
{
    char label[96];
    settings_pad_label(code, label, sizeof label);
    char text[112];
    // Codes 1 to 999 are the ones that need Select held; the rest, including the unbound state,
    // keep the bare label. The prefix adds 9 characters to at most 95, which fits text.
    if (psx(m) && code >= 1 && code <= 999)
        snprintf(text, sizeof text, "select + %s", label);
    else
        snprintf(text, sizeof text, "%s", label);
    snprintf(out, size, "%s", text);
}

// A null model or profile counts as another profile and shows the column. Source 2 is the gamepad,
// so any other source hides it before the pads are looked at.
bool assist_pad_column_available(const LauncherModel* m)
{
    if (!m || !m->profile || !psx(m)) return true;
    if (m->settings.input_source[0] != 2) return false;
    int n = 0;
    const LauncherGamepad* pads = launcher_pads_list(&n);
    for (int i = 0; i < n; ++i) {
        // An id of 0 means no device here; without the first test an unset pad_device_id would
        // match a pad that reports 0.
        if (pads[i].id != 0 && pads[i].id == uint32_t(m->pad_device_id[0])) return true;
        // The GUID also identifies the pad when its id differs from the stored one. Empty GUIDs on
        // either side are ruled out, since two empty strings would compare equal.
        if (m->settings.pad_guid[0][0] && pads[i].guid[0] && strcmp(pads[i].guid, m->settings.pad_guid[0]) == 0)
            return true;
    }
    return false;
}

bool assist_pad_chord_hint_shown(const LauncherModel* m)
{
    if (!m || !shortcuts(m) || !m->profile || !psx(m)) return false;
    // This has the same limit of 8 rows as draw_shortcut_table, so the hint speaks for bindings
    // the table shows.
    for (int i = 0; i < m->assist_pad_count && i < 8; ++i)
        if (m->settings.assist_buttons[i] >= 1 && m->settings.assist_buttons[i] <= 999) return true;
    return false;
}

void draw_assist_pad_chord_hint(const LauncherModel* m, const LauncherTheme& th)
{
    if (!assist_pad_chord_hint_shown(m)) return;
    ImGui::TextColored(iv(th.text_dim), "%s",
                       tr("Single-button shortcuts fire with Select held; capture two buttons together for a chord "
                          "without Select."));
}

// Meant for use after assist_pad_column_available has returned false. With source 2 the remaining
// cause is the missing pad; otherwise it is the source itself.
const char* assist_pad_hidden_text(const LauncherModel* m)
{
    return m->settings.input_source[0] == 2 ? "Controller shortcuts hidden: Player 1's gamepad is not connected."
                                            : "Controller shortcuts hidden: set Player 1's input source to a gamepad.";
}

// The column test runs once per call, so the column count, the headers, the cells and the line
// below the table agree within a frame.
void draw_shortcut_table(LauncherModel* m, const LauncherTheme& th, const ShortcutTableLook& look)
{
    const bool pad_col = assist_pad_column_available(m);
    const ImGuiTableFlags flags =
        ImGuiTableFlags_RowBg | (look.fixed ? ImGuiTableFlags_SizingFixedFit : ImGuiTableFlags_SizingStretchProp);
    const ImGuiTableColumnFlags col = look.fixed ? ImGuiTableColumnFlags_WidthFixed : ImGuiTableColumnFlags_WidthStretch;
    if (ImGui::BeginTable(look.id, pad_col ? 3 : 2, flags)) {
        ImGui::TableSetupColumn(tr("Action"), col, look.widths[0]);
        ImGui::TableSetupColumn(tr("Keyboard"), col, look.widths[1]);
        if (pad_col) ImGui::TableSetupColumn(tr("Controller"), col, look.widths[2]);
        ImGui::TableHeadersRow();
        for (int i = 0; i < m->assist_pad_count && i < 8; ++i) {
            ImGui::TableNextRow();
            // The buttons carry the same "##key" and "##pad" suffixes in each row; the row number
            // keeps their ImGui ids apart.
            ImGui::PushID(i);
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(shortcut_name(m, i));
            const bool row_cap = m->capture_active && m->assist_capture && m->capture_row == i;
            for (int pad = 0; pad < (pad_col ? 2 : 1); ++pad) {
                ImGui::TableNextColumn();
                // At most one cell is waiting: the row must match and so must the device, with pad
                // 0 for the keyboard column and 1 for the controller. Both sides are reduced to
                // bool because capture_from_pad is a flag that need not be exactly 1.
                const bool cap = row_cap && (m->capture_from_pad != 0) == (pad != 0);
                char text[112];
                if (pad)
                    assist_pad_text(m, m->settings.assist_buttons[i], text, sizeof text);
                else
                    snprintf(text, sizeof text, "%s", tr(assist_key_text(m->settings.assist_keys[i])));
                char label[160];
                // ImGui does not display what follows "##", but it counts towards the id. Key and
                // pad buttons that both read "(unbound)" therefore stay distinct.
                snprintf(label, sizeof label, "%s##%s", cap ? tr(pad ? look.pad_wait : look.key_wait) : text,
                         pad ? "pad" : "key");
                if (cap) ImGui::PushStyleColor(ImGuiCol_Button, iv(th.accent));
                // cap was computed before this click, so the colour push and pop stay balanced
                // even when the call starts a capture.
                if (ImGui::Button(label, ImVec2(look.button_w, 0))) launcher_model_begin_assist_capture(m, i, pad);
                if (cap) ImGui::PopStyleColor();
            }
            ImGui::PopID();
        }
        // EndTable belongs inside the branch, since ImGui allows it only after BeginTable has
        // returned true.
        ImGui::EndTable();
    }
    if (pad_col)
        draw_assist_pad_chord_hint(m, th);
    else
        ImGui::TextColored(iv(th.text_dim), "%s", tr(assist_pad_hidden_text(m)));
}

void draw_assist_tools(LauncherModel* m, const LauncherTheme& th)
{
    launcher_imgui::BeginAutoChild("assist_tools_page", 0, true);
    eyebrow_tracked(tr("ASSIST TOOLS / CHEATS"));
    bool on = m->settings.assist_enabled != 0;
    if (ImGui::Checkbox(tr("Enable Assist Tools / Cheats"), &on)) m->settings.assist_enabled = on ? 1 : 0;
    ImGui::Dummy(ImVec2(0, 6));
    // A null or empty notice from the host falls back to the general text.
    const char* notice = m->assist_notice && *m->assist_notice
                             ? m->assist_notice
                             : "This optional host mode enables game-specific convenience features. The game window "
                               "should disclose when it is active.";
    ImGui::PushStyleColor(ImGuiCol_Text, iv(th.text_dim));
    ImGui::TextWrapped("%s", tr(notice));
    ImGui::PopStyleColor();
    // The slider works in whole multiples, so it needs scale 1. It also needs a real range: with
    // equal limits there is nothing to choose and the section is left out.
    if (m->fast_forward_scale == 1 && m->fast_forward_min < m->fast_forward_max) {
        ImGui::Dummy(ImVec2(0, 8));
        ImGui::TextColored(iv(th.link), "%s", tr("FAST-FORWARD SPEED"));
        ImGui::TextColored(iv(th.text_dim), "%s", tr("Target emulation speed while Fast-forward is held or latched."));
        ImGui::SetNextItemWidth(360);
        int speed = m->settings.fast_forward_speed;
        // AlwaysClamp also holds values typed with Ctrl+click to the limits; without it such input
        // could leave the range.
        if (ImGui::SliderInt("##assist_fast_forward_speed", &speed, m->fast_forward_min, m->fast_forward_max, "%dx",
                             ImGuiSliderFlags_AlwaysClamp))
            m->settings.fast_forward_speed = speed;
    }
    if (m->bindings_in_settings) {
        ImGui::Dummy(ImVec2(0, 8));
        if (shortcuts(m)) {
            ImGui::TextColored(iv(th.link), "%s", tr(m->assist_offered ? "ASSIST CONTROLS" : "HOST SHORTCUTS"));
            ImGui::TextColored(iv(th.text_dim), "%s",
                               tr(m->assist_offered ? "Global controls; they only operate while Assist Tools is enabled."
                                                    : "Press a controller button or chord."));
            // Fixed layout: the widths are pixels, and the 170-pixel buttons fit inside the
            // 180-pixel key and controller columns.
            draw_shortcut_table(m, th,
                                {"assist_binds", true, {150, 180, 180}, 170, "[ press a key... ]", "[ press a button... ]"});
            if (ImGui::Button(tr(m->assist_offered ? "Reset Assist Controls" : "Reset Host Shortcuts")))
                launcher_model_reset_assist_bindings(m);
            // capture_active alone is not enough, because the line is about shortcut captures and
            // assist_capture marks those.
            if (m->capture_active && m->assist_capture)
                ImGui::TextColored(iv(th.danger), "%s", tr("Listening... (Esc cancels, Backspace unbinds)"));
        }
    }
    launcher_imgui::EndAutoChild();
}
