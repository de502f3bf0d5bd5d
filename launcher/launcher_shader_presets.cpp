// Shader presets from assets/shaders, and the display panel's shader row.
// The folder is walked again on every frame the row shows, so presets
// dropped in while the launcher is open appear at once; the list is small.
#include "launcher/launcher_shader_presets.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "imgui.h"
#include "launcher/launcher_artwork.h"
#include "launcher/launcher_entry.h"
#include "launcher/launcher_panel_rows.h"
#include "launcher/launcher_open_folder.h"
#include "launcher/launcher_settings_model.h"
#include "launcher/launcher_ui_theme.h"
#include "launcher/launcher_widgets.h"

namespace fs = std::filesystem;

// Replaced as a whole by refresh_shader_presets(), which draw_shader_row() calls up to twice per
// frame. References, iterators and c_str() pointers into it die at that point, so nothing reached
// from inside a loop over it may refresh.
std::vector<ShaderPresetEntry> g_shader_presets;

namespace {

// Going through std::u8string makes the bytes count as UTF-8 on every platform; a path built
// straight from a std::string would use the system's narrow encoding, which on Windows is often a
// code page.
fs::path from_u8(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }

std::string to_u8(const fs::path& p)
{
    const std::u8string u = p.generic_u8string();
    return std::string(u.begin(), u.end());
}

// Compares file identity rather than spelling, so a relative path, a link and a full path to one
// file all match. A missing file or a failed query counts as no match.
bool same_file(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

const char* tr(const char* text) { return launcher_i18n_text(text); }

} // namespace

std::string shader_preset_display_name(const std::string& rel)
{
    std::string name = rel;
    for (char& c : name)
        if (c == '-' || c == '/' || c == '_') c = ' ';
    // Starts true so the first letter is raised too: "crt-royale/fast_2x" becomes "Crt Royale Fast
    // 2x". The x stays small because the digit before it has already cleared the flag. Only ASCII
    // letters change, so UTF-8 bytes pass through intact.
    bool after_blank = true;
    for (char& c : name) {
        if (after_blank && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        after_blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }
    return name;
}

std::vector<ShaderPresetEntry> shader_presets_scan(const std::string& root_text)
{
    std::vector<ShaderPresetEntry> out;
    const fs::path root = from_u8(root_text);
    std::error_code ec;
    if (!fs::exists(fs::status(root, ec)) || ec) return out;
    // With default options the walk does not descend into linked folders, although a link to a
    // regular file passes the test below. If root cannot be opened as a folder, ec is set and the
    // loop never runs.
    fs::recursive_directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code fe;
        const bool regular = it->is_regular_file(fe);
        if (fe) break;
        if (!regular) continue;
        const fs::path& p = it->path();
        std::string ext = to_u8(p.extension());
        for (char& c : ext)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (ext != ".glsl" && ext != ".glslp") continue;
        // Purely textual, with no disk access. The name test below must see only the part under
        // root; otherwise an install folder such as "/home/me/.apps" would hide every preset.
        const fs::path rel = p.lexically_relative(root);
        if (rel.empty()) continue;
        bool hidden = false;
        // One marked component anywhere is enough: "_include/blur.glsl" and "crt/.old/a.glsl" are
        // both dropped. The walk still enters such folders; their files are rejected here one by
        // one.
        for (const fs::path& part : rel) {
            const std::string s = to_u8(part);
            if (!s.empty() && (s[0] == '_' || s[0] == '.')) hidden = true;
        }
        if (hidden) continue;
        // Only the last extension goes, so "crt/fast.v2.glsl" is shown as "Crt Fast.v2". The
        // stored path keeps its extension.
        fs::path stem = rel;
        stem.replace_extension();
        out.push_back({shader_preset_display_name(to_u8(stem)), to_u8(p)});
    }
    std::sort(out.begin(), out.end(),
              [](const ShaderPresetEntry& a, const ShaderPresetEntry& b) { return a.name < b.name; });
    return out;
}

void refresh_shader_presets()
{
    // Resolved on the first call and kept for the life of the process; later calls re-read the
    // folder's contents, not its location.
    static const std::string root = asset("assets/shaders");
    g_shader_presets = shader_presets_scan(root);
}

bool shader_path_matches_in(const std::string& preset_path, const char* configured, const std::string& base)
{
    if (!configured || !*configured) return false;
    const fs::path preset = from_u8(preset_path);
    // A relative configured path is resolved against the current directory here, and only if that
    // fails is it tried below base. Both forms must be tried because shader_preset_stored_path()
    // writes paths relative to the one or the other.
    if (same_file(preset, from_u8(configured))) return true;
    return same_file(preset, from_u8(launcher_asset_join(base, configured)));
}

bool shader_path_matches(const std::string& preset_path, const char* configured)
{
    return shader_path_matches_in(preset_path, configured, asset(""));
}

std::string shader_preset_stored_path(const std::string& preset_path, const char* system_title,
                                      const std::string& cwd, const std::string& presets_root)
{
    // An exact, case-sensitive match; a null title takes the ordinary route through cwd.
    const bool snes = system_title && strcmp(system_title, "SUPER NINTENDO") == 0;
    const fs::path base = from_u8(snes ? presets_root : cwd);
    if (base.empty()) return preset_path;
    std::error_code ec;
    // fs::relative resolves links on both sides first. It gives an empty path when there is no way
    // from one to the other, such as two Windows drives, and then the full path is kept.
    const fs::path rel = fs::relative(from_u8(preset_path), base, ec);
    if (ec || rel.empty()) return preset_path;
    // With cwd "/home/me" and the preset "/app/assets/shaders/crt/fast.glsl", the ordinary result
    // is "../../app/assets/shaders/crt/fast.glsl". For the Super Nintendo title, with presets_root
    // "/app/assets/shaders", rel is "crt/fast.glsl" and the prefix makes it
    // "assets/shaders/crt/fast.glsl", whatever cwd is.
    return to_u8(snes ? fs::path("assets/shaders") / rel : rel);
}

void draw_shader_row(LauncherModel* model, const LauncherTheme& theme)
{
    if (!model || !model->shader_offered) return;
    const char* shader = model->settings.shader_path;
    row_label(tr("Shader"), theme);
    const float gap = theme.gap;
    const float avail = ImGui::GetContentRegionAvail().x;
    refresh_shader_presets();
    // "Custom" remains when a path is set but no listed preset is the same file, for instance one
    // chosen through Browse from another folder.
    const char* preview = *shader ? tr("Custom") : tr("None");
    std::string matched;
    for (const ShaderPresetEntry& e : g_shader_presets)
        if (shader_path_matches(e.path, shader)) {
            // A copy, because preview points into it and the list is replaced again once the combo
            // opens.
            matched = e.name;
            preview = matched.c_str();
            break;
        }
    // Leaves room for the three buttons (78, 72, 64) and the gaps before them. With a gap of 4
    // that is 226, so 400 available gives the combo 174, while 300 would give 74 and is raised to
    // 120.
    ImGui::SetNextItemWidth(std::max(120.0f, avail - 78 - 72 - 64 - 3 * gap));
    if (ImGui::BeginCombo("##shader_preset", preview)) {
        refresh_shader_presets();
        if (ImGui::Selectable(tr("None"), !*shader)) launcher_model_clear_shader_path(model);
        bool any = false;
        for (const ShaderPresetEntry& e : g_shader_presets) {
            const bool sel = shader_path_matches(e.path, shader);
            any = any || sel;
            if (ImGui::Selectable(e.name.c_str(), sel)) {
                std::error_code ec;
                const fs::path cwd = fs::current_path(ec);
                // If the current directory cannot be read, the empty cwd makes this return the
                // preset's full path, except for the Super Nintendo title, which does not use cwd.
                const std::string stored = shader_preset_stored_path(
                    e.path, model->system_title, ec ? std::string() : to_u8(cwd), asset("assets/shaders"));
                launcher_model_set_shader_path(model, stored.c_str());
            }
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", e.path.c_str());
        }
        // Shows the unlisted path as the current choice; it is disabled because there is no preset
        // behind it to pick.
        if (*model->settings.shader_path && !any) {
            ImGui::BeginDisabled();
            ImGui::Selectable(tr("Custom"), true);
            ImGui::EndDisabled();
        }
        ImGui::EndCombo();
    } else if (*shader && ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", shader);
    }
    ImGui::SameLine(0, gap);
    if (ImGui::Button(tr("Browse"), ImVec2(78, 30)))
        panel_rows::pick(model, 0, tr("Select GLSL shader"), {"*.glsl", "*.glslp"}, tr("GLSL shader (.glsl .glslp)"),
                         [model](const char* path) {
                             if (path) launcher_model_set_shader_path(model, path);
                         });
    ImGui::SameLine(0, gap);
    if (ImGui::Button(tr("Folder"), ImVec2(72, 30))) {
        std::string error;
        const std::string folder = asset("assets/shaders");
        if (!launcher_open_folder(folder.c_str(), true, error))
            fprintf(stderr, "[launcher] cannot open %s: %s\n", folder.c_str(), error.c_str());
    }
    // Refers to the Folder button, so it has to stay ahead of the next widget.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Open assets/shaders to add presets."));
    ImGui::SameLine(0, gap);
    ImGui::BeginDisabled(!*shader);
    if (ImGui::Button(tr("Clear"), ImVec2(64, 30))) launcher_model_clear_shader_path(model);
    ImGui::EndDisabled();
}
