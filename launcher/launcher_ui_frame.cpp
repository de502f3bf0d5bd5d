// One launcher frame (see launcher_ui_frame.h).
#include "launcher/launcher_ui_frame.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "host/input/frame_input.h"
#include "imgui_internal.h"
#include "launcher/launcher_assist_tools.h"
#include "launcher/launcher_audio_system_panels.h"
#include "launcher/launcher_bios.h"
#include "launcher/launcher_capture.h"
#include "launcher/launcher_controller_config.h"
#include "launcher/launcher_controller_panel.h"
#include "launcher/launcher_display_panel.h"
#include "launcher/launcher_entry.h"
#include "launcher/launcher_game_panel.h"
#include "launcher/launcher_imgui_shim.h"
#include "launcher/launcher_signin_view.h"
#include "launcher/launcher_input_panels.h"
#include "launcher/launcher_launch_commit.h"
#include "launcher/launcher_memcards.h"
#include "launcher/launcher_model_media.h"
#include "launcher/launcher_modals.h"
#include "launcher/launcher_mods_view.h"
#include "launcher/netplay_chat.h"
#include "launcher/netplay_helpers.h"
#include "launcher/netplay_modals.h"
#include "launcher/netplay_pages.h"
#include "launcher/launcher_profiles.h"
#include "launcher/launcher_saves_page.h"
#include "launcher/launcher_settings_model.h"
#include "launcher/launcher_settings_page.h"
#include "launcher/launcher_ui_theme.h"

// Draws one launcher frame from the model: draw_ui lays header, body and footer into one window,
// and m->view picks what each shows, with 0 and values above 9 both meaning the dashboard. Panels
// are found by id through find_composed, which joins the fixed registry with the profile's lists
// and each row's availability test. Button presses act through the model, for instance as a view
// change or a launch_action value. Pad presses gather in a bit mask that the footer reads and
// draw_ui clears at the end, so they must be noted before the frame that should see them.
LauncherFramePictures g_frame_pictures = {};

namespace {

uint32_t s_pad_presses = 0;

// Kind 2 offers the save panel in any case, kind 1 only while sram_offered is set; other kinds, or
// no profile, hide it.
int avail_save(const LauncherModel* m)
{
    if (!m->profile) return 0;
    return m->profile->save_kind == 2 || (m->profile->save_kind == 1 && m->sram_offered);
}
int avail_solar(const LauncherModel* m) { return m->solar_offered != 0; }
int avail_identity(const LauncherModel* m) { return m->identity_offered != 0; }

// Rows hold id, page, column, avail and draw. A row with a null draw can still be found and count
// as available; draw_panel then draws nothing for it. The null id in the last row ends the loop in
// launcher_panel_find, so new rows go before it.
const LauncherPanel kPanelRegistry[] = {
    {"game", 0, 0, nullptr, panel_game_draw},
    {"controller", 0, 1, nullptr, panel_controller_draw},
    {"identity", 0, 1, avail_identity, nullptr},
    {"save", 0, 2, avail_save, panel_save_draw},
    {"tpak", 0, 1, nullptr, nullptr},
    {"video", 1, 0, nullptr, panel_video_draw},
    {"audio", 1, 1, nullptr, panel_audio_draw},
    {"input", 1, 1, avail_input, panel_input_draw},
    {"system", 1, 1, nullptr, panel_system_draw},
    {"solar", 1, 1, avail_solar, nullptr},
    {"hotkeys", 1, 2, nullptr, panel_hotkeys_draw},
    {"controller_config", 2, 2, nullptr, panel_controller_config_draw},
    {nullptr, 0, 0, nullptr, nullptr},
};

// A page other than 0 or 1 gives the controller list. The result may be null; otherwise
// find_composed reads it up to a null entry.
const char* const* page_list(const LauncherModel* m, int page)
{
    if (!m->profile) return nullptr;
    return page == 0 ? m->profile->dashboard_panels : page == 1 ? m->profile->settings_panels
                                                                : m->profile->controller_panels;
}

// Accepts null, so the result of find_composed can be passed on without a test.
void draw_panel(const LauncherPanel* p, LauncherModel* m, const LauncherTheme& th)
{
    if (p && p->draw) p->draw(m, th);
}

// Play stays pressable while the BIOS blocks it, because play_pressed then answers with a prompt
// instead of a launch.
bool play_enabled(const LauncherModel* m)
{
    return launcher_model_can_launch(m) || launcher_model_bios_blocks_play(m);
}

// The order matters: BIOS prompt, ROM patch, mod commit, and launch_action last. Each earlier step
// can return, and launch_action then keeps its value.
void play_pressed(LauncherModel* m)
{
    if (launcher_model_bios_blocks_play(m)) {
        launcher_model_bios_play_prompt(m);
        return;
    }
    // A ROM patch that is switched on must be applied and checked first;
    // its row tells why when it cannot be.
    if (!launcher_model_prepare_rom_patch(m)) {
        // The switch to the mods view happens only for a patch that is both offered and enabled;
        // otherwise the press ends here without changing the view.
        if (m->rom_patch_offered && m->settings.rom_patch_enabled) launcher_model_set_view(m, 4);
        return;
    }
    // The chosen mods are committed for the medium before the game starts;
    // a failure is shown on the Mods page and the game does not start.
    if (!launcher_launch_commit_play(m)) return;
    m->mod_status[0] = 0;
    m->launch_action = 1;
}

// The first matching reason wins, so a missing BIOS is named before missing media, and missing
// media before a running job. The last branch covers whatever else keeps Play disabled.
void play_tooltip(const LauncherModel* m)
{
    const char* word = m->media_word ? m->media_word : "ROM";
    if (m->bios_name && launcher_model_bios_missing(m)) {
        ImGui::SetTooltip("Select the %s first", m->bios_name);
        return;
    }
    if (m->bios_required && !m->bios_usable) {
        ImGui::SetTooltip("Select a valid BIOS first (or Use OpenBIOS when this build allows it).");
    } else if (!m->media_loaded) {
        ImGui::SetTooltip("Select a valid %s first", word);
    } else if (m->job_running) {
        ImGui::SetTooltip("Wait for the current setup job to finish");
    } else {
        ImGui::SetTooltip("Select a verified %s first", word);
    }
}

// The buttons are placed by absolute position beside the title. The cursor saved in `after` is
// restored once they are drawn, so the rule below starts under the title block whichever buttons
// were shown.
void header(LauncherModel* m, const LauncherTheme& th)
{
    const float y0 = ImGui::GetCursorPosY();
    const float lh = ImGui::GetTextLineHeight();
    const LauncherPicture& brand = g_frame_pictures.brand;
    if (brand.id && brand.w) {
        const bool named = m->profile && m->profile->brand_picture && *m->profile->brand_picture;
        // A brand picture named by the profile gets a box 32 high in its own ratio, at most 130
        // wide: 256x64 gives 128x32, while 640x64 would need 320 and is held to 130. Otherwise the
        // box is 44x33.
        const ImVec2 box = named && brand.h > 0 ? ImVec2(std::min(130.0f, float(brand.w) * 32 / float(brand.h)), 32)
                                                : ImVec2(44, 33);
        // The height image_fit will really draw, which can be less than the box: an 88x33 picture
        // in 44x33 scales by 0.5 to 16.5.
        const float g = brand.h < 1 ? box.y
                                    : std::min(box.x / float(brand.w), box.y / float(brand.h)) * float(brand.h);
        // Centres the picture on the expected height of the text block: a title line at 1.55
        // scale, the item spacing and one normal line.
        ImGui::SetCursorPosY(y0 + (lh * 1.55f + ImGui::GetStyle().ItemSpacing.y + lh - g) / 2);
        image_fit(brand, box.x, box.y);
        ImGui::SameLine(0, 12);
        ImGui::SetCursorPosY(y0);
    }
    ImGui::BeginGroup();
    ImGui::SetWindowFontScale(1.55f);
    ImGui::TextUnformatted(m->title ? m->title : "(null)");
    // The font scale belongs to the window and lasts until changed, so it is set back before
    // anything else is drawn.
    ImGui::SetWindowFontScale(1.0f);
    if (g_frame_pictures.wordmark.id) {
        ImGui::Dummy(ImVec2(0, 2));
        image_fit(g_frame_pictures.wordmark, 240, 20);
    } else if (m->subtitle && *m->subtitle) {
        ImGui::TextColored(iv(th.text_dim), "%s", m->subtitle);
    }
    ImGui::EndGroup();
    const ImVec2 after = ImGui::GetCursorPos();

    const float right = ImGui::GetWindowContentRegionMax().x;
    const ImVec2 bs(110, 34);
    ImGui::SetCursorPosY(y0 + 6);
    if (m->view == 0 || m->view > 9) {
        const bool credits = m->credits_text && *m->credits_text;
        // The base 2 counts Settings and Mods, and Mods is taken off again without a provider. The
        // count must match the buttons drawn below, or the row misses the right edge. With Mods
        // and Credits but no Assist Tools, n is 3 and the row starts 3 * 110 + 2 * 6 = 342 left of
        // it.
        const int n = 2 + (m->assist_offered ? 1 : 0) - (m->mod_provider ? 0 : 1) + (credits ? 1 : 0);
        ImGui::SetCursorPosX(right - (float(n - 1) * 6 + float(n) * bs.x));
        if (ImGui::Button("Settings", bs)) launcher_model_set_view(m, 1);
        if (m->mod_provider) {
            ImGui::SameLine(0, 6);
            // Read once and kept, so BeginDisabled and EndDisabled stay paired even if the press
            // changes the model in between.
            const bool can = launcher_model_can_open_mods(m) != 0;
            if (!can) ImGui::BeginDisabled();
            if (ImGui::Button(launcher_i18n_text("Mods"), bs)) launcher_model_set_view(m, 4);
            if (!can) ImGui::EndDisabled();
            // A disabled item reports no hover without this flag, and the tooltip is needed
            // exactly then.
            if (!can && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                ImGui::SetTooltip("Please select a valid game disc first.");
        }
        if (m->assist_offered) {
            ImGui::SameLine(0, 6);
            if (ImGui::Button("Assist Tools", bs)) launcher_model_set_view(m, 5);
        }
        if (credits) {
            ImGui::SameLine(0, 6);
            if (ImGui::Button("Credits", bs)) launcher_model_set_view(m, 6);
        }
    } else if (m->view != 7) {
        if ((m->view == 3 || m->view == 8) && np_table(m)) {
            // the name other players see; it opens the name modal
            char name[128];
            emoji_display(np_effective_name(m), name, sizeof name);
            char label[160];
            // The part after ## is not shown but counts toward the widget's id, which keeps this
            // button apart from another one showing the same text.
            snprintf(label, sizeof label, "%s##np_name", name[0] ? name : "Set player name");
            ImGui::SetCursorPosX(right - bs.x - 170 - 6);
            if (ImGui::Button(label, ImVec2(170, bs.y))) np_open_name_modal(m);
            ImGui::SameLine();
        }
        ImGui::SetCursorPosX(right - bs.x);
        // Views 3 and 9 are left toward view 8; the other views that get here go back to the
        // dashboard. View 7 takes the branch below and gets no Back button.
        if (ImGui::Button("< Back", bs)) launcher_model_set_view(m, m->view == 3 || m->view == 9 ? 8 : 0);
    } else {
        const char* t = "LOBBY";
        ImGui::SetCursorPos(ImVec2(right - ImGui::CalcTextSize(t).x, y0 + 6 + (34 - lh) / 2));
        ImGui::TextColored(iv(th.link), "%s", t);
    }
    ImGui::SetCursorPos(after);
    ImGui::Dummy(ImVec2(0, 8));

    // the header rule: a fading line and its glow
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    const ImU32 l = launcher_ui_col(th.link, 0.9f), r = launcher_ui_col(th.link, 0.15f);
    dl->AddRectFilledMultiColor(p, ImVec2(p.x + w, p.y + 2), l, r, r, l);
    // Three rectangles, grown by 6, 4 and 2 pixels, overlap with alpha scales of about 0.017,
    // 0.033 and 0.05, so the glow thickens toward the line. They span only the left half, where
    // the line is strongest.
    for (int k = 3; k >= 1; --k) {
        const float d = 2.0f * float(k);
        dl->AddRectFilled(ImVec2(p.x - d, p.y - d), ImVec2(p.x + w / 2 + d, p.y + 2 + d),
                          launcher_ui_col(th.link, float(4 - k) * 0.05f / 3), d);
    }
    ImGui::Dummy(ImVec2(w, 2));
    ImGui::Dummy(ImVec2(0, 12));
}

void body(LauncherModel* m, const LauncherTheme& th, float layout_width)
{
    // Keeps 92 pixels free for the footer. The floor of 80 also keeps h positive, since BeginChild
    // takes a zero or negative size as relative to the space left.
    const float h = std::max(80.0f, ImGui::GetContentRegionAvail().y - 92);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    ImGui::BeginChild("body", ImVec2(0, h), false);
    if (m->view == 0 || m->view > 9) {
        draw_dashboard(m, th, layout_width);
    } else if (m->view == 2) {
        // find_composed gives null when the profile does not list this panel, and the page then
        // stays empty.
        draw_panel(find_composed(m, "controller_config"), m, th);
    } else if (m->view == 6) {
        const char* t = m->credits_text && *m->credits_text ? m->credits_text
                                                            : "Credits have not been supplied for this title.";
        if (launcher_imgui::BeginAutoChild("credits_page", 0, true)) {
            eyebrow_tracked(launcher_i18n_text("CREDITS"));
            ImGui::PushStyleColor(ImGuiCol_Text, iv(th.text));
            ImGui::TextWrapped("%s", t);
            ImGui::PopStyleColor();
        }
        // Runs whatever BeginAutoChild returned, so it stays outside the if.
        launcher_imgui::EndAutoChild();
    } else if (m->view == 4) {
        draw_mods_view(m, th);
    } else if (m->view == 8) {
        draw_netplay_mode_page(m, th);
    } else if (m->view == 3) {
        draw_netplay(m, th);
    } else if (m->view == 7) {
        draw_lobby(m, th);
    } else if (m->view == 1) {
        draw_settings(m, th);
    } else if (m->view == 5) {
        draw_assist_tools(m, th);
    } else if (m->view == 9) {
        draw_netplay_signin_view(m, th);
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

} // namespace

const char* launcher_backend_name() { return "Dear ImGui"; }

const LauncherPanel* launcher_panels_all() { return kPanelRegistry; }

const LauncherPanel* launcher_panel_find(const char* id)
{
    if (!id) return nullptr;
    for (const LauncherPanel* p = kPanelRegistry; p->id; ++p)
        if (strcmp(p->id, id) == 0) return p;
    return nullptr;
}

int launcher_panel_available(const LauncherPanel* row, const LauncherModel* m)
{
    if (!row) return 0;
    if (!row->avail) return 1;
    return row->avail(m) ? 1 : 0;
}

// An id counts only in the list of the page its registry row names: "audio" is looked for in
// settings_panels, so listing it under dashboard_panels has no effect. Unknown id, no profile, no
// list and a failed availability test all give null.
const LauncherPanel* find_composed(const LauncherModel* m, const char* id)
{
    const LauncherPanel* row = launcher_panel_find(id);
    if (!row) return nullptr;
    const char* const* list = page_list(m, row->page);
    if (!list) return nullptr;
    for (; *list; ++list)
        if (strcmp(*list, id) == 0) return launcher_panel_available(row, m) ? row : nullptr;
    return nullptr;
}

void launcher_frame_note_pad_press(int button)
{
    // The range test keeps the shift defined for a 32-bit mask; other button numbers are dropped.
    if (button >= 0 && button < 32) s_pad_presses |= 1u << button;
}

void launcher_frame_clear_pad_presses() { s_pad_presses = 0; }

// Up to a width of 819 the panels stack in one column; above it the game panel stands left at 400
// and the rest follow the controller panel on the right. The g_game_fill_h and g_save_fill_h flags
// are shared state, so they are set before the draw_panel call they are meant for.
void draw_dashboard(LauncherModel* m, const LauncherTheme& th, float w)
{
    g_game_visible_h = ImGui::GetWindowHeight();
    if (!m->profile || !m->profile->dashboard_panels) return;
    const LauncherPanel* game = find_composed(m, "game");
    const LauncherPanel* ctrl = find_composed(m, "controller");
    const LauncherPanel* save = find_composed(m, "save");
    const LauncherPanel* tpak = find_composed(m, "tpak");
    const LauncherPanel* identity = find_composed(m, "identity");
    const float gap = th.spacing_x;
    if (w <= 819) {
        g_game_fill_h = false;
        bool first = true;
        for (const LauncherPanel* p : {game, ctrl, tpak, identity, save}) {
            if (!p) continue;
            if (!first) ImGui::Spacing();
            first = false;
            draw_panel(p, m, th);
        }
        return;
    }
    // fill_save: the column has a fixed height, so the save cards may fill it
    const auto right_column = [&](bool with_save, bool fill_save) {
        // The controller panel is drawn before this runs, so each panel here starts with a gap.
        // Without with_save the last slot is null and is skipped.
        for (const LauncherPanel* p : {tpak, identity, with_save ? save : nullptr}) {
            if (!p) continue;
            ImGui::Dummy(ImVec2(0, gap));
            if (p == save) g_save_fill_h = fill_save;
            draw_panel(p, m, th);
        }
    };
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    if (save) {
        if (game) {
            g_game_fill_h = false;
            launcher_imgui::BeginAutoChild("dash_l", 400);
            draw_panel(game, m, th);
            launcher_imgui::EndAutoChild();
            ImGui::SameLine(0, gap);
        }
        if (ctrl) {
            // With one or two visible players the column grows with its content. From three on it
            // has a fixed height, and the controller panel gets its own child that leaves 300 plus
            // the gap for the panels below: with 900 available and a gap of 10 it gets 590, and
            // never less than 100.
            if (launcher_model_visible_player_count(m) < 3) {
                launcher_imgui::BeginAutoChild("dash_r", 0);
                draw_panel(ctrl, m, th);
                right_column(true, false);
                launcher_imgui::EndAutoChild();
            } else {
                ImGui::BeginChild("dash_r", ImVec2(0, std::max(80.0f, ImGui::GetContentRegionAvail().y)), false,
                                  ImGuiWindowFlags_NoScrollbar);
                begin_container("dash_ctrl", ImVec2(0, std::max(100.0f, ImGui::GetContentRegionAvail().y - 300 - gap)));
                draw_panel(ctrl, m, th);
                ImGui::EndChild();
                // Undoes the colour that begin_container pushed; that helper has no closing
                // counterpart, so its callers do this after EndChild.
                ImGui::PopStyleColor();
                right_column(true, true);
                ImGui::EndChild();
            }
        }
    } else {
        if (game) {
            g_game_fill_h = true;
            ImGui::BeginChild("dash_l", ImVec2(400, ImGui::GetContentRegionAvail().y), false);
            draw_panel(game, m, th);
            ImGui::EndChild();
            // Set back at once, so panels drawn later do not see the fill mode.
            g_game_fill_h = false;
            if (ctrl) ImGui::SameLine(0, gap);
        }
        if (ctrl) {
            begin_container("dash_r", ImVec2(0, 0));
            draw_panel(ctrl, m, th);
            right_column(false, false);
            ImGui::EndChild();
            ImGui::PopStyleColor();
        }
    }
    ImGui::PopStyleColor();
}

// Positions are measured from where the footer starts, with the right-hand buttons counted back
// from x0 + W. Views 7 and 3 hand over to their own footers before any of the focus and Play logic
// runs.
void draw_footer(LauncherModel* m, const LauncherTheme& th)
{
    const ImVec2 p0 = ImGui::GetCursorScreenPos();
    const float x0 = ImGui::GetCursorPosX(), y0 = ImGui::GetCursorPosY();
    const float W = ImGui::GetContentRegionAvail().x;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 a = launcher_ui_col(th.border, 0.2f), b = launcher_ui_col(th.link, 0.7f);
    dl->AddRectFilledMultiColor(p0, ImVec2(p0.x + W, p0.y + 1.5f), a, b, b, a);
    const float y1 = y0 + 1.5f + 22.25f;

    if (m->view == 0 || m->view > 9) {
        // The checkbox works on a copy refreshed each frame, so the tick follows the model's
        // setting and a click is only a request.
        bool skip = m->settings.skip_launcher != 0;
        ImGui::SetCursorPos(ImVec2(x0, y1 + (46 - ImGui::GetFrameHeight()) / 2));
        if (ImGui::Checkbox("Skip launcher on boot", &skip)) launcher_model_request_skip_toggle(m);
    } else if (m->view == 1 && launcher_model_can_restore_defaults(m)) {
        ImGui::SetCursorPos(ImVec2(x0, y1 + 6));
        if (ImGui::Button("Restore Defaults", ImVec2(150, 34))) launcher_model_request_restore_defaults(m);
    }
    if (m->view == 7) return draw_lobby_footer(m, th, ImVec2(p0.x, p0.y + 23.75f), W);
    if (m->view == 3) return draw_netplay_footer(m, th, x0, y1, W);

    // East, Start or Backspace brings the focus to the footer's buttons
    const ImGuiIO& io = ImGui::GetIO();
    // Without this, Backspace typed into a text field, or a pad button meant for a popup, would
    // also move the focus.
    const bool quiet = !io.WantTextInput && !ImGui::IsAnyItemActive() &&
                       !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    const bool jump = quiet && ((s_pad_presses & ((1u << PAD_EAST) | (1u << PAD_START))) ||
                                ImGui::IsKeyPressed(io.KeyMap[ImGuiKey_Backspace], false));
    // SetKeyboardFocusHere acts on the next widget, so each branch calls it right before one. With
    // QUIT GAME or NETPLAY shown the jump therefore lands there, and on Play only when neither is
    // drawn.
    if (m->resume_mode) {
        ImGui::SetCursorPos(ImVec2(x0 + W - 210 - 170 - 12, y1));
        if (jump) ImGui::SetKeyboardFocusHere();
        if (ImGui::Button("QUIT GAME", ImVec2(170, 46))) m->launch_action = 2;
    } else if (m->netplay_enabled && m->view <= 2) {
        ImGui::SetCursorPos(ImVec2(x0 + W - 210 - 170 - 12, y1));
        if (jump) ImGui::SetKeyboardFocusHere();
        if (ImGui::Button("NETPLAY", ImVec2(170, 46))) launcher_model_set_view(m, 8);
        // The press above has just changed the view, so the Play button of the old view is not
        // drawn any more.
        if (m->view == 8) return;
    } else if (jump) {
        ImGui::SetCursorPos(ImVec2(x0 + W - 210, y1));
        ImGui::SetKeyboardFocusHere();
    }
    ImGui::SetCursorPos(ImVec2(x0 + W - 210, y1));
    const bool enabled = play_enabled(m);
    // The fixed id lets the button keep its identity, and so its focus, when the caption changes
    // between PLAY and RESUME.
    if (neon_cta("##play", m->resume_mode ? "RESUME" : "PLAY", ImVec2(210, 46), enabled, true)) play_pressed(m);
    ImGui::SetItemDefaultFocus();
    if (!enabled) {
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) play_tooltip(m);
        // A disabled button reports no press, so the click is read from the mouse itself: a left
        // click on the greyed Play opens the setup wizard when setup is offered.
        if (m->setup_offered && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) &&
            ImGui::IsMouseClicked(0))
            m->setup_wizard_open = 1;
    }
}

void draw_ui(LauncherModel* m, const LauncherTheme& th, float layout_width)
{
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->Pos);
    ImGui::SetNextWindowSize(vp->Size);
    // A transparent window lets the backdrop show, which draw_crt_background puts on the draw list
    // behind all windows.
    ImGui::SetNextWindowBgAlpha(0);
    draw_crt_background(vp->Pos, vp->Size);
    ImGui::Begin("##launcher", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoSavedSettings);
    np_follow_lobby_view(m);
    header(m, th);
    body(m, th, layout_width);
    draw_footer(m, th);
    ImGui::End();
    // Drawn after End, outside the launcher window, and held back while a launch commit runs.
    if (!launcher_launch_commit_running()) draw_launcher_modals(m, th);
    // Must come after the footer has read the mask; one press then acts in one frame only.
    launcher_frame_clear_pad_presses();
}
