// The input and hotkeys panels and the gamepad code labels (see
// launcher_input_panels.h).
#include "launcher/launcher_input_panels.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "imgui.h"
#include "launcher/launcher_capture.h"
#include "launcher/launcher_entry.h"
#include "launcher/launcher_imgui_shim.h"
#include "launcher/launcher_memcards.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/launcher_widgets.h"
#include "platform/psx_sdl_gamepad.h"

namespace {

const char* tr(const char* s) { return launcher_i18n_text(s); }

// A checkbox whose click asks the model to toggle; a refused toggle shows
// the unchanged state next frame.
void toggle_row(const char* label, int enabled, void (*toggle)(LauncherModel*), LauncherModel* m, const char* tip)
{
    // ImGui flips this copy, not the model. Only the toggle function changes the model, so it can
    // refuse.
    bool v = enabled != 0;
    if (ImGui::Checkbox(tr(label), &v) && v != (enabled != 0)) toggle(m);
    if (tip && ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(320);
        ImGui::TextUnformatted(tr(tip));
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
}

} // namespace

int avail_input(const LauncherModel* m)
{
    return launcher_model_multitap_available(m) || launcher_model_multitap_analog_available(m) ||
           launcher_model_virtual_stylus_available(m);
}

void panel_input_draw(LauncherModel* m, const LauncherTheme& th)
{
    launcher_imgui::BeginAutoChild("input", 0, true);
    eyebrow_tracked(tr("INPUT"));
    bool first = true;
    // Puts the spacing between rows rather than after them. Each row is optional, so whichever is
    // drawn first goes without it.
    const auto gap = [&] {
        if (!first) ImGui::Dummy(ImVec2(0, th.spacing_y));
        first = false;
    };
    if (launcher_model_multitap_available(m)) {
        gap();
        toggle_row("Multitap", launcher_model_multitap_enabled(m), launcher_model_toggle_multitap, m,
                   "Enable SCPH-1070 multitap for 3+ player seats. Off limits Play Local to two native controller "
                   "ports. Netplay lobbies with 3 or more players always use multitap.");
    }
    if (launcher_model_multitap_analog_available(m)) {
        gap();
        toggle_row("Multitap analog (hack)", launcher_model_multitap_analog_enabled(m),
                   launcher_model_toggle_multitap_analog, m,
                   "Allow DualShock sticks on multitap tap seats (not faithful \xE2\x80\x94 many titles expect "
                   "digital taps). Saved to game.toml / settings. Netplay hosts can enforce this for the lobby.");
    }
    if (launcher_model_virtual_stylus_available(m)) {
        gap();
        toggle_row("Virtual Stylus", launcher_model_virtual_stylus_enabled(m), launcher_model_toggle_virtual_stylus,
                   m, nullptr);
    }
    launcher_imgui::EndAutoChild();
}

uint32_t settings_hotkey_mask(const LauncherModel* m)
{
    // Without a profile hotkeys 0 to 10 are listed. 0x3800 adds 11 to 13 and the last flag adds
    // 16; with no profile and only solar_offered set the mask is 0x3FFF, 14 entries. The final
    // mask keeps bits 0 to 17, the range the loops in panel_hotkeys_draw walk.
    uint32_t mask = m->profile ? m->profile->hotkey_mask : 0x7FFu;
    if (m->solar_offered) mask |= 0x3800u;
    if (m->open_launcher_hotkey_offered) mask |= 1u << 16;
    return mask & 0x3FFFFu;
}

// A width of 200 gives 0 and is raised to 1, 600 gives 2, and 900 gives 3.
int settings_hotkey_columns(float width) { return std::clamp(int(width / 280.0f), 1, 3); }

void panel_hotkeys_draw(LauncherModel* m, const LauncherTheme& th)
{
    launcher_imgui::BeginAutoChild("hotkeys", 0, true);
    eyebrow_tracked(tr("HOTKEYS"));
    const uint32_t mask = settings_hotkey_mask(m);
    const int cols = settings_hotkey_columns(ImGui::GetContentRegionAvail().x);
    float label_w = 0;
    // Measures the translated names of the listed hotkeys only. The widest one plus 16 sets where
    // the buttons begin.
    for (int i = 0; i < 18; ++i)
        if (mask >> i & 1) label_w = std::max(label_w, ImGui::CalcTextSize(tr(launcher_hotkey_name(i))).x);
    label_w += 16;
    if (ImGui::BeginTable("hk", cols)) {
        for (int i = 0; i < 18; ++i) {
            if (!(mask >> i & 1)) continue;
            ImGui::TableNextColumn();
            // Buttons can share a text, such as "(unbound)", so the index is what keeps their ids
            // apart.
            ImGui::PushID(i);
            const char* name = tr(launcher_hotkey_name(i));
            ImGui::AlignTextToFramePadding();
            ImGui::TextColored(iv(th.text_dim), "%s", name);
            // The gap fills up what the name leaves of label_w, which lines the buttons up: with
            // label_w at 116, a name 80 wide is followed by 36.
            ImGui::SameLine(0, label_w - ImGui::CalcTextSize(name).x);
            // Held in a constant because the click below can start a capture between push and pop.
            // Testing the model again at the pop could unbalance the style stack.
            const bool capturing = m->hotkey_capture_active && m->hotkey_capture_index == i;
            if (capturing) ImGui::PushStyleColor(ImGuiCol_Button, iv(th.accent));
            const char* text = capturing ? tr("[ press... ]") : m->hotkey_labels[i][0] ? m->hotkey_labels[i]
                                                                                       : tr("(unbound)");
            if (ImGui::Button(text, ImVec2(130, 0))) launcher_model_begin_hk_capture(m, i);
            if (capturing) ImGui::PopStyleColor();
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    launcher_imgui::EndAutoChild();
}

const char* settings_pad_button_label(int button)
{
    // The result is SDL's own string or a literal; the caller must not free it.
    const char* s = psx_sdl_gamepad_string_for_button(button);
    if (!s || !*s) return "button";
    static const char* const kRenames[][2] = {{"back", "select"},
                                              {"leftstick", "l3"},
                                              {"rightstick", "r3"},
                                              {"leftshoulder", "l1"},
                                              {"rightshoulder", "r1"}};
    for (const auto& r : kRenames)
        if (strcmp(s, r[0]) == 0) return r[1];
    return s;
}

// Turns a code into text in a local buffer first, then copies it to out, cut to size if need be. A
// null out or a size of 0 does nothing.
void settings_pad_label(int32_t code, char* out, size_t size)
{
    if (!out || size == 0) return;
    char work[96];
    if (code >= 1 && code <= 99) {
        snprintf(work, sizeof work, "%s", settings_pad_button_label(code - 1));
    } else if (code >= 100 && code <= 999) {
        // Two neighbouring codes share an axis through the integer division: 102 and 103 both give
        // 51 - 50 = 1, with "-" for the even code and "+" for the odd one.
        const char* axis = psx_sdl_gamepad_string_for_axis(code / 2 - 50);
        snprintf(work, sizeof work, "%s%c", axis && *axis ? axis : "axis", code & 1 ? '+' : '-');
    } else if (code >= 1000) {
        // One bit per button: 1005 leaves 5, bits 0 and 2, so the labels of buttons 0 and 2 are
        // joined by " + ". Code 1000 has no bits and reads as unbound.
        const uint32_t bits = uint32_t(code - 1000);
        size_t n = 0;
        work[0] = 0;
        for (int b = 0; b < 32; ++b) {
            if (!(bits >> b & 1)) continue;
            const int w = snprintf(work + n, sizeof work - n, "%s%s", n ? " + " : "", settings_pad_button_label(b));
            // snprintf returns the length it wanted to write. Adding that after a cut would push n
            // past the buffer and make the remaining size wrap around, so the loop ends here.
            if (w < 0 || size_t(w) >= sizeof work - n) {
                n = sizeof work - 1; // cut: the work buffer is full
                break;
            }
            n += size_t(w);
        }
        if (!bits) snprintf(work, sizeof work, "(unbound)");
    } else {
        snprintf(work, sizeof work, "(unbound)");
    }
    snprintf(out, size, "%s", work);
}
