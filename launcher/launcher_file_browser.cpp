// The built-in file browser (see launcher_file_browser.h).
#include "launcher/launcher_file_browser.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <filesystem>

#include "config/psx_switches.h"
#include "imgui.h"
#include "launcher/launcher_entry.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/launcher_values.h"

namespace fs = std::filesystem;
using launcher_values::put;

// Holds the one picker that can be open, and every step below reads or changes it. Opening fills
// it from a request and settles the start folder; the draw function then runs once a frame, lists
// the folder afresh and passes clicks and buttons to the small step functions. Confirming only
// checks the choice and produces a path. Finishing clears the state and calls the requester back,
// with null for a cancel. Kind 2 picks a folder, kind 1 a file to save, and any other value an
// existing file.
BuiltinPickerState g_picker;

namespace {

fs::path from_utf8(const char* s)
{
    // Going through char8_t makes the path read the bytes as UTF-8 on every platform instead of in
    // the system's code page. The text must not be null.
    const std::u8string u(reinterpret_cast<const char8_t*>(s));
    return fs::path(u);
}

std::string utf8(const fs::path& p)
{
    const std::u8string u = p.u8string();
    return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}

bool is_file(const fs::path& p)
{
    // The error_code form turns a failed lookup into false instead of an exception; is_folder does
    // the same.
    std::error_code ec;
    return !p.empty() && fs::is_regular_file(p, ec);
}

bool is_folder(const fs::path& p)
{
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}

bool is_file_or_folder(const char* s) { return s && *s && (is_file(from_utf8(s)) || is_folder(from_utf8(s))); }

// Only A-Z change: the locale's tolower over bytes of the default "C" locale.
std::string lowered(std::string s)
{
    for (char& c : s) c = char(tolower((unsigned char)c));
    return s;
}

std::string name_of(const std::string& path)
{
    try {
        return utf8(from_utf8(path.c_str()).filename());
    } catch (...) {
        // A name that cannot be converted is shown and compared as its whole path.
        return path;
    }
}

std::string cwd()
{
    std::error_code ec;
    const fs::path p = fs::current_path(ec);
    return ec ? std::string() : utf8(p);
}

void clear_moves()
{
    g_picker.selected[0] = 0;
    g_picker.message[0] = 0;
}

} // namespace

void open_builtin_picker(LauncherModel* model, PickRequest r)
{
    // the earlier callback is dropped unanswered
    g_picker = BuiltinPickerState();
    g_picker.open = true;
    g_picker.kind = r.kind;
    g_picker.embedded = r.embedded;
    g_picker.patterns = std::move(r.patterns);
    g_picker.label = std::move(r.label);
    g_picker.on_done = std::move(r.on_done);
    const int kind = r.kind == 1 || r.kind == 2 ? r.kind : 0;
    put(g_picker.title, !r.title.empty() ? r.title.c_str()
                        : kind == 2     ? "Select folder"
                        : kind == 1     ? "Save file"
                                        : "Select file");

    std::string start;
    bool from_media = false;
    // The first start that fits wins: the requested path, the model's media file, the folder of
    // the AppImage, the home folder, the working folder.
    if (is_file_or_folder(r.start.c_str())) {
        start = r.start;
    } else if (model && model->media_path[0] && is_file(from_utf8(model->media_path))) {
        start = model->media_path;
        from_media = true;
    } else if (const char* app = psx_switch_text(PSX_SW_DEDUZO_APPIMAGE_PATH);
               app && is_folder(from_utf8(app).parent_path())) {
        start = utf8(from_utf8(app).parent_path());
    } else if (const char* home = psx_switch_text(PSX_SW_HOME)) {
        start = home;
    } else {
        start = cwd();
    }
    if (is_file(from_utf8(start.c_str()))) {
        // a save never starts filled with the disc image: two presses would
        // hand the disc back as the file to overwrite
        if ((kind == 0 || kind == 1) && !(kind == 1 && from_media)) put(g_picker.selected, start.c_str());
        // A file as start opens its folder: "/games/a.cue" gives "/games", and for an open request
        // the file is also preselected.
        start = utf8(from_utf8(start.c_str()).parent_path());
    }
    // Catches a home folder that does not exist, and a bare name such as "a.cue", whose parent
    // path is empty.
    if (!is_folder(from_utf8(start.c_str()))) start = cwd();
    put(g_picker.folder, start.c_str());
    g_picker.focus_name = true;
}

void builtin_picker_finish(const char* path)
{
    // The callback is moved out and the state cleared before the call, so a callback may open the
    // next picker without having it wiped afterwards. For the same reason path must not point into
    // g_picker.
    std::function<void(const char*)> done = std::move(g_picker.on_done);
    g_picker = BuiltinPickerState();
    if (done) done(path);
}

bool builtin_picker_matches(const char* path)
{
    if (g_picker.patterns.empty()) return true;
    const std::string name = lowered(name_of(path ? path : ""));
    for (const std::string& raw : g_picker.patterns) {
        const std::string p = lowered(raw);
        // Unlike a plain suffix test, "*.*" also accepts names without a dot.
        if (p.empty() || p == "*" || p == "*.*") return true;
        // Only a leading star is a wildcard, and the rest must end the name: "*.cue" leaves
        // ".cue", which ends "disc.cue". A pattern without it must equal the whole name.
        if (p[0] == '*') {
            const std::string rest = p.substr(1);
            // The size test comes first because the subtraction would wrap round for a name
            // shorter than the suffix.
            if (name.size() >= rest.size() && name.compare(name.size() - rest.size(), rest.size(), rest) == 0)
                return true;
        } else if (p == name) {
            return true;
        }
    }
    return false;
}

std::vector<PickerEntry> builtin_picker_list(bool* failed)
{
    *failed = false;
    std::vector<PickerEntry> rows;
    std::error_code ec;
    fs::directory_iterator it(from_utf8(g_picker.folder), fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        *failed = ec != std::errc::permission_denied;
        return rows;
    }
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            // a listing that breaks off part-way is reported, not half shown
            *failed = true;
            rows.clear();
            return rows;
        }
        const fs::directory_entry& e = *it;
        std::error_code sec;
        fs::file_status st = e.symlink_status(sec);
        // Links are looked up a second time through their target, so a link to a folder is listed,
        // and opened, as a folder.
        if (sec || fs::is_symlink(st) || !fs::status_known(st)) {
            sec.clear();
            st = e.status(sec);
            if (sec || !fs::exists(st)) continue; // a broken link drops out
        }
        PickerEntry row;
        try {
            row.path = utf8(e.path());
        } catch (...) {
            continue; // a name that is not text
        }
        row.is_dir = fs::is_directory(st);
        // Folders stay in every kind, whatever the patterns say, because they are the way to other
        // folders; files must match, and are left out when a folder is being picked.
        if (g_picker.kind == 2 ? !row.is_dir : (!row.is_dir && !builtin_picker_matches(row.path.c_str()))) continue;
        rows.push_back(std::move(row));
    }
    // Folders come first, then names without regard to case.
    std::sort(rows.begin(), rows.end(), [](const PickerEntry& a, const PickerEntry& b) {
        if (a.is_dir != b.is_dir) return a.is_dir;
        const std::string x = lowered(name_of(a.path)), y = lowered(name_of(b.path));
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char c, char d) {
            // Plain char may be signed, which would put the bytes of non-ASCII letters before "a";
            // compared as unsigned they come after "z".
            return (unsigned char)c < (unsigned char)d;
        });
    });
    return rows;
}

void builtin_picker_folder_entered()
{
    if (is_folder(from_utf8(g_picker.folder)))
        g_picker.message[0] = 0;
    else
        put(g_picker.message, "That folder does not exist or cannot be opened.");
}

void builtin_picker_up()
{
    const std::string parent = utf8(from_utf8(g_picker.folder).parent_path());
    // A single relative name has no parent, and the picker then stays where it is. The parent of a
    // root is the root itself.
    if (parent.empty()) return;
    put(g_picker.folder, parent.c_str());
    clear_moves();
}

void builtin_picker_home()
{
    const char* home = psx_switch_text(PSX_SW_HOME);
    if (!home) return;
    put(g_picker.folder, home);
    clear_moves();
}

void builtin_picker_click(const PickerEntry& row)
{
    if (row.is_dir) {
        put(g_picker.folder, row.path.c_str());
        // A file chosen in the folder being left must not remain as the choice in the new one.
        g_picker.selected[0] = 0;
    } else {
        put(g_picker.selected, row.path.c_str());
    }
    g_picker.message[0] = 0;
}

// True means that out holds the answer, and the caller then closes the picker. False leaves it
// open with a message that tells what is missing.
bool builtin_picker_confirm(std::string* out)
{
    if (g_picker.kind == 2) {
        if (is_folder(from_utf8(g_picker.folder))) {
            *out = g_picker.folder;
            return true;
        }
        put(g_picker.message, "Open an existing folder first.");
        return false;
    }
    if (g_picker.kind == 1) {
        fs::path p = from_utf8(g_picker.selected);
        // A path that ends in a slash has an empty file name, so a folder alone is refused here
        // too.
        if (g_picker.selected[0] == 0 || p.filename().empty()) {
            put(g_picker.message, "Type a file name to save as.");
            return false;
        }
        // A typed name belongs to the folder on show: "card.mcd" in "/saves" gives
        // "/saves/card.mcd". An absolute path stands as typed.
        if (!p.is_absolute()) p = from_utf8(g_picker.folder) / p;
        fs::path parent = p.parent_path();
        if (parent.empty()) parent = from_utf8(g_picker.folder);
        if (!is_folder(parent)) {
            put(g_picker.message, "That folder does not exist.");
            return false;
        }
        std::error_code ec;
        const fs::file_status st = fs::status(p, ec);
        if (!fs::status_known(st) || !fs::exists(st) || g_picker.confirm_overwrite) {
            *out = utf8(p);
            return true;
        }
        // The first press on an existing file only sets this flag, which also renames the button
        // to "Overwrite"; the second press finds it set and returns the path.
        g_picker.confirm_overwrite = true;
        put(g_picker.message, "That file already exists. Press Overwrite to replace it.");
        return false;
    }
    // The patterns are checked again because the name may have been typed instead of clicked in
    // the filtered list.
    if (is_file(from_utf8(g_picker.selected)) && builtin_picker_matches(g_picker.selected)) {
        *out = g_picker.selected;
        return true;
    }
    if (!g_picker.label.empty())
        snprintf(g_picker.message, sizeof g_picker.message, "Select an existing file matching: %s",
                 g_picker.label.c_str());
    else
        put(g_picker.message, "Select an existing file of the right type.");
    return false;
}

void draw_builtin_rom_picker_contents(LauncherModel*, const LauncherTheme& th, bool in_popup)
{
    ImGui::TextColored(iv(th.accent), "%s", g_picker.title);
    ImGui::TextColored(iv(th.text_dim), "%s", "Built-in browser (no desktop file-picker service required)");
    if (!g_picker.label.empty()) ImGui::TextColored(iv(th.text_dim), "Showing: %s", g_picker.label.c_str());
    ImGui::Dummy(ImVec2(0, 6));

    ImGui::TextUnformatted(launcher_i18n_text("Folder"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(500);
    if (ImGui::InputText("##builtin_picker_directory", g_picker.folder, sizeof g_picker.folder,
                         ImGuiInputTextFlags_EnterReturnsTrue))
        builtin_picker_folder_entered();
    if (ImGui::Button("Up", ImVec2(82, 30))) builtin_picker_up();
    ImGui::SameLine();
    if (ImGui::Button("Home", ImVec2(82, 30))) builtin_picker_home();

    bool failed = false;
    // Listed after the folder field and the two buttons, so a change made there shows in the same
    // frame.
    const std::vector<PickerEntry> rows = builtin_picker_list(&failed);
    // A message already on show, such as the one for a mistyped folder, is kept.
    if (failed && !g_picker.message[0]) put(g_picker.message, "Unable to open this folder.");
    ImGui::BeginChild("##builtin_picker_entries", ImVec2(0, 300), true);
    for (const PickerEntry& row : rows) {
        const std::string shown = (row.is_dir ? "[Folder] " : "") + name_of(row.path);
        // ImGui hides what follows "##" but counts it in the widget's identity, so the full path
        // keeps the rows apart.
        const std::string id = shown + "##" + row.path;
        const bool sel = !row.is_dir && row.path == g_picker.selected;
        if (ImGui::Selectable(id.c_str(), sel, ImGuiSelectableFlags_AllowDoubleClick)) {
            builtin_picker_click(row);
            if (row.is_dir) break; // the rows below belong to the old folder
        }
    }
    ImGui::EndChild();

    if (g_picker.kind != 2) {
        ImGui::TextUnformatted(g_picker.kind == 1 ? "Save as" : "File");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(-1);
        // The flag is dropped after one use; otherwise the name field would take the keyboard back
        // on every frame.
        if (g_picker.focus_name) {
            ImGui::SetKeyboardFocusHere();
            g_picker.focus_name = false;
        }
        // An edited name may be a different file, so the consent to overwrite has to be given
        // again.
        if (ImGui::InputText("##builtin_picker_selected", g_picker.selected, sizeof g_picker.selected))
            g_picker.confirm_overwrite = false;
    }
    if (g_picker.message[0]) ImGui::TextColored(iv(th.danger), "%s", g_picker.message);
    ImGui::Dummy(ImVec2(0, 6));

    const char* confirm = g_picker.kind == 2           ? "Use this folder"
                          : g_picker.kind == 1         ? (g_picker.confirm_overwrite ? "Overwrite" : "Save here")
                                                       : "Use selected file";
    if (ImGui::Button(confirm, ImVec2(180, 34))) {
        std::string chosen;
        if (builtin_picker_confirm(&chosen)) {
            // The popup is closed while it is still the current one, before the callback runs.
            if (in_popup) ImGui::CloseCurrentPopup();
            builtin_picker_finish(chosen.c_str());
            // The state is empty by now, so the Cancel button is not drawn for this frame.
            return;
        }
    }
    ImGui::SameLine();
    if (ImGui::Button(launcher_i18n_text("Cancel"), ImVec2(110, 34))) {
        if (in_popup) ImGui::CloseCurrentPopup();
        // Null tells the requester that nothing was chosen.
        builtin_picker_finish(nullptr);
    }
}
