// The game panel and verdict block (see launcher_game_panel.h).
#include "launcher/launcher_game_panel.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "imgui.h"
#include "launcher/launcher_artwork.h"
#include "launcher/launcher_bios.h"
#include "launcher/launcher_cart_check.h"
#include "launcher/launcher_entry.h"
#include "launcher/launcher_file_browser.h"
#include "launcher/launcher_file_picker.h"
#include "launcher/launcher_image.h"
#include "launcher/launcher_imgui_shim.h"
#include "launcher/launcher_media.h"
#include "launcher/launcher_model_media.h"
#include "launcher/launcher_pick.h"
#include "launcher/launcher_roster.h"
#include "launcher/launcher_ui_frame.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/launcher_widgets.h"

// Draws the launcher's game card: cover art, the disc verdict or ROM headline, the file row, the
// browse buttons and the notices below them, and also the separate ROM patch block. Each frame the
// height needed by everything but the art is estimated and taken from this visible height, and the
// art is drawn only if enough remains. Covers are cached by disc serial and the verdict icons are
// loaded once, and both stay until game_panel_release. Clicks go to the launcher model, directly
// or through a file picker's callback.
float g_game_visible_h = 0;
// True makes panel_game_draw use a child window that fills the space left; false uses one that
// sizes itself to its content.
bool g_game_fill_h = false;

namespace {

const char* T(const char* s) { return launcher_i18n_text(s); }

bool disc_system(const LauncherModel* m) { return m->profile && m->profile->disc_based == 1; }

// A null or empty word falls back to "ROM". The result is not translated yet; media_buttons does
// that.
const char* media_word(const LauncherModel* m) { return m->media_word && *m->media_word ? m->media_word : "ROM"; }

// The cover gallery of one disc serial: decoded once per serial.
struct ArtworkCache {
    // The serial the textures belong to. It starts empty, so a disc without a serial matches at
    // first and no folder is scanned for it.
    std::string key;
    // Owned here: the textures must go through free_covers before the vector is cleared or
    // replaced.
    std::vector<LauncherTexture> textures;
    size_t index = 0;
    bool gallery_open = false;
};
ArtworkCache g_artwork;

// The verdict icons by tone (none, ok, warn, bad; not recognised uses none).
LauncherTexture g_verdict_icons[4];

const LauncherTexture& verdict_icon(VerdictTone t)
{
    // These slots follow the order of the file names in game_panel_load_pictures, so change both
    // together.
    return g_verdict_icons[t == kVerdictOk ? 1 : t == kVerdictWarn ? 2 : t == kVerdictBad ? 3 : 0];
}

// Limit on the pixels of all covers of one serial together: 33,554,432, which is eight covers of
// 2048 x 2048.
constexpr int64_t kGalleryPixels = 0x2000000;

void free_covers()
{
    for (LauncherTexture& t : g_artwork.textures) launcher_texture_free(&t);
    g_artwork.textures.clear();
}

void rebuild_covers(const LauncherModel* m, const std::string& key)
{
    free_covers();
    // The key is stored even when the scan finds nothing. Otherwise a serial without covers would
    // be scanned again on every frame.
    g_artwork.key = key;
    g_artwork.index = 0;
    g_artwork.gallery_open = false;
    std::string folder;
    if (m->artwork_dir && *m->artwork_dir) {
        folder = m->artwork_dir;
    } else {
        std::filesystem::path base = std::filesystem::path(asset("")).lexically_normal();
        // A path that ends in a separator has an empty filename; parent_path drops the separator,
        // so "app/" becomes "app" and the folder "app/artwork".
        if (base.filename().empty()) base = base.parent_path();
        folder = (base / "artwork").string();
    }
    int64_t total = 0;
    for (const std::string& p : launcher_artwork::scan(folder, key)) {
        LauncherTexture t = launcher_texture_load(p.c_str());
        if (!t.id) continue;
        // Widened before the multiplication, so a very large picture cannot overflow a 32-bit
        // product and slip under the limit.
        const int64_t px = int64_t(t.w) * t.h;
        // A cover over the limit is freed and skipped, but the scan goes on, so a smaller one can
        // still fit. With 30,000,000 pixels loaded, a 2000 x 2000 cover is dropped (34,000,000)
        // and a later 1000 x 1000 one is kept (31,000,000).
        if (total + px > kGalleryPixels) {
            launcher_texture_free(&t);
            continue;
        }
        total += px;
        g_artwork.textures.push_back(t);
    }
}

// Scales by the smaller of the two ratios, so the whole picture fits and keeps its shape; small
// pictures are enlarged. 600 x 800 in a box of 300 x 368 takes min(0.46, 0.5) and becomes 276 x
// 368. A texture without a size gives 0 x 0 and avoids a division by zero.
ImVec2 fitted(const LauncherTexture& t, float bw, float bh)
{
    if (t.w <= 0 || t.h <= 0) return ImVec2(0, 0);
    const float s = std::min(bh / float(t.h), bw / float(t.w));
    return ImVec2(float(t.w) * s, float(t.h) * s);
}

void cover_gallery(const LauncherModel* m, float A, float W)
{
    // strnlen stops at the end of the array, so a serial that fills it without a terminator is
    // still read within bounds.
    const std::string key(m->disc_verdict.serial, strnlen(m->disc_verdict.serial, sizeof m->disc_verdict.serial));
    if (key != g_artwork.key) rebuild_covers(m, key);
    const size_t n = g_artwork.textures.size();
    // Without covers the general box art is shown. If that is absent too, an empty picture takes
    // the place and a line of text says why.
    if (!n) {
        const LauncherPicture& box = g_frame_pictures.boxart;
        if (box.id) {
            hero_boxart_centered(box, A, W);
        } else {
            hero_boxart_centered(LauncherPicture{0, 0, 0}, A, W);
            ImGui::TextDisabled("%s", T("No readable cover images in this folder."));
        }
        return;
    }
    // The modulo needs n above zero, which the return above ensures. The reference is taken before
    // the arrows are handled, so after a click the counter changes at once and the picture on the
    // next frame.
    const LauncherTexture& t = g_artwork.textures[g_artwork.index % n];
    const ImVec2 p = ImGui::GetCursorScreenPos();
    // Room for one arrow button on each side, reserved only when there is more than one cover to
    // step through.
    const float u = n >= 2 ? ImGui::GetFrameHeight() + 4 : 0;
    ImGui::SetCursorScreenPos(ImVec2(p.x + u, p.y));
    const float B = std::max(1.0f, W - 2 * u);
    const ImVec2 s = fitted(t, B, A);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (B - s.x) / 2);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(t.id)), s);
    // Back to the picture's corner, so that the invisible button lies over the image and makes it
    // clickable. Its size is kept at 1 or more because ImGui does not accept a zero-sized button.
    ImGui::SetCursorScreenPos(at);
    if (ImGui::InvisibleButton("##enlarge_cover", ImVec2(std::max(1.0f, s.x), std::max(1.0f, s.y)))) {
        g_artwork.gallery_open = true;
        // ImGui derives a popup's id from its name and the current id stack, so this must stay at
        // the same level as the BeginPopupModal below.
        ImGui::OpenPopup("Cover gallery");
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", T("Click to enlarge"));
    if (n >= 2) {
        ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + A / 2));
        // Adding n before the subtraction keeps the unsigned index from wrapping below zero: with
        // three covers, index 0 gives (0 + 3 - 1) % 3 = 2.
        if (ImGui::ArrowButton("##cover_previous", ImGuiDir_Left)) g_artwork.index = (g_artwork.index + n - 1) % n;
        ImGui::SetCursorScreenPos(ImVec2(p.x + W - ImGui::GetFrameHeight(), p.y + A / 2));
        if (ImGui::ArrowButton("##cover_next", ImGuiDir_Right)) g_artwork.index = (g_artwork.index + 1) % n;
    }
    // The arrows left the cursor halfway up the picture; this puts it below the picture again, at
    // the left edge, for whatever is drawn next.
    ImGui::SetCursorScreenPos(ImVec2(p.x, at.y + s.y + ImGui::GetStyle().ItemSpacing.y));
    if (n >= 2) ImGui::TextDisabled("%u / %u", unsigned(g_artwork.index + 1), unsigned(n));

    if (g_artwork.gallery_open) {
        const ImVec2 d = ImGui::GetIO().DisplaySize;
        ImGui::SetNextWindowSize(ImVec2(d.x * 0.8f, d.y * 0.85f), ImGuiCond_Appearing);
        // ImGui clears this local flag when the title bar's close button is pressed, and the Close
        // button clears it by hand. It is copied back after the popup, so either way the block is
        // skipped from the next frame on.
        bool open = g_artwork.gallery_open;
        if (ImGui::BeginPopupModal("Cover gallery", &open, ImGuiWindowFlags_NoSavedSettings)) {
            const ImVec2 av = ImGui::GetContentRegionAvail();
            // Two rows of button height are held back, so that the Close button fits under the
            // enlarged cover without scrolling.
            const ImVec2 ls = fitted(t, av.x, std::max(1.0f, av.y - 2 * ImGui::GetFrameHeightWithSpacing()));
            ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (av.x - ls.x) / 2);
            const ImVec2 lp = ImGui::GetCursorScreenPos();
            ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(t.id)), ls);
            ImGui::SetCursorScreenPos(lp);
            ImGui::InvisibleButton("##large_cover", ImVec2(std::max(1.0f, ls.x), std::max(1.0f, ls.y)));
            if (ImGui::Button(T("Close"))) {
                open = false;
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
        }
        g_artwork.gallery_open = open;
    }
}

void media_buttons(LauncherModel* m, const LauncherTheme& th)
{
    if (m->media_locked) {
        ImGui::TextDisabled("%s", T("This disc was chosen before the game started. To change it, quit and start again."));
        return;
    }
    const char* word = T(media_word(m));
    const LauncherMediaFilter f = launcher_media_filter(m);
    char label[48], title[64];
    const int count = launcher_model_disc_count(m);
    // Stays 0 for a game with one disc, which selects the labels without a number. With several
    // discs the number names the one the picked file is meant for.
    const int n = count >= 2 ? launcher_model_disc_number(m, launcher_model_disc_selected(m)) : 0;
    if (n > 0) {
        snprintf(label, sizeof label, "%s %s %d", T("Browse For"), word, n);
        snprintf(title, sizeof title, "Select %s %d", word, n);
    } else {
        snprintf(label, sizeof label, "%s %s", T("Browse For"), word);
        snprintf(title, sizeof title, "Select %s", word);
    }
    if (ImGui::Button(label, ImVec2(-1, 34))) request_rom_picker(m, title, f.patterns, f.count, f.label, false);
    const bool failed = g_native_picker_failed;
    // The same condition adds 84 to game_panel_reserved_height, which makes room for this text and
    // the second button. Keep the two in step.
    if (failed || !launcher_native_file_picker_available()) {
        ImGui::TextColored(iv(th.text_dim), "%s",
                           failed ? "The desktop file picker could not run."
                                  : "No desktop file picker (zenity/kdialog) found.");
        char builtin[64];
        snprintf(builtin, sizeof builtin, "%s %s (built-in)", T("Browse For"), word);
        if (ImGui::Button(builtin, ImVec2(-1, 28))) {
            char t2[64];
            snprintf(t2, sizeof t2, "Select %s", word);
            PickRequest r = rom_pick_request(m, t2, f.patterns, f.count, f.label, false);
            // Runs later, once the browser has closed, so the model must outlive the request. A
            // null path means Cancel and leaves the current media as it is.
            r.on_done = [m](const char* path) {
                if (path) launcher_model_set_rom(m, path);
            };
            open_builtin_picker(m, std::move(r));
        }
    }
}

// The offer to patch a copy of the ROM for MSU-1 audio; the original
// file is never touched.
void msu1_offer(LauncherModel* m, const LauncherTheme& th, float W)
{
    ImGui::Dummy(ImVec2(0, 10));
    ImGui::PushStyleColor(ImGuiCol_Border, iv(th.danger));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, iv(th.card));
    const bool shown = launcher_imgui::BeginAutoChild(
        "msu1_patch_block", W, true, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    if (shown) {
        ImGui::TextColored(iv(th.danger), "%s", "MSU-1 patch available");
        ImGui::PushStyleColor(ImGuiCol_Text, iv(th.text_dim));
        ImGui::TextWrapped("%s", m->msu1_patch_prompt && *m->msu1_patch_prompt
                                     ? m->msu1_patch_prompt
                                     : "An MSU-1 patch exists for this game. Patch a copy beside your ROM (the "
                                       "original is never modified)?");
        ImGui::PopStyleColor();
        ImGui::Dummy(ImVec2(0, 8));
        if (ImGui::Button(T("Patch ROM"), ImVec2(-1, 32))) launcher_model_apply_msu1_patch(m);
        ImGui::Dummy(ImVec2(0, th.gap));
        if (ImGui::Button(T("Skip (Play Unpatched)"), ImVec2(-1, 32))) launcher_model_skip_msu1_patch(m);
    }
    // Called whether or not the child was shown, and the pop below matches the two colours pushed
    // before it. Leaving early would unbalance ImGui's stacks.
    launcher_imgui::EndAutoChild();
    ImGui::PopStyleColor(2);
}

// Height of the text when wrapped at width w. Null or empty text counts as 0, not as one blank
// line, so an absent message reserves nothing.
float wrapped_h(const char* s, float w) { return s && *s ? ImGui::CalcTextSize(s, nullptr, false, w).y : 0; }

} // namespace

VerdictStatus verdict_status(const LauncherModel* m)
{
    // Tested before the verdict, so whatever the verdict record holds is not shown while no media
    // is loaded.
    if (!m->media_loaded) return {"No disc selected", kVerdictNone};
    switch (m->disc_verdict.verdict) {
    case 1: return {"Disc verified", kVerdictOk};
    case 2: return {"Disc verified (warnings)", kVerdictWarn};
    case 3: return {"Disc verification failed", kVerdictBad};
    // Every value outside 1 to 3 lands here, 0 included.
    default: return {"Disc not recognized", kVerdictUnknown};
    }
}

// Estimates the height of everything but the art, in fixed amounts per block plus the measured
// text heights. A disc game with two discs and a missing BIOS reserves 372 + 62 + 110 = 544. A
// block added to the panel or made taller needs its share here, or the art pushes the lower
// buttons out of view.
float game_panel_reserved_height(const LauncherModel* m, float job_message_h, float media_note_h)
{
    float r = disc_system(m) ? 372 : 198;
    if (launcher_model_disc_count(m) > 1) r += 62;
    if (m->sram_offered) r += 96;
    if (m->password_text_path || m->password_save_path) r += 96;
    if (m->bios_name && launcher_model_bios_missing(m)) r += 110;
    if (m->msu1_patch_available) r += 198;
    if (g_native_picker_failed || !launcher_native_file_picker_available()) r += 84;
    if (m->job_message[0]) r += job_message_h;
    // Only the layout for games without discs draws the media note, so only that one pays for it.
    // The extra 40 leaves room for the copy button under the note.
    if (!disc_system(m) && m->media_note[0]) r += media_note_h + 40;
    return r;
}

// Capped at 368 but with no lower limit; the caller leaves the art out below 96. With padding 12
// and 372 reserved, a visible height of 900 gives 504, cut to 368; 500 gives 104, still drawn; 480
// gives 84, so no art.
float game_panel_art_height(float visible_h, float pad_y, float reserved)
{
    return std::min(368.0f, visible_h - 2 * pad_y - reserved);
}

void draw_verdict_block(LauncherModel* m, const LauncherTheme& th, float width)
{
    const VerdictStatus vs = verdict_status(m);
    const LauncherColor fixed_red{0.945f, 0.322f, 0.322f, 1.0f};
    // Warnings and unrecognised discs share the theme's danger colour; a failed verification has a
    // red of its own, so it stands apart in any theme.
    const LauncherColor& c = vs.tone == kVerdictNone  ? th.text_dim
                             : vs.tone == kVerdictOk  ? th.ok
                             : vs.tone == kVerdictBad ? fixed_red
                                                      : th.danger;
    const char* text = T(vs.text);
    const float H = ImGui::GetTextLineHeight() * 1.35f;
    const LauncherTexture& icon = verdict_icon(vs.tone);
    // The width follows the icon's shape at the line's height. Without an icon a square is
    // assumed, so the centring below still has a width to work with.
    const float iw = icon.id && icon.h > 0 ? H * float(icon.w) / float(icon.h) : H;
    const float tw = ImGui::CalcTextSize(text).x;
    // Centres icon, gap and text as one group: at width 300 with a 20 wide icon and 120 wide text
    // it starts (300 - 146) / 2 = 77 in. A text too wide for the panel starts at the left edge.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (width - (iw + 6 + tw)) / 2));
    if (icon.id)
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(icon.id)), ImVec2(iw, H));
    else if (m->media_loaded)
        state_mark(m->disc_verdict.verdict == 1, th);
    else
        ImGui::Dummy(ImVec2(iw, H));
    ImGui::SameLine(0, 6);
    ImGui::TextColored(iv(c), "%s", text);
    ImGui::Dummy(ImVec2(0, 8));

    const int count = launcher_model_disc_count(m);
    if (!m->media_locked && count > 1) {
        ImGui::TextColored(iv(th.text_dim), "%s", T("Disc Selection"));
        ImGui::Dummy(ImVec2(0, 4));
        const int sel = launcher_model_disc_selected(m);
        ImGui::SetNextItemWidth(width);
        if (ImGui::BeginCombo("##disc_selection", sel >= 0 ? launcher_model_disc_label(m, sel) : "")) {
            for (int i = 0; i < count; ++i) {
                // The index keeps the rows apart for ImGui even when two discs have the same
                // label.
                ImGui::PushID(i);
                if (ImGui::Selectable(launcher_model_disc_label(m, i), i == sel)) launcher_model_select_disc(m, i);
                if (i == sel) ImGui::SetItemDefaultFocus();
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        ImGui::Dummy(ImVec2(0, 10));
    }

    const char* dash = "\xE2\x80\x94";
    if (ImGui::BeginTable("verdict_checklist", 3, ImGuiTableFlags_SizingStretchProp)) {
        // At least 96 wide, and wider when the translated "ISO header" needs it: a text of 90
        // gives 108.
        ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed,
                                std::max(96.0f, ImGui::CalcTextSize(T("ISO header")).x + 18));
        ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("m", ImGuiTableColumnFlags_WidthFixed, 28);
        const LauncherDiscVerdict& v = m->disc_verdict;
        if (!m->media_loaded) {
            kv_row(T("Serial"), dash, th, false, false);
            kv_row(T("Region"), dash, th, false, false);
            kv_row(T("ISO header"), dash, th, false, false);
        } else {
            kv_row(T("Serial"), v.serial[0] ? v.serial : dash, th, true, v.serial[0] != 0);
            kv_row(T("Region"), v.region[0] ? v.region : dash, th, true, v.region[0] != 0);
            kv_row(T("ISO header"), v.iso_ok ? "OK" : "Mismatch", th, true, v.iso_ok != 0);
            // Track data matters only for netplay. The row also appears when there is a note but
            // no track count, with a dash as its value.
            if (m->netplay_enabled && (v.track_count > 0 || v.note[0])) {
                char tracks[32];
                snprintf(tracks, sizeof tracks, "%d", int(v.track_count));
                kv_row(T("Tracks"), v.track_count > 0 ? tracks : dash, th, true, v.layout_ok != 0);
            }
        }
        ImGui::EndTable();
    }
    if (m->media_loaded && m->netplay_enabled && m->disc_verdict.note[0] && !m->disc_verdict.layout_ok) {
        ImGui::Dummy(ImVec2(0, 4));
        // ImGui takes the wrap position as an x inside the window, not as a width, so the cursor's
        // own x has to be added.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
        ImGui::TextColored(iv(th.danger), "%s", m->disc_verdict.note);
        ImGui::PopTextWrapPos();
    }
}

void draw_game_panel(LauncherModel* m, const LauncherTheme& th, bool fill)
{
    const bool visible = fill ? ImGui::BeginChild("game", ImVec2(0, 0), true)
                              : launcher_imgui::BeginAutoChild("game", 0, true);
    // ImGui requires EndChild even when BeginChild returned false, so both the early return and
    // the normal end go through this. It also pairs each begin with its own kind of end.
    const auto end = [fill] {
        if (fill)
            ImGui::EndChild();
        else
            launcher_imgui::EndAutoChild();
    };
    if (!visible) {
        end();
        return;
    }
    const float W = ImGui::GetContentRegionAvail().x;
    const ImGuiStyle& st = ImGui::GetStyle();
    const float job_h = m->job_message[0] ? wrapped_h(m->job_message, W) + st.ItemSpacing.y : 0;
    // Measured before anything is drawn, because the art comes first and its height depends on
    // what the parts below will take.
    const float R = game_panel_reserved_height(m, job_h, wrapped_h(m->media_note, W));
    const float A = game_panel_art_height(g_game_visible_h, st.WindowPadding.y, R);

    if (disc_system(m)) {
        if (A >= 96) {
            cover_gallery(m, A, W);
            ImGui::Dummy(ImVec2(0, 10));
        }
        draw_verdict_block(m, th, W);
        ImGui::Dummy(ImVec2(0, 10));
    } else {
        if (A >= 96) {
            hero_boxart_centered(g_frame_pictures.boxart, A, W);
            ImGui::Dummy(ImVec2(0, 10));
        }
        char head[64];
        launcher_model_rom_headline(m, head, sizeof head);
        const bool ok = launcher_model_rom_verified(m) != 0;
        const float lh = ImGui::GetTextLineHeight();
        // The state mark is counted as a square of one text line, with the same gap of 6 that
        // SameLine leaves after it.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (W - (lh + 6 + ImGui::CalcTextSize(head).x)) / 2));
        state_mark(ok, th);
        ImGui::SameLine(0, 6);
        ImGui::TextColored(iv(ok ? th.ok : th.danger), "%s", head);
        if (m->media_note[0]) {
            ImGui::Dummy(ImVec2(0, 4));
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + W);
            ImGui::TextColored(iv(th.text_dim), "%s", m->media_note);
            ImGui::PopTextWrapPos();
            if (ImGui::SmallButton(T("Copy details"))) {
                char report[2048];
                launcher_model_rom_report(m, report, sizeof report);
                ImGui::SetClipboardText(report);
            }
            // Refers to the last item drawn, so it has to stay directly after the copy button.
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", T("Copy this file's checksums and the required ROM"));
        }
        ImGui::Dummy(ImVec2(0, 10));
    }
    if (ImGui::BeginTable("meta", 2, ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, 76);
        ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
        const auto row = [&](const char* k, const char* v) {
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::TextColored(iv(th.text_dim), "%s", k);
            ImGui::TableSetColumnIndex(1);
            ImGui::TextUnformatted(v);
        };
        // Disc games already show their region in the verdict checklist, so this row is for the
        // others.
        if (!disc_system(m) && m->subtitle && *m->subtitle) row(T("Region"), m->subtitle);
        row(T("File"), m->media_file_name);
        ImGui::EndTable();
    }
    ImGui::Dummy(ImVec2(0, 12));
    media_buttons(m, th);

    if (m->bios_name && launcher_model_bios_missing(m)) {
        ImGui::Dummy(ImVec2(0, 10));
        char need[192];
        snprintf(need, sizeof need, "%s %s", m->bios_name, T("required"));
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + W);
        ImGui::TextColored(iv(th.danger), "%s", need);
        if (m->bios_message[0]) ImGui::TextColored(iv(th.text_dim), "%s", m->bios_message);
        ImGui::TextColored(iv(th.text_dim), "%s", T("Select it in Settings > System."));
        ImGui::PopTextWrapPos();
    }
    if (m->job_message[0]) {
        // Position 0 makes ImGui wrap at the right edge of the content area, so no width is needed
        // here.
        ImGui::PushTextWrapPos(0);
        ImGui::TextColored(iv(th.danger), "%s", m->job_message);
        ImGui::PopTextWrapPos();
    }
    if (m->msu1_patch_available) msu1_offer(m, th, W);
    end();
}

void draw_rom_patch_block(LauncherModel* m, const LauncherTheme& th)
{
    if (ImGui::BeginChild("##rom_patch", ImVec2(0, 170), true)) {
        const float avail = ImGui::GetContentRegionAvail().x;
        eyebrow_tracked(T("ROM PATCH"));
        bool on = m->settings.rom_patch_enabled != 0;
        // the model decides; the box only shows the setting
        if (ImGui::Checkbox(T("Enable ROM patch"), &on)) launcher_model_toggle_rom_patch(m);
        // Right-aligns the two buttons, 95 and 70 wide with a gap of 8: with 400 available they
        // start at 227. In a panel too narrow for that the offset is 0, which ImGui takes as
        // directly after the checkbox.
        ImGui::SameLine(std::max(0.0f, avail - 95 - 70 - 8));
        if (ImGui::Button(T("Browse..."), ImVec2(95, 28)))
            ui_pick_file(m, "Select ROM patch", {"*.ips", "*.ips32", "*.bps"}, "ROM patches", [m](const char* path) {
                // Null means the pick was cancelled, and the patch already set is kept.
                if (path) launcher_model_set_rom_patch(m, path);
            });
        ImGui::SameLine(0, 8);
        const bool has_path = m->settings.rom_patch_path[0] != 0;
        ImGui::BeginDisabled(!has_path);
        if (ImGui::Button(T("Clear"), ImVec2(70, 28))) launcher_model_clear_rom_patch(m);
        ImGui::EndDisabled();
        char cut[384];
        elide_left(has_path ? m->settings.rom_patch_path : T("No patch selected"), ImGui::GetContentRegionAvail().x,
                   cut, sizeof cut);
        ImGui::TextColored(iv(th.text_dim), "%s", cut);
        // The line may show a shortened path, so hovering gives the full one. The placeholder text
        // gets no tooltip.
        if (has_path && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", m->settings.rom_patch_path);
        if (m->rom_patch_note && *m->rom_patch_note) ImGui::TextWrapped("%s", m->rom_patch_note);
        if (m->rom_patch_status[0]) ImGui::TextColored(iv(th.accent), "%s", m->rom_patch_status);
    }
    ImGui::EndChild();
}

void panel_game_draw(LauncherModel* m, const LauncherTheme& th) { draw_game_panel(m, th, g_game_fill_h); }

// Overwrites the slots without freeing what they hold, so a second load must come after
// game_panel_release.
void game_panel_load_pictures()
{
    const char* names[4] = {"assets/img/verdict_none.tga", "assets/img/verdict_ok.tga", "assets/img/verdict_warn.tga",
                            "assets/img/verdict_bad.tga"};
    for (int i = 0; i < 4; ++i) g_verdict_icons[i] = launcher_texture_load(asset(names[i]).c_str());
}

void game_panel_release()
{
    for (LauncherTexture& t : g_verdict_icons) launcher_texture_free(&t);
    free_covers();
    // Resetting the record also empties the key, so the next disc with a serial loads its covers
    // afresh. The textures must be freed first, since their ids are lost here.
    g_artwork = ArtworkCache();
}
