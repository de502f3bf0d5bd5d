// The dashboard's controller panel and the input-source list (see
// launcher_controller_panel.h).
#include "launcher/launcher_controller_panel.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "imgui.h"
#include "launcher/launcher_artwork.h"
#include "launcher/launcher_binds.h"
#include "launcher/launcher_binds_other.h"
#include "launcher/launcher_capture.h"
#include "launcher/launcher_capture_events.h"
#include "launcher/launcher_entry.h"
#include "launcher/launcher_image.h"
#include "launcher/launcher_imgui_shim.h"
#include "launcher/launcher_memcards.h"
#include "launcher/launcher_psx_pads.h"
#include "launcher/launcher_settings_model.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/launcher_values.h"
#include "launcher/launcher_widgets.h"

using launcher_values::copy_cut;

namespace {

// the pad pictures by profile name: generic, analog, digital
struct PadPicture {
    const char* name;
    LauncherTexture tex;
};

struct PanelState {
    int player_tab;
    PadPicture pictures[3];
};
PanelState s;

const char* tr(const char* s) { return launcher_i18n_text(s); }

bool profile_is(const LauncherModel* m, const char* id)
{
    return m->profile && m->profile->id && strcmp(m->profile->id, id) == 0;
}

int listed(const LauncherSourceEntry* out, int n, const char* guid)
{
    for (int i = 0; i < n; ++i)
        if (strcmp(out[i].guid, guid) == 0) return i;
    return -1;
}

const LauncherGamepad* connected_with(const LauncherGamepad* pads, int count, const char* guid)
{
    for (int i = 0; i < count && pads; ++i)
        if (pads[i].guid[0] && strcmp(pads[i].guid, guid) == 0) return &pads[i];
    return nullptr;
}

bool weak_name(const char* n) { return !n || !*n || strcmp(n, "Gamepad") == 0; }

void add(LauncherSourceEntry* out, int& n, const char* guid, const char* name, uint32_t id, int connected)
{
    if (n >= kLauncherSourceEntries || !guid || !*guid || listed(out, n, guid) >= 0) return;
    LauncherSourceEntry& e = out[n++];
    copy_cut(e.guid, sizeof e.guid, guid);
    copy_cut(e.name, sizeof e.name, name ? name : "");
    e.id = id;
    e.connected = connected;
}

void chose_pad(LauncherModel* m, int player, const LauncherSourceEntry& e)
{
    launcher_model_set_source(m, player, 2, int(e.id), e.name, e.guid);
    if (profile_is(m, "psx")) {
        launcher_binds_apply_psx_pad_profile(m, player);
        launcher_binds_refresh(m);
    } else if (profile_is(m, "n64")) {
        launcher_binds_refresh(m);
    } else if (profile_is(m, "snes")) {
        launcher_binds_apply_snes_pad_profile(m, player + 1);
        launcher_binds_refresh(m);
    }
}

void status_dot(const LauncherTheme& th, bool on)
{
    const float lh = ImGui::GetTextLineHeight();
    const float x = ImGui::GetCursorScreenPos().x;
    ImGui::Dummy(ImVec2(10, lh));
    ImGui::SameLine(0, 8);
    ImGui::TextColored(iv(on ? th.ok : th.text_dim), "%s", tr(on ? "connected" : "not assigned"));
    // the dot sits on the word's line, wherever the line's baseline put it
    const ImVec2 c(x + 5, (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (on)
        dl->AddCircleFilled(c, 5, launcher_ui_col(th.ok));
    else
        dl->AddCircle(c, 5, launcher_ui_col(th.text_dim), 0, 1.5f);
}

} // namespace

int launcher_source_entries(const LauncherModel* m, int player, const LauncherGamepad* pads, int pad_count,
                            LauncherSourceEntry* out)
{
    const int p = std::clamp(player, 0, 7);
    int n = 0;
    if (profile_is(m, "psx")) {
        const int known = launcher_binds_psx_known_count();
        for (int i = 0; i < known; ++i) {
            char guid[40] = {}, name[64] = {};
            if (!launcher_binds_psx_known_at(i, guid, sizeof guid, name, sizeof name) || !guid[0]) continue;
            const LauncherGamepad* g = connected_with(pads, pad_count, guid);
            const char* shown = name;
            if (g && !launcher_binds_psx_name_is_custom(guid) && !weak_name(g->name)) shown = g->name;
            add(out, n, guid, shown, g ? g->id : 0, g ? 1 : 0);
        }
    }
    if (m->settings.input_source[p] == 2 && m->settings.pad_guid[p][0]) {
        const LauncherGamepad* g = connected_with(pads, pad_count, m->settings.pad_guid[p]);
        add(out, n, m->settings.pad_guid[p], m->pad_device_name[p], g ? g->id : uint32_t(m->pad_device_id[p]),
            g ? 1 : 0);
    }
    for (int i = 0; i < pad_count && pads; ++i) add(out, n, pads[i].guid, pads[i].name, pads[i].id, 1);
    return n;
}

void launcher_source_entry_text(const LauncherSourceEntry& e, char* out, int size)
{
    const char* name = weak_name(e.name) ? tr("Controller") : e.name;
    char text[96];
    if (e.connected)
        snprintf(text, sizeof text, "%s", name);
    else
        snprintf(text, sizeof text, "%s %s", name, tr("(disconnected)"));
    copy_cut(out, size_t(size), text);
}

int launcher_source_taken(const LauncherModel* m, int player, const char* guid)
{
    const int n = launcher_model_visible_player_count(m);
    for (int q = 0; q < n && q < 8; ++q)
        if (q != player && m->settings.input_source[q] == 2 && strcmp(m->settings.pad_guid[q], guid) == 0) return 1;
    return 0;
}

void draw_source_selectables(LauncherModel* m, int player)
{
    const int p = std::clamp(player, 0, 7);
    const int src = m->settings.input_source[p];
    const bool psx = profile_is(m, "psx");
    if (ImGui::Selectable(tr("None"), src == 0)) {
        launcher_model_set_source(m, p, 0, 0, nullptr, nullptr);
        if (psx) launcher_binds_refresh(m);
    }
    if (p == 0 && m->mouse_offered) {
        if (ImGui::Selectable(launcher_model_mouse_source_label(m), src == 1 && m->settings.mouse_source))
            launcher_model_set_mouse_source(m, 1);
        if (ImGui::Selectable(tr("Keyboard"), src == 1 && !m->settings.mouse_source))
            launcher_model_set_mouse_source(m, 0);
    } else if (ImGui::Selectable(tr("Keyboard"), src == 1)) {
        launcher_model_set_source(m, p, 1, 0, nullptr, nullptr);
        if (psx) launcher_binds_refresh(m);
    }
    int pad_count = 0;
    const LauncherGamepad* pads = launcher_pads_list(&pad_count);
    if (profile_is(m, "nes")) {
        for (int i = 0; i < pad_count; ++i) {
            ImGui::PushID(i);
            const int stored = m->settings.pad_device[p];
            const bool sel = src == 2 && (stored ? uint32_t(stored) == pads[i].id + 1
                                                 : pads[i].guid[0] && strcmp(pads[i].guid, m->settings.pad_guid[p]) == 0);
            if (ImGui::Selectable(pads[i].name, sel))
                launcher_model_set_source(m, p, 2, int(pads[i].id), pads[i].name, pads[i].guid);
            ImGui::PopID();
        }
        return;
    }
    LauncherSourceEntry entries[kLauncherSourceEntries];
    const int n = launcher_source_entries(m, p, pads, pad_count, entries);
    if (n == 0) {
        ImGui::BeginDisabled();
        ImGui::Selectable(tr("(no gamepad connected)"), false);
        ImGui::EndDisabled();
        return;
    }
    for (int i = 0; i < n; ++i) {
        char text[96];
        launcher_source_entry_text(entries[i], text, sizeof text);
        ImGui::PushID(i);
        const bool taken = launcher_source_taken(m, p, entries[i].guid) != 0;
        if (taken) ImGui::BeginDisabled();
        const bool sel = src == 2 && strcmp(m->settings.pad_guid[p], entries[i].guid) == 0;
        if (ImGui::Selectable(text, sel) && !taken) chose_pad(m, p, entries[i]);
        if (taken) ImGui::EndDisabled();
        ImGui::PopID();
    }
}

const char* launcher_player_picture(const LauncherModel* m, int player)
{
    const LauncherSystemProfile* pr = m->profile;
    if (!pr) return nullptr;
    const int p = std::clamp(player, 0, 7);
    if (pr->pad_analog_picture && *pr->pad_analog_picture) {
        const bool no_modes = !pr->pad_modes || pr->pad_mode_count <= 0;
        if (m->settings.pad_mode[p] == 2 || (m->settings.input_source[p] == 1 && no_modes))
            return pr->pad_digital_picture;
        return pr->pad_analog_picture;
    }
    return pr->pad_picture;
}

void launcher_pad_pictures_load(const LauncherModel* m)
{
    launcher_pad_pictures_release();
    if (!m || !m->profile) return;
    const char* names[3] = {m->profile->pad_picture, m->profile->pad_analog_picture, m->profile->pad_digital_picture};
    for (int i = 0; i < 3; ++i) {
        s.pictures[i].name = names[i];
        if (names[i] && *names[i])
            s.pictures[i].tex = launcher_texture_load(asset((std::string("assets/img/") + names[i]).c_str()).c_str());
    }
}

void launcher_pad_pictures_release(void)
{
    for (PadPicture& p : s.pictures) {
        launcher_texture_free(&p.tex);
        p = PadPicture{};
    }
}

int launcher_netplay_seat(const LauncherModel* m)
{
    const DeduzoLauncherCNetplayCallbacks* np = m->netplay;
    if (!np || !np->context) return 1;
    if (np->take_launch) {
        DeduzoLauncherCNetplayLaunch launch;
        memset(&launch, 0, sizeof launch);
        if (np->take_launch(np->context, &launch) && launch.valid && launch.local_slot >= 0) return launch.local_slot + 1;
    }
    if (np->member_count && np->member_get) {
        const char* want = m->settings.player_name[0] ? m->settings.player_name
                           : np->player_name          ? np->player_name(np->context)
                                                      : nullptr;
        if (want && *want) {
            const int n = np->member_count(np->context);
            for (int i = 0; i < n; ++i) {
                // a member row: int32 seat (-1 none), then the name
                unsigned char row[424];
                memset(row, 0, sizeof row);
                if (!np->member_get(np->context, i, row)) continue;
                row[sizeof row - 1] = 0;
                int32_t seat;
                memcpy(&seat, row, sizeof seat);
                if (strcmp(reinterpret_cast<const char*>(row + 4), want) == 0) return (seat >= 0 ? seat : i) + 1;
            }
        }
    }
    if (np->member_sync) np->member_sync(np->context);
    return 1;
}

int launcher_controller_tab(void) { return s.player_tab; }

void draw_player_panel(LauncherModel* m, const LauncherTheme& th, int player, float width)
{
    const int p = std::clamp(player, 0, 7);
    char id[16];
    snprintf(id, sizeof id, "player%d", p);
    launcher_imgui::BeginAutoChild(id, width, true);
    ImGui::PushID(p);
    char head[64];
    if (p == 0 && m->netplay_enabled)
        snprintf(head, sizeof head, "%s %d / %s", tr("PLAYER"), launcher_netplay_seat(m), tr("NETPLAY"));
    else
        snprintf(head, sizeof head, "%s %d", tr("PLAYER"), p + 1);
    eyebrow_tracked(head);

    const char* pic = launcher_player_picture(m, p);
    for (const PadPicture& pp : s.pictures) {
        if (!pic || !pp.name || strcmp(pp.name, pic) != 0 || !pp.tex.id || pp.tex.w <= 0 || pp.tex.h <= 0) continue;
        const float k = std::min(120.0f / float(pp.tex.w), 78.0f / float(pp.tex.h));
        const ImVec2 size(float(pp.tex.w) * k, float(pp.tex.h) * k);
        const float room = ImGui::GetContentRegionAvail().x;
        if (size.x < room) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (room - size.x) / 2);
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(pp.tex.id)), size);
        ImGui::Dummy(ImVec2(0, 6));
        break;
    }

    // pad type: the profile's modes, or Analog / D-Pad
    if (m->input_source_offered && m->multitap_offered) {
        static const LauncherPadMode kTwo[] = {{1, "Analog"}, {2, "D-Pad"}};
        const bool table = m->profile && m->profile->pad_modes && m->profile->pad_mode_count > 0;
        const LauncherPadMode* modes = table ? m->profile->pad_modes : kTwo;
        const int k = table ? std::min(8, int(m->profile->pad_mode_count)) : 2;
        const float bw = (ImGui::GetContentRegionAvail().x - 4.0f * float(k - 1)) / float(k);
        for (int i = 0; i < k; ++i) {
            if (i) ImGui::SameLine(0, 4);
            const bool on = m->settings.pad_mode[p] == modes[i].id;
            const bool off = m->settings.input_source[p] == 1 && !table && modes[i].id == 1;
            ImGui::PushStyleColor(ImGuiCol_Button, iv(on && !off ? th.accent : th.frame));
            ImGui::PushStyleColor(ImGuiCol_Text, iv(off ? th.text_dim : on ? th.on_accent : th.text));
            if (off) ImGui::BeginDisabled();
            if (ImGui::Button(tr(modes[i].label), ImVec2(bw, 28))) launcher_model_set_pad_mode(m, p, modes[i].id);
            if (off) ImGui::EndDisabled();
            ImGui::PopStyleColor(2);
        }
        ImGui::Dummy(ImVec2(0, 6));
    }

    ImGui::SetNextItemWidth(-1);
    if (ImGui::BeginCombo("##src", launcher_model_player_src_label(m, p))) {
        draw_source_selectables(m, p);
        ImGui::EndCombo();
    }
    ImGui::Dummy(ImVec2(0, 4));
    const float half = (ImGui::GetContentRegionAvail().x - th.spacing_y) / 2;
    if (ImGui::Button(tr("Configure"), ImVec2(half, 32))) launcher_model_open_config(m, p);
    ImGui::SameLine(0, th.spacing_y);
    const bool on = m->settings.input_source[p] != 0;
    const float tw = ImGui::CalcTextSize(tr(on ? "connected" : "not assigned")).x;
    const ImVec2 at = ImGui::GetCursorPos();
    ImGui::SetCursorPos(ImVec2(at.x + std::max(0.0f, (half - (tw + 18)) / 2),
                               at.y + (32 - ImGui::GetTextLineHeight()) / 2));
    status_dot(th, on);
    ImGui::PopID();
    launcher_imgui::EndAutoChild();
}

void panel_controller_draw(LauncherModel* m, const LauncherTheme& th)
{
    if (m->pak_panel_offered) return;
    const int n = std::clamp(launcher_model_visible_player_count(m), 1, 8);
    if (s.player_tab >= n) s.player_tab = 0;
    if (n > 1) {
        const float w = std::min(120.0f, (ImGui::GetContentRegionAvail().x - 4.0f * float(n - 1)) / float(n));
        for (int i = 0; i < n; ++i) {
            if (i) ImGui::SameLine(0, 4);
            const bool sel = i == s.player_tab;
            ImGui::PushStyleColor(ImGuiCol_Button, iv(sel ? th.accent : th.frame));
            ImGui::PushStyleColor(ImGuiCol_ButtonHovered, iv(sel ? th.accent : th.hover));
            ImGui::PushStyleColor(ImGuiCol_ButtonActive, iv(th.accent));
            ImGui::PushStyleColor(ImGuiCol_Text,
                                  iv(sel ? th.on_accent : m->settings.input_source[i] ? th.text : th.text_dim));
            char label[40];
            snprintf(label, sizeof label, "%s %d###ptab%d", tr("PLAYER"), i + 1, i);
            if (ImGui::Button(label, ImVec2(w, 30))) s.player_tab = i;
            ImGui::PopStyleColor(4);
        }
        ImGui::Dummy(ImVec2(0, th.spacing_y));
    }
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    launcher_imgui::BeginAutoChild("pc", 0);
    draw_player_panel(m, th, s.player_tab, ImGui::GetContentRegionAvail().x);
    launcher_imgui::EndAutoChild();
    ImGui::PopStyleColor();
}
