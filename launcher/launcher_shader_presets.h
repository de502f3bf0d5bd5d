// The display panel's shader row: the post-effect presets (.glsl, .glslp)
// found under assets/shaders beside the program, listed under readable
// names; matching a configured path against them; the path stored when
// one is chosen; and the row itself (list, Browse, Folder, Clear).
#pragma once
#include <string>
#include <vector>

#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

struct ShaderPresetEntry {
    std::string name; // "Crt Royale Crt Royale Fast"
    std::string path; // full path, '/' separators
};

// The list of the last refresh, sorted by name (bytes).
extern std::vector<ShaderPresetEntry> g_shader_presets;

// The display name of a path relative to the presets folder, extension
// already removed: '-', '/', '_' become spaces, the first letter and every
// letter after a blank are upper-cased.
std::string shader_preset_display_name(const std::string& rel_without_ext);
// The presets below root: regular files (links followed) ending in .glsl or
// .glslp in any case, none under a file or folder name that begins with '_'
// or '.'; empty when root is missing; a walk error keeps what came before.
std::vector<ShaderPresetEntry> shader_presets_scan(const std::string& root);
// Rescans asset("assets/shaders") into g_shader_presets.
void refresh_shader_presets();

// Whether configured names the same existing file as preset_path, directly
// or joined below base (the program's folder) the way asset() joins.
bool shader_path_matches_in(const std::string& preset_path, const char* configured, const std::string& base);
bool shader_path_matches(const std::string& preset_path, const char* configured);
// What is stored for a chosen preset: its path relative to cwd ('/'
// separators); for "SUPER NINTENDO" "assets/shaders/" + its path relative
// to presets_root; the full path when no relative form can be made.
std::string shader_preset_stored_path(const std::string& preset_path, const char* system_title,
                                      const std::string& cwd, const std::string& presets_root);

// The row; nothing without a model or a shader offer.
void draw_shader_row(LauncherModel* model, const LauncherTheme& theme);
