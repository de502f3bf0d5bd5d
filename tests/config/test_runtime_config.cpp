// The run-time block of game.toml: [runtime] with warm CD routes, the
// capture folder and the overlay floor; [localization], [tamboro_timing],
// [timing], [launcher], [audio], [controller]; [video] with its presets and
// the aspect-ratio parser.
#include "config/runtime_config.h"
#include "config_fixture.h"

namespace {

using namespace cfgtest;
using KelvaniteV4::GameConfig;
using KelvaniteV4::RuntimeConfig;

struct FaultCase {
    const char* name;
    std::string extra;
    std::string message;
};

class Runtime : public Project {
protected:
    RuntimeConfig rt(const std::string& extra) { return load(extra).runtime; }
    void expect_faults(const std::vector<FaultCase>& cases)
    {
        for (const FaultCase& c : cases)
            EXPECT_EQ(fault(c.extra), c.message) << c.name;
    }
};

TEST_F(Runtime, DefaultsWithoutAnyTable)
{
    const RuntimeConfig r = rt("");
    EXPECT_EQ(r.language, "en");
    EXPECT_TRUE(r.openbios && r.bios_hle && r.hle_scheduler);
    EXPECT_FALSE(r.has_debug_port || r.has_window_title || r.has_controller || r.has_memcard_dir ||
                 r.has_disc_speed || r.has_instant_max_per_frame || r.has_turbo_loads ||
                 r.has_offer_turbo_loads || r.has_overlay_autocompile_cmd ||
                 r.has_overlay_region_floor || r.has_tamboro_timing || r.has_pad_modes ||
                 r.has_deadzone || r.has_multitap || r.has_pgxp_tolerance);
    EXPECT_TRUE(r.warm_cd_routes.empty());
    EXPECT_EQ(r.tamboro_mode, "stock");
    EXPECT_EQ(r.guest_cycle_scale, 1u);
    EXPECT_EQ(r.audio_buffer_ms, 180);
    EXPECT_EQ(r.p1_mode, 1);
    EXPECT_EQ(r.supersampling, 1);
    EXPECT_EQ(r.dynamic_resolution_min, 720);
    EXPECT_EQ(r.supersample, 1000);
    EXPECT_EQ(r.renderer, 1);
    EXPECT_EQ(r.vsync, 1);
    EXPECT_EQ(r.fmv_skip_no_xa_hold, 4);
    EXPECT_EQ(r.aspect_ratio_width, 4);
    EXPECT_EQ(r.aspect_ratio_height, 3);
    EXPECT_TRUE(r.multitap && r.multitap_analog && r.antialiasing && r.accurate_blending);
    // Unknown keys change nothing.
    EXPECT_EQ(rt("[video]\nno_such_key = 1\n").renderer, 1);
}

TEST_F(Runtime, RuntimeTable)
{
    const RuntimeConfig r = rt(
        "[runtime]\nlanguage = \"de\"\ndebug_port = 65535\nwindow_title = \"T\"\n"
        "controller = \"DualShock\"\nmemcard_dir = \"cards\"\ndisc_speed = \"4x\"\n"
        "instant_max_per_frame = 4096\nfast_boot = true\nopenbios = false\nbios_hle = false\n"
        "bios_hle_keep_intro = true\nhide_hidden_mod_features = true\nhle_scheduler = false\n"
        "overlay_cache = true\noverlay_capture_history = true\n"
        "overlay_capture_persist_dir = \"captures/run1\"\nturbo_loads = false\n"
        "offer_turbo_loads = true\nturbo_audio_sink = true\nidle_skip_store_counters = true\n"
        "idle_skip_store_counter_sites = [\"80010000\", \"80010000\"]\nidle_skip = true\n"
        "overlay_autocompile_cmd = \"cc -o out.dll $in && echo done\"\n"
        "overlay_autocompile_cmd_tcc = \"\"\noverlay_backend = \"clang\"\n"
        "overlay_region_floor = \"80010000\"\noverlay_native_block = [\"80020000\"]\n");
    EXPECT_EQ(r.language, "de");
    EXPECT_TRUE(r.has_debug_port);
    EXPECT_EQ(r.debug_port, 65535);
    EXPECT_EQ(r.window_title, "T");
    EXPECT_EQ(r.controller, "dualshock");
    EXPECT_EQ(r.memcard_dir, root / "cards");
    EXPECT_EQ(r.disc_speed, "4x");
    EXPECT_EQ(r.instant_max_per_frame, 4096);
    EXPECT_TRUE(r.fast_boot && !r.openbios && !r.bios_hle && r.bios_hle_keep_intro &&
                r.hide_hidden_mod_features && !r.hle_scheduler && r.overlay_cache &&
                r.overlay_capture_history);
    EXPECT_EQ(r.overlay_capture_persist_dir, "captures/run1");
    EXPECT_TRUE(r.has_turbo_loads && !r.turbo_loads);
    EXPECT_TRUE(r.has_offer_turbo_loads && r.offer_turbo_loads);
    EXPECT_TRUE(r.turbo_audio_sink && r.idle_skip_store_counters && r.idle_skip);
    EXPECT_EQ(r.idle_skip_store_counter_sites, (std::vector<uint32_t>{0x80010000, 0x80010000}));
    // The command is kept exactly as written.
    EXPECT_TRUE(r.has_overlay_autocompile_cmd);
    EXPECT_EQ(r.overlay_autocompile_cmd, "cc -o out.dll $in && echo done");
    EXPECT_FALSE(r.has_overlay_autocompile_cmd_tcc);
    EXPECT_EQ(r.overlay_backend, "clang");
    EXPECT_TRUE(r.has_overlay_region_floor);
    EXPECT_EQ(r.overlay_region_floor, 0x80010000u);
    EXPECT_EQ(r.overlay_native_block, (std::vector<uint32_t>{0x80020000}));

    EXPECT_EQ(rt("[runtime]\noverlay_region_floor = 65536\n").overlay_region_floor, 0x10000u);
    EXPECT_EQ(rt("[runtime]\noverlay_region_floor = \"A07FFFFF\"\n").overlay_region_floor,
              0xA07FFFFFu);
    for (const char* ok : {"a..b/c", "...", "x/./y", ""})
        EXPECT_EQ(rt(std::string("[runtime]\noverlay_capture_persist_dir = \"") + ok + "\"\n")
                      .overlay_capture_persist_dir,
                  ok);
}

TEST_F(Runtime, RuntimeFaults)
{
    const std::string r = "[runtime]\n";
    const std::string floor =
        "[runtime] overlay_region_floor out of range (0x10000..0x7FFFFF physical, KSEG0/KSEG1 "
        "prefix allowed): ";
    expect_faults({
        {"port", r + "debug_port = 65536\n", "[runtime] debug_port out of range (0..65535): 65536"},
        {"port -1", r + "debug_port = -1\n", "[runtime] debug_port out of range (0..65535): -1"},
        {"controller", r + "controller = \"Analog\"\n",
         "[runtime] controller must be 'digital' or 'dualshock', got 'analog'"},
        {"instant 0", r + "instant_max_per_frame = 0\n",
         "[runtime] instant_max_per_frame out of range (1..4096): 0"},
        {"instant 4097", r + "instant_max_per_frame = 4097\n",
         "[runtime] instant_max_per_frame out of range (1..4096): 4097"},
        {"persist slash", r + "overlay_capture_persist_dir = \"/abs\"\n",
         "runtime.overlay_capture_persist_dir must be project-relative"},
        {"persist backslash", r + "overlay_capture_persist_dir = '\\abs'\n",
         "runtime.overlay_capture_persist_dir must be project-relative"},
        {"persist drive", r + "overlay_capture_persist_dir = \"C:cap\"\n",
         "runtime.overlay_capture_persist_dir must be project-relative"},
        {"persist up", r + "overlay_capture_persist_dir = \"captures/../../x\"\n",
         "runtime.overlay_capture_persist_dir must stay inside the project"},
        {"persist up backslash", r + "overlay_capture_persist_dir = 'a\\..'\n",
         "runtime.overlay_capture_persist_dir must stay inside the project"},
        {"persist nul", r + "overlay_capture_persist_dir = \"a\\u0000b\"\n",
         "runtime.overlay_capture_persist_dir must not contain a NUL byte"},
        {"floor int low", r + "overlay_region_floor = 65535\n", floor + "0x0000FFFF"},
        {"floor hex high", r + "overlay_region_floor = \"0x800000\"\n", floor + "0x00800000"},
        {"floor int huge", r + "overlay_region_floor = 4294967296\n", floor + "4294967296"},
        {"floor int negative", r + "overlay_region_floor = -1\n", floor + "-1"},
        {"floor hex text", r + "overlay_region_floor = \"zz\"\n",
         "config field 'runtime.overlay_region_floor': expected hex string, got 'zz' (stoul)"},
    });
    EXPECT_THROW(rt(r + "overlay_region_floor = 1.5\n"), toml::type_error);
    EXPECT_THROW(rt(r + "fast_boot = 1\n"), toml::type_error);
}

TEST_F(Runtime, WarmCdRoutes)
{
    std::string sixteen = "[runtime]\n";
    for (int i = 0; i < 16; i++)
        sixteen += "[[runtime.warm_cd_routes]]\narm_lba = " + std::to_string(100 + i) +
                   "\nlbas = [1, 2]\n";
    const RuntimeConfig r =
        rt(sixteen + "[runtime.warm_cd_route]\narm_lba = 5\nlbas = [7, 8, 9]\n"
                     "instant_max_per_frame = 4096\n");
    ASSERT_EQ(r.warm_cd_routes.size(), 17u);
    EXPECT_EQ(r.warm_cd_routes[0].arm_lba, 5u); // the deprecated table comes first
    EXPECT_EQ(r.warm_cd_routes[0].lbas, (std::vector<uint32_t>{7, 8, 9}));
    EXPECT_EQ(r.warm_cd_routes[0].instant_max_per_frame, 4096u);
    EXPECT_EQ(r.warm_cd_routes[1].instant_max_per_frame, 32u);
    // Same arm, other first LBA: both kept.
    EXPECT_EQ(rt("[[runtime.warm_cd_routes]]\narm_lba = 1\nlbas = [2]\n"
                 "[[runtime.warm_cd_routes]]\narm_lba = 1\nlbas = [3]\n")
                  .warm_cd_routes.size(),
              2u);

    std::string seventeen = "[runtime]\n";
    for (int i = 0; i < 17; i++)
        seventeen += "[[runtime.warm_cd_routes]]\narm_lba = " + std::to_string(i) + "\nlbas = [1]\n";
    std::string lbas65 = "[[runtime.warm_cd_routes]]\narm_lba = 1\nlbas = [";
    for (int i = 0; i < 65; i++)
        lbas65 += std::to_string(i) + ",";
    const std::string e0 = "[[runtime.warm_cd_routes]] entry 0";
    expect_faults({
        {"17 routes", seventeen, "[[runtime.warm_cd_routes]] must contain 1..16 routes"},
        {"empty array", "[runtime]\nwarm_cd_routes = []\n",
         "[[runtime.warm_cd_routes]] must contain 1..16 routes"},
        {"not an array", "[runtime]\nwarm_cd_routes = 3\n",
         "[[runtime.warm_cd_routes]] must contain 1..16 routes"},
        {"entry not a table", "[runtime]\nwarm_cd_routes = [1]\n",
         "[[runtime.warm_cd_routes]] entries must be tables"},
        {"no lbas", "[[runtime.warm_cd_routes]]\narm_lba = 1\n", e0 + " arm_lba and lbas are required"},
        {"arm range", "[[runtime.warm_cd_routes]]\narm_lba = 2147483648\nlbas = [1]\n",
         e0 + " arm_lba out of range: 2147483648"},
        {"65 lbas", lbas65 + "]\n", e0 + " lbas must contain 1..64 entries"},
        {"no lba", "[[runtime.warm_cd_routes]]\narm_lba = 1\nlbas = []\n",
         e0 + " lbas must contain 1..64 entries"},
        {"lba range", "[[runtime.warm_cd_routes]]\narm_lba = 1\nlbas = [3, -1, -2]\n",
         e0 + " LBA out of range: -1"},
        {"instant", "[[runtime.warm_cd_routes]]\narm_lba = 1\nlbas = [3]\ninstant_max_per_frame = 0\n",
         e0 + " instant_max_per_frame out of range (1..4096): 0"},
        {"duplicate with the deprecated table",
         "[runtime.warm_cd_route]\narm_lba = 4\nlbas = [9, 1]\n"
         "[[runtime.warm_cd_routes]]\narm_lba = 4\nlbas = [9]\n",
         e0 + " duplicates route arm 4 / first LBA 9"},
        {"deprecated context", "[runtime.warm_cd_route]\nlbas = [1]\n",
         "[runtime.warm_cd_route] arm_lba and lbas are required"},
    });
}

TEST_F(Runtime, LocalizationTamboroTimingAudioLauncher)
{
    RuntimeConfig r = rt("[localization]\nlanguage = \"fr\"\ndefault = \"de\"\n"
                         "languages = [{code = \"fr\", label = \"Fran\xC3\xA7" "ais\"}, "
                         "{label = \"only\"}, {code = \"de\"}, {code = \"\", label = \"x\"}]\n"
                         "[runtime]\nlanguage = \"it\"\n"
                         "[tamboro_timing]\nmode = \"Easy\"\nextra_early = 0\nextra_late = 60\n"
                         "[timing]\nguest_cycle_scale = 64\nguest_cycle_scale_gated = true\n"
                         "guest_cycle_scale_batch = true\n"
                         "guest_cycle_scale_gate = {addr = 0x80012002, size = 2, value = 7}\n"
                         "[launcher]\nquick_controls = true\n"
                         "[audio]\nbuffer_ms = 30\nspu_hq = true\n");
    EXPECT_EQ(r.language, "it");
    ASSERT_EQ(r.language_options.size(), 2u);
    EXPECT_EQ(r.language_options[0].code, "fr");
    EXPECT_EQ(r.language_options[0].label, "Fran\xC3\xA7" "ais");
    EXPECT_EQ(r.language_options[1].label, "de");
    EXPECT_TRUE(r.has_tamboro_timing);
    EXPECT_EQ(r.tamboro_mode, "easy");
    EXPECT_EQ(r.tamboro_extra_late, 60);
    EXPECT_EQ(r.guest_cycle_scale, 64u);
    EXPECT_TRUE(r.guest_cycle_scale_gated && r.guest_cycle_scale_batch);
    ASSERT_EQ(r.guest_cycle_scale_gates.size(), 1u);
    EXPECT_EQ(r.guest_cycle_scale_gates[0].addr, 0x80012002u);
    EXPECT_EQ(r.guest_cycle_scale_gates[0].size, 2u);
    EXPECT_EQ(r.guest_cycle_scale_gates[0].mask, 0xFFFFFFFFu);
    EXPECT_EQ(r.guest_cycle_scale_gates[0].value, 7u);
    EXPECT_TRUE(r.quick_controls && r.spu_hq);
    EXPECT_EQ(r.audio_buffer_ms, 30);

    r = rt("[localization]\ndefault = \"de\"\nlanguages = \"ignored\"\n[tamboro_timing]\n"
           "[audio]\nbuffer_ms = 500\n[timing]\nguest_cycle_scale_gate = [{addr = 16, value = 1, "
           "mask = 255}, {addr = 4, value = 0, size = 4}]\n");
    EXPECT_EQ(r.language, "de");
    EXPECT_TRUE(r.language_options.empty());
    EXPECT_TRUE(r.has_tamboro_timing);
    EXPECT_EQ(r.tamboro_mode, "stock");
    EXPECT_EQ(r.audio_buffer_ms, 500);
    ASSERT_EQ(r.guest_cycle_scale_gates.size(), 2u);
    EXPECT_EQ(r.guest_cycle_scale_gates[0].mask, 255u);
    EXPECT_EQ(r.guest_cycle_scale_gates[0].size, 4u);
    EXPECT_TRUE(rt("[timing]\nguest_cycle_scale_gate = []\n").guest_cycle_scale_gates.empty());

    std::string nine = "[timing]\nguest_cycle_scale_gate = [";
    for (int i = 0; i < 9; i++)
        nine += "{addr = \"bad\"},"; // refused by count before any is read
    const std::string gate_msg = "[timing] guest_cycle_scale_gate: addr must be an aligned "
                                 "main-RAM address and size 1, 2 or 4";
    const auto gate = [](const std::string& body) {
        return "[timing]\nguest_cycle_scale_gate = {" + body + "}\n";
    };
    expect_faults({
        {"early", "[tamboro_timing]\nextra_early = -1\n",
         "[tamboro_timing] extra_early out of range (0..60): -1"},
        {"late", "[tamboro_timing]\nextra_late = 61\n",
         "[tamboro_timing] extra_late out of range (0..60): 61"},
        {"scale 0", "[timing]\nguest_cycle_scale = 0\n", "[timing] guest_cycle_scale must be 1..64"},
        {"scale 65", "[timing]\nguest_cycle_scale = 65\n", "[timing] guest_cycle_scale must be 1..64"},
        {"nine gates", nine + "]\n", "[timing] guest_cycle_scale_gate: at most 8 predicates"},
        {"odd half", gate("addr = 0x80012001, size = 2, value = 0"), gate_msg},
        {"size 3", gate("addr = 0x80012000, size = 3, value = 0"), gate_msg},
        {"beyond RAM", gate("addr = 0x80800000, value = 0"), gate_msg},
        {"addr range", gate("addr = -4, value = 0"),
         "[timing] guest_cycle_scale_gate: addr must be 0..0xFFFFFFFF"},
        {"mask range", gate("addr = 0, value = 0, mask = 4294967296"),
         "[timing] guest_cycle_scale_gate: mask must be 0..0xFFFFFFFF"},
        {"buffer 29", "[audio]\nbuffer_ms = 29\n", "[audio] buffer_ms out of range (30..500): 29"},
        {"buffer 501", "[audio]\nbuffer_ms = 501\n", "[audio] buffer_ms out of range (30..500): 501"},
    });
    EXPECT_THROW(rt(gate("addr = 0")), std::out_of_range);
    EXPECT_THROW(rt("[localization]\nlanguages = [3]\n"), toml::type_error);
}

TEST_F(Runtime, ControllerTable)
{
    RuntimeConfig r = rt("[controller]\ndefault_analog = false\np2_mode = \"ANALOG\"\n"
                         "p1_device = \"\"\np2_device = \"jogcon\"\nlock_mode = true\n"
                         "lock_device = true\nsupports_ps_mouse = true\ndeadzone = 32767\n"
                         "multitap_port = 2\nmultitap = false\nmultitap_analog = false\n"
                         "legacy_pad_config = true\ndirect_shortcut = \"fast_forward_toggle\"\n"
                         "direct_shortcut_button = \"rightstick\"\n"
                         "experimental_jogcon_force_feedback = true\n"
                         "experimental_jogcon_force_feedback_invert = true\nanti_deadzone = 0\n");
    EXPECT_TRUE(r.has_pad_modes);
    EXPECT_EQ(r.p1_mode, 2);
    EXPECT_EQ(r.p2_mode, 1);
    EXPECT_FALSE(r.has_p1_device);
    EXPECT_TRUE(r.has_p2_device);
    EXPECT_EQ(r.p2_device, "jogcon");
    EXPECT_TRUE(r.lock_mode && r.lock_device && r.supports_ps_mouse && r.legacy_pad_config);
    EXPECT_TRUE(r.has_deadzone);
    EXPECT_EQ(r.deadzone, 32767);
    EXPECT_TRUE(r.has_multitap_port);
    EXPECT_EQ(r.multitap_port, 2);
    EXPECT_TRUE(r.has_multitap && !r.multitap);
    EXPECT_TRUE(r.has_multitap_analog && !r.multitap_analog);
    EXPECT_EQ(r.direct_shortcut, "fast_forward_toggle");
    EXPECT_EQ(r.direct_shortcut_button, "rightstick");
    EXPECT_TRUE(r.experimental_jogcon_force_feedback && r.experimental_jogcon_force_feedback_invert);
    EXPECT_TRUE(r.has_anti_deadzone);

    // Precedence: p1_mode > default_mode > p1_analog > default_analog.
    r = rt("[controller]\ndefault_analog = true\np1_analog = false\ndefault_mode = \"digital\"\n"
           "p1_mode = \"jogcon\"\n");
    EXPECT_EQ(r.p1_mode, 1); // unknown text: analog
    EXPECT_EQ(r.p2_mode, 2);
    r = rt("[controller]\np1_analog = false\ndefault_analog = true\n");
    EXPECT_EQ(r.p1_mode, 2);

    const std::string c = "[controller]\n";
    expect_faults({
        {"hybrid", c + "p1_mode = \"Hybrid\"\n",
         "[controller] pad mode \"hybrid\" is not selectable. Hybrid is a game-owned mod policy, "
         "not a game.toml value. Use \"analog\" or \"digital\" here."},
        {"deadzone", c + "deadzone = 32768\n", "[controller] deadzone out of range (0..32767): 32768"},
        {"anti", c + "anti_deadzone = -1\n", "[controller] anti_deadzone out of range (0..32767): -1"},
        {"port 0", c + "multitap_port = 0\n", "[controller] multitap_port must be 1 or 2, got 0"},
        {"port 3", c + "multitap_port = 3\n", "[controller] multitap_port must be 1 or 2, got 3"},
        {"shortcut case", c + "direct_shortcut = \"Rewind\"\ndirect_shortcut_button = \"a\"\n",
         "[controller] direct_shortcut must be rewind, save_state_menu, fast_forward or "
         "fast_forward_toggle, got 'Rewind'"},
        {"shortcut button", c + "direct_shortcut = \"rewind\"\n",
         "[controller] direct_shortcut needs direct_shortcut_button"},
    });
    EXPECT_TRUE(rt(c + "direct_shortcut_button = 5\n").direct_shortcut_button.empty());
}

TEST(PadModes, Converters)
{
    using namespace KelvaniteV4;
    EXPECT_EQ(pad_mode_from_string("Digital", 1), 2);
    EXPECT_EQ(pad_mode_from_string("analog", 2), 1);
    EXPECT_EQ(pad_mode_from_string("other", 2), 2);
    EXPECT_THROW(pad_mode_from_string("HYBRID", 1), std::runtime_error);
    EXPECT_EQ(pad_mode_from_settings_string("Hybrid", 2), 1);
    EXPECT_EQ(pad_mode_from_settings_string("DIGITAL", 1), 2);
    EXPECT_EQ(pad_mode_from_settings_string("x", 2), 2);
    EXPECT_STREQ(pad_mode_to_string(0), "analog");
    EXPECT_STREQ(pad_mode_to_string(2), "digital");
    EXPECT_STREQ(pad_mode_to_string(1), "analog");
}

TEST(AspectRatio, Parse)
{
    struct Case {
        const char* text;
        bool ok;
        int w, h;
    } cases[] = {
        {"16:9", true, 16, 9}, {"21:9", true, 21, 9},  {"32:9", true, 32, 9},
        {"4:3", true, 4, 3},   {"64:27", true, 64, 27}, {" 16: 9", true, 16, 9},
        {"+16:9", true, 16, 9}, {"5:4", false, 0, 0},   {"3:4", false, 0, 0},
        {"100:9", false, 0, 0}, {"16:9x", false, 0, 0}, {":9", false, 0, 0},
        {"16:", false, 0, 0},  {"16", false, 0, 0},    {"33:9", false, 0, 0},
        {"0:0", false, 0, 0},  {"a:b", false, 0, 0},   {"99999999999:9", false, 0, 0},
    };
    for (const Case& c : cases) {
        int w = -7, h = -7;
        EXPECT_EQ(KelvaniteV4::parse_aspect_ratio(c.text, w, h), c.ok) << c.text;
        EXPECT_EQ(w, c.ok ? c.w : -7) << c.text;
        EXPECT_EQ(h, c.ok ? c.h : -7) << c.text;
    }
}

TEST_F(Runtime, VideoTable)
{
    RuntimeConfig r = rt(
        "[video]\nsupersampling = 32\ndepth24_trailing_margin = 0\ninternal_resolution = \"1080P\"\n"
        "dynamic_resolution = true\ndynamic_resolution_min = \"native\"\n"
        "resolution_reference_lines = 1024\nmatch_display_max_lines = 8640\n"
        "supersample_disable_at_lines = 240\nwindow_width = 640\nantialiasing = false\n"
        "antialiasing_mode = \"fxaa_hq\"\nbloom = 2.0\npost_shader = \"shaders/crt.pfx\"\n"
        "supersample = 2.0005\ntexture_filtering = \"xbr\"\nfmv_filter = \"bicubic\"\n"
        "renderer = \"vulkan\"\noffer_vulkan = true\ngeometry_correction = true\n"
        "perspective_texturing = true\npgxp_cpu_mode = true\npgxp_tolerance = 2\n"
        "pgxp_position_fallback = false\npgxp_preserve_projection = true\n"
        "fmv_chroma_smoothing = true\ntexture_lod = \"mipmap\"\nanisotropic_filtering = 16\n"
        "accurate_blending = false\ndithering = \"scaled\"\npgxp_depth_buffer = true\n"
        "pgxp_color_correction = true\npgxp_depth_threshold = 100.5\npgxp_seam = \"wide\"\n"
        "pgxp_mod_only = true\ncrt_filter = \"trinitron\"\nscanlines = true\n"
        "scanline_strength = 1.7\nauto_skip_fmv = true\noffer_skip_fmv = false\n"
        "fmv_skip_total_table = -5\nfmv_skip_movie_id = 3\nfmv_skip_end_total = 9\n"
        "fmv_skip_no_xa = true\nfmv_skip_no_xa_hold = 3600\nlow_latency_input = false\n"
        "texture_window_batching = true\nrender_thread = true\noffer_render_pipeline = false\n"
        "present_thread = true\nframe_generation = true\nframe_generation_method = \"reprojection\"\n"
        "vsync = \"adaptive\"\nframe_interpolation = true\nframe_interpolation_fps = 90\n"
        "offer_frame_interpolation = false\naspect_ratio = \"16:9\"\n"
        "[launcher]\nquick_controls = true\n");
    EXPECT_EQ(r.supersampling, 32);
    EXPECT_EQ(r.depth24_trailing_margin, 0);
    EXPECT_EQ(r.internal_resolution, 1080);
    EXPECT_TRUE(r.dynamic_resolution);
    EXPECT_EQ(r.dynamic_resolution_min, 1);
    EXPECT_EQ(r.resolution_reference_lines, 1024);
    EXPECT_EQ(r.match_display_max_lines, 8640);
    EXPECT_EQ(r.supersample_disable_at_lines, 240);
    EXPECT_EQ(r.window_width, 640);
    EXPECT_FALSE(r.antialiasing);
    EXPECT_EQ(r.antialiasing_mode, 2);
    EXPECT_EQ(r.bloom, 2.0f);
    EXPECT_EQ(r.post_shader, root / "shaders" / "crt.pfx");
    EXPECT_EQ(r.supersample, 2001);
    EXPECT_EQ(r.texture_filtering, 3);
    EXPECT_EQ(r.fmv_filter, 3);
    EXPECT_EQ(r.renderer, 2);
    EXPECT_TRUE(r.offer_vulkan && r.geometry_correction && r.perspective_texturing && r.pgxp_cpu_mode);
    EXPECT_TRUE(r.has_pgxp_tolerance);
    EXPECT_EQ(r.pgxp_tolerance, 2.0);
    EXPECT_TRUE(r.has_pgxp_position_fallback && !r.pgxp_position_fallback);
    EXPECT_TRUE(r.pgxp_preserve_projection && r.fmv_chroma_smoothing);
    EXPECT_EQ(r.texture_lod, 1);
    EXPECT_EQ(r.anisotropic_filtering, 16);
    EXPECT_FALSE(r.accurate_blending);
    EXPECT_EQ(r.dithering, 1);
    EXPECT_TRUE(r.pgxp_depth_buffer && r.pgxp_color_correction && r.pgxp_mod_only);
    EXPECT_EQ(r.pgxp_depth_threshold, 100.5);
    EXPECT_EQ(r.pgxp_seam, 2);
    EXPECT_EQ(r.crt_filter, 3);
    EXPECT_TRUE(r.scanlines);
    EXPECT_EQ(r.scanline_strength, 1.0);
    EXPECT_TRUE(r.auto_skip_fmv && !r.offer_skip_fmv);
    EXPECT_EQ(r.fmv_skip_total_table, -5);
    EXPECT_EQ(r.fmv_skip_movie_id, 3);
    EXPECT_EQ(r.fmv_skip_end_total, 9);
    EXPECT_TRUE(r.fmv_skip_no_xa);
    EXPECT_EQ(r.fmv_skip_no_xa_hold, 3600);
    EXPECT_FALSE(r.low_latency_input);
    EXPECT_TRUE(r.texture_window_batching && r.render_thread && !r.offer_render_pipeline &&
                r.present_thread && r.frame_generation);
    EXPECT_EQ(r.frame_generation_method, 1);
    EXPECT_EQ(r.vsync, -1);
    EXPECT_TRUE(r.frame_interpolation);
    EXPECT_EQ(r.frame_interpolation_fps, 90);
    EXPECT_FALSE(r.offer_frame_interpolation);
    EXPECT_EQ(r.aspect_ratio_width, 16);
    EXPECT_EQ(r.aspect_ratio_height, 9);
    EXPECT_TRUE(r.quick_controls);

    struct Res {
        const char* value;
        int32_t internal;
    } res[] = {{"\"display\"", -1}, {"\"auto\"", -2}, {"\"4K\"", 2160}, {"8640", 8640},
               {"\"0720\"", 720},   {"2", 2},         {"\"NATIVE\"", 1}};
    for (const Res& x : res)
        EXPECT_EQ(rt(std::string("[video]\ninternal_resolution = ") + x.value + "\n")
                      .internal_resolution,
                  x.internal)
            << x.value;
    EXPECT_EQ(rt("[video]\nsupersample = 4\n").supersample, 4000);
    EXPECT_EQ(rt("[video]\nsupersample = 1.25\n").supersample, 1250);
    EXPECT_EQ(rt("[video]\nscanline_strength = -3\n").scanline_strength, 0.0);
    EXPECT_EQ(rt("[video]\nframe_interpolation_fps = 0\n").frame_interpolation_fps, 0);
    EXPECT_EQ(rt("[video]\naspect_ratio = \"4:3\"\nvsync = \"immediate\"\n").vsync, 0);
    EXPECT_EQ(rt("[video]\nmatch_display_max_lines = 0\n").match_display_max_lines, 0);
}

TEST_F(Runtime, VideoFaults)
{
    const std::string v = "[video]\n";
    const std::string ir = "[video] internal_resolution must be native, 720p, 1080p, 1440p, 4k, "
                           "5k, 8k, display, auto, or a number of lines";
    const std::string dmin = "[video] dynamic_resolution_min must be native, 720p, 1080p, 1440p, "
                             "4k, 5k, 8k, display, or a number of lines";
    std::vector<FaultCase> cases = {
        {"supersampling", v + "supersampling = 33\n", "[video] supersampling out of range (1..32): 33"},
        {"depth24", v + "depth24_trailing_margin = 65\n",
         "[video] depth24_trailing_margin out of range (0..64): 65"},
        {"ref lines", v + "resolution_reference_lines = 119\n",
         "[video] resolution_reference_lines out of range (120..1024): 119"},
        {"match 239", v + "match_display_max_lines = 239\n",
         "[video] match_display_max_lines must be 0 (no cap) or 240..8640: 239"},
        {"match 8641", v + "match_display_max_lines = 8641\n",
         "[video] match_display_max_lines must be 0 (no cap) or 240..8640: 8641"},
        {"ss disable", v + "supersample_disable_at_lines = 100\n",
         "[video] supersample_disable_at_lines must be 0 or 240..8640: 100"},
        {"window", v + "window_width = 7681\n", "[video] window_width out of range (640..7680): 7681"},
        {"aa mode", v + "antialiasing_mode = \"FXAA\"\n",
         "[video] antialiasing_mode must be \"off\", \"fxaa\" or \"fxaa_hq\": FXAA"},
        {"bloom", v + "bloom = 2.0001\n", "[video] bloom out of range (0.0..2.0): 2.0001"},
        {"bloom nan", v + "bloom = nan\n", "[video] bloom out of range (0.0..2.0): nan"},
        {"supersample", v + "supersample = 4.01\n", "[video] supersample out of range (1.0..4.0): 4.01"},
        {"texture filter", v + "texture_filtering = \"Nearest\"\n",
         "[video] texture_filtering must be \"nearest\", \"bilinear\" or \"xbr\": Nearest"},
        {"fmv filter", v + "fmv_filter = \"x\"\n",
         "[video] fmv_filter must be \"nearest\", \"bilinear\", \"sharp\" or \"bicubic\": x"},
        {"renderer", v + "renderer = \"OpenGL\"\n",
         "[video] renderer must be \"software\", \"opengl\" or \"vulkan\": OpenGL"},
        {"lod", v + "texture_lod = \"on\"\n", "[video] texture_lod must be \"off\" or \"mipmap\": on"},
        {"aniso", v + "anisotropic_filtering = 0\n", "[video] anisotropic_filtering must be 1..16: 0"},
        {"dither", v + "dithering = \"x\"\n", "[video] dithering must be \"on\", \"fine\" or \"off\": x"},
        {"seam", v + "pgxp_seam = \"x\"\n", "[video] pgxp_seam must be \"off\", \"fine\" or \"wide\""},
        {"crt", v + "crt_filter = \"x\"\n",
         "[video] crt_filter must be \"raw\"|\"crt\"|\"composite\"|\"trinitron\": x"},
        {"hold", v + "fmv_skip_no_xa_hold = 3\n",
         "[video] fmv_skip_no_xa_hold must be between 4 and 3600 vblanks"},
        {"fg method", v + "frame_generation_method = \"x\"\n",
         "[video] frame_generation_method must be \"redraw\"|\"reprojection\": x"},
        {"vsync", v + "vsync = \"On\"\n",
         "[video] vsync must be \"on\"|\"off\"|\"immediate\"|\"adaptive\"|\"vrr\": On"},
        {"fps 60", v + "frame_interpolation_fps = 60\n",
         "[video] frame_interpolation_fps must be 0 (display) or >= 90"},
        {"fps -1", v + "frame_interpolation_fps = -1\n",
         "[video] frame_interpolation_fps must be 0 (display) or >= 90"},
        {"aspect", v + "aspect_ratio = \"3:4\"\n",
         "[video] aspect_ratio must be \"W:H\", no narrower than 4:3 and no wider than 32:9 (e.g. "
         "\"4:3\", \"16:9\"): 3:4"},
        {"dmin auto", v + "dynamic_resolution_min = \"auto\"\n", dmin},
    };
    for (const char* bad : {"1", "0", "-1", "8641", "\"9000\"", "\"\"", "\"12x\"", "\"1\"",
                            "\"99999999999999999999\"", "true"})
        cases.push_back({"internal resolution", v + "internal_resolution = " + bad + "\n", ir});
    expect_faults(cases);
    try {
        rt(v + "bloom = \"0.5\"\n");
        ADD_FAILURE() << "string bloom accepted";
    } catch (const toml::type_error& e) {
        EXPECT_NE(std::string(e.what()).find("toml::value::cast: "), std::string::npos);
    }
    EXPECT_THROW(rt(v + "pgxp_tolerance = \"x\"\n"), toml::type_error);
}

TEST(IrPresets, Rows)
{
    ASSERT_EQ(k_psx_ir_presets.size(), 9u);
    EXPECT_STREQ(k_psx_ir_presets[4].key, "4k");
    EXPECT_STREQ(k_psx_ir_presets[4].label, "4K");
    EXPECT_EQ(k_psx_ir_presets[4].lines, 2160);
    EXPECT_STREQ(k_psx_ir_presets[7].label, "Match display");
    EXPECT_EQ(k_psx_ir_presets[8].lines, -2);
}

} // namespace
