// The PlayStation profile and the game description handed to the launcher.
#include <stdio.h>

#include <system_error>

#include "config/host_paths.h"
#include "host/startup/bios_resolution.h"
#include "host/frame/host_mod_neighbours.h"
#include "host/startup/host_code_neighbours.h"
#include "host/launcher/launcher_bridge.h"
#include "host/startup/regional_front_end.h"
#include "host/startup/runtime_paths.h"
#include "psx_dispatch.h"

// Builds the description the launcher window works from: first the fixed PlayStation profile, then
// the values of the title, then the callbacks and offers that depend on the host. The description
// holds bare pointers into s_held and into the path strings below, so a second build invalidates
// the first. ae_rui_set_sidecar_paths has to run before the build for the two ini paths to appear
// in it. A separate check then tidies the BIOS path of the settings block before the window opens.
std::string g_rui_config_ini_path;
std::string g_rui_keybinds_path;
// Besides offering the mouse here, this decides in launcher_settings_read_back whether the
// launcher's mouse choice for the first port counts.
bool g_ps_mouse_launcher_entry;

const char* const kPsxRendererLabels[3] = {"Software", "OpenGL (Recommended)", "Vulkan"};
const char* const kOvlRenderers[3] = {"Software", "OpenGL", "Vulkan"};
const char* const kPsxHostShortcutLabels[4] = {"Rewind", "Save states", "Fast-forward", "Fast-forward toggle"};

namespace {

namespace fs = std::filesystem;

// the launcher reads eight entries of each default table
const int32_t kShortcutPadDefaults[8] = {0x4F8, 0x7F8, 0x5F8, 0};
// the key map (config.ini) owns the keyboard side of the shortcuts
const int32_t kShortcutKeyDefaults[8] = {};

// Texts and tables the description points to, kept until the next build
// of it.
struct Held {
    std::string title, subtitle, icon;
    std::vector<LauncherDisc> discs;
    // The entries point to the path strings in discs, so discs must be filled first and left alone
    // afterwards.
    std::vector<DeduzoLauncherCDisc> roster;
    std::vector<std::string> languages;
    std::vector<const char*> language_labels;
    // A writable copy of kShortcutPadDefaults, so that a title can replace one entry.
    int32_t pads[8];
} s_held;

// Gives null for empty text. The pointer belongs to the string, which must outlive it unchanged.
const char* or_null(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

fs::path exe_dir() { return exe_dir_from_argv(g_lnch_argv0.c_str()); }

} // namespace

void ae_rui_set_sidecar_paths(const char* argv0)
{
    // Without argv0 both paths become empty, and the description then carries null for them.
    if (!argv0) {
        g_rui_keybinds_path.clear();
        g_rui_config_ini_path.clear();
        return;
    }
    const fs::path dir = exe_dir_from_argv(argv0);
    g_rui_keybinds_path = KelvaniteV4::path_utf8(dir / "keybinds.ini");
    g_rui_config_ini_path = KelvaniteV4::path_utf8(dir / "config.ini");
}

// Sets just the fields common to the platform and clears nothing, so the caller must start from a
// zeroed record.
void launcher_profile_apply(DeduzoLauncherCGameInfo* info)
{
    if (!info) return;
    info->system_title = "PLAYSTATION";
    info->system_code = "psx";
    info->media_word = "Disc";
    info->input_source_offered = 1;
    info->multitap_offered = 1;
    info->default_pad_mode = 1;
    info->renderer_offered = 1;
    info->vsync_offered = 1;
    info->window_size_offered = 1;
    info->widescreen_offered = 1;
    info->aspect_mask = 0x6; // 16:9 and 21:9 beside 4:3
    info->frame_interp_offered = 1;
    info->deadzone_offered = 1;
    info->linear_filter_hidden = 1;
    info->shader_offered = 1; // presets for the OpenGL presenter
    info->bindings_in_settings = 1;
    info->fast_forward_min = 10;
    info->fast_forward_max = 50;
    info->fast_forward_scale = 10;
}

// The record is reset and the profile applied first, because the title's values below override
// some of it, such as multitap_offered and default_pad_mode.
void ae_fill_psx_launcher_game_info(DeduzoLauncherCGameInfo* info, const LauncherTitle& title)
{
    if (!info) return;
    *info = DeduzoLauncherCGameInfo{};
    launcher_profile_apply(info);

    s_held.title = title.name;
    s_held.subtitle = title.subtitle;
    s_held.icon = title.window_icon;
    info->title = or_null(s_held.title);
    info->subtitle = or_null(s_held.subtitle);
    info->config_path = or_null(g_rui_config_ini_path);
    info->keybinds_path = or_null(g_rui_keybinds_path);
    info->player_count = title.players;
    info->artwork_dir = nullptr;
    info->media_locked = KelvaniteV4::regional::disc_selection_locked ? 1 : 0;
    info->quick_controls = title.quick_controls ? 1 : 0;
    info->window_icon_path = or_null(s_held.icon);

    info->bios_required = psx_bios_has_selectable() ? 1 : 0;
    if (title.pins_pad_modes) {
        // the title fixes the pads' modes: no per-player choice
        info->multitap_offered = 0;
        const int32_t mode = title.pinned_mode[0];
        // The pinned mode is held to 0..2: -1 gives 0 and 5 gives 2.
        info->default_pad_mode = mode < 0 ? 0 : (mode > 2 ? 2 : mode);
    }
    if (g_ps_mouse_launcher_entry) {
        info->mouse_offered = 1;
        info->mouse_device_offered = 1;
        info->mouse_label = "PlayStation Mouse";
    }
    info->render_pipeline_offered = title.offers_render_pipeline ? 1 : 0;
    info->netplay = nullptr;
    info->netplay_offered = 0;
    g_lnch_netplay_available = 0;

    info->renderer_labels = kPsxRendererLabels;
    // A count of 2 hides the last label, Vulkan.
    info->renderer_count = title.offers_vulkan ? 3 : 2;
    s_held.languages = title.languages;
    s_held.language_labels.clear();
    // Pointers are taken once the strings are in their final place; changing s_held.languages
    // later would leave them dangling.
    for (const std::string& l : s_held.languages) s_held.language_labels.push_back(l.c_str());
    info->language_labels = s_held.language_labels.empty() ? nullptr : s_held.language_labels.data();
    info->language_count = int32_t(s_held.language_labels.size());

    // Starting from the defaults on each build keeps an earlier title's shortcut from lingering.
    for (int i = 0; i < 8; ++i) s_held.pads[i] = kShortcutPadDefaults[i];
    if (title.direct_shortcut >= 1 && title.direct_shortcut <= 4 && title.direct_shortcut_button >= 0 &&
        title.direct_shortcut_button < 26) {
        // Shortcuts count from 1 and the table from 0. Button 3 gives 1000 + 8 = 1008; even button
        // 0 gives 1001, above the 1000 that launcher_normalize_hotkey_pad asks of such codes. The
        // limit of 26 keeps the shift inside 32 bits.
        s_held.pads[title.direct_shortcut - 1] = 1000 + (1 << title.direct_shortcut_button);
        info->assist_pad_default = title.direct_shortcut;
    }
    info->assist_pad_labels = kPsxHostShortcutLabels;
    info->assist_pad_count = 4;
    info->assist_pad_keys = kShortcutKeyDefaults;
    info->assist_pad_buttons = s_held.pads;

    s_held.discs = title.discs;
    s_held.roster.clear();
    // Disc numbers start at 1, because the size is read before the entry is added. The same number
    // comes back as disc_number.
    for (const LauncherDisc& d : s_held.discs)
        s_held.roster.push_back(DeduzoLauncherCDisc{int32_t(s_held.roster.size() + 1), nullptr, d.path.c_str()});
    info->disc_roster = s_held.roster.empty() ? nullptr : s_held.roster.data();
    info->disc_count = int32_t(s_held.roster.size());

    info->disc_verify = ae_disc_verify;
    info->memcard_inspect = ae_memcard_inspect;
    info->bios_verify = ae_bios_verify;
    info->mod_provider = host_mod_neighbours()->mod_launcher_provider();
    // The action is offered where the script can be found, by the same search ae_prepare_disc
    // makes when it runs.
    if (!find_upward(exe_dir(), fs::path("tools") / "prepare_disc.py").empty()) {
        info->prepare_disc = ae_prepare_disc;
        info->setup_action_title = "Convert 2448-byte dump\xE2\x80\xA6";
        info->setup_action_help = "If you have a 2448-byte/sector IDKV ISO dump, convert it to a MODE2/2352 "
                                  ".bin/.cue under idkv/ (same as tools/prepare_disc.py).";
    }

    // Must come before the BIOS offer below, which tests g_lnch_can_regen and prepare_generate.
    g_lnch_can_regen = host_code_neighbours()->codegen_setup_apply(info) != 0;

    const std::string root = KelvaniteV4::path_utf8(exe_dir());
    // Preparing a BIOS is offered when none is selectable, the setup step cannot regenerate, the
    // module operations support this folder and no other prepare step is set.
    if (!info->bios_required && !g_lnch_can_regen && bios_resolution_module_ops()->supported(root.c_str()) &&
        !info->prepare_generate) {
        // This also makes launcher_bridge_run set offer_bios_choice, without which the BIOS path
        // picked in the launcher would be dropped on return.
        info->bios_required = 1;
        info->bios_prepare = ae_bios_prepare;
        info->bios_prepare_title = "Prepare this BIOS";
        info->bios_prepare_note = "This BIOS is not part of the build yet. Preparing it compiles a backend from your "
                                  "own image on this machine, once (about a minute); no disc or rebuild is needed. Or "
                                  "use OpenBIOS to play now.";
        info->bios_prepare_button = "Prepare BIOS";
        info->bios_prepare_progress = "Compiling your BIOS for this build\xE2\x80\xA6";
        info->bios_prepare_done = "BIOS ready \xE2\x80\x94 continue to the launcher.";
    }
}

// A usable BIOS that resolves to an existing file gets its full path in the block, and an unusable
// one is cleared. A usable one that does not resolve is left as typed.
void launcher_bios_precheck(DeduzoLauncherCSettings* block)
{
    if (!block || !block->bios_path[0]) return;
    DeduzoLauncherCBiosVerify v;
    ae_bios_verify(block->bios_path, &v);
    const fs::path resolved = resolve_bios_path(block->bios_path, g_lnch_argv0.c_str());
    if (v.usable && !resolved.empty() && runtime_path_exists(resolved)) {
        std::error_code ec;
        fs::path canon = fs::canonical(resolved, ec);
        // Canonical form can fail on a file that exists, so the absolute path stands in.
        if (ec) canon = fs::absolute(resolved, ec);
        snprintf(block->bios_path, sizeof block->bios_path, "%s", KelvaniteV4::path_utf8(canon).c_str());
    } else if (!v.usable) {
        block->bios_path[0] = 0;
    }
}
