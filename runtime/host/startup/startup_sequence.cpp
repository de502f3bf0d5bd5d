// The process entry of the game host: one pass that brings the system up
// (command line, title configuration, user settings, launcher hand-off,
// disc and BIOS, devices, front end), enters the guest through the
// scheduler and, when the guest returns, shuts down. There is one guest
// session per process; the program's main and the tests share this call.
#include "host/startup/startup.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "config/game_options.h"
#include "config/host_paths.h"
#include "config/game_options_config.h"
#include "config/psx_switches.h"
#include "devices/pgxp/pgxp.h"
#include "core/bios_hle.h"
#include "core/bios_hle_plan.h"
#include "core/dirty_ram.h"
#include "core/dma.h"
#include "core/interrupts.h"
#include "core/scheduler.h"
#include "core/timers.h"
#include "devices/cdrom/cdrom.h"
#include "devices/disc/disc_identify.h"
#include "devices/cards/memcard_files.h"
#include "devices/mdec/mdec.h"
#include "devices/pads/pad_port.h"
#include "devices/sio/sio.h"
#include "devices/spu/spu.h"
#include "devices/spu/spu_shadow.h"
#include "diagnostics/debug_server.h"
#include "diagnostics/diag_hooks.h"
#include "diagnostics/sio_diag_row.h"
#include "gpu/gpu_core.h"
#include "host/startup/bios_resolution.h"
#include "host/startup/disc_resolution.h"
#include "host/drive/disc_tray.h"
#include "host/menu/fallback_menu.h"
#include "host/drive/host_drive_row.h"
#include "host/video/host_look.h"
#include "host/menu/host_menu_wiring.h"
#include "host/frame/frame_pacing.h"
#include "host/frame/host_pause.h"
#include "host/input/host_players.h"
#include "host/startup/host_codegen_row.h"
#include "host/startup/host_relaunch.h"
#include "host/startup/mod_plugin_audit.h"
#include "host/state_glue/host_state_wiring.h"
#include "host/probes/host_vr_wiring.h"
#include "host/video/host_render_pass_wiring.h"
#include "host/video/host_ws_wiring.h"
#include "host/launcher/launcher_bridge.h"
#include "host/launcher/launcher_warning.h"
#include "host/startup/overlay_setup.h"
#include "host/menu/menu_host.h"
#include "host/menu/menu_host_exit.h"
#include "host/state_glue/netplay_glue.h"
#include "host/startup/psx_runtime.h"
#include "host/startup/regional_front_end.h"
#include "host/startup/runtime_paths.h"
#include "host/startup/session_flags.h"
#include "host/startup/startup_state.h"
#include "host/present/sw_present.h"
#include "host/startup/title_disc.h"
#include "host/frame/vblank_frame.h"
#include "host/video/video_live.h"
#include "host/present/host_gl_post.h"
#include "host/video/video_state.h"
#include "host/xlate/text_xlate.h"
#include "psx_dispatch.h"
#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"

namespace fs = std::filesystem;

#ifndef KELVANITE_VERSION
// Used when the build defines no version of its own; the text appears in the reply to a version
// question at the top of run.
#define KELVANITE_VERSION "0.0"
#endif

extern "C" {
// Both are set early in run, before the regional front end starts. The window code takes
// g_main_argv[0] from here for the icon and the input configuration, so they must be in place
// before the front end comes up.
int g_main_argc;
char** g_main_argv;
}

namespace {

// The one session record, which the steps below fill in turn. Other code reaches it through
// startup_session(), so a field changed by a late step is seen there at once.
StartupSession s_session;
// Static because the bus and the interrupt controller are given the addresses of its SR and Cause
// registers, and the debug server the address of the whole state. It has to outlive them and must
// not move.
CPUState s_cpu;
// Counts passes through the boot step. It is 1 on the first pass, which is what lets the exit
// handlers and the heartbeat be set up once.
int s_emu_session;
// Empty when the run has no title configuration. g_active_config_path points into this string's
// buffer, so the string must not be reassigned once run has set that pointer.
std::string s_config_path;

// Step 7: the title configuration in use, or empty.
std::string locate_game_toml(const StartupSession& s, const char* argv0, int* exit_code)
{
    *exit_code = 0;
    // A configuration named by the player is not dropped when it cannot be found: an absolute path
    // is returned unchecked, and a relative one found nowhere comes back as typed. The result is
    // then not empty, so run still tries to load it and can report the name instead of starting
    // without a title.
    if (s.options.config_path) {
        const fs::path p = *s.options.config_path;
        if (p.is_absolute()) return p.string();
        const fs::path r = resolve_existing_runtime_path(p.string().c_str(), argv0);
        return r.empty() ? p.string() : r.string();
    }
    // With regional profiles present, the one accepted place is the folder of the regional program
    // itself. There is no search upward, so a game.toml of some other build in a parent folder is
    // not picked up by mistake.
    if (!KelvaniteV4::regional::profiles.empty()) {
        const fs::path p = KelvaniteV4::regional::self.parent_path() / "game.toml";
        std::error_code ec;
        // The error-code form does not throw: a query that fails counts as a missing file and ends
        // in the same message and exit code 1.
        if (!fs::is_regular_file(p, ec)) {
            std::fprintf(stderr, "Missing regional backend game.toml\n");
            *exit_code = 1;
            return {};
        }
        return p.string();
    }
    // Empty when no game.toml exists beside the program or above it. That is not an error here;
    // run then goes on without a title.
    return resolve_existing_runtime_path("game.toml", argv0).string();
}

// Step 10: "--memcard-dir" anchored at the program folder and created.
int apply_memcard_dir_option(StartupSession& s, const char* argv0)
{
    // run calls this twice, before the launcher and again after the mod plan. The launcher may
    // have put another folder into s.memcard_dir in between, and the second call gives the command
    // line the last word.
    if (!s.options.memcard_dir) return 0;
    const fs::path dir = anchor_on_exe_dir(argv0, *s.options.memcard_dir).lexically_normal();
    std::error_code ec;
    fs::create_directories(dir, ec);
    // An error alone is not fatal: the run ends only if no directory is there afterwards either.
    if (ec && !fs::is_directory(dir)) {
        std::fprintf(stderr, "kelvanite: cannot create --memcard-dir %s: %s\n", dir.string().c_str(),
                     ec.message().c_str());
        return 1;
    }
    s.memcard_dir = dir;
    // Card files named by the title, the settings or the launcher give way to the folder from the
    // command line, so both names are emptied whenever the folder is applied.
    s.card1.clear();
    s.card2.clear();
    return 0;
}

// Step 11: persistence of the title's game options beside the cards.
void arm_game_options(const StartupSession& s)
{
    // The file is looked for beside game.toml, not beside the program. run calls this only with a
    // title loaded, so s_config_path is not empty here.
    const fs::path file = fs::path(s_config_path).parent_path() / "game_options.toml";
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    try {
        const std::vector<KelvaniteV4::GameOption> opts = KelvaniteV4::load_game_options(file);
        if (opts.empty()) return;
        const std::string value_file =
            (s.memcard_dir / KelvaniteV4::game_options_value_file_name(s.serial)).string();
        // The options are split into parallel arrays, one entry per option at the same index in
        // each, because game_options_configure takes plain pointers and one count.
        std::vector<uint32_t> addrs;
        std::vector<uint8_t> sizes;
        std::vector<const char*> names;
        std::vector<int32_t> mins, maxs;
        for (const KelvaniteV4::GameOption& o : opts) {
            addrs.push_back(o.addr);
            sizes.push_back(uint8_t(o.size));
            // These pointers borrow the text of the names in opts, which lives until the end of
            // the try block; opts must not be changed between here and the call below.
            names.push_back(o.name.c_str());
            // An option without a range gets the widest one, INT32_MIN to INT32_MAX, so the arrays
            // need no extra flag for it.
            mins.push_back(o.has_range ? int32_t(o.min) : INT32_MIN);
            maxs.push_back(o.has_range ? int32_t(o.max) : INT32_MAX);
        }
        game_options_configure(value_file.c_str(), addrs.data(), sizes.data(), names.data(), mins.data(),
                               maxs.data(), int(opts.size()));
        std::printf("kelvanite: game options persistence armed (%d field(s)) -> %s\n", int(opts.size()),
                    value_file.c_str());
    } catch (const std::exception& e) {
        // A file that cannot be read costs the player the persistence of these options, not the
        // run.
        std::fprintf(stderr, "kelvanite: game_options.toml ignored: %s\n", e.what());
    }
}

// Step 14: "--launcher-disc-check": the verdict on the disc, then the end.
int launcher_disc_check(const StartupSession& s)
{
    // The disc from the command line comes before the title's default one, and it is normalised
    // the way the launch does it, so that the check looks at the same file as a real start would.
    std::string disc = s.options.disc_path ? normalize_disc_path_for_launch(*s.options.disc_path).string()
                                           : s.default_disc.string();
    DeduzoLauncherCDiscVerify v{};
    const int ran = ae_disc_verify(disc.c_str(), &v);
    std::printf("launcher-disc-check expected=%s serial=%s verdict=%d iso=%d handoff=%d crc_required=%d config=%s\n",
                s.serial.c_str(), v.serial, int(v.verdict), int(v.iso_ok), int(v.hand_off),
                s.has_expected_crc ? 1 : 0, s_config_path.c_str());
    // The exit code is 0 only when the check ran, the verdict is 1, the image passed as ISO and no
    // hand-off is asked for. A verdict of 1 with hand_off set, for example, still gives 1.
    return ran && v.verdict == 1 && v.iso_ok && !v.hand_off ? 0 : 1;
}

// Step 15: game mode decides fullscreen and may skip the launcher.
void detect_game_mode(StartupSession& s)
{
    PsxGameModeEnv env{psx_switch_text(PSX_SW_GAME_MODE), psx_switch_text(PSX_SW_XDG_CURRENT_DESKTOP),
                       psx_switch_text(PSX_SW_GAMESCOPE_WAYLAND_DISPLAY), psx_switch_text(PSX_SW_STEAM_GAMEPAD_UI),
                       s.options.game_mode};
    const char* mode = nullptr;
    // Unattended runs leave here with their options untouched, so a headless run started inside
    // game mode is neither made fullscreen nor has its launcher setting changed.
    if (!psx_game_mode_detect(&env, &mode) || g_headless || g_hidden_window) return;
    std::error_code ec;
    // A disc given on the command line counts without a look at the file, whereas the default disc
    // has to exist. Otherwise the player would skip the launcher with nothing to boot.
    const bool disc_set_up = s.options.disc_path || (!s.default_disc.empty() && fs::exists(s.default_disc, ec));
    // An explicit request for the launcher wins over game mode. Without one, a default disc that
    // exists sets no_launcher here, the next test turns fullscreen on, and run_launcher returns -1
    // without opening a window unless the set-up host forces it.
    if (disc_set_up && !s.options.force_launcher) s.options.no_launcher = true;
    const char* reason = "launcher first (no disc set up yet)";
    if (s.options.no_launcher) {
        g_video.fullscreen = 1;
        reason = "no launcher";
    }
    std::printf("kelvanite: game mode (%s): fullscreen, %s\n", mode ? mode : "", reason);
}

// Step 16: the launcher window; -1 to go on, else the exit code.
int run_launcher(StartupSession& s, const char* argv0)
{
    // the set-up host opens its launcher on the wizard: generating and
    // rebuilding the game is all it can do
    const bool setup_host = !g_headless && !g_hidden_window && host_codegen_setup_host();
    // A forced launcher opens even when the environment, the command line or the session says to
    // skip it; those three are consulted only when nothing forces it.
    const bool forced = s.options.force_launcher || setup_host;
    const bool wanted = forced || (!psx_switch_present(PSX_SW_NO_LAUNCHER) && !s.options.no_launcher && !s.skip_launcher);
    if (!wanted) return -1;
    LauncherTitle title;
    title.name = s.title_name;
    title.offers_vulkan = s.offers_vulkan;
    title.game_toml_path = s_config_path;
    // Roster and serial list are matched by position. The list may be shorter than the roster, and
    // a disc beyond its end keeps the default serial.
    for (size_t i = 0; i < s.roster.size(); ++i) {
        LauncherDisc d;
        d.path = s.roster[i].string();
        if (s.has_title && i < s.title.disc_serials.size()) d.serial = s.title.disc_serials[i];
        title.discs.push_back(d);
    }
    LauncherSession ls;
    ls.renderer = g_video_renderer;
    // A BIOS path is passed on only if somebody gave one, so the launcher does not show an ungiven
    // path as a choice of the player.
    ls.bios_path = s.options.bios_given ? s.options.bios_path : std::string();
    ls.disc_path = s.default_disc.string();
    ls.memcard_dir = s.memcard_dir.string();
    // the cards in force, so the saves page shows them and they are kept
    if (!s.card1.empty()) ls.card1 = s.card1;
    // Card names and the shader are optional values: left unset when the session has none, so that
    // after the launcher returns "nothing set" can be told from a name and leaves the session's
    // own value alone.
    if (!s.card2.empty()) ls.card2 = s.card2;
    ls.enable1 = s.enable1;
    ls.enable2 = s.enable2;
    if (g_video.post_shader[0]) ls.post_shader = g_video.post_shader;
    ls.language = s.language;
    for (int p = 0; p < 2; ++p) {
        ls.port_device[p] = s.port_device[p];
        ls.port_mode[p] = s.port_mode[p];
        ls.port_deadzone[p] = s.port_deadzone[p];
    }
    // These globals carry the expected serial and checksum to the launcher's side and must be set
    // before launcher_bridge_run.
    g_lnch_argv0 = argv0;
    g_lnch_expected_serial = s.serial;
    g_lnch_expected_crc = s.expected_crc;
    g_lnch_has_crc = s.has_expected_crc;
    // The bridge edits ls in place and returns how the launcher ended. Only case 0 copies the
    // edits back into the session; -1 from this function means the boot goes on, and other results
    // become the exit code of the process.
    const int result = launcher_bridge_run(title, ls);
    switch (result) {
    case 4:
        return KelvaniteV4::regional::handoff();
    case 3:
        std::printf("kelvanite: relaunch after generate/rebuild\n");
        std::fflush(stdout);
        // The disc chosen in the launcher goes first, else the default one. The temporary string
        // behind c_str() lives until the call has returned, so the pointer is good for the whole
        // call.
        return host_codegen_relaunch(ls.disc_path.empty() ? s.default_disc.string().c_str() : ls.disc_path.c_str());
    case 1:
        std::printf("kelvanite: launcher closed; exiting.\n");
        return 0;
    case 0:
        // An empty path in ls means no change, so the BIOS, disc and card folder keep the values
        // they had. The other fields are taken over as they are.
        g_video_renderer = ls.renderer;
        if (!ls.bios_path.empty()) {
            s.options.bios_path = ls.bios_path;
            s.options.bios_given = true;
        }
        // This replaces the default disc only. A disc from the command line is still handed to
        // resolve_disc_for_runtime beside it.
        if (!ls.disc_path.empty()) s.default_disc = ls.disc_path;
        if (!ls.memcard_dir.empty()) s.memcard_dir = ls.memcard_dir;
        // the cards chosen on the saves page are the ones this boot uses,
        // unless the command line named the card folder
        if (ls.card1 && !s.options.memcard_dir) s.card1 = *ls.card1;
        if (ls.card2 && !s.options.memcard_dir) s.card2 = *ls.card2;
        s.enable1 = ls.enable1;
        s.enable2 = ls.enable2;
        if (ls.post_shader)
            host_gl_post_preset_path(*ls.post_shader, g_video.post_shader, sizeof g_video.post_shader);
        s.language = ls.language;
        for (int p = 0; p < 2; ++p) {
            s.port_device[p] = ls.port_device[p];
            s.port_mode[p] = ls.port_mode[p];
            s.port_deadzone[p] = ls.port_deadzone[p];
        }
        return -1;
    default: // could not open: the host's own settings
        return -1;
    }
}

// Step 25: both controller ports from the session's devices.
void connect_ports(const StartupSession& s)
{
    // Both players are settled first because the second loop reads the kind and mode that
    // set_player_device has stored, not what the session asked for.
    for (int p = 0; p < 2; ++p) {
        set_player_device(g_players[p], s.port_device[p], s.port_mode[p]);
        g_players[p].deadzone = s.port_deadzone[p];
    }
    for (uint32_t p = 0; p < 2; ++p) {
        const PlayerInput& pl = g_players[p];
        const bool connected = pl.kind != HOST_DEVICE_NONE;
        sio_set_pad_connected(p, connected ? 1 : 0);
        if (!connected) continue;
        if (pl.kind == HOST_DEVICE_PS_MOUSE) {
            sio_set_pad_type(p, 4, 128, 128, 128, 128);
            // 128 is the middle of the 0 to 255 range of a stick axis, so both sticks start
            // centred.
            sio_set_pad_config_capable(p, 0);
        } else {
            // a DualShock starts digital, as a console pad does, until its
            // program switches it to analog
            sio_set_pad_analog(p, 0, 128, 128, 128, 128);
            // A port the player fixed to digital is reported without configuration support; other
            // pad modes leave the game free to switch the pad.
            sio_set_pad_config_capable(p, pl.mode == HOST_MODE_DIGITAL ? 0 : 1);
        }
    }
}

// The order matters: the serial port's settings and its pads follow sio_init, the choice of the
// SPU shadow comes before spu_init, and the drive is last. mount_disc relies on cdrom_init having
// run, since it asks the drive whether a disc is in it.
void init_devices(StartupSession& s)
{
    dma_init();
    mdec_init();
    timers_init();
    interrupts_init();
    sio_init();
    sio_set_legacy_cfg(s.legacy_cfg ? 1 : 0);
    sio_set_multitap_analog(s.multitap_analog ? 1 : 0);
    psx_event_step_conservative_env_init();
    connect_ports(s);
    if (s.spu_hq) {
        spu_shadow_set_enabled(1);
        std::printf("kelvanite: SPU float-shadow enabled (verified-enhancement)\n");
    }
    spu_init();
    // A session without a disc passes a null pointer, not an empty string, so the two cases stay
    // distinct for the drive.
    cdrom_init(s.disc_path.empty() ? nullptr : s.disc_path.c_str());
}

// Step 26: the mounted disc, the roster, the region and the text guard (or,
// for another title's disc, none of the title's translated code).
void mount_disc(StartupSession& s)
{
    // A path with no disc in the drive means the mount failed. The player is warned and the boot
    // continues with an empty drive.
    if (!s.disc_path.empty() && !cdrom_has_disc()) {
        std::string text = "The disc image was found and verified, but the CD-ROM drive could not mount it, so "
                           "the game would boot with an empty drive.\n\nSelected:\n" +
                           s.disc_path;
        text += "\n\nIf this is a .cue, check that every FILE line it names exists next to it; selecting the "
                ".bin directly also works.";
        launcher_warning("Disc Could Not Be Mounted", text.c_str());
    } else if (s.roster.size() >= 2) {
        std::vector<std::string> paths;
        std::vector<const char*> ptrs;
        for (const fs::path& p : s.roster) paths.push_back(normalize_disc_path_for_launch(p).string());
        // The pointers are taken in a second loop, after paths has reached its full size. Growing
        // the vector moves its strings, which would leave earlier pointers dangling.
        for (const std::string& p : paths) ptrs.push_back(p.c_str());
        // The search result counts from 0 and the drive's disc number from 1: the second disc of
        // the roster is found at 1 and selected as 2. A disc that is not in the roster falls back
        // to s.disc_index.
        const int at = roster_index_for_disc(s.roster, s.disc_path);
        cdrom_disc_roster_set(ptrs.data(), int32_t(ptrs.size()), at >= 0 ? at + 1 : s.disc_index);
    }
    // a change of disc is remembered in the settings
    psx_disc_tray_reset_session();
    // Comes after the roster is set, so that cdrom_disc_selected() gives the number of the disc
    // that was really chosen.
    menu_host_register_disc_hook(cdrom_disc_selected(), s.disc_path.c_str(), s.settings_path.string().c_str());
    // the game menu of a game on several discs
    psx_runtime_menu_init();
    // Stays false without a mounted disc and for a region other than "PAL", so those cases power
    // on in video mode 0.
    bool pal = false;
    if (!s.disc_path.empty() && cdrom_has_disc()) {
        const KelvaniteV4::DiscIdentity id = KelvaniteV4::identify_disc(s.disc_path, s.serial, s.expected_crc,
                                                                        s.has_expected_crc, false, nullptr);
        pal = id.region == "PAL";
        if (!id.serial.empty())
            std::printf("kelvanite: disc region %s (serial %s)\n", id.region.c_str(), id.serial.c_str());
    }
    // The video standard is set before the cadence is synchronised, because the cadence is taken
    // from it.
    gpu_set_power_on_video_mode(pal ? 1 : 0);
    sync_guest_cadence_to_video_standard();
    settle_title_for_disc(s);
}

// Step 32: the CPU at the reset vector and the BIOS shortcuts.
void prepare_cpu(StartupSession& s)
{
    // A second reset: run has already reset this state so that the bus and interrupt controller
    // had valid registers during set-up. Here it is brought to its boot values just before the
    // guest starts.
    CPUState& cpu = s_cpu;
    psx_cpu_state_reset(&cpu);
    psx_icache_reset();
    PsxBiosHlePlanRequest req{};
    req.hle = s.bios_hle;
    // A negative answer means the variable is not set and the session's value stands; 0 or more
    // replaces it. With s.bios_hle on and the variable at 0, req.hle ends as 0. The intro switch
    // below works alike.
    const int env_hle = psx_bios_hle_env_switch("PSX_BIOS_HLE");
    if (env_hle >= 0) req.hle = env_hle;
    req.keep_intro = s.keep_intro;
    const int env_keep = psx_bios_hle_env_switch("PSX_BIOS_HLE_KEEP_INTRO");
    if (env_keep >= 0) req.keep_intro = env_keep;
    req.fast_boot = s.fast_boot;
    // Whether a shortcut is possible depends on the loaded BIOS image: an address of 0 says that
    // the image has no such anchor. The plan then falls back and raises the warnings printed
    // below.
    req.call_tier_available = psx_bios_image.deliver_event_ret != 0;
    req.skip_anchor_available = psx_bios_image.shell_entry_phys != 0;
    // Skipping the boot animation makes sense only with a known game entry point, so a session
    // without entry_pc does not ask for it.
    req.skip_wanted = s.entry_pc != 0;
    PsxBiosHlePlan plan{};
    psx_bios_hle_plan(&plan, &req);
    const char* id = psx_bios_image.image_id ? psx_bios_image.image_id : "";
    if (plan.call_tier_warning)
        std::printf("kelvanite: bios_hle kernel-call tier unavailable on %s (no DeliverEvent anchor); kernel calls "
                    "stay LLE\n",
                    id);
    if (plan.boot_skip_warning)
        std::printf("kelvanite: BIOS boot-skip unavailable on %s (no shell entry anchor); playing the real intro\n",
                    id);
    psx_bios_hle_configure(plan.call_hle, plan.boot_skip);
    std::printf("kelvanite: bios_backend=%s  bios_boot=%s  image=%s\n", psx_bios_hle_backend_name(),
                psx_bios_hle_boot_skip_enabled() ? "HLE (shell skipped)" : "LLE (real intro)", id);
    // The MIPS reset vector, in the uncached view of the BIOS ROM.
    cpu.pc = 0xBFC00000u;
    // Bit 22 of SR is BEV: exceptions use the vectors in ROM until the BIOS has put its own
    // handlers into RAM and clears the bit.
    cpu.cop0[PSX_COP0_SR] = 0x00400000u;
}

// An unset or empty switch gives the fallback. Base 0 lets the text choose its notation: "0x100"
// is 256, "100" is 100 and "010" is 8.
uint32_t switch_address(PsxSwitchId id, uint32_t fallback)
{
    const char* v = psx_switch_text(id);
    return v && *v ? uint32_t(std::strtoul(v, nullptr, 0)) : fallback;
}

// Step 36: the parity and device-event traces, when asked for.
void arm_traces()
{
    if (psx_switch(PSX_SW_PARITY_TRACE)) {
        const uint32_t tcb = switch_address(PSX_SW_PARITY_TCB, 0xA000E35Cu);
        const uint32_t trigger = switch_address(PSX_SW_PARITY_TRIGGER, 0x800CD3F8u);
        // The built-in watch list, used as a whole or not at all: a list from the switch replaces
        // it from index 0 and is not added to it. The array size is also the limit tested by the
        // parsing loop.
        uint32_t watch[6] = {0x801FEB78u, 0x8006D9ACu, 0x800CD3F8u, 0x800CD3FCu, 0x800CD404u, 0x800200F4u};
        int count = 6;
        if (const char* list = psx_switch_text(PSX_SW_PARITY_WATCH); list && *list) {
            count = 0;
            // Stops at the end of the text or after six addresses, whichever comes first; further
            // entries are ignored.
            for (const char* p = list; *p && count < 6;) {
                char* end = nullptr;
                const unsigned long v = std::strtoul(p, &end, 0);
                if (end != p) watch[count++] = uint32_t(v);
                // Where no number starts, one character is skipped, so the loop moves on even
                // through odd text. "0x10,zz,0x20" stores 0x10, steps over both letters and the
                // comma, then stores 0x20, and count ends at 2.
                p = end != p ? end : p + 1;
                while (*p == ',') ++p;
            }
        }
        parity_trace_config(tcb, trigger, 136, 0, watch, count);
        parity_trace_arm(1);
        std::printf("kelvanite: parity trace ARMED tcb=0x%08X trigger=0x%08X (%d watch)\n", tcb, trigger, count);
        std::fflush(stdout);
    }
    // The parity trace brings the device-event trace with it; the second switch arms the latter
    // alone.
    if (psx_switch(PSX_SW_PARITY_TRACE) || psx_switch(PSX_SW_DEVTRACE)) {
        device_trace_arm(1);
        std::printf("kelvanite: device-event trace ARMED\n");
        std::fflush(stdout);
    }
}

// Gathers what the overlay worker needs before it starts. The worker runs while the launcher is
// open and the launcher's result changes the session, so the worker is handed this struct instead
// of the session. run calls it only when a title is loaded.
OverlaySetupInputs overlay_setup_inputs(const StartupSession& s)
{
    const KelvaniteV4::RuntimeConfig& r = s.title.runtime;
    OverlaySetupInputs in;
    in.exe_dir = s.exe_dir;
    in.project_root = s.title.project_root;
    in.game_id = s.title.id;
    in.capture_history = r.overlay_capture_history;
    in.persist_dir = r.overlay_capture_persist_dir;
    in.config_hash = KelvaniteV4::overlay_codegen_config_hash(s.title);
    in.native_block = r.overlay_native_block;
    in.backend = r.overlay_backend;
    in.game_toml = s_config_path;
    // The flag travels with the command so that a command left out of the configuration can be
    // told from an empty one; the same holds for the tcc pair.
    in.has_command = r.has_overlay_autocompile_cmd;
    in.command = r.overlay_autocompile_cmd;
    in.has_command_tcc = r.has_overlay_autocompile_cmd_tcc;
    in.command_tcc = r.overlay_autocompile_cmd_tcc;
    return in;
}

// The whole run in order, and the returned value is the exit code of the process. Each source of
// settings is applied after the ones it may override, the launcher comes before disc and BIOS are
// resolved, and the devices exist before the front end. A step that fails returns at once, before
// the guest has run; the normal shut-down in startup_finish_session belongs to the path through
// the scheduler.
int run(int argc, char** argv)
{
    StartupSession& s = s_session;
    // A caller may pass no arguments at all; the path helpers then still get a usable name.
    const char* argv0 = argc > 0 ? argv[0] : "kelvanite";

    // a question about the program starts nothing
    if (const int info = command_line_info_request(argc, argv)) {
        if (info == 1)
            command_line_print_usage(stdout);
        else
            std::printf("kelvanite %s (identity %s)\n", KELVANITE_VERSION, host_build_identity());
        return 0;
    }
    // every area's rows first, lowest area first
    psx_runtime_install();
    // the renderer the program asks for unless told otherwise: OpenGL
    g_video_renderer = 1;
    // 1-2: regional front end, logging
    g_main_argc = argc;
    g_main_argv = argv;
    const int regional = KelvaniteV4::regional::startup(argc, argv);
    // -1 means carry on here; another value is the exit code of a run the regional front end has
    // already dealt with.
    if (regional != -1) return regional;
    // Static because the streams go on using these buffers after run has returned, until the
    // process ends.
    static char out_buf[512], err_buf[512];
    std::setvbuf(stdout, out_buf, _IOLBF, sizeof out_buf);
    std::setvbuf(stderr, err_buf, _IOLBF, sizeof err_buf);
    std::fprintf(stderr, "kelvanite: main() entered\n");
    std::fprintf(stderr, "kelvanite: execution=%s identity=%s\n", "ENHANCED", host_build_identity());
    std::fflush(stderr);
    psx_host_pause_set_refuse_probe(host_pause_refuse_netplay);
    host_relaunch_remember_args(argc, argv);
    // 3: the plug-in audit answers and starts nothing else
    if (const int audit = mod_plugin_audit_request(argc, argv, stdout); audit >= 0) return audit;
    // 4: the setup self-check answers with its report and starts nothing else
    if (const int selfcheck = host_codegen_selfcheck(argc, argv); selfcheck >= 0) return selfcheck;

    // 4-5: the areas' rows, crash handlers, netplay defaults, the command line
    diag_install_sio_row();
    psx_crash_trace_install_handlers();
    // Defaults first, then the environment, then the command line, all into the same structure, so
    // the later source has the last word.
    psx_netplay_config_defaults(&s.netplay);
    netplay_apply_env(&s.netplay);
    command_line_parse(argc, argv, s.options, &s.netplay);
    command_line_apply_env(s.options);

    // 6-9: regional default disc, game.toml, settings.toml
    if (!s.options.disc_path && !KelvaniteV4::regional::selected_disc.empty())
        s.options.disc_path = KelvaniteV4::regional::selected_disc;
    int code = 0;
    s_config_path = locate_game_toml(s, argv0, &code);
    // An empty path alone is no failure, hence the separate code: it is set only when the regional
    // game.toml is missing.
    if (code) return code;
    g_active_config_path = s_config_path.empty() ? nullptr : s_config_path.c_str();
    s.exe_dir = exe_dir_from_argv(argv0);
    s.memcard_dir = s.exe_dir;
    if (!s_config_path.empty()) {
        try {
            s.title = KelvaniteV4::load_game_config(s_config_path);
        } catch (const std::exception& e) {
            // Running without a configuration is allowed, but one that was located and cannot be
            // loaded ends the run instead of booting with half a title.
            std::fprintf(stderr, "kelvanite: failed to load --game %s: %s\n", s_config_path.c_str(), e.what());
            return 1;
        }
        s.has_title = true;
        startup_apply_title(s, s_config_path);
        host_ws_apply_title(s.title);
    }
    s.settings_path = s.exe_dir / "settings.toml";
    g_lnch_settings_path = s.settings_path.string();
    g_overlay_settings_path = s.settings_path.string();
    // After the title's values, so that what the player saved is applied on top of them.
    startup_apply_settings(s);
    // the tables beside game.toml (else beside the program), in the
    // settings' language
    {
        const fs::path base = s_config_path.empty() ? s.exe_dir : fs::path(s_config_path).parent_path();
        text_xlate_init(KelvaniteV4::path_utf8(base).c_str(), s.language.c_str());
    }

    // 10-11: writable-state folder, game options
    if (apply_memcard_dir_option(s, argv0)) return 1;
    if (s.options.memcard_dir)
        std::printf("kelvanite: CLI writable-state directory = %s\n", s.memcard_dir.string().c_str());
    // After the card folder option, since the file with the option values is placed in
    // s.memcard_dir.
    if (s.has_title) arm_game_options(s);

    // 14-16: disc check, game mode, launcher; the overlay set-up works
    // meanwhile and is joined on every way out
    if (s.options.launcher_disc_check) return launcher_disc_check(s);
    OverlaySetupWorker overlay_worker;
    if (s.has_title && s.title.runtime.overlay_cache) overlay_worker.start(overlay_setup_inputs(s));
    detect_game_mode(s);
    const int launcher = run_launcher(s, argv0);
    try {
        // The worker's failure arrives here as an exception. It is handled before the launcher's
        // result, so a failed overlay set-up gives exit code 1 even if the player closed the
        // launcher.
        overlay_worker.join();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvanite: %s\n", e.what());
        return 1;
    }
    if (launcher >= 0) return launcher;

    // 18-22: disc, mod plan, late overrides, BIOS
    if (s.options.disc_path || s.has_title || !s.default_disc.empty()) {
        const char* cli_disc = s.options.disc_path ? s.options.disc_path->c_str() : nullptr;
        s.disc_path = resolve_disc_for_runtime(s.default_disc, cli_disc, s.serial, argv0).string();
        // A title cannot start without its disc. Without a title an empty path is accepted and the
        // machine boots with an empty drive.
        if (s.has_title && s.disc_path.empty()) {
            std::fprintf(stderr, "kelvanite: no disc image selected; exiting.\n");
            return 1;
        }
    }
    // Before the mod plan, because a request a plug-in makes while the plan is applied would be
    // lost if the reset came after it.
    psx_pgxp_session_reset();
    // The plan may replace s.disc_path with a derived image, so it has to run after the disc is
    // resolved and before the drive opens it.
    if (!apply_session_mod_plan(s.netplay.enabled != 0)) return 1;
    text_xlate_set_language(s.language.c_str());
    // Applied after the launcher, so a renderer named on the command line beats the one picked
    // there. A negative value means none was named.
    if (s.options.renderer >= 0) g_video_renderer = s.options.renderer;
    if (s.options.window_title) s.window_title = *s.options.window_title;
    if (apply_memcard_dir_option(s, argv0)) return 1;
    const fs::path bios =
        resolve_bios_for_runtime(s.options.bios_path.c_str(), argv0, s.options.bios_given,
                                 s.options.bios_on_command_line);
    if (bios.empty()) {
        std::fprintf(stderr, "kelvanite: no BIOS selected; exiting.\n");
        return 1;
    }
    s.bios_path = bios.string();

    // 23: session reset, BIOS activation and load
    s.disc_path = s.disc_path.empty() ? std::string() : session_disc_path(s.disc_path);
    ++s_emu_session;
    std::printf("kelvanite runtime: loading BIOS from %s%s\n", s.bios_path.c_str(), "");
    psx_cycles_reset_for_boot();
    starvation_ring_reset();
    present_session_reset();
    dirty_ram_reset_for_boot();
    psx_kernel_bless_reset_for_boot();
    g_psx_dispatch_depth = 0;
    if (!validate_bios_for_launch(bios)) {
        std::fprintf(stderr, "kelvanite: BIOS activate failed for %s%s\n", s.bios_path.c_str(), "");
        return 1;
    }
    // the bus reads SR and the interrupt controller writes Cause through
    // these from the first reset on
    psx_cpu_state_reset(&s_cpu);
    // The registers stay at these addresses for the whole process, so the later reset in
    // prepare_cpu changes their contents without breaking the link.
    memory_set_sr_ptr(&s_cpu.cop0[PSX_COP0_SR]);
    psx_irq_set_cause_ptr(&s_cpu.cop0[PSX_COP0_CAUSE]);
    memory_init(s.bios_path.c_str());

    // 24-27: renderer and GPU, devices, disc, memory cards
    if ((code = startup_select_renderer(s)) != 0) return code;
    // the title's look with what the mods ask for (none in this build)
    session_host_look();
    // Read after the look has been settled and before init_devices, which turns the SPU shadow on
    // from it.
    s.spu_hq = g_video.audio_spu_hq != 0;
    startup_arm_pgxp(s);
    init_devices(s);
    // the tray first: the disc's mount hands it the disc-change hook
    host_disc_tray_row_install();
    host_menu_rows_install();
    startup_load_hotkeys();
    mount_disc(s);
    // Only after the mount, as it asks the drive which disc is selected before it lets the disc
    // patches take effect.
    session_mod_plan_disc_mounted();
    {
        const MemcardSlotConfig slots[2] = {{s.card1.c_str(), s.enable1 ? 1 : 0}, {s.card2.c_str(), s.enable2 ? 1 : 0}};
        memcard_init_slots(s.memcard_dir.string().c_str(), slots);
    }
    if (s_emu_session < 2) {
        // Exit handlers run in reverse order of registration: the game options are saved first,
        // the memory cards flushed after them. They also cover ways out that skip
        // shutdown_runtime.
        std::atexit(memcard_flush_all);
        std::atexit(game_options_save_now);
        freeze_heartbeat_start("psx-runtime");
    }
    if (s.entry_pc) fntrace_set_game_range(s.entry_pc);

    // 28-31: front end, the VBlank callback, netplay
    host_state_rows_install();
    host_ws_rows_install();
    host_drive_row_install();
    host_vr_rows_install();
    host_render_pass_rows_install();
    if ((code = startup_bring_up_frontend(s)) != 0) return code;
    // the in-game menu over the OpenGL presenter (it refuses otherwise)
    deduzo_overlay_setup(g_main_argv[0]);
    // Set once the front end is up, because the callback presents a frame and needs the presenter
    // to exist. startup_finish_session clears it again before the window goes.
    gpu_set_vblank_callback(sdl_vblank_present);
    if (s.netplay.enabled) {
        netplay_start_failure(netplay_start(&s.netplay), &s.netplay);
        end_session_netplay_mod_plan();
        return 1;
    }

    // 32-36: CPU, BIOS plan, save states and rewind, bind, self-check, traces
    prepare_cpu(s);
    memory_set_sr_ptr(&s_cpu.cop0[PSX_COP0_SR]);
    psx_irq_set_cause_ptr(&s_cpu.cop0[PSX_COP0_CAUSE]);
    debug_server_set_cpu(&s_cpu);
    // the inspection server only on request, on this thread, before the
    // machine's first poll
    if (s.options.debug_port >= 0) debug_server_init(s.options.debug_port);
    // Follows prepare_cpu, so the save states are tied to a CPU that already holds its boot
    // values.
    startup_arm_save_states(s, s_cpu);
    std::printf("kelvanite runtime: executing from PC=0x%08X\n", s_cpu.pc);
    std::printf("kelvanite: thread scheduler = %s (PSX_HLE_SCHEDULER)\n",
                psx_hle_scheduler_enabled() ? "HLE (deterministic TCB)" : "LLE (host fibers)");
    std::fflush(stdout);
    arm_traces();

    // 38: the guest
    psx_scheduler_run(&s_cpu);
    // Reached when the guest leaves the scheduler, for example through the frame limit. It flushes
    // the cards and releases audio, renderers and window.
    const int result = startup_finish_session(s_cpu);
    // The launcher is started again only after the shut-down, so the new run does not compete with
    // this one for the card files, the audio device or the window.
    if (result == 0 && host_menu_launcher_requested()) return host_menu_relaunch_to_launcher();
    return result;
}

} // namespace

// Valid for the whole process, but its fields are meaningful only after the step of run that fills
// them.
StartupSession& startup_session() { return s_session; }
CPUState& startup_cpu() { return s_cpu; }

int host_main(int argc, char** argv) { return run(argc, argv); }

#ifndef KELVANITE_BUILD_IDENTITY
#define KELVANITE_BUILD_IDENTITY "0000000000000000000000000000000000000000000000000000000000000000"
#endif
const char* host_build_identity(void) { return KELVANITE_BUILD_IDENTITY; }
