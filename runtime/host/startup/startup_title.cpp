// The session's values from the title configuration (game.toml), the
// player's settings (settings.toml beside the program) and the environment,
// in that order of precedence; the command line and the launcher come
// after. Several legacy settings are owned by mods on this console and are
// forced off here with a message.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "config/psx_switches.h"
#include "core/psx_idle_skip.h"
#include "core/scheduler.h"
#include "devices/gte/gte_projection_scale.h"
#include "devices/pads/pad_port.h"
#include "devices/sio/sio.h"
#include "host/startup/bios_resolution.h"
#include "host/present/host_gl_post.h"
#include "host/startup/disc_resolution.h"
#include "host/frame/frame_pacing.h"
#include "host/input/jogcon_ffb.h"
#include "host/launcher/launcher_bridge.h"
#include "host/launcher/launcher_warning.h"
#include "host/startup/startup_state.h"
#include "host/video/video_state.h"
#include "interp/precise_slice.h"
#include "psx_memory.h"

namespace fs = std::filesystem;

// Fills the session and the process-wide video, input, timing and BIOS settings by letting later
// writes replace earlier ones. startup_apply_title copies the parsed title into the session and
// g_video and hands other values straight to the modules that use them. startup_apply_settings
// then overwrites only what a has_ flag marks as present in the player's file, so an absent key
// leaves the title's value standing. Calling the two in the other order would lose the player's
// choices. Environment switches are read beside the value they override, some of them already in
// the title step.
double g_fov_scale = 1.0;

namespace {

// The little-endian value of `bytes` guest RAM bytes, each address wrapped
// within RAM; the cycle-scale gates read through it.
uint32_t gcs_gate_read_ram(uint32_t address, uint32_t bytes)
{
    // Without RAM, or for a width of zero, the value is 0, so a gate compares against 0 instead of
    // reading through a null pointer. Widths above 4 are cut to 4, which also keeps the shift
    // below 32. Bytes 0x34, 0x12 read with a width of 2 give 0x1234.
    const uint8_t* ram = memory_get_ram_ptr();
    const uint32_t size = memory_get_ram_bytes();
    if (!ram || !size || !bytes) return 0;
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes && i < 4; ++i) v |= uint32_t(ram[(address + i) % size]) << (8 * i);
    return v;
}

void apply_idle_skip(const KelvaniteV4::RuntimeConfig& rc)
{
    // Presence and value are separate questions: a switch that is set to 0 still overrides the
    // title and turns the feature off, while an unset switch leaves the title's choice.
    const bool env = psx_switch_present(PSX_SW_IDLE_SKIP);
    const bool on = env ? psx_switch(PSX_SW_IDLE_SKIP) != 0 : rc.idle_skip;
    std::printf("kelvanite: idle_skip %s%s\n", on ? "enabled" : "disabled", env ? " (environment override)" : "");
    g_idle_skip_enabled = on ? 1 : 0;
    // The writer and the store tracker are installed whether or not skipping is on.
    psx_idle_skip_set_host_writer(psx_host_write_word);
    psx_idle_skip_set_store_tracker(&g_psx_track_last_store, &g_guest_last_store_addr, &g_guest_last_store_val);
    const bool ext_env = psx_switch_present(PSX_SW_IDLE_SKIP_EXT);
    const bool ext = ext_env ? psx_switch(PSX_SW_IDLE_SKIP_EXT) != 0 : rc.idle_skip_store_counters;
    psx_idle_skip_set_store_counter_sites(rc.idle_skip_store_counter_sites.data(),
                                          int(rc.idle_skip_store_counter_sites.size()));
    if (on && ext)
        std::printf("kelvanite: idle_skip store-counter loops on%s, %zu audited site(s)%s\n",
                    ext_env ? " (environment override)" : "", rc.idle_skip_store_counter_sites.size(),
                    rc.idle_skip_store_counter_sites.empty() ? " -- none listed, so nothing is skipped" : "");
}

void apply_cycle_scale(const KelvaniteV4::RuntimeConfig& rc)
{
    psx_guest_cycle_scale_set_gated(rc.guest_cycle_scale_gated ? 1 : 0);
    // The gate list is appended to below, so it is emptied first; otherwise a second call would
    // stack the new title's gates on the old ones.
    psx_guest_cycle_scale_ram_gate_clear();
    psx_guest_cycle_scale_set_ram_reader(gcs_gate_read_ram);
    for (const auto& g : rc.guest_cycle_scale_gates) psx_guest_cycle_scale_ram_gate_add(g.addr, g.size, g.mask, g.value);
    uint32_t scale = rc.guest_cycle_scale;
    // strtol gives 0 for text without a leading number, so such text, like 0 or a negative number,
    // fails the test and the title's scale stays. Text after the digits is not checked: "4x"
    // counts as 4.
    if (const char* v = psx_switch_text(PSX_SW_GUEST_CYCLE_SCALE)) {
        const long n = std::strtol(v, nullptr, 10);
        if (n >= 1) scale = uint32_t(n);
    }
    psx_guest_cycle_scale_set(scale);
    // The scale is read back so that the message and its test use the value the timing module
    // reports, not the one requested.
    scale = psx_guest_cycle_scale_config();
    if (scale != 1)
        std::fprintf(stderr,
                     "[timing] guest_cycle_scale %u%s%s (instructions charge 1/%u of their guest cycles; "
                     "VBlank/timers/CD/SPU/DMA unchanged)\n",
                     scale, rc.guest_cycle_scale_gates.empty() ? "" : ", RAM gate",
                     rc.guest_cycle_scale_gated ? ", mod gate" : "", scale);
}

// Limits a dead zone to 0..32767, the positive range of a signed 16-bit axis: 40000 becomes 32767.
// Negative means "unset" elsewhere, so callers must replace that marker before calling, or it
// would turn into a dead zone of 0.
int32_t clamp_deadzone(int32_t v) { return v < 0 ? 0 : v > 32767 ? 32767 : v; }

} // namespace

// Expects s.title to be parsed already; config_path serves the projection scale loader and the
// closing message. Many fields are assigned without a test, so a later call would overwrite player
// settings applied in between.
void startup_apply_title(StartupSession& s, const fs::path& config_path)
{
    const KelvaniteV4::GameConfig& t = s.title;
    const KelvaniteV4::RuntimeConfig& rc = t.runtime;
    s.title_name = t.name;
    s.serial = t.id;
    s.region = t.region;
    s.expected_crc = t.disc_crc;
    s.has_expected_crc = t.has_disc_crc;
    s.audio_buffer_ms = rc.audio_buffer_ms;
    s.multitap = rc.has_multitap ? rc.multitap : true;
    s.roster = t.discs;
    disc_serials_configure(t.discs, t.disc_serials);
    // The first disc of the roster is the default until the settings choose another; an empty
    // roster leaves default_disc as it was.
    if (!s.roster.empty()) s.default_disc = s.roster.front();
    if (rc.has_memcard_dir) s.memcard_dir = rc.memcard_dir;
    if (rc.has_window_title) s.window_title = rc.window_title;
    s.language = rc.language;
    // Presence of a key triggers the notice, not its value, so even a key set to false is
    // reported. With both present the text reads "offer_turbo_loads / turbo_loads".
    if (rc.has_turbo_loads || rc.has_offer_turbo_loads) {
        std::string keys = rc.has_offer_turbo_loads ? "offer_turbo_loads" : "";
        if (rc.has_turbo_loads) keys += keys.empty() ? "turbo_loads" : " / turbo_loads";
        std::printf("kelvanite: game.toml [runtime] %s%s%s is DEPRECATED and ignored; load acceleration is off "
                    "unless the player enables the \"Fast Loading (host pacing)\" mod. Remove the key from "
                    "game.toml.\n",
                    keys.c_str(), "", "");
    }
    apply_idle_skip(rc);
    psx_precise_slice_init_from_env();

    // video
    g_video.depth24_trailing_margin = rc.depth24_trailing_margin;
    g_video.scale = rc.supersampling;
    g_video.aa = rc.antialiasing ? 1 : 0;
    g_video.post_aa = rc.antialiasing_mode;
    g_video.bloom = rc.bloom;
    host_gl_post_preset_path(rc.post_shader, g_video.post_shader, sizeof g_video.post_shader);
    g_video.fmv_filter = rc.fmv_filter;
    g_video.scanlines = rc.scanlines ? 1 : 0;
    g_video.scanline_strength = float(rc.scanline_strength);
    g_video_renderer = rc.renderer;
    g_video.aspect_num = rc.aspect_ratio_width;
    g_video.aspect_den = rc.aspect_ratio_height;
    g_video.render_thread = rc.render_thread ? 1 : 0;
    g_video.present_thread = rc.present_thread ? 1 : 0;
    g_video.frame_generation = rc.frame_generation ? 1 : 0;
    g_video.frame_generation_method = rc.frame_generation_method;
    g_video.low_latency_input = rc.low_latency_input ? 1 : 0;
    s.offers_vulkan = rc.offer_vulkan;
    g_fov_scale = psx_projection_scale_load_config(config_path);
    apply_cycle_scale(rc);

    // look, audio and controllers: the title's look, which the mods'
    // requests are laid over at every session start
    s.spu_hq = rc.spu_hq;
    // This snapshot must follow the g_video assignments above and spu_hq, because it copies their
    // current values. The screen and texture filter are not set in this function and are taken as
    // they stand. Scanline strength is stored as a rounded percentage: 0.25 becomes 25.
    g_video.title_look = HostLook{g_video.screen,    g_video.scanlines,  int32_t(std::lround(g_video.scanline_strength * 100)),
                            g_video.aa,        g_video.texfilter,  g_video.fmv_filter,
                            s.spu_hq ? 1 : 0};
    // One flag covers both modes, so the two ports are replaced together, whereas the devices
    // below have a flag each.
    if (rc.has_pad_modes) {
        s.port_mode[0] = rc.p1_mode;
        s.port_mode[1] = rc.p2_mode;
    }
    if (rc.has_p1_device) s.port_device[0] = rc.p1_device;
    if (rc.has_p2_device) s.port_device[1] = rc.p2_device;
    // A title dead zone becomes the shared value and both per-port values. Without one, the shared
    // value stays negative, which startup_apply_settings later resolves to 3277.
    if (rc.has_deadzone) {
        s.deadzone = rc.deadzone;
        s.port_deadzone[0] = s.port_deadzone[1] = rc.deadzone;
    }
    // The title counts ports from 1 and the SIO call from 0: 2 is passed as 1, and every other
    // value selects the first port.
    if (rc.has_multitap_port) sio_set_multitap_port(rc.multitap_port == 2 ? 1 : 0);
    s.multitap_analog = rc.has_multitap_analog ? rc.multitap_analog : true;
    s.legacy_cfg = rc.legacy_pad_config;

    // boot
    s.entry_pc = t.entry_pc;
    s.fast_boot = rc.fast_boot;
    s.bios_hle = rc.bios_hle;
    s.keep_intro = rc.bios_hle_keep_intro;
    s.openbios_allowed = rc.openbios;
    bios_resolution_set_openbios_allowed(rc.openbios);
    psx_hle_scheduler_set_default(rc.hle_scheduler ? 1 : 0);
    if (!t.name.empty()) bios_resolution_set_game_name(t.name);
    std::printf("kelvanite: loaded game config %s (%s, %s)\n", config_path.string().c_str(), t.name.c_str(),
                t.id.c_str());
}

// Needs exe_dir, settings_path and the command-line options filled in beforehand: the paths below
// are built from the first, and the options decide whether a saved BIOS or disc path may be used.
// The final range checks also cover values left by the title, so this step matters even when the
// player has saved nothing.
void startup_apply_settings(StartupSession& s)
{
    KelvaniteV4::UserSettings u = KelvaniteV4::load_user_settings(s.settings_path);
    if (u.parse_failed) {
        // every setting of a broken file is ignored; the file is kept aside,
        // beside any earlier broken one
        fs::path bad;
        std::string why;
        const bool moved = KelvaniteV4::set_aside_broken_settings(s.settings_path, bad, why);
        std::string text = "settings.toml has a TOML syntax error, so ALL settings in it were ignored this run "
                           "(renderer, BIOS/disc paths, everything).\n\n";
        text += moved ? "The broken file was preserved as:\n" + bad.string()
                      : "The broken file was left at:\n" + s.settings_path.string() + "\n(it could not be moved: " +
                            why + ")";
        text += "\n\nFix the syntax error and restore the file, or set your options again from the launcher (a "
                "fresh settings.toml will be written).";
        launcher_warning("Settings file ignored", text.c_str());
        // A default-constructed object drops whatever was read before the error, so the rest of
        // the function runs on defaults and not on half a file.
        u = KelvaniteV4::UserSettings();
    }
    s.settings = u;
    if (u.has_renderer) {
        g_video_renderer = u.renderer;
        // Renderer 2 is Vulkan and 1 is OpenGL. Only the value in g_video_renderer is replaced;
        // s.settings keeps the player's original request.
        if (u.renderer == 2 && !s.offers_vulkan) {
            g_video_renderer = 1;
            std::printf("kelvanite: settings requested Vulkan, but this game does not offer Vulkan in the launcher; "
                        "using OpenGL.\n");
        }
    }
    if (u.has_skip_launcher) s.skip_launcher = u.skip_launcher;
    if (u.has_fov_scale) {
        // The finite test rejects NaN and infinity. A rejected value leaves the title's scale in
        // force.
        if (std::isfinite(u.fov_scale) && u.fov_scale > 0 && u.fov_scale <= 8)
            g_fov_scale = u.fov_scale;
        else
            std::fprintf(stderr, "kelvanite: settings.toml [video] fov_scale %g ignored (must be > 0 and <= 8)\n",
                         u.fov_scale);
    }
    if (const char* v = psx_switch_text(PSX_SW_GTE_FOV_SCALE)) {
        char* end = nullptr;
        const double d = std::strtod(v, &end);
        while (end && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')) ++end;
        // The whole text must be a number: end == v means nothing was parsed, and anything but
        // blanks after the number is refused. "1.5 " is accepted, "1.5x" is not, and a refused
        // text keeps the scale chosen so far.
        if (end != v && end && !*end && std::isfinite(d) && d > 0 && d <= 8)
            g_fov_scale = d;
        else
            std::fprintf(stderr, "kelvanite: PSX_GTE_FOV_SCALE=\"%s\" ignored (must be a number > 0 and <= 8)\n", v);
    }
    if (u.has_turbo_loads && u.turbo_loads)
        std::printf("kelvanite: settings.toml [video] turbo_loads = true is DEPRECATED and ignored; enable the "
                    "\"Fast Loading (host pacing)\" mod instead. The stale key is dropped on the next settings "
                    "save.\n");
    if (u.has_fast_boot) s.fast_boot = u.fast_boot;
    if (u.has_bios_hle) s.bios_hle = u.bios_hle;
    if (u.has_fullscreen) g_video.fullscreen = u.fullscreen;
    if (u.has_window_width && u.window_width >= 1) g_video.win_w = u.window_width;
    if (u.has_aspect_ratio) {
        g_video.aspect_num = u.aspect_ratio_width;
        g_video.aspect_den = u.aspect_ratio_height;
    }
    // A BIOS path from the command line wins. The path join resolves a relative path against the
    // program's folder, while an absolute one replaces that folder entirely. Setting bios_given
    // makes the saved path count as an explicit choice from here on.
    if (u.has_bios_path && !s.options.bios_given) {
        s.options.bios_path = (s.exe_dir / u.bios_path).string();
        s.options.bios_given = true;
    }
    if (u.has_disc_path && !s.options.disc_path)
        s.default_disc = resolve_persisted_disc_path(u.disc_path, s.exe_dir);
    // Disc numbers matter only with two or more discs and no disc on the command line. disc_index
    // counts from 1, so a saved number is clamped to 1..n: with three discs, 0 becomes 1 and 7
    // becomes 3. This runs after the saved disc path because that path is the fallback handed to
    // the selection.
    if (s.roster.size() >= 2 && !s.options.disc_path) {
        if (u.has_disc_selected) {
            const int n = int(s.roster.size());
            s.disc_index = u.disc_selected < 1 ? 1 : u.disc_selected > n ? n : u.disc_selected;
            s.default_disc =
                normalize_disc_path_for_launch(resolve_selected_disc(s.roster, s.disc_index, s.default_disc));
        } else {
            // With no saved number, the index follows the default disc: roster position 1 gives
            // disc 2. A disc outside the roster gives a negative position and leaves the index
            // alone.
            const int at = roster_index_for_disc(s.roster, s.default_disc);
            if (at >= 0) s.disc_index = at + 1;
        }
    }
    if (u.has_memcard_dir) s.memcard_dir = s.exe_dir / u.memcard_dir;
    if (u.has_card1) s.card1 = (s.exe_dir / u.card1).string();
    if (u.has_card2) s.card2 = (s.exe_dir / u.card2).string();
    if (u.has_enable1) s.enable1 = u.enable1;
    if (u.has_enable2) s.enable2 = u.enable2;
    if (u.has_multitap) s.multitap = u.multitap;
    if (u.has_jogcon_force_feedback) psx_jogcon_ffb_set_player_enabled(u.jogcon_force_feedback ? 1 : 0);
    if (u.has_multitap_analog) {
        s.multitap_analog = u.multitap_analog;
        sio_set_multitap_analog(u.multitap_analog ? 1 : 0);
    }
    if (u.has_language) s.language = u.language;
    // Must come before the dead-zone step at the end, which replaces unset values and clamps the
    // rest.
    launcher_take_players(u, s.port_device, s.port_mode, s.port_deadzone, s.deadzone);
    if (u.has_low_latency_input) g_video.low_latency_input = u.low_latency_input ? 1 : 0;
    if (u.has_render_thread) g_video.render_thread = u.render_thread ? 1 : 0;
    if (u.has_present_thread) g_video.present_thread = u.present_thread ? 1 : 0;
    if (u.has_frame_generation) g_video.frame_generation = u.frame_generation ? 1 : 0;

    // mods own these on this console
    if (u.has_auto_skip_fmv && u.auto_skip_fmv)
        std::printf("kelvanite: Skip FMVs is mod-owned on PSX; ignoring the legacy Settings value\n");
    if ((u.has_frame_interpolation && u.frame_interpolation) ||
        (u.has_frame_interpolation_fps && u.frame_interpolation_fps))
        std::printf("kelvanite: Frame interpolation is mod-owned for this title; ignoring the legacy Settings "
                    "value\n");
    // Cross-multiplying compares the ratios without division: 8:6 gives 24 and 24 and passes, 16:9
    // gives 48 and 36 and is reset. It stands after both sources of the aspect, so a title's ratio
    // is caught as well as a player's.
    if (g_video.aspect_num * 3 != g_video.aspect_den * 4) {
        std::printf("kelvanite: widescreen is mod-owned on PSX; clamping display aspect %d:%d -> 4:3\n",
                    g_video.aspect_num, g_video.aspect_den);
        g_video.aspect_num = 4;
        g_video.aspect_den = 3;
    }
    // Read after the settings so that the environment wins; text that is not a number counts as 0
    // and turns the option off.
    if (const char* v = psx_switch_text(PSX_SW_LOW_LATENCY_INPUT)) g_video.low_latency_input = std::atoi(v) != 0;

    // controller dead zones: unset (negative) means the default
    s.deadzone = s.deadzone < 0 ? 3277 : clamp_deadzone(s.deadzone);
    // The shared value has to be resolved first, since unset ports take it. With a shared 5000,
    // ports of -1 and 40000 end as 5000 and 32767; an explicit 0 is kept as no dead zone.
    for (int p = 0; p < 2; ++p) s.port_deadzone[p] = s.port_deadzone[p] < 0 ? s.deadzone : clamp_deadzone(s.port_deadzone[p]);
}
