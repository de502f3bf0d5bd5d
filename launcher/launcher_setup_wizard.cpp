// The first-run setup wizard (see launcher_setup_wizard.h).
#include "launcher/launcher_setup_wizard.h"

#include <float.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "host/startup/runtime_paths.h"
#include "imgui.h"
#include "launcher/launcher_bios.h"
#include "launcher/launcher_file_browser.h"
#include "launcher/launcher_game_panel.h"
#include "launcher/launcher_imgui_shim.h"
#include "launcher/launcher_jobs.h"
#include "launcher/launcher_media.h"
#include "launcher/launcher_modals.h"
#include "launcher/launcher_pick.h"
#include "launcher/launcher_roster.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/launcher_values.h"
#include "launcher/launcher_widgets.h"
#include "platform/psx_sdl_url.h"

namespace {

// Runs the first-run setup as a modal that is redrawn from the model on every frame.
// draw_setup_wizard_modal polls the running job first, then shows the progress modal, an embedded
// file picker, the toolchain step or the media step. The steps write the user's choices into the
// model and start jobs there; as soon as a job runs, hand_to_progress ends the wizard popup and
// the progress modal takes over in the same frame. A step that returns true has already ended the
// popup, so its caller must not end it again. The setup_ functions hold the decisions and the text
// fitting, apart from the drawing.
constexpr const char* kPopup = "First-run setup";
constexpr const char* kToolchainRepoLabel = "kelvanite/vorlen-toolchains";
constexpr const char* kToolchainRepoUrl = "https://github.com/kelvanite/vorlen-toolchains";
constexpr const char* kToolchainReleasesUrl = "https://github.com/kelvanite/vorlen-toolchains/releases";
constexpr const char* kRedumperUrl = "https://github.com/superg/redumper";

// disc_set_rows passes the length of this list as a literal 6, so adding or removing a pattern
// means changing that call too.
const char* const kDiscPatterns[] = {"*.cue", "*.bin", "*.img", "*.iso", "*.car", "*.chd"};
// Narrower than kDiscPatterns: when generate_step opens its own picker for a PlayStation title,
// .img, .iso and .chd are not listed.
const char* const kPsxGeneratePatterns[] = {"*.cue", "*.bin", "*.car"};
const char* const kRawDumpPatterns[] = {"*.cue", "*.iso", "*.bin", "*.img", "*.car", "*.chd", "*.*"};

// Null and empty both fall back, so the texts built from this word never have a hole in them.
const char* word_of(const LauncherModel* m) { return m->media_word && *m->media_word ? m->media_word : "ROM"; }
const char* title_of(const LauncherModel* m) { return m->title && *m->title ? m->title : "this game"; }
bool disc_system(const LauncherModel* m) { return m->profile && m->profile->disc_based == 1; }
// Either hook is enough to show the generate step and to change the heading and footer that
// setup_media_layout picks.
bool has_generate(const LauncherModel* m) { return m->prepare_disc || m->prepare_generate; }

// Folds ASCII letters only, whatever the locale; the bytes of a multi-byte character pass through
// unchanged.
char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The text goes through a "%s" format, so a percent sign in a title or message is printed and not
// read as a format.
void dim_wrapped(const LauncherTheme& th, const char* text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, iv(th.text_dim));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

void colored_wrapped(const LauncherColor& c, const char* text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, iv(c));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

void gap(float h) { ImGui::Dummy(ImVec2(0, h)); }

void link(const LauncherTheme& th, const char* label, const char* url)
{
    if (launcher_imgui::TextLink(label, iv(th.link))) psx_sdl_open_url(url);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", url);
}

// Refers to the item drawn last, so it must directly follow that item. It also answers for
// disabled items, which is where most callers need it, to explain why a button is greyed out. Null
// or empty text shows nothing, so a caller can pass on a reason that may not exist.
void hover_text(const char* text)
{
    if (text && *text && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", text);
}

// "OK"/"Needed" and a path cut from the left.
void state_path(const LauncherTheme& th, bool ok, const char* path, const char* empty, float width)
{
    // The flag and the path are independent: a chosen file that fails its check shows "Needed"
    // beside its path, and an empty path can show "OK" beside the fallback text.
    ImGui::TextColored(iv(ok ? th.ok : th.danger), "%s", ok ? "OK" : "Needed");
    ImGui::SameLine();
    char cut[220];
    const bool set = path && *path;
    // The cut drops the start of a long path, so the file name at its end stays readable.
    elide_left(set ? path : empty, width, cut, sizeof cut);
    ImGui::TextColored(iv(set ? th.text : th.text_dim), "%s", cut);
}

// Progress text comes first, then the error text; the closing gap is added even when both are
// empty, so the buttons below keep their distance.
void status_lines(const LauncherModel* m, const LauncherTheme& th)
{
    if (m->job_status[0]) {
        gap(8);
        colored_wrapped(th.ok, m->job_status);
    }
    if (m->job_message[0]) {
        gap(6);
        colored_wrapped(th.danger, m->job_message);
    }
    gap(14);
}

// A job the last button started: the wizard gives way to the progress
// modal in this same frame. True when it did.
bool hand_to_progress(LauncherModel* m, const LauncherTheme& th)
{
    // Call this only inside the open wizard popup. CloseCurrentPopup acts on the popup being
    // drawn, so it has to come before EndPopup, and the progress modal is opened after EndPopup so
    // that it does not nest inside the wizard. After true the caller must return without drawing
    // or ending anything more.
    if (!m->job_running) return false;
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    draw_setup_progress_modal(m, th);
    return true;
}

// The build-tools step; true when the popup was ended here.
bool toolchain_step(LauncherModel* m, const LauncherTheme& th)
{
    // One flag switches the whole step between first install and update: the heading, the text,
    // the button labels and the extra skip button. Skipping the update turns the page back into
    // the plain install form.
    const bool update = m->toolchain_update_offered && !m->toolchain_update_skipped;
    ImGui::TextColored(iv(th.accent), "%s", update ? "Toolchain update" : "Build tools");
    char body[512];
    // Both formats take exactly one string, the title; a changed wording must keep that single
    // argument.
    snprintf(body, sizeof body,
             update ? "%s found a newer portable cmake/clang pack. Update now (recommended), keep your current install "
                      "for this session, or install from an offline zip."
                    : "%s builds game sources on your machine. Install the portable cmake/clang pack (cmake-clang-v1), "
                      "or provide a matching zip for offline setup.",
             title_of(m));
    dim_wrapped(th, body);
    gap(12);
    ImGui::TextUnformatted("1. Portable toolchain");
    dim_wrapped(th, "Automatic download pulls the latest cmake-clang-v1 release and caches it for reuse across titles "
                    "(no per-game version pin). Uncheck to browse a local zip instead (for offline machines, grab a "
                    "release asset from the repo below).");
    // Also shown without a pending update once either version is known; the unknown one appears as
    // a dash.
    if (update || m->toolchain_version[0] || m->toolchain_latest[0]) {
        gap(4);
        char v[160];
        snprintf(v, sizeof v, "Installed: %s   Latest: %s", m->toolchain_version[0] ? m->toolchain_version : "\xE2\x80\x94",
                 m->toolchain_latest[0] ? m->toolchain_latest : "\xE2\x80\x94");
        ImGui::TextColored(iv(update ? th.danger : th.ok), "%s", v);
    }
    gap(4);
    ImGui::TextColored(iv(th.text_dim), "%s", "Source / manual download:");
    ImGui::SameLine();
    link(th, kToolchainRepoLabel, kToolchainRepoUrl);
    gap(6);
    // The checkbox needs a bool while the model keeps an int, so the value is copied out and
    // written back on a click. Turning the download on also clears the last error, which may have
    // been about a zip that no longer matters.
    bool download = m->toolchain_download != 0;
    if (ImGui::Checkbox(update ? "Download toolchain update##tc" : "Download latest portable toolchain##tc", &download)) {
        m->toolchain_download = download ? 1 : 0;
        if (download) m->job_message[0] = 0;
    }
    // Reads the model after the checkbox has written to it, so the zip rows appear or vanish in
    // the same frame as the click.
    if (!m->toolchain_download) {
        gap(8);
        ImGui::TextUnformatted("Toolchain zip");
        ImGui::TextColored(iv(th.text_dim), "Select a cmake-clang-v1-*.zip from %s releases.", kToolchainRepoLabel);
        link(th, "Open vorlen-toolchains releases", kToolchainReleasesUrl);
        gap(4);
        state_path(th, m->toolchain_zip_path[0] != 0, m->toolchain_zip_path, "(none selected)", 320);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
        if (ImGui::Button("Browse zip\xE2\x80\xA6##tc", ImVec2(128, 32))) {
            PickRequest r;
            r.kind = 0;
            r.title = "Select cmake-clang-v1 toolchain zip";
            r.patterns = {"*.zip"};
            r.label = "Toolchain zip archives";
            r.start = m->toolchain_zip_path;
            // An embedded pick is drawn inside the wizard: draw_setup_wizard_modal shows the
            // browser in place of the steps while it is open.
            r.embedded = true;
            // The callback keeps the model pointer, so the model must outlive the open picker. A
            // null path means nothing was picked and leaves the earlier zip and the message as
            // they were.
            r.on_done = [m](const char* path) {
                if (!path) return;
                launcher_values::put(m->toolchain_zip_path, path);
                m->job_message[0] = 0;
            };
            ui_pick(m, std::move(r));
        }
        ImGui::PopStyleVar();
    }
    status_lines(m, th);
    // Evaluated after the rows above, so a change made in this frame already counts for the
    // button.
    const bool can = launcher_model_can_advance_toolchain(m) != 0;
    ImGui::BeginDisabled(!can);
    const bool next = ImGui::Button(update ? "Update##tc_next" : "Next##tc_next", ImVec2(140, 34));
    ImGui::EndDisabled();
    if (!can) hover_text("Enable automatic download or select a toolchain zip");
    if (next) {
        // The job flag is tested right after the start. If no job is running then, the step simply
        // stays on screen and status_lines shows whatever message the model holds.
        launcher_model_start_ensure_toolchain(m);
        if (hand_to_progress(m, th)) return true;
    }
    if (update) {
        ImGui::SameLine();
        // The skip flag is read at the top of the step, so the page changes its wording on the
        // next frame. The Back button of the media step clears the flag and brings the offer back.
        if (ImGui::Button("Skip for now##tc_skip", ImVec2(140, 34))) launcher_model_skip_toolchain_update(m);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Keep the installed toolchain for this session.");
    }
    return false;
}

// The layout picks the kind of heading and the platform class only tunes the wording. The BIOS
// case prints its own texts and returns early; the other cases fill head and body, which are
// printed together at the end.
void media_heading(const LauncherModel* m, const LauncherTheme& th, const SetupMediaLayout& lay, int cls)
{
    char head[160], body[640];
    const char* word = word_of(m);
    if (lay.heading == kHeadingBios) {
        if (launcher_model_bios_prepare_available(m)) {
            ImGui::TextColored(iv(th.accent), "%s", launcher_model_bios_prepare_title(m));
            dim_wrapped(th, launcher_model_bios_prepare_note(m));
        } else {
            ImGui::TextColored(iv(th.accent), "%s", "Rebuild required for this BIOS");
            snprintf(body, sizeof body,
                     "%s was built against a different BIOS. Keep your selection below and choose Generate & rebuild "
                     "to compile this one in (you need a disc image for that), or switch back to OpenBIOS to play now.",
                     title_of(m));
            dim_wrapped(th, body);
        }
        return;
    }
    if (lay.heading == kHeadingConfirm) {
        if (m->bios_required)
            snprintf(head, sizeof head, "Confirm BIOS and %s", word);
        else
            snprintf(head, sizeof head, "Confirm %s", word);
        // The PlayStation wording comes first because it names the .cue and track files. Without a
        // required BIOS even that class gets the generic text, which speaks of the game file
        // alone.
        if (cls == 1 && m->bios_required)
            snprintf(body, sizeof body,
                     "This build is already generated. Select a PlayStation BIOS (or keep OpenBIOS) and a Redump-style "
                     ".cue with sibling .bin tracks so %s can launch. Your previous disc/BIOS picks were cleared from "
                     "settings.",
                     title_of(m));
        else if (!m->bios_required)
            snprintf(body, sizeof body,
                     "This build is already ready. Confirm a playable %s below \xE2\x80\x94 the previous pick was cleared "
                     "from settings.",
                     word);
        else
            snprintf(body, sizeof body,
                     "This build is already ready. Confirm a BIOS image and a playable %s below \xE2\x80\x94 previous "
                     "picks were cleared from settings.",
                     word);
    } else {
        snprintf(head, sizeof head, "%s", "Setup required");
        const char* t = title_of(m);
        // The order matters. Class 3 is tested before the general BIOS case, so its text never
        // asks for a BIOS, while classes 1 and 2 without a required BIOS fall through to the last,
        // generic text.
        if (cls == 1 && m->bios_required)
            snprintf(body, sizeof body, "%s needs a %s to launch. You must legally own the dumps.", t, word);
        else if (cls == 2 && m->bios_required)
            snprintf(body, sizeof body,
                     "%s needs a Game Boy Advance BIOS dump and a playable %s before you can launch. Pick both below "
                     "(you must legally own these dumps).",
                     t, word);
        else if (cls == 3)
            snprintf(body, sizeof body,
                     "%s needs a playable Super Nintendo %s before you can launch. Pick your file below (you must "
                     "legally own this dump).",
                     t, word);
        else if (m->bios_required)
            snprintf(body, sizeof body,
                     "%s needs a BIOS image and a playable %s before you can launch. Pick both below (you must legally "
                     "own these dumps).",
                     t, word);
        else
            snprintf(body, sizeof body,
                     "%s needs a playable %s before you can launch. Pick your file below (you must legally own this "
                     "dump).",
                     t, word);
    }
    ImGui::TextColored(iv(th.accent), "%s", head);
    dim_wrapped(th, body);
}

// The class picks four strings; the row itself is the same for every console, apart from the extra
// OpenBIOS button for PlayStation. It is drawn only when a BIOS is required and takes step number
// 1, which moves the following steps up by one.
void bios_row(LauncherModel* m, const LauncherTheme& th, int cls)
{
    const char *heading, *empty, *help, *picker;
    if (cls == 2) {
        heading = "1. GBA BIOS (required)";
        empty = "(none selected)";
        help = "Browse for your gba_bios.bin dump (16 KB, SHA-1 300c20df\xE2\x80\xA6 \xE2\x80\x94 dumped from a Game "
               "Boy Advance). Setup packages do not ship a redistributable GBA BIOS.";
        picker = "Select GBA BIOS (gba_bios.bin)";
    } else if (cls == 1) {
        heading = "1. PlayStation BIOS (optional)";
        // For PlayStation an empty path is a real choice and not a gap, so the row names OpenBIOS
        // instead of saying that nothing is selected.
        empty = "OpenBIOS";
        help = "Optional \xE2\x80\x94 OpenBIOS is used unless you browse for a retail dump (exactly 512 KB).";
        picker = "Select PlayStation BIOS (SCPH1001.BIN)";
    } else {
        heading = "1. BIOS";
        empty = "(none selected)";
        help = "Browse for a BIOS image required by this console.";
        picker = "Select BIOS file";
    }
    ImGui::TextUnformatted(heading);
    dim_wrapped(th, help);
    // The state comes from the model's check of the BIOS and not from whether a path is set.
    state_path(th, m->bios_usable != 0, m->settings.bios_path, empty, 300);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
    if (ImGui::Button("Browse BIOS##setup", ImVec2(120, 32))) request_bios_picker(m, picker, true);
    if (cls == 1) {
        ImGui::SameLine();
        const bool set = m->settings.bios_path[0] != 0;
        ImGui::BeginDisabled(!set);
        // An empty path is how OpenBIOS is requested; the button in the footer of media_step sends
        // the same request. It is disabled while the path is already empty, and the tooltip then
        // says so.
        if (ImGui::Button("Use OpenBIOS##setup", ImVec2(128, 32))) launcher_model_request_bios_path(m, "");
        ImGui::EndDisabled();
        hover_text(set ? "Switch to bundled OpenBIOS (no rebuild)." : "OpenBIOS is already selected.");
    }
    ImGui::PopStyleVar();
    // The message is red when the BIOS has the wrong checksum or needs preparing first; any other
    // message is a plain note.
    if (m->bios_message[0])
        colored_wrapped(m->bios_crc_mismatch || m->bios_needs_prepare ? th.danger : th.text_dim, m->bios_message);
    gap(12);
}

void disc_set_rows(LauncherModel* m, const LauncherTheme& th, int count)
{
    char line[96];
    // The number follows the rows above: with a BIOS row as step 1 the discs are step 2, otherwise
    // they are step 1.
    snprintf(line, sizeof line, "%s. Disc images (%d)", m->bios_required ? "2" : "1", count);
    ImGui::TextUnformatted(line);
    // Taken once before the rows are drawn; the count line and the tooltip at the end both use it,
    // so they agree within a frame.
    const int ready = launcher_model_discs_ready_count(m);
    ImGui::TextColored(iv(ready < count ? th.danger : th.ok), "%d of %d located", ready, count);
    ImGui::SameLine();
    ImGui::TextColored(iv(th.text_dim), "%s", "- all discs are required.");
    ImGui::SameLine();
    ImGui::TextColored(iv(th.text_dim), "%s", "(?)");
    if (ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        // The wrap width is 32 font heights, so the tooltip grows with the font.
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32);
        ImGui::TextUnformatted(
            (std::string("kelvanite games require a .cue + .bin dump of the disc, a .chd compressed dump, or an "
                         "official re-release image (.car, e.g. from the Steam Marrowlight).\n\nA single-track .bin "
                         "or .iso cannot be converted to multitrack. Redump-style dumps are the usual source; you can "
                         "make your own from the original disc with redumper (") +
             kRedumperUrl + ").\n\nAlways point Generate at the .cue when one exists.")
                .c_str());
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
    const ImGuiStyle& st = ImGui::GetStyle();
    // The height is computed to hold the rows without scrolling, as the scrollbar is off. With a
    // padding of 8, 4 discs and rows of 24 it is 16 + 96 = 112.
    ImGui::BeginChild("##setup_discs",
                      ImVec2(0, 2 * st.WindowPadding.y + float(count) * ImGui::GetFrameHeightWithSpacing()), true,
                      ImGuiWindowFlags_NoScrollbar);
    for (int j = 0; j < count; ++j) {
        // The Browse buttons all carry the same label, so the row index has to be part of their
        // id; without it ImGui could not tell them apart.
        ImGui::PushID(j);
        ImGui::AlignTextToFramePadding();
        ImGui::TextColored(iv(th.text), "%s", launcher_model_disc_label(m, j));
        // the path column starts at 72, or after a label wider than that
        ImGui::SameLine(std::max(72.0f, ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + 8));
        // Leaves room for the 88-wide button and a 12 gap: with 500 left in the row the path may
        // take 400.
        const float tw = ImGui::GetContentRegionAvail().x - 88 - 12;
        char cut[260];
        // Three states: a usable disc shows its path, a missing one shows the file name to look
        // for when the model knows one, and otherwise the row says that nothing is selected. The
        // tooltips carry the uncut text.
        if (launcher_model_disc_ready(m, j)) {
            const char* p = launcher_model_disc_path(m, j);
            elide_left(p, tw, cut, sizeof cut);
            ImGui::TextColored(iv(th.text), "%s", cut);
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", p);
        } else if (const char* s = launcher_model_disc_suggested_name(m, j); s && *s) {
            elide_left(s, tw, cut, sizeof cut);
            ImGui::TextColored(iv(th.text_dim), "%s", cut);
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("Look for a file named:\n%s", s);
        } else {
            ImGui::TextColored(iv(th.text_dim), "%s", "(not selected)");
        }
        ImGui::SameLine();
        const float rest = ImGui::GetContentRegionAvail().x;
        // Moves the button to the right edge so that the buttons line up whatever the path's
        // length: with 200 left it moves by 112. In a tighter row it stays where it is.
        if (rest > 88) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + rest - 88);
        if (ImGui::Button("Browse", ImVec2(88, 0))) {
            char t[96];
            snprintf(t, sizeof t, "Select %s (.cue/.bin/.car/.chd)", launcher_model_disc_label(m, j));
            request_disc_slot_picker(m, j, t, kDiscPatterns, 6, "Disc image (.cue .bin .img .iso .car .chd)", true);
        }
        ImGui::PopID();
    }
    ImGui::EndChild();
    // Asks the model again instead of reusing the count from above, so this test reflects the rows
    // just handled.
    const bool can = setup_find_other_discs_enabled(m);
    ImGui::BeginDisabled(!can);
    if (ImGui::Button("Find other discs", ImVec2(150, 28))) {
        // The result goes to the job status line, which media_step draws further down through
        // status_lines, so the user sees it in this same frame.
        const int n = launcher_model_autofill_sibling_discs(m);
        if (n > 0)
            snprintf(m->job_status, sizeof m->job_status, "Located %d more disc image(s).", n);
        else
            launcher_values::put(m->job_status,
                                 "No sibling disc images found next to the one you picked -- browse for them.");
    }
    ImGui::EndDisabled();
    // Explains just the case where no disc is picked yet; once all of them are located the button
    // is disabled as well, but without a tooltip.
    if (ready == 0) hover_text("Pick one disc first, then this looks for the rest.");
}

// Used when the game has at most one disc, which includes cartridge systems. The class picks the
// advice text, and the state line below it judges the media the model has loaded.
void single_media_rows(LauncherModel* m, const LauncherTheme& th, int cls)
{
    const char* word = word_of(m);
    char line[96];
    snprintf(line, sizeof line, "%s. %s image", m->bios_required ? "2" : "1", word);
    ImGui::TextUnformatted(line);
    if (cls == 1) {
        dim_wrapped(th, (std::string("NOTE: kelvanite games require a .cue + .bin dump of the disc, a .chd compressed "
                                     "dump, or an official re-release image (.car, e.g. from the Steam Marrowlight). "
                                     "Note the number of tracks required by this project; multitrack discs are often "
                                     "Redump-formatted dumps. You can generate your own from the original disc with "
                                     "redumper (") +
                         kRedumperUrl + "). You cannot convert a single-track .bin or .iso to multitrack.")
                            .c_str());
        link(th, "Open redumper", kRedumperUrl);
    } else {
        ImGui::TextColored(iv(th.text_dim), "%s",
                           cls == 2   ? "Select your verified Game Boy Advance ROM (.gba)."
                           : cls == 3 ? "Select your Super Nintendo ROM (.sfc / .smc)."
                                      : "Select your game ROM file.");
    }
    // Having a path is not enough: the media must be loaded and have a known size, and on a disc
    // system the verdict must be neither 0 nor 3. The path is still shown next to "Needed", so the
    // user sees which file was turned down.
    const bool needed = !m->media_loaded || strcmp(m->media_size_text, "--") == 0 ||
                        (disc_system(m) && (m->disc_verdict.verdict == 0 || m->disc_verdict.verdict == 3));
    state_path(th, !needed, m->media_path, "(none selected)", 360);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
    char label[48], title[96];
    // ImGui does not display what follows the two hash signs but uses it for the button's id, so
    // the suffix keeps this button apart from others with the same visible text.
    snprintf(label, sizeof label, "Browse %s##setup", word);
    if (cls == 1)
        snprintf(title, sizeof title, "Select %s (.cue/.bin/.car/.chd)", word);
    else
        snprintf(title, sizeof title, "Select %s", word);
    if (ImGui::Button(label, ImVec2(128, 32))) {
        const LauncherMediaFilter f = launcher_media_filter(m);
        request_rom_picker(m, title, f.patterns, f.count, f.label, true);
    }
    ImGui::PopStyleVar();
    if (disc_system(m)) draw_verdict_block(m, th, ImGui::GetContentRegionAvail().x);
    // The pick is still accepted; this is advice only and does not block the footer button.
    if (const char* ext = setup_track_image_ext(m)) {
        char warn[256];
        snprintf(warn, sizeof warn,
                 "You picked a track image (%s). Prefer the matching .cue in the same folder so multitrack discs are "
                 "handled correctly.",
                 ext);
        colored_wrapped(th.danger, warn);
    }
}

// The generate step; true when the popup was ended here.
bool generate_step(LauncherModel* m, const LauncherTheme& th, int cls)
{
    gap(12);
    // Counts the steps above it: BIOS 1, media 2, generate 3, or media 1 and generate 2 when no
    // BIOS is required.
    const char* n = m->bios_required ? "3" : "2";
    char head[128];
    if (m->generate_step_title && *m->generate_step_title)
        snprintf(head, sizeof head, "%s. %s", n, m->generate_step_title);
    else
        snprintf(head, sizeof head, "%s. %s", n, cls == 1 ? "Generate from disc" : "Convert raw dump (optional)");
    ImGui::TextUnformatted(head);
    const char* help = m->setup_action_help && *m->setup_action_help ? m->setup_action_help
                       : cls == 1 ? "Uses the selected disc image (.cue + track .bin files, or a single-file .bin/.car) "
                                    "with the local SDK, then verifies digests against the game identity. Always point "
                                    "Generate at the .cue when one exists."
                                  : "If your disc image is a raw dump that this game cannot boot directly, convert it "
                                    "here. Output is written next to the game.";
    dim_wrapped(th, help);
    // The first match wins: the host's own title, then the rebuild wording when a rebuild will
    // follow, then the wording for the platform class. The help text above likewise prefers the
    // host's string.
    const char* label = m->setup_action_title && *m->setup_action_title ? m->setup_action_title
                        : m->rebuild_after_generate && m->rebuild ? "Generate & rebuild\xE2\x80\xA6"
                        : cls == 1                                ? "Prepare disc\xE2\x80\xA6"
                                                                  : "Convert raw dump\xE2\x80\xA6";
    // Two ways to start the same job. When generation is offered, the button works on the media
    // already picked and stays disabled until that media is loaded with a known size; otherwise it
    // opens a picker of its own, and the chosen file goes straight to the job.
    if (m->generate_offered) {
        const bool can = m->media_loaded && m->media_path[0] && strcmp(m->media_size_text, "--") != 0;
        ImGui::BeginDisabled(!can);
        const bool go = ImGui::Button(label, ImVec2(240, 32));
        ImGui::EndDisabled();
        if (!can) {
            char t[96];
            snprintf(t, sizeof t, "Select a verified %s first", word_of(m));
            // Works although the text sits in a local buffer, because the tooltip is written out
            // during the call.
            hover_text(t);
        }
        if (go) launcher_model_start_prepare_disc(m, m->media_path);
    } else if (ImGui::Button(label, ImVec2(240, 32))) {
        PickRequest r;
        r.kind = 0;
        r.embedded = true;
        if (cls == 1) {
            r.title = "Select disc (.cue/.bin/.car)";
            r.patterns.assign(std::begin(kPsxGeneratePatterns), std::end(kPsxGeneratePatterns));
            r.label = "PlayStation disc (.cue/.bin/.car)";
        } else {
            r.title = "Select raw disc dump to convert";
            r.patterns.assign(std::begin(kRawDumpPatterns), std::end(kRawDumpPatterns));
            r.label = "Disc dump";
        }
        // Cancelling passes null and starts nothing. The chosen path goes to the job alone; this
        // callback does not change the selected media.
        r.on_done = [m](const char* path) {
            if (path) launcher_model_start_prepare_disc(m, path);
        };
        ui_pick(m, std::move(r));
    }
    // Asked on each frame and not just after a click, so the popup ends whichever branch above
    // started the job.
    return hand_to_progress(m, th);
}

// The media step; true when the popup was ended here.
bool media_step(LauncherModel* m, const LauncherTheme& th, int cls)
{
    // The layout and the confirm flag are read before any row is drawn, so the heading and the
    // footer agree within a frame even if a button in between changes the model.
    const SetupMediaLayout lay = setup_media_layout(m);
    const bool confirm = launcher_model_setup_media_confirm_only(m) != 0;
    media_heading(m, th, lay, cls);
    gap(10);
    if (m->bios_required) bios_row(m, th, cls);
    const int count = launcher_model_disc_count(m);
    // A count of 0 or 1 uses the single row; the list with its search button makes sense only for
    // a set.
    if (count > 1)
        disc_set_rows(m, th, count);
    else
        single_media_rows(m, th, cls);
    // When the media only needs confirming the build already exists, so the generate step is left
    // out.
    if (has_generate(m) && !confirm && generate_step(m, th, cls)) return true;

    status_lines(m, th);
    if (m->toolchain_offered) {
        if (ImGui::Button("Back", ImVec2(100, 34))) {
            // Going back takes effect on the next frame, when draw_setup_wizard_modal sees step 0
            // again. Clearing the skip flag lets the update be offered once more, and clearing
            // both texts keeps messages of this step off the other one.
            m->setup_step = 0;
            m->toolchain_update_skipped = 0;
            m->job_message[0] = 0;
            m->job_status[0] = 0;
        }
        ImGui::SameLine();
    }
    // Three footers: a rebuild for the chosen BIOS, no button at all while setup is required, and
    // a confirm or continue button in the remaining cases.
    if (lay.footer == kFooterRegen) {
        // The blocker text does two jobs: being non-empty disables the button, and the same text
        // becomes the tooltip that explains it.
        const char* blocker = launcher_model_setup_bios_regen_blocker(m);
        const bool blocked = blocker && *blocker;
        ImGui::BeginDisabled(blocked);
        const bool go = ImGui::Button(launcher_model_bios_prepare_available(m) ? launcher_model_bios_prepare_button(m)
                                                                               : "Generate & rebuild",
                                      ImVec2(220, 34));
        ImGui::EndDisabled();
        if (blocked) hover_text(blocker);
        if (go) {
            launcher_model_setup_start_bios_regen(m);
            if (hand_to_progress(m, th)) return true;
        }
        ImGui::SameLine();
        if (ImGui::Button("Use OpenBIOS", ImVec2(130, 34))) launcher_model_request_bios_path(m, "");
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Play now with the bundled OpenBIOS (no rebuild).");
    } else if (m->setup_required) {
        // the wizard finishes by itself once the generated build is in place
        if (launcher_model_can_finish_setup(m) && m->launch_action != 3) {
            // Closing the popup here still leads to a false return: the popup stays begun for this
            // frame, and the caller draws Quit and ends it.
            launcher_model_finish_setup(m);
            ImGui::CloseCurrentPopup();
        }
    } else {
        char label[64];
        if (confirm) {
            if (m->bios_required)
                snprintf(label, sizeof label, "Confirm BIOS and %s", word_of(m));
            else
                snprintf(label, sizeof label, "Confirm %s", word_of(m));
        } else {
            snprintf(label, sizeof label, "%s", "Continue to launcher");
        }
        // The model decides whether the button works, and setup_finish_tooltip gives the reason
        // separately. It can return null, in which case the disabled button has no tooltip, so a
        // new condition in the model needs a matching text there.
        const bool can = launcher_model_can_finish_setup(m) != 0;
        ImGui::BeginDisabled(!can);
        const bool go = ImGui::Button(label, ImVec2(220, 34));
        ImGui::EndDisabled();
        if (!can) {
            char why[160];
            hover_text(setup_finish_tooltip(m, why, sizeof why));
        }
        if (go) {
            launcher_model_finish_setup(m);
            ImGui::CloseCurrentPopup();
        }
    }
    return false;
}

} // namespace

// Tries the part at each position of the text, ignoring ASCII case: "PSX" is found in "My psx
// disc" at index 3. Empty text never matches, even with an empty part. Neither pointer may be
// null; setup_plat_class checks its argument before calling.
bool setup_plat_contains_ci(const char* text, const char* part)
{
    if (!*text) return false;
    for (const char* t = text; *t; ++t) {
        const char *a = t, *b = part;
        while (*a && *b && fold(*a) == fold(*b)) ++a, ++b;
        // Reaching the end of the part means that every character matched; this also holds when
        // the text ends at the same place.
        if (!*b) return true;
    }
    return false;
}

// Turns the free-text system title into the class number the wizard uses for its wording: 1
// PlayStation, 2 Game Boy Advance, 3 Super Nintendo, 0 for anything else or null. The groups are
// tested in that order and the first hit wins, so a title naming both PSX and GBA gives 1.
int setup_plat_class(const char* t)
{
    if (!t) return 0;
    for (const char* w : {"PLAYSTATION", "PSX", "PS1"})
        if (setup_plat_contains_ci(t, w)) return 1;
    for (const char* w : {"GAME BOY ADVANCE", "GBA"})
        if (setup_plat_contains_ci(t, w)) return 2;
    for (const char* w : {"SUPER NINTENDO", "SNES"})
        if (setup_plat_contains_ci(t, w)) return 3;
    return 0;
}

// Derives heading and footer from three facts: confirm only, generate available, BIOS needs a
// rebuild. The rebuild heading wins over the others, but its footer does not always follow: with a
// generate step on the page and not just confirming, the heading is kHeadingBios while the footer
// is kFooterContinue, since the generate step already offers the build. Confirming counts only
// together with a generate hook. media_step singles out kFooterRegen; the other footers share its
// remaining branches.
SetupMediaLayout setup_media_layout(const LauncherModel* m)
{
    const bool confirm = launcher_model_setup_media_confirm_only(m) != 0;
    const bool generate = has_generate(m);
    const bool regen = launcher_model_setup_needs_bios_regen(m) != 0;
    SetupMediaLayout l;
    l.heading = regen ? kHeadingBios : confirm && generate ? kHeadingConfirm : kHeadingSetupRequired;
    if (confirm && generate)
        l.footer = regen ? kFooterRegen : kFooterConfirm;
    else
        l.footer = regen && !generate ? kFooterRegen : kFooterContinue;
    return l;
}

// Gives the first reason that applies, so the order is the order in which the user should act:
// pick media, wait for the job, then deal with the BIOS, then the disc layout. Only the first
// reason is written into buf; the others are string literals, so the caller must use the returned
// pointer and not buf. Null means there is no reason to show.
const char* setup_finish_tooltip(const LauncherModel* m, char* buf, size_t size)
{
    if (!m->media_path[0]) {
        snprintf(buf, size, "Select a %s first", word_of(m));
        return buf;
    }
    if (m->job_running) return "Wait for the current job to finish";
    if (m->bios_required && m->bios_needs_prepare)
        return launcher_model_bios_prepare_available(m) ? "Prepare this BIOS first, or switch to OpenBIOS"
                                                        : "Generate & rebuild with this BIOS first, or switch to OpenBIOS";
    if (m->bios_required && !m->bios_usable) return "BIOS check required";
    // The track layout is held against the disc only when netplay is enabled.
    if (m->netplay_enabled && disc_system(m) && !m->disc_verdict.layout_ok) return "Disc mount / track layout not accepted";
    return nullptr;
}

// Returns the extension including its dot, or null when no warning is due. It points into the
// model's media path, so it is valid only as long as that path is unchanged. "game.track1.BIN"
// gives ".BIN"; in "/a.b/file" the last dot belongs to the folder, ".b/file" matches neither
// extension, and the result is null.
const char* setup_track_image_ext(const LauncherModel* m)
{
    if (setup_plat_class(m->system_title) != 1 || !m->media_loaded || !m->media_path[0]) return nullptr;
    const char* dot = strrchr(m->media_path, '.');
    if (!dot) return nullptr;
    return lps_streq_ci(dot, ".bin") || lps_streq_ci(dot, ".img") ? dot : nullptr;
}

// Needs one disc as a starting point and at least one still missing: for a set of 4 it is true
// with 1 to 3 ready and false with 0 or 4.
bool setup_find_other_discs_enabled(const LauncherModel* m)
{
    const int ready = launcher_model_discs_ready_count(m);
    return ready > 0 && ready < launcher_model_disc_count(m);
}

// Case matters: "WARNING" counts only at the start, the two other phrases anywhere in the text.
bool setup_status_is_warning(const char* s)
{
    return strncmp(s, "WARNING", 7) == 0 || strstr(s, "Do not close") || strstr(s, "DO NOT");
}

// Returns -1 when the whole text fits the height H, otherwise how many bytes to keep in front of
// an ellipsis; 0 leaves just the ellipsis. It is a binary search over the length, so taller text
// must never come from fewer bytes. Suppose 4 of 6 plain letters fit: it tries 3 (fits), 5 (too
// tall), 4 (fits) and returns 4.
int setup_progress_fit(const char* text, float H, float (*measure)(const char*, void*), void* ctx)
{
    if (measure(text, ctx) <= H) return -1;
    const int len = int(strlen(text));
    // low is the longest cut known to fit, starting from nothing. It takes only values that were
    // stepped back to a character start, so the result never splits a character.
    int low = 0, high = len;
    char probe_text[260];
    while (low < high) {
        int probe = (low + high + 1) / 2;
        // step back to a character start even at the top of the range: the
        // top may itself sit inside a character once it was lowered
        while (probe > 0 && (uint8_t(text[probe]) & 0xC0) == 0x80) --probe;
        // Stepping back may land on low again; without this exit the range would stop shrinking
        // and the loop would never end.
        if (probe <= low) break;
        // The ellipsis is measured along with the text because the caller adds it to the shown
        // string, and it can be what pushes the text onto another line.
        snprintf(probe_text, sizeof probe_text, "%.*s\xE2\x80\xA6", probe, text);
        if (measure(probe_text, ctx) <= H)
            low = probe;
        else
            high = probe - 1;
    }
    return low;
}

// Called on each frame while a job runs, either by draw_setup_wizard_modal or by hand_to_progress
// in the frame the job starts. It opens its popup when needed, has no close button, and keeps its
// size steady while the status text changes.
void draw_setup_progress_modal(LauncherModel* m, const LauncherTheme& th)
{
    const char* popup = "Setup progress";
    if (!ImGui::IsPopupOpen(popup)) ImGui::OpenPopup(popup);
    launcher_center_next_window(ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(480, 0));
    // When the popup is not drawn, EndPopup must not be called either, hence the plain return.
    if (!ImGui::BeginPopupModal(popup, nullptr,
                                ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                    ImGuiWindowFlags_NoSavedSettings))
        return;
    const char* head = m->job_title[0]                                       ? m->job_title
                       : m->setup_action_title && *m->setup_action_title ? m->setup_action_title
                                                                           : "Setup";
    ImGui::TextColored(iv(th.accent), "%s", head);
    char body[320];
    snprintf(body, sizeof body, "Please wait \xE2\x80\x94 %s is working. Do not close this window.", title_of(m));
    dim_wrapped(th, body);
    gap(14);
    char status[260];
    snprintf(status, sizeof status, "%s", m->job_status[0] ? m->job_status : "Working\xE2\x80\xA6");
    // Room for two lines, plus 1 so that a text of exactly two lines is not rejected over
    // rounding.
    const float H = 2 * ImGui::GetTextLineHeight() + 1;
    const float w = ImGui::GetContentRegionAvail().x;
    // setup_progress_fit takes a plain function pointer, so the lambda cannot capture; the wrap
    // width reaches it through ctx. That width must match the one TextWrapped uses, or the fit
    // would be worked out for other line breaks.
    const auto measure = [](const char* t, void* ctx) { return ImGui::CalcTextSize(t, nullptr, false, *static_cast<float*>(ctx)).y; };
    float wrap = w;
    const int keep = setup_progress_fit(status, H, measure, &wrap);
    char shown[260];
    if (keep >= 0)
        snprintf(shown, sizeof shown, "%.*s\xE2\x80\xA6", keep, status);
    else
        snprintf(shown, sizeof shown, "%s", status);
    const float top = ImGui::GetCursorPosY();
    // Tests the full status and not the shortened one, since the cut may have removed the phrase
    // that marks a warning.
    if (setup_status_is_warning(status))
        colored_wrapped(th.danger, shown);
    else
        colored_wrapped(th.accent, shown);
    // Continues from the reserved height and not from the end of the text, so the bar does not
    // jump when the status changes between one and two lines.
    ImGui::SetCursorPosY(top + H);
    gap(8);
    // A negative progress means that no fraction is known; the bar then follows the spinner value
    // instead.
    ImGui::ProgressBar(m->job_progress >= 0 ? m->job_progress : m->job_spinner, ImVec2(-1, 14), "");
    if (m->job_message[0]) {
        gap(8);
        colored_wrapped(th.danger, m->job_message);
    }
    ImGui::EndPopup();
}

void draw_setup_wizard_modal(LauncherModel* m, const LauncherTheme& th)
{
    // A running job keeps this going even with the wizard closed, so that it is still polled and
    // its progress stays visible.
    if (!m->setup_offered || !(m->setup_wizard_open || m->job_running)) return;
    // Polled before job_running is read, so the choice between progress and wizard rests on the
    // state after the poll.
    launcher_model_poll_prepare_disc(m);
    if (m->job_running) {
        draw_setup_progress_modal(m, th);
        return;
    }
    // Needed although the first test looks similar: that one also lets a job through with the
    // wizard closed, and the job may have ended in the poll just now.
    if (!m->setup_wizard_open) return;
    if (!ImGui::IsPopupOpen(kPopup)) ImGui::OpenPopup(kPopup);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // Only an embedded pick replaces the wizard's contents; the window is made wider for the file
    // list in that case.
    const bool browsing = g_picker.open && g_picker.embedded;
    launcher_center_next_window(ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(browsing ? 720.0f : 640.0f, 0));
    // The height follows the contents, up to 92 percent of the work area: at most 920 on a work
    // area 1000 high.
    ImGui::SetNextWindowSizeConstraints(ImVec2(520, 0), ImVec2(FLT_MAX, 0.92f * vp->WorkSize.y));
    if (!ImGui::BeginPopupModal(kPopup, nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings)) return;
    if (browsing) {
        draw_builtin_rom_picker_contents(m, th, false);
        ImGui::EndPopup();
        return;
    }
    const int cls = setup_plat_class(m->system_title);
    // Step 0 is the toolchain page, but only where a toolchain is offered; without one the media
    // step is shown whatever setup_step says.
    const bool ended = m->toolchain_offered && m->setup_step == 0 ? toolchain_step(m, th) : media_step(m, th, cls);
    // The step has already called EndPopup, and a second call would unbalance ImGui's window
    // stack.
    if (ended) return;
    ImGui::SameLine();
    // Only records the request in the model; the popup is not closed here and is still ended
    // normally below.
    if (ImGui::Button("Quit", ImVec2(100, 34))) m->launch_action = 2;
    ImGui::EndPopup();
}
