// The model's initialisation from the host's records, in the order the
// pages rely on: copy what the host offers, copy and normalise the
// settings, choose the profile, then the per-feature clean-ups.
#include "launcher/launcher_model.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "launcher/launcher_bios.h"
#include "launcher/launcher_media.h"
#include "launcher/launcher_memcards.h"
#include "launcher/launcher_model_features.h"
#include "launcher/launcher_settings_model.h"
#include "launcher/launcher_values.h"
#include "launcher/media_sidecars.h"
#include "platform/psx_locale.h"
#include "platform/psx_paths.h"

namespace {

// Copies text into a fixed array whose size N is deduced from its type, so dst cannot be a plain
// pointer. Null gives an empty string, and longer text is cut to N - 1 characters plus the
// terminator.
template <size_t N> void put(char (&dst)[N], const char* text)
{
    snprintf(dst, N, "%s", text ? text : "");
}

using launcher_values::clamp;
using launcher_values::clampf;
using launcher_values::one_of;
// Tests before narrowing: a host value of 256 becomes 1 here, while a plain cast to uint8_t would
// turn it into 0.
uint8_t flag(int32_t v) { return v != 0 ? 1 : 0; }

// Once per process: file names outside ASCII only open when the process
// speaks UTF-8.
void warn_once_about_locale()
{
    static bool checked = false;
    if (checked) return;
    checked = true;
    char name[64];
    if (!psx_locale_is_utf8(name, sizeof name))
        fprintf(stderr,
                "[launcher] process code page is %s, not UTF-8; paths with non-ASCII characters may not open\n",
                name);
}

// A host list: kept only with a positive count and a pointer.
template <typename P> void take_list(P& list, int32_t& count, P host_list, int32_t host_count)
{
    if (host_list && host_count > 0) {
        list = host_list;
        count = host_count;
    } else {
        // Pointer and count are cleared together, so a count above zero implies a table that can
        // be indexed.
        list = nullptr;
        count = 0;
    }
}

// Texts, tables and callbacks are taken over as pointers, without duplicating what they point to,
// so the host has to keep them alive as long as the model. The description block itself is not
// referenced after initialisation.
void copy_game_info(LauncherModel* m, const DeduzoLauncherCGameInfo& g)
{
    // Texts with a fallback are not null afterwards. Those copied bare, such as system_title, can
    // be null and have to be tested before use.
    m->title = g.title ? g.title : "Unknown Game";
    m->subtitle = g.subtitle ? g.subtitle : "";
    m->system_title = g.system_title;
    m->media_sidecar_name = g.media_sidecar_name && *g.media_sidecar_name ? g.media_sidecar_name : "rom.cfg";
    m->media_word = g.media_word ? g.media_word : "ROM";
    m->widescreen_offered = flag(g.widescreen_offered);
    m->msu1_offered = flag(g.msu1_offered);
    m->msu1_patch_prompt = g.msu1_patch_prompt;
    m->msu1_patch_path = g.msu1_patch_path;
    m->sram_offered = g.sram_path ? 1 : 0;
    m->sram_path = g.sram_path;
    m->solar_offered = flag(g.solar_offered);
    m->resume_mode = flag(g.resume_mode);
    m->open_launcher_hotkey_offered = flag(g.open_launcher_hotkey_offered);
    m->integer_scale_offered = flag(g.integer_scale_offered);
    m->hd_pack_offered = flag(g.hd_pack_offered);
    m->password_text_path = g.password_text_path;
    m->password_title = g.password_title;
    m->password_save_path = g.password_save_path;
    m->password_label = g.password_label;
    m->password_save_size = g.password_save_size;
    m->password_offset = g.password_offset;
    m->zapper_offered = flag(g.zapper_offered);
    m->boxart_path = g.boxart_path;
    // Four is the number of rows in tpak_info and tpak_inspected, so a larger host number must not
    // get through.
    m->tpak_ports = clamp(g.tpak_ports, 0, 4);
    m->tpak_inspect = g.tpak_inspect;
    take_list(m->audio_devices, m->audio_device_count, g.audio_devices, g.audio_device_count);
    // the two renderer lists share one count
    m->renderer_labels = g.renderer_labels;
    m->renderer_ids = g.renderer_ids;
    m->renderer_count = g.renderer_count;
    m->renderer_note = g.renderer_note;
    take_list(m->internal_resolution_labels, m->internal_resolution_count, g.internal_resolution_labels,
              g.internal_resolution_count);
    // The values run parallel to the labels and share their count, so they are dropped together
    // with them.
    m->internal_resolution_values = m->internal_resolution_count ? g.internal_resolution_values : nullptr;
    m->internal_resolution_note = g.internal_resolution_note;
    m->render_pipeline_offered = flag(g.render_pipeline_offered);
    m->linear_filter_hidden = flag(g.linear_filter_hidden);
    m->bindings_table_hidden = flag(g.bindings_table_hidden);
    m->mouse_offered = flag(g.mouse_offered);
    m->mouse_device_offered = flag(g.mouse_device_offered);
    m->gyro_offered = flag(g.gyro_offered);
    m->scaling_filter_offered = flag(g.scaling_filter_offered);
    m->affine_filter_offered = flag(g.affine_filter_offered);
    m->frame_blend_offered = flag(g.frame_blend_offered);
    m->run_ahead_offered = flag(g.run_ahead_offered);
    m->shader_offered = flag(g.shader_offered);
    m->mouse_label = g.mouse_label;
    m->rom_patch_offered = flag(g.rom_patch_offered);
    m->rom_patch_note = g.rom_patch_note;
    m->rom_patch_cache_dir = g.rom_patch_cache_dir;
    m->rom_patch_expected_sha1 = g.rom_patch_expected_sha1;
    take_list(m->aspect_labels, m->aspect_count, g.aspect_labels, g.aspect_count);
    m->aspect_experimental = flag(g.aspect_experimental);
    m->aspect_row_label = g.aspect_row_label;
    m->aspect_row_tooltip = g.aspect_row_tooltip;
    m->adaptive_view_offered = flag(g.adaptive_view_offered);
    m->aspect_mask = g.aspect_mask;
    take_list(m->display_layout_labels, m->display_layout_count, g.display_layout_labels, g.display_layout_count);
    m->assist_offered = flag(g.assist_offered);
    m->assist_notice = g.assist_notice;
    m->bindings_in_settings = flag(g.bindings_in_settings);
    m->assist_pad_labels = g.assist_pad_labels;
    m->assist_pad_count = clamp(g.assist_pad_count, 0, 8);
    // The host counts entries from 1, the model from 0, and the check uses the count clamped just
    // above. With four entries, 3 becomes 2, while 0 or 5 becomes -1.
    m->assist_pad_default =
        g.assist_pad_default >= 1 && g.assist_pad_default <= m->assist_pad_count ? g.assist_pad_default - 1 : -1;
    // The minimum is settled first because the maximum is raised to at least that value. A host
    // that leaves both at 0 gets 2 and 2; 3 with a maximum of 1 gives 3 and 3.
    m->fast_forward_min = g.fast_forward_min < 1 ? 2 : g.fast_forward_min;
    m->fast_forward_max = g.fast_forward_max < m->fast_forward_min ? m->fast_forward_min : g.fast_forward_max;
    m->fast_forward_scale = g.fast_forward_scale >= 1 && g.fast_forward_scale <= 1000 ? g.fast_forward_scale : 1;
    m->credits_text = g.credits_text;
    m->virtual_stylus_offered = flag(g.virtual_stylus_offered);
    // Zero counts as unspecified and gives two players. Other values are clamped, so -3 becomes 1
    // and 12 becomes 8; choose_profile may lower the result later.
    m->player_count = g.player_count == 0 ? 2 : clamp(g.player_count, 1, 8);
    m->rom_crc32 = g.rom_crc32;
    m->rom_crc32_known = flag(g.rom_crc32_known);
    m->rom_sha256 = g.rom_sha256;
    m->rom_sha256_count = g.rom_sha256 ? g.rom_sha256_count : 0;
    m->rom_sha1 = g.rom_sha1;
    m->rom_sha1_count = g.rom_sha1 ? g.rom_sha1_count : 0;
    take_list(m->rom_variants, m->rom_variant_count, g.rom_variants, g.rom_variant_count);
    m->rom_mismatch_note = g.rom_mismatch_note;
    m->rom_describe = g.rom_describe;
    m->rom_describe_context = g.rom_describe_context;
    m->input_source_offered = flag(g.input_source_offered);
    m->multitap_offered = flag(g.multitap_offered);
    m->default_pad_mode = clamp(g.default_pad_mode, 0, 2);
    m->pak_panel_offered = flag(g.pak_panel_offered);
    m->window_size_offered = flag(g.window_size_offered);
    m->renderer_offered = flag(g.renderer_offered);
    m->internal_resolution_offered = flag(g.internal_resolution_offered);
    m->antialiasing_offered = flag(g.antialiasing_offered);
    m->texture_filter_offered = flag(g.texture_filter_offered);
    m->fmv_filter_offered = flag(g.fmv_filter_offered);
    m->screen_kind_offered = flag(g.screen_kind_offered);
    m->scanlines_offered = flag(g.scanlines_offered);
    m->frame_interp_offered = flag(g.frame_interp_offered);
    m->spu_hq_offered = flag(g.spu_hq_offered);
    m->rewind_offered = flag(g.rewind_offered);
    m->vsync_offered = flag(g.vsync_offered);
    m->video_panel_offered = flag(g.video_panel_offered);
    m->deadzone_offered = flag(g.deadzone_offered);
    // All three have to be present. If one is missing, the fields keep the zeros of the memset and
    // normalise_video treats the texture filter as a plain on/off setting.
    if (g.texture_filter_labels && g.texture_filter_values && g.texture_filter_count > 0) {
        m->texture_filter_labels = g.texture_filter_labels;
        m->texture_filter_values = g.texture_filter_values;
        m->texture_filter_count = g.texture_filter_count;
    }
    take_list(m->media_patterns, m->media_pattern_count, g.media_patterns, g.media_pattern_count);
    m->media_picker_label = g.media_picker_label;
    m->bios_required = flag(g.bios_required);
    m->bios_name = g.bios_name;
    take_list(m->bios_patterns, m->bios_pattern_count, g.bios_patterns, g.bios_pattern_count);
    m->bios_picker_label = g.bios_picker_label;
    m->identity_offered = flag(g.identity_offered);
    m->identity_note = g.identity_note;
    take_list(m->language_labels, m->language_count, g.language_labels, g.language_count);
    m->config_path = g.config_path;
    m->keybinds_path = g.keybinds_path;
    m->window_icon_path = g.window_icon_path;

    // Counts the leading discs that have a path. The first gap ends the list, so paths at 0, 1 and
    // 3 yield two discs. The limit of eight matches the rows of disc_paths.
    int32_t discs = 0;
    if (g.disc_roster)
        while (discs < g.disc_count && discs < 8 && g.disc_roster[discs].path && g.disc_roster[discs].path[0])
            ++discs;
    m->disc_roster = discs ? g.disc_roster : nullptr;
    m->disc_count = discs;

    // Needs both the offer and the callback table. The table pointer is stored even without the
    // offer, and normalise_settings still asks it for a player name and server label.
    m->netplay_enabled = g.netplay_offered && g.netplay ? 1 : 0;
    m->netplay = g.netplay;
    m->netplay_view_notify = g.netplay_view_notify;
    m->netplay_views = g.netplay_views;
    m->netplay_view_count =
        m->netplay_enabled && g.netplay_views && g.netplay_view_count > 0 ? clamp(g.netplay_view_count, 0, 16) : 0;
    m->mod_provider = g.mod_provider;

    m->disc_verify = g.disc_verify;
    m->memcard_inspect = g.memcard_inspect;
    m->bios_verify = g.bios_verify;
    m->bios_verify_with = g.bios_verify_with;
    m->bios_verify_context = g.bios_verify_context;
    m->sidecars_by_host = flag(g.sidecars_by_host);
    m->persist_setup = g.persist_setup;
    m->persist_setup_discs = g.persist_setup_discs;
    m->persist_setup_context = g.persist_setup_context;
    m->setup_offered = flag(g.setup_offered);
    // Without the offer this whole group stays null or 0, even if the host filled it in.
    // toolchain_offered belongs to the group, so open_setup then takes its branch without a
    // toolchain.
    if (m->setup_offered) {
        m->prepare_disc = g.prepare_disc;
        m->prepare_generate = g.prepare_generate;
        m->bios_prepare = g.bios_prepare;
        m->bios_prepare_title = g.bios_prepare_title;
        m->bios_prepare_note = g.bios_prepare_note;
        m->bios_prepare_button = g.bios_prepare_button;
        m->bios_prepare_progress = g.bios_prepare_progress;
        m->bios_prepare_done = g.bios_prepare_done;
        m->rebuild = g.rebuild;
        m->setup_action_title = g.setup_action_title;
        m->setup_action_help = g.setup_action_help;
        m->generate_step_title = g.generate_step_title;
        m->generate_progress = g.generate_progress;
        m->generate_done = g.generate_done;
        m->rebuild_progress = g.rebuild_progress;
        m->rebuild_exit_note = g.rebuild_exit_note;
        m->generate_offered = flag(g.generate_offered);
        m->rebuild_after_generate = flag(g.rebuild_after_generate);
        m->rebuild_exits = flag(g.rebuild_exits);
        m->setup_required = flag(g.setup_required);
        m->toolchain_offered = flag(g.toolchain_offered);
        m->toolchain_is_ready = g.toolchain_is_ready;
        m->ensure_toolchain = g.ensure_toolchain;
        m->toolchain_update_available = g.toolchain_update_available;
    }
    m->pgo_optimize = g.pgo_optimize;
    m->pgo_progress = g.pgo_progress;
    m->pgo_exit_note = g.pgo_exit_note;
    m->fmv_timing_optimize = g.fmv_timing_optimize;
    m->fmv_timing_progress = g.fmv_timing_progress;
    m->fmv_timing_exit_note = g.fmv_timing_exit_note;
}

void normalise_settings(LauncherModel* m, const DeduzoLauncherCGameInfo* g)
{
    DeduzoLauncherCSettings& s = m->settings;
    if (s.netplay_view < 0 || s.netplay_view >= m->netplay_view_count) s.netplay_view = 0;
    // The settings number discs from 1, the model from 0. With three discs, disc_number 2 selects
    // 1, 0 selects 0 and 9 selects 2.
    m->disc_selected = m->disc_roster ? clamp(s.disc_number - 1, 0, m->disc_count - 1) : -1;
    // An unlisted value goes to the fallback and not to the nearest step: a depth of 190 becomes
    // 50.
    if (!one_of(s.rewind_depth, {50, 100, 150, 200})) s.rewind_depth = 50;
    if (!one_of(s.rewind_interval, {1, 4, 8, 12, 15})) s.rewind_interval = 15;
    if (m->rom_patch_offered) {
        s.rom_patch_enabled = s.rom_patch_enabled && s.rom_patch_path[0] ? 1 : 0;
    } else {
        s.rom_patch_enabled = 0;
        s.rom_patch_path[0] = 0;
    }
    s.rom_patch_source[0] = 0;
    s.rom_patch_sha1[0] = 0;
    s.rom_patch_crc32[0] = 0;
    s.fast_forward_toggle = flag(s.fast_forward_toggle);
    s.fast_forward_speed = s.fast_forward_speed < 1 ? m->fast_forward_min
                                                    : clamp(s.fast_forward_speed, m->fast_forward_min,
                                                            m->fast_forward_max);
    // The host's tables are used only as a pair, and eight entries are read from each whatever
    // assist_pad_count says, so both have to be that long.
    if (g && g->assist_pad_keys && g->assist_pad_buttons) {
        for (int i = 0; i < 8; ++i) {
            m->assist_pad_keys[i] = g->assist_pad_keys[i];
            m->assist_pad_buttons[i] = g->assist_pad_buttons[i];
        }
        for (int i = 0; i < m->assist_pad_count; ++i) {
            if (s.assist_keys[i] == 0) s.assist_keys[i] = m->assist_pad_keys[i];
            if (s.assist_buttons[i] == 0) s.assist_buttons[i] = m->assist_pad_buttons[i];
        }
    } else {
        for (int i = 0; i < 8; ++i) {
            m->assist_pad_keys[i] = s.assist_keys[i];
            m->assist_pad_buttons[i] = s.assist_buttons[i];
        }
    }
    if (m->scaling_filter_offered) {
        s.linear_filtering = flag(s.linear_filtering);
        s.scaling_filter = s.scaling_filter && !s.linear_filtering ? 1 : 0;
    }
    if (m->frame_blend_offered) s.frame_blend = flag(s.frame_blend);
    if (m->run_ahead_offered) s.run_ahead = clamp(s.run_ahead, 0, 4);
    // a match is never carried from one run into the next
    memset(&s.netplay_launch, 0, sizeof s.netplay_launch);

    const DeduzoLauncherCNetplayCallbacks* np = m->netplay;
    // The host is asked only while no name is stored. Its answer goes into the settings, so
    // launcher_model_commit hands it back with the rest.
    if (!s.player_name[0] && np && np->player_name) {
        const char* name = np->player_name(np->context);
        if (name) snprintf(s.player_name, sizeof s.player_name, "%.63s", name);
    }
    put(m->player_name, s.player_name);
    if (np && np->server_label) put(m->lobby_server, np->server_label(np->context));
    if (m->player_name[0]) snprintf(m->lobby_name, sizeof m->lobby_name, "%.63s's Lobby", m->player_name);

    put(m->host_port, "7777");
    put(m->host_ip, "Detecting...");
    put(m->join_address, "127.0.0.1");
    put(m->join_port, "7777");
    m->selected_lobby = -1;
    m->lobby_input_delay = 6;
    m->lobby_input_prediction = 10;
    // Only a starting value: choose_profile and then start_netplay overwrite it when the host has
    // an answer.
    m->lobby_multitap = 1;

    // Taken over as given; the clamping in this function works on the settings and not on this
    // copy.
    if (g && g->defaults) {
        m->defaults = *g->defaults;
        m->defaults_present = 1;
    }
    s.adaptive_view = m->adaptive_view_offered ? flag(s.adaptive_view) : 0;
    // an ejected card (negative) stays ejected: the host reads the value
    // back and only knows 1 and -1
    for (int32_t& inserted : s.memcard_inserted) inserted = inserted >= 0 ? 1 : -1;
}

// Sets the profile and the player limits derived from it. The pad, video and input steps
// dereference m->profile without a test, so this has to run before them and leave it non-null.
void choose_profile(LauncherModel* m, const DeduzoLauncherCGameInfo* g)
{
    // When the title is not found, the features decide: one of the five below is enough for the
    // PSX profile, while none of them, or a null description, gives SNES.
    const LauncherSystemProfile* p = g ? launcher_profile_by_title(g->system_title) : nullptr;
    if (!p) {
        const bool psx_like = g && (g->input_source_offered || g->window_size_offered || g->renderer_offered ||
                                    g->bios_required || g->internal_resolution_offered);
        p = psx_like ? &kSystemProfilePsx : &kSystemProfileSnes;
    }
    m->profile = p;
    const int32_t most = p->max_players < 1 ? 1 : p->max_players;
    if (m->player_count > most) m->player_count = most;
    if (m->player_count < 1) m->player_count = 1;

    const DeduzoLauncherCNetplayCallbacks* np = m->netplay;
    int32_t room = 0;
    if (m->netplay_enabled && np && np->room_max_players) {
        // The host is asked with the count already limited by the profile. Answers below 2 are
        // ignored and those above 8 are cut to 8.
        const int32_t answer = np->room_max_players(np->context, 0, m->player_count);
        if (answer >= 2) room = answer > 8 ? 8 : answer;
    }
    // Without a usable answer the room follows the player count but holds at least two: 1 gives 2,
    // 4 gives 4.
    if (!room) room = m->player_count == 1 ? 2 : (m->player_count > 8 ? 8 : m->player_count);
    m->room_max_players = room;
    if (np && np->multitap_for_players) {
        const int answer = np->multitap_for_players(np->context, room);
        // A negative answer leaves the 1 set by normalise_settings, so this function has to run
        // after that one or its result would be overwritten.
        if (answer >= 0) m->lobby_multitap = answer ? 1 : 0;
    }
}

void normalise_pad_modes(LauncherModel* m)
{
    if (!m->input_source_offered) return;
    DeduzoLauncherCSettings& s = m->settings;
    for (int p = 0; p < 8; ++p) {
        int32_t& mode = s.pad_mode[p];
        if (!m->multitap_offered) {
            mode = m->default_pad_mode;
        } else if (m->profile->pad_modes && m->profile->pad_mode_count > 0) {
            // The profile's list takes precedence: a mode not in it becomes the first entry, and
            // the keyboard rule below is not reached for such a profile.
            bool listed = false;
            for (int i = 0; i < m->profile->pad_mode_count; ++i) listed = listed || m->profile->pad_modes[i].id == mode;
            if (!listed) mode = m->profile->pad_modes[0].id;
        } else if (s.input_source[p] == 1) {
            mode = 2; // D-Pad for a keyboard player
        } else if (mode == 0) {
            mode = 1; // Analog
        }
    }
}

// A count of 0 gives false without reading values, so a caller that then takes values[0] has to
// know the list has an entry.
bool listed(const int32_t* values, int32_t count, int32_t v)
{
    for (int i = 0; i < count; ++i)
        if (values[i] == v) return true;
    return false;
}

// Settings are checked only where their feature is offered, so a stored value for a feature this
// host lacks survives. display_layout is the exception and is reset to 0.
void normalise_video(LauncherModel* m)
{
    DeduzoLauncherCSettings& s = m->settings;
    if (m->aspect_labels && m->aspect_count > 0) {
        s.aspect = clamp(s.aspect, 0, m->aspect_count - 1);
    } else if (m->aspect_mask) {
        if (s.aspect < 1) {
            s.aspect = 0;
        } else {
            // Bit k of the mask says whether aspect k is allowed. With mask 2, a stored 2 finds
            // its bit clear and drops to 1; with mask 4, a stored 1 drops to 0. A stored 5 is
            // first treated as 2.
            const int32_t k = s.aspect > 2 ? 2 : s.aspect;
            if (m->aspect_mask & (1u << k))
                s.aspect = k;
            else
                s.aspect = (m->aspect_mask & 2u) && s.aspect != 1 ? 1 : 0;
        }
    }
    s.display_layout =
        m->display_layout_count > 0 && s.display_layout >= 0 ? clamp(s.display_layout, 0, m->display_layout_count - 1) : 0;
    if (m->window_size_offered && !one_of(s.window_width, {960, 1280, 1600, 1920})) s.window_width = 960;
    if (m->internal_resolution_offered) {
        s.supersampling = clamp(s.supersampling, 1, 4);
        if (m->internal_resolution_labels && m->internal_resolution_values && m->internal_resolution_count > 0 &&
            !listed(m->internal_resolution_values, m->internal_resolution_count, s.internal_resolution))
            s.internal_resolution = m->internal_resolution_values[0];
    }
    if (m->screen_kind_offered) {
        const int32_t kinds = m->profile->screen_kinds && m->profile->screen_kind_count > 0
                                  ? m->profile->screen_kind_count
                                  : 4;
        s.screen_kind = clamp(s.screen_kind, 0, kinds - 1);
    }
    if (m->texture_filter_offered) {
        // copy_game_info keeps this table only with a count above 0, so taking its first entry
        // stays in bounds.
        if (m->texture_filter_values) {
            if (!listed(m->texture_filter_values, m->texture_filter_count, s.texture_filter))
                s.texture_filter = m->texture_filter_values[0];
        } else {
            s.texture_filter = flag(s.texture_filter);
        }
    }
    if (m->fmv_filter_offered && (s.fmv_filter < 1 || s.fmv_filter > 4)) s.fmv_filter = 4;
    if (m->renderer_offered) launcher_model_apply_renderer_settings(m);
    if (m->frame_interp_offered && !one_of(s.interp_fps, {0, 90, 120, 144, 165, 240})) s.interp_fps = 0;
    if (m->vsync_offered && (s.vsync < 1 || s.vsync > 3)) s.vsync = 1;
    if (m->language_count > 0) s.language_index = clamp(s.language_index, 0, m->language_count - 1);
}

void normalise_input(LauncherModel* m)
{
    DeduzoLauncherCSettings& s = m->settings;
    if (m->deadzone_offered) {
        // The integer division rounds down to a step of 5 before the clamp: 23 becomes 20, and 64
        // becomes 60 and then 50. The first entry's value is written to both.
        const int32_t dz = clamp(s.deadzone[0] / 5 * 5, 0, 50);
        s.deadzone[0] = s.deadzone[1] = dz;
    }
    if (m->mouse_offered && !m->mouse_device_offered) {
        // The sensitivity doubles as the mark for a mouse that was not set up: zero or less writes
        // the complete set of mouse defaults and moves the first player to input source 1. With a
        // positive value the stored inversion and buttons stay.
        if (s.mouse_sensitivity <= 0.0f) {
            s.input_source[0] = 1;
            s.mouse_source = 1;
            s.mouse_sensitivity = 0.06f;
            s.mouse_invert_x = 0;
            s.mouse_invert_y = 1;
            s.mouse_binds[0] = 0;
            s.mouse_binds[1] = 2;
            s.mouse_binds[2] = -1;
        } else {
            // The lower limit is above zero, so a clamped value is not mistaken for an unset one
            // in the next run.
            s.mouse_sensitivity = clampf(s.mouse_sensitivity, 0.01f, 0.5f);
        }
    }
    if (m->mouse_device_offered) s.mouse_source = flag(s.mouse_source);
    if (m->gyro_offered)
        s.gyro_sensitivity = s.gyro_sensitivity <= 0.0f ? 1.0f : clampf(s.gyro_sensitivity, 0.25f, 4.0f);
    if (m->profile->ws_cells) s.ws_cells = s.ws_cells == 0 ? 8 : clamp(s.ws_cells, 1, 16);
}

// The host's path when it is locked or opens for reading; else a
// remembered one; loaded (and judged) through the media operation.
void choose_media(LauncherModel* m, const DeduzoLauncherCGameInfo* g, const char* media_path)
{
    char path[1024];
    snprintf(path, sizeof path, "%s", media_path ? media_path : "");
    const bool locked = g && g->media_locked;
    // A locked path is taken without a test, so one that does not open still reaches
    // launcher_model_set_rom instead of being replaced by a remembered file.
    const bool take = (locked && path[0]) || lm_path_opens(path);
    if (!take && !locked) lm_find_remembered_media(m, path, sizeof path);
    // Runs while m->media_locked is still 0 from the memset, because the flag is copied below;
    // moving that copy up would let this call see it.
    launcher_model_set_rom(m, path);
    if (g) {
        m->media_locked = flag(g->media_locked);
        m->artwork_dir = g->artwork_dir;
        m->quick_controls = flag(g->quick_controls);
    }
}

void inspect_memcards(LauncherModel* m)
{
    for (int slot = 0; slot < 2; ++slot) launcher_model_inspect_memcard(m, slot);
}

// Whether the first-run wizard opens, and on which step.
void open_setup(LauncherModel* m, const DeduzoLauncherCGameInfo* g)
{
    // Opens for missing media, for a required BIOS that is neither usable nor waiting to be
    // prepared, or at the host's request. The BIOS flags have to be current, hence the refresh
    // before this call in launcher_model_init_in.
    if (m->setup_offered &&
        (!lm_media_sized(m) || (m->bios_required && !m->bios_usable && !m->bios_needs_prepare) ||
         (g && g->setup_needed)))
        m->setup_wizard_open = 1;
    if (!m->toolchain_offered) {
        m->toolchain_ready = 1;
        m->setup_step = 1;
        return;
    }
    if (m->toolchain_is_ready && m->toolchain_is_ready()) {
        m->toolchain_ready = 1;
        char current[64] = {}, latest[64] = {};
        if (m->toolchain_update_available &&
            m->toolchain_update_available(current, sizeof current, latest, sizeof latest)) {
            m->toolchain_update_offered = 1;
            if (current[0]) put(m->toolchain_version, current);
            if (latest[0]) put(m->toolchain_latest, latest);
        }
    }
    // Step 0 is the toolchain step. A closed wizard rests at 1, a missing toolchain starts at 0,
    // and with an update on offer the skip flag itself is the step: 0 if not skipped, 1 if
    // skipped.
    if (!m->setup_wizard_open)
        m->setup_step = 1;
    else if (!m->toolchain_ready)
        m->setup_step = 0;
    else
        m->setup_step = m->toolchain_update_offered ? m->toolchain_update_skipped : 1;
    if (!m->toolchain_ready) {
        const char* note = g && g->toolchain_note ? g->toolchain_note() : nullptr;
        if (note && *note) snprintf(m->job_status, sizeof m->job_status, "%.255s", note);
        m->setup_step = m->setup_wizard_open ? 0 : 1;
    }
}

// Has to run after launcher_model_init_in has set view to 0, because autostart switches it to 3,
// and after choose_profile, whose lobby_multitap a joined lobby overrides.
void start_netplay(LauncherModel* m, const DeduzoLauncherCGameInfo* g)
{
    const DeduzoLauncherCNetplayCallbacks* np = m->netplay;
    if (g && g->netplay_autostart && m->netplay_enabled && np) {
        if (!m->netplay_view_active) {
            m->netplay_view_active = 1;
            if (m->netplay_view_notify) m->netplay_view_notify(1, 3);
        }
        m->view = 3;
        m->netplay_autostart = 1;
    }
    // The host may already be in a lobby when the launcher opens; its values then replace the
    // starting ones. This does not depend on autostart.
    if (np && np->in_lobby && np->in_lobby(np->context)) {
        put(m->lan_room_address, g ? g->lan_room_address : nullptr);
        m->lan_room = m->lan_room_address[0] ? 1 : 0;
        if (np->multitap) m->lobby_multitap = np->multitap(np->context) ? 1 : 0;
        if (np->input_delay) {
            const int delay = np->input_delay(np->context);
            // A delay below 2 becomes 6 and not 2: 1 gives 6, 3 stays 3.
            m->lobby_input_delay = delay < 2 ? 6 : delay;
        }
    } else {
        m->lan_room = 0;
        m->lan_room_address[0] = 0;
    }
}

void prefill_binding_labels(LauncherModel* m)
{
    const LauncherSystemProfile* p = m->profile;
    if (p && p->pad_button_count < 1) return;
    // At most 24, the number of button rows in key_labels. The default names cover the first
    // twelve, so a profile with 16 buttons gets twelve names and four "(unbound)", for the first
    // player only.
    const int w = p ? (p->pad_button_count > 24 ? 24 : p->pad_button_count) : 12;
    for (int i = 0; i < w; ++i) put(m->key_labels[0][i], i < 12 ? kPsxDefaultKeyLabels[i] : "(unbound)");
    for (auto& label : m->hotkey_labels) label[0] = 0;
}

} // namespace

void launcher_model_init(LauncherModel* model, const DeduzoLauncherCSettings* settings,
                         const DeduzoLauncherCGameInfo* game_info, const char* media_path)
{
    // The string behind c_str() lives until the call returns, and the model copies the folder into
    // exe_dir, so no pointer to it is kept.
    launcher_model_init_in(model, settings, game_info, media_path, psx_exe_dir().c_str());
}

// The steps depend on their order: offers come first because the settings are judged by them, the
// profile before the steps that dereference it, the program's folder before the search for
// remembered media, and the BIOS status before the decision about the wizard.
void launcher_model_init_in(LauncherModel* model, const DeduzoLauncherCSettings* settings,
                            const DeduzoLauncherCGameInfo* game_info, const char* media_path, const char* exe_dir)
{
    if (!model) return;
    // Later steps count on these zeros, because a feature that is not offered is often simply not
    // written. The model has to stay plain data; a member with a constructor would be overwritten
    // here.
    memset(model, 0, sizeof *model);
    warn_once_about_locale();
    if (game_info) {
        copy_game_info(model, *game_info);
    } else {
        model->title = "Unknown Game";
        model->subtitle = "";
        model->media_word = "ROM";
        model->media_sidecar_name = "rom.cfg";
        model->player_count = 2;
        // The 0 left by the memset would mean the first entry, so none has to be written
        // explicitly.
        model->assist_pad_default = -1;
    }
    if (settings) model->settings = *settings;
    normalise_settings(model, game_info);
    choose_profile(model, game_info);
    normalise_pad_modes(model);
    normalise_video(model);
    normalise_input(model);
    put(model->exe_dir, exe_dir);
    choose_media(model, game_info, media_path);
    for (int port = 0; port < launcher_model_pak_ports(model); ++port) lm_inspect_tpak(model, port);
    inspect_memcards(model);

    model->view = 0;
    model->launch_action = 0;
    model->config_player = 0;
    model->setup_step = 1;
    model->toolchain_download = 1;
    model->job_spinner = 0.0f;
    model->job_progress = -1.0f;
    // Drops callbacks that came with the set-up group, so that a non-null toolchain pointer
    // implies the toolchain was offered.
    if (!(game_info && game_info->toolchain_offered)) {
        model->toolchain_offered = 0;
        model->toolchain_is_ready = nullptr;
        model->ensure_toolchain = nullptr;
        model->toolchain_update_available = nullptr;
    }
    launcher_model_refresh_bios_status(model);
    start_netplay(model, game_info);
    open_setup(model, game_info);
    prefill_binding_labels(model);
}

// The block goes back whole, so the host also receives values changed only by the normalising at
// the start. Null settings skip just this copy, and lm_persist_cart_rom is still called.
void launcher_model_commit(const LauncherModel* model, DeduzoLauncherCSettings* settings)
{
    if (model && settings) *settings = model->settings;
    lm_persist_cart_rom(model);
}
